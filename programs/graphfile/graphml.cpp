#include "graphml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <unordered_map>

#include "cli.h"
#include "names.h"
#include "text.h"
#include "xml.h"

namespace gfcli {
namespace {

using IntField = std::vector<int> gfprog::Graph::*;
using RealField = std::vector<double> gfprog::Graph::*;

struct IntAttribute {
  const char *name;
  IntField field;
};
struct RealAttribute {
  const char *name;
  RealField field;
};

// The attributes of nodes and arcs, under the names that both the writer
// and the reader use.
constexpr std::array<IntAttribute, 7> node_ints = {{{"type", &gfprog::Graph::node_type},
                                                    {"x", &gfprog::Graph::node_x},
                                                    {"y", &gfprog::Graph::node_y},
                                                    {"color", &gfprog::Graph::node_color},
                                                    {"diameter", &gfprog::Graph::node_diameter},
                                                    {"border", &gfprog::Graph::node_border},
                                                    {"font_size", &gfprog::Graph::node_font_size}}};
constexpr std::array<RealAttribute, 1> node_reals = {{{"demand", &gfprog::Graph::demand}}};
constexpr std::array<IntAttribute, 4> arc_ints = {{{"color", &gfprog::Graph::arc_color},
                                                   {"width", &gfprog::Graph::arc_width},
                                                   {"hiwidth", &gfprog::Graph::arc_hiwidth},
                                                   {"font_size", &gfprog::Graph::arc_font_size}}};
constexpr std::array<RealAttribute, 7> arc_reals = {{{"cost", &gfprog::Graph::cost},
                                                     {"min_cap", &gfprog::Graph::min_cap},
                                                     {"max_cap", &gfprog::Graph::max_cap},
                                                     {"length", &gfprog::Graph::length},
                                                     {"q_weight", &gfprog::Graph::q_weight},
                                                     {"q_origin", &gfprog::Graph::q_origin},
                                                     {"weight", &gfprog::Graph::weight}}};

using GraphInt = int gfprog::Graph::*;
struct GraphAttribute {
  const char *name;
  GraphInt field;
  int fallback;  // when the file does not give it
};
constexpr std::array<GraphAttribute, 6> graph_ints = {
    {{"directed", &gfprog::Graph::directed, 1},
     {"default_node_diameter", &gfprog::Graph::default_node_diameter, 20},
     {"default_node_border", &gfprog::Graph::default_node_border, 2},
     {"default_arc_width", &gfprog::Graph::default_arc_width, 1},
     {"default_hilited_arc_width", &gfprog::Graph::default_hilited_arc_width, 3},
     {"default_font_size", &gfprog::Graph::default_font_size, 12}}};

using gfformats::max_name_bytes;

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Text for element content and attribute values alike.
void put_escaped(std::string &out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
}

void put_key(std::string &out, std::string_view prefix, std::string_view domain, std::string_view name,
             std::string_view type) {
  out += "  <key id=\"";
  out += prefix;
  out += name;
  out += "\" for=\"";
  out += domain;
  out += "\" attr.name=\"";
  out += name;
  out += "\" attr.type=\"";
  out += type;
  out += "\"/>\n";
}

void put_data(std::string &out, std::string_view indent, std::string_view prefix, std::string_view name,
              std::string_view value) {
  out += indent;
  out += "<data key=\"";
  out += prefix;
  out += name;
  out += "\">";
  put_escaped(out, value);
  out += "</data>\n";
}

void check_xml(std::string_view what, std::string_view name) {
  if (!xml_safe(name)) {
    throw Failure(format(_("an XML file cannot hold the %s name \"%s\": it is not UTF-8 or holds a control character"),
                         std::string(what).c_str(), excerpt(name).c_str()));
  }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

using gfformats::local_name;

bool is(const pugi::xml_node &node, std::string_view name) {
  return gfformats::is_element(node, name);
}

// The text of an element: all its character data, in order.
std::string text_of(const pugi::xml_node &node) {
  std::string text;
  for (const pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

enum class Domain { graph, node, edge, all, other };

struct Key {
  Domain domain = Domain::other;
  std::string name;  // attr.name; empty for keys that carry no attribute (e.g. yEd's graphics)
  std::optional<std::string> fallback;
};

bool applies(const Key &key, Domain domain) {
  return key.domain == domain || key.domain == Domain::all;
}

// The values an element's data give, by attribute name: its <data>, else the
// key's <default>.
using Values = std::map<std::string, std::string, std::less<>>;

class Reader {
 public:
  Reader(const std::string &source, bool rename) : source_(source), rename_(rename) {}
  Imported read(std::string text);

 private:
  [[noreturn]] void refuse(const std::string &why) const { throw Failure(source_ + ": " + why); }

  void read_keys(const pugi::xml_node &root);
  Values values(const pugi::xml_node &element, Domain domain, const std::string &what);
  // Reports attributes under names we do not know.
  void note_unknown(const Values &values, Domain domain);

  int whole_number(const Values &values, const char *attribute, int fallback, const std::string &what,
                   bool round = false);
  double real_number(const Values &values, const char *attribute, const std::string &what);
  // The name as the file gives it, or as --rename makes it fit; refuses
  // it without --rename.
  std::string checked_name(std::string name, const char *kind, const std::string &what);
  static std::string node_label(const pugi::xml_node &node);

  const std::string &source_;
  const bool rename_;
  std::vector<std::string> renamed_;
  std::unordered_map<std::string, Key> keys_;
  std::set<std::string> unknown_;
  bool rounded_ = false;
};

void Reader::read_keys(const pugi::xml_node &root) {
  for (const pugi::xml_node key : root.children()) {
    if (!is(key, "key")) continue;
    const std::string id = key.attribute("id").value();
    if (id.empty()) refuse(_("a <key> has no id"));
    Key k;
    const std::string_view domain = key.attribute("for").value();
    k.domain = domain == "graph"                     ? Domain::graph
               : domain == "node"                    ? Domain::node
               : domain == "edge"                    ? Domain::edge
               : (domain == "all" || domain.empty()) ? Domain::all
                                                     : Domain::other;
    k.name = key.attribute("attr.name").value();
    for (const pugi::xml_node child : key.children()) {
      if (is(child, "default")) k.fallback = text_of(child);
    }
    if (!keys_.emplace(id, std::move(k)).second) {
      refuse(format(_("two <key> elements have the id \"%s\""), excerpt(id).c_str()));
    }
  }
}

Values Reader::values(const pugi::xml_node &element, Domain domain, const std::string &what) {
  Values out;
  for (const auto &[id, key] : keys_) {
    if (applies(key, domain) && key.fallback && !key.name.empty()) out[key.name] = *key.fallback;
  }
  for (const pugi::xml_node data : element.children()) {
    if (!is(data, "data")) continue;
    const std::string id = data.attribute("key").value();
    const auto found = keys_.find(id);
    if (found == keys_.end()) {
      refuse(format(_("%s has data for the key \"%s\", which no <key> declares"), what.c_str(), excerpt(id).c_str()));
    }
    if (!applies(found->second, domain)) {
      refuse(format(_("%s has data for the key \"%s\", which is declared for other elements"), what.c_str(),
                    excerpt(id).c_str()));
    }
    if (found->second.name.empty()) continue;  // graphics of an editor, not an attribute
    out[found->second.name] = text_of(data);
  }
  return out;
}

void Reader::note_unknown(const Values &values, Domain domain) {
  static const std::set<std::string, std::less<>> node_known = [] {
    std::set<std::string, std::less<>> names{"name", "id"};
    for (const auto &a : node_ints) names.insert(a.name);
    for (const auto &a : node_reals) names.insert(a.name);
    return names;
  }();
  static const std::set<std::string, std::less<>> arc_known = [] {
    std::set<std::string, std::less<>> names{"name", "id"};
    for (const auto &a : arc_ints) names.insert(a.name);
    for (const auto &a : arc_reals) names.insert(a.name);
    return names;
  }();
  static const std::set<std::string, std::less<>> graph_known = [] {
    std::set<std::string, std::less<>> names{"name"};
    for (const auto &a : graph_ints) names.insert(a.name);
    return names;
  }();
  const auto &known = domain == Domain::node ? node_known : domain == Domain::edge ? arc_known : graph_known;
  const char *kind = domain == Domain::node ? "node" : domain == Domain::edge ? "edge" : "graph";
  for (const auto &[name, value] : values) {
    if (known.find(name) == known.end()) unknown_.insert(std::string(kind) + " \"" + excerpt(name) + "\"");
  }
}

int Reader::whole_number(const Values &values, const char *attribute, int fallback, const std::string &what,
                         bool round) {
  const auto found = values.find(attribute);
  if (found == values.end()) return fallback;
  const std::string &text = found->second;
  if (const auto integer = parse_integer(text)) {
    if (*integer < INT_MIN || *integer > INT_MAX) {
      refuse(format(_("%s: the %s \"%s\" does not fit in 32 bits"), what.c_str(), attribute, excerpt(text).c_str()));
    }
    return static_cast<int>(*integer);
  }
  const auto real = parse_real(text);
  if (!real || !std::isfinite(*real)) {
    refuse(format(_("%s: the %s \"%s\" is not a number"), what.c_str(), attribute, excerpt(trim(text)).c_str()));
  }
  const double whole = std::nearbyint(*real);
  if (whole < INT_MIN || whole > INT_MAX) {
    refuse(format(_("%s: the %s \"%s\" does not fit in 32 bits"), what.c_str(), attribute, excerpt(text).c_str()));
  }
  if (whole != *real) {
    if (!round) {
      refuse(
          format(_("%s: the %s \"%s\" is not a whole number"), what.c_str(), attribute, excerpt(trim(text)).c_str()));
    }
    rounded_ = true;
  }
  return static_cast<int>(whole);
}

double Reader::real_number(const Values &values, const char *attribute, const std::string &what) {
  const auto found = values.find(attribute);
  if (found == values.end()) return 0;
  const auto real = parse_real(found->second);
  if (!real) {
    refuse(
        format(_("%s: the %s \"%s\" is not a number"), what.c_str(), attribute, excerpt(trim(found->second)).c_str()));
  }
  return *real;
}

std::string Reader::checked_name(std::string name, const char *kind, const std::string &what) {
  if (rename_ && gfformats::name_fault(name) != gfformats::NameFault::none) {
    std::string fitted = gfformats::fitted_name(name);
    renamed_.push_back("\"" + excerpt(name) + "\" -> \"" + printable(fitted) + "\"");
    return fitted;
  }
  if (name.empty()) refuse(format(_("%s has an empty %s name"), what.c_str(), kind));
  if (has_white_space(name)) {
    refuse(format(_("the %s name \"%s\" holds white space, which a .graph file cannot hold"), kind,
                  excerpt(name).c_str()));
  }
  if (name.size() > max_name_bytes) {
    refuse(format(_("the %s name \"%s\" is longer than %d bytes"), kind, excerpt(name).c_str(),
                  static_cast<int>(max_name_bytes)));
  }
  return name;
}

std::string Reader::node_label(const pugi::xml_node &node) {
  return format(_("node \"%s\""), excerpt(node.attribute("id").value()).c_str());
}

Imported Reader::read(std::string text) {
  pugi::xml_document document;
  if (const std::string why = gfformats::load_xml(document, text); !why.empty()) refuse(why);
  const pugi::xml_node root = document.document_element();
  if (!is(root, "graphml")) {
    refuse(format(_("not a GraphML document: its root element is <%s>, not <graphml>"), excerpt(root.name()).c_str()));
  }
  read_keys(root);

  pugi::xml_node graph_element;
  int graphs = 0;
  for (const pugi::xml_node child : root.children()) {
    if (!is(child, "graph")) continue;
    ++graphs;
    graph_element = child;
  }
  if (graphs == 0) refuse(_("the document holds no <graph>"));
  if (graphs > 1) refuse(format(_("the document holds %d graphs, and a .graph file holds one"), graphs));

  Imported result;
  gfprog::Graph &g = result.graph;

  // The kind of the graph: its edgedefault, and our own exact value of it.
  const std::string_view edgedefault = graph_element.attribute("edgedefault").value();
  bool directed = true;
  if (edgedefault == "undirected") {
    directed = false;
  } else if (!edgedefault.empty() && edgedefault != "directed") {
    refuse(format(_("the graph's edgedefault is \"%s\", neither \"directed\" nor \"undirected\""),
                  excerpt(edgedefault).c_str()));
  }
  const Values graph_values = values(graph_element, Domain::graph, _("the graph"));
  note_unknown(graph_values, Domain::graph);
  for (const GraphAttribute &a : graph_ints) {
    g.*a.field = whole_number(graph_values, a.name, a.fallback, _("the graph"));
  }
  if (graph_values.find("directed") == graph_values.end()) {
    g.directed = directed ? 1 : 0;
  } else if ((g.directed != 0) != directed) {
    refuse(format(_("the graph's attribute directed is %d, but its edgedefault is \"%s\""), g.directed,
                  directed ? "directed" : "undirected"));
  }

  // Nodes first, so that edges may name nodes that come after them.
  std::vector<pugi::xml_node> node_elements, edge_elements;
  for (const pugi::xml_node child : graph_element.children()) {
    if (is(child, "node")) {
      node_elements.push_back(child);
    } else if (is(child, "edge")) {
      edge_elements.push_back(child);
    } else if (is(child, "hyperedge")) {
      refuse(_("the graph holds hyperedges, which a .graph file cannot hold"));
    } else if (is(child, "graph") || is(child, "locator")) {
      refuse(_("the graph holds a nested graph, which a .graph file cannot hold"));
    }
  }
  if (node_elements.size() > static_cast<std::size_t>(INT_MAX) ||
      edge_elements.size() > static_cast<std::size_t>(INT_MAX)) {
    refuse(_("the graph is too large for a .graph file"));
  }

  std::unordered_map<std::string, int> node_by_id;  // GraphML id -> node number
  std::unordered_map<std::string, std::string> id_by_name;
  node_by_id.reserve(node_elements.size());
  std::vector<bool> positioned;
  for (const pugi::xml_node &node : node_elements) {
    const std::string id = node.attribute("id").value();
    const std::string what = node_label(node);
    if (node.attribute("id").empty()) refuse(_("a <node> has no id"));
    for (const pugi::xml_node child : node.children()) {
      if (is(child, "graph"))
        refuse(format(_("%s holds a nested graph, which a .graph file cannot hold"), what.c_str()));
      if (is(child, "port")) refuse(format(_("%s has ports, which a .graph file cannot hold"), what.c_str()));
    }
    const Values v = values(node, Domain::node, what);
    note_unknown(v, Domain::node);
    // The name: an attribute "name" (igraph keeps names there), else "id"
    // (where igraph keeps the ids it read), else the GraphML id.
    std::string name = id;
    if (const auto found = v.find("name"); found != v.end()) {
      name = found->second;
    } else if (const auto found_id = v.find("id"); found_id != v.end()) {
      name = found_id->second;
    }
    name = checked_name(std::move(name), "node", what);
    if (!node_by_id.emplace(id, g.node_count() + 1).second) {
      refuse(format(_("two nodes have the id \"%s\""), excerpt(id).c_str()));
    }
    if (const auto [at, added] = id_by_name.emplace(name, id); !added && rename_) {
      for (long long k = 2;; ++k) {
        std::string numbered = gfformats::numbered_name(name, k);
        if (id_by_name.emplace(numbered, id).second) {
          renamed_.push_back("\"" + excerpt(name) + "\" -> \"" + printable(numbered) + "\"");
          name = std::move(numbered);
          break;
        }
      }
    } else if (!added) {
      refuse(format(_("the node name \"%s\" is given to two nodes (ids \"%s\" and \"%s\")"), excerpt(name).c_str(),
                    excerpt(at->second).c_str(), excerpt(id).c_str()));
    }
    const int x = whole_number(v, "x", 0, what, true);
    const int y = whole_number(v, "y", 0, what, true);
    positioned.push_back(v.find("x") != v.end() || v.find("y") != v.end());
    g.add_node(std::move(name), whole_number(v, "type", 0, what), x, y, whole_number(v, "color", 0, what),
               whole_number(v, "diameter", g.default_node_diameter, what),
               whole_number(v, "border", g.default_node_border, what),
               whole_number(v, "font_size", g.default_font_size, what), real_number(v, "demand", what));
  }

  int arc_number = 0;
  for (const pugi::xml_node &edge : edge_elements) {
    ++arc_number;
    const std::string what = format(_("edge %d"), arc_number);
    for (const pugi::xml_node child : edge.children()) {
      if (is(child, "graph"))
        refuse(format(_("%s holds a nested graph, which a .graph file cannot hold"), what.c_str()));
    }
    if (!edge.attribute("sourceport").empty() || !edge.attribute("targetport").empty()) {
      refuse(format(_("%s joins ports, which a .graph file cannot hold"), what.c_str()));
    }
    const pugi::xml_attribute own_kind = edge.attribute("directed");
    if (!own_kind.empty()) {
      const std::string_view kind = trim(own_kind.value());
      const bool edge_directed = kind == "true" || kind == "1";
      if (!edge_directed && kind != "false" && kind != "0") {
        refuse(
            format(_("%s: its attribute directed is \"%s\", not a truth value"), what.c_str(), excerpt(kind).c_str()));
      }
      if (edge_directed != directed) {
        refuse(format(edge_directed ? _("%s is directed, but the graph's edges are undirected; a .graph file "
                                        "holds edges of one kind")
                                    : _("%s is undirected, but the graph's edges are directed; a .graph file "
                                        "holds edges of one kind"),
                      what.c_str()));
      }
    }
    int ends[2] = {0, 0};
    const char *const end_attributes[2] = {"source", "target"};
    for (int e = 0; e < 2; ++e) {
      const pugi::xml_attribute end = edge.attribute(end_attributes[e]);
      if (end.empty()) refuse(format(_("%s has no %s"), what.c_str(), end_attributes[e]));
      const auto found = node_by_id.find(end.value());
      if (found == node_by_id.end()) {
        refuse(format(_("%s refers to the node \"%s\", which the graph does not hold"), what.c_str(),
                      excerpt(end.value()).c_str()));
      }
      ends[e] = found->second;
    }
    const Values v = values(edge, Domain::edge, what);
    note_unknown(v, Domain::edge);
    // The arc's name: its attribute "name", else its GraphML id, else a1, a2, ...
    std::string name;
    if (const auto found = v.find("name"); found != v.end()) {
      name = found->second;
    } else if (!edge.attribute("id").empty()) {
      name = edge.attribute("id").value();
    } else {
      name = "a" + std::to_string(arc_number);
    }
    name = checked_name(std::move(name), "edge", what);
    g.add_arc(std::move(name), ends[0], ends[1], whole_number(v, "color", 0, what),
              whole_number(v, "width", g.default_arc_width, what),
              whole_number(v, "hiwidth", g.default_hilited_arc_width, what),
              whole_number(v, "font_size", g.default_font_size, what), real_number(v, "cost", what),
              real_number(v, "min_cap", what), real_number(v, "max_cap", what), real_number(v, "length", what),
              real_number(v, "q_weight", what), real_number(v, "q_origin", what), real_number(v, "weight", what));
  }

  // Nodes without a position go on a circle.
  if (const int unplaced = gfformats::place_on_circle(g, positioned)) {
    result.notes.push_back(format(_("%d nodes had no position and were placed on a circle"), unplaced));
  }
  if (rounded_) result.notes.push_back(_("positions that were not whole numbers were rounded"));
  if (!renamed_.empty()) {
    std::string list;
    for (std::size_t i = 0; i < renamed_.size() && i < 5; ++i) list += (i == 0 ? "" : ", ") + renamed_[i];
    if (renamed_.size() > 5) list += format(_(" and %lld more"), static_cast<long long>(renamed_.size() - 5));
    result.notes.push_back(format(_("%lld names were changed to fit a .graph file: %s"),
                                  static_cast<long long>(renamed_.size()), list.c_str()));
  }
  if (!unknown_.empty()) {
    std::string list;
    for (const std::string &name : unknown_) list += (list.empty() ? "" : ", ") + name;
    result.notes.push_back(format(_("attributes that a .graph file cannot hold were left out: %s"), list.c_str()));
  }
  return result;
}

}  // namespace

std::string to_graphml(const gfprog::Graph &g) {
  for (const std::string &name : g.node_name) check_xml("node", name);
  for (const std::string &name : g.arc_name) check_xml("arc", name);
  const int n = g.node_count();
  const int a = g.arc_count();
  std::string out;
  out.reserve(static_cast<std::size_t>(n) * 420 + static_cast<std::size_t>(a) * 720 + 4096);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Written by graphfile. -->\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns"
      " http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n";
  put_key(out, "g_", "graph", "name", "string");
  for (const GraphAttribute &at : graph_ints) put_key(out, "g_", "graph", at.name, "int");
  for (const IntAttribute &at : node_ints) put_key(out, "n_", "node", at.name, "int");
  for (const RealAttribute &at : node_reals) put_key(out, "n_", "node", at.name, "double");
  put_key(out, "e_", "edge", "name", "string");
  for (const IntAttribute &at : arc_ints) put_key(out, "e_", "edge", at.name, "int");
  for (const RealAttribute &at : arc_reals) put_key(out, "e_", "edge", at.name, "double");

  out += g.directed != 0 ? "  <graph id=\"G\" edgedefault=\"directed\">\n"
                         : "  <graph id=\"G\" edgedefault=\"undirected\">\n";
  // The graph's name comes from a file name; leave it out if XML cannot
  // hold it.
  if (xml_safe(g.name)) put_data(out, "    ", "g_", "name", g.name);
  for (const GraphAttribute &at : graph_ints) put_data(out, "    ", "g_", at.name, std::to_string(g.*at.field));

  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out += "    <node id=\"";
    put_escaped(out, g.node_name[k]);
    out += "\">\n";
    for (const IntAttribute &at : node_ints) put_data(out, "      ", "n_", at.name, std::to_string((g.*at.field)[k]));
    for (const RealAttribute &at : node_reals) put_data(out, "      ", "n_", at.name, exact_real((g.*at.field)[k]));
    out += "    </node>\n";
  }
  for (int i = 0; i < a; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out += "    <edge source=\"";
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.tail[k] - 1)]);
    out += "\" target=\"";
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.head[k] - 1)]);
    out += "\">\n";
    put_data(out, "      ", "e_", "name", g.arc_name[k]);
    for (const IntAttribute &at : arc_ints) put_data(out, "      ", "e_", at.name, std::to_string((g.*at.field)[k]));
    for (const RealAttribute &at : arc_reals) put_data(out, "      ", "e_", at.name, exact_real((g.*at.field)[k]));
    out += "    </edge>\n";
  }
  out += "  </graph>\n</graphml>\n";
  return out;
}

Imported from_graphml(std::string text, const std::string &source, bool rename) {
  return Reader(source, rename).read(std::move(text));
}

}  // namespace gfcli
