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

#include "attributes.h"
#include "cli.h"
#include "text.h"

namespace gfcli {
namespace {

// The graph's five defaults, with the reader's fixed values for a file
// that does not give them.
struct GraphDefault {
  int gfprog::Graph::*field;
  int fallback;
};
constexpr std::array<GraphDefault, 5> graph_defaults = {{{&gfprog::Graph::default_node_diameter, 20},
                                                         {&gfprog::Graph::default_node_border, 2},
                                                         {&gfprog::Graph::default_arc_width, 1},
                                                         {&gfprog::Graph::default_hilited_arc_width, 3},
                                                         {&gfprog::Graph::default_font_size, 12}}};

const char *graphml_type(Type type) {
  switch (type) {
    case Type::integer:
      return "int";
    case Type::real:
      return "double";
    case Type::text:
      break;
  }
  return "string";
}

std::string_view key_prefix(Scope scope) {
  return scope == Scope::graph ? "g_" : scope == Scope::node ? "n_" : "e_";
}

constexpr std::size_t max_name_bytes = 79;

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
                         std::string(what).c_str(), printable(name).c_str()));
  }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

std::string_view local_name(const char *name) {
  const std::string_view whole(name);
  const std::size_t colon = whole.rfind(':');
  return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

bool is(const pugi::xml_node &node, std::string_view name) {
  return node.type() == pugi::node_element && local_name(node.name()) == name;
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
  Reader(const std::string &source, const ImportOptions &options) : source_(source), options_(options) {}
  Imported read(std::string_view text);

 private:
  [[noreturn]] void refuse(const std::string &why) const { throw Failure(source_ + ": " + why); }

  void read_keys(const pugi::xml_node &root);
  Values values(const pugi::xml_node &element, Domain domain, const std::string &what);
  // Reports attributes under names we do not know.
  void note_unknown(const Values &values, Scope scope);

  int whole_number(const Values &values, std::string_view attribute, int fallback, const std::string &what,
                   bool round = false);
  double real_number(const Values &values, std::string_view attribute, const std::string &what);
  // Sets the colour number of element `index` from `color`, else from `fill`.
  void read_colour(const Values &values, std::vector<int> &numbers, const std::string &what);
  // Reads every integer and real attribute of `scope` that the table holds
  // per element, into the element just added.
  void read_values(gfprog::Graph &g, const Values &values, Scope scope, const std::string &what);
  void check_name(const std::string &name, const char *kind, const std::string &what) const;
  static std::string node_label(const pugi::xml_node &node);

  const std::string &source_;
  const ImportOptions &options_;
  std::unordered_map<std::string, Key> keys_;
  std::set<std::string> unknown_;
  bool rounded_ = false;
  long long rounded_reals_ = 0, nearest_colours_ = 0, dropped_fills_ = 0;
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
      refuse(format(_("two <key> elements have the id \"%s\""), printable(id).c_str()));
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
      refuse(format(_("%s has data for the key \"%s\", which no <key> declares"), what.c_str(), printable(id).c_str()));
    }
    if (!applies(found->second, domain)) {
      refuse(format(_("%s has data for the key \"%s\", which is declared for other elements"), what.c_str(),
                    printable(id).c_str()));
    }
    if (found->second.name.empty()) continue;  // graphics of an editor, not an attribute
    out[found->second.name] = text_of(data);
  }
  return out;
}

void Reader::note_unknown(const Values &values, Scope scope) {
  const char *kind = scope == Scope::node ? "node" : scope == Scope::arc ? "edge" : "graph";
  for (const auto &[name, value] : values) {
    if (name == options_.name_attribute && scope != Scope::graph) continue;
    if (find_attribute(scope, name) != nullptr) {
      // Under --name-attr, "name" is an attribute like any other.
      if (name != "name" || scope == Scope::graph || options_.name_attribute == "name") continue;
    }
    if (scope == Scope::node && name == "id") continue;         // where igraph keeps the ids it read
    if (scope == Scope::graph && name == "directed") continue;  // the graph's kind, as older exports wrote it
    unknown_.insert(std::string(kind) + " \"" + printable(name) + "\"");
  }
}

int Reader::whole_number(const Values &values, std::string_view attribute, int fallback, const std::string &what,
                         bool round) {
  const auto found = values.find(attribute);
  if (found == values.end()) return fallback;
  const std::string &text = found->second;
  if (const auto integer = parse_integer(text)) {
    if (*integer < INT_MIN || *integer > INT_MAX) {
      refuse(format(_("%s: the %s \"%s\" does not fit in 32 bits"), what.c_str(), std::string(attribute).c_str(),
                    printable(text).c_str()));
    }
    return static_cast<int>(*integer);
  }
  const auto real = parse_real(text);
  if (!real || !std::isfinite(*real)) {
    refuse(format(_("%s: the %s \"%s\" is not a number"), what.c_str(), std::string(attribute).c_str(),
                  printable(trim(text)).c_str()));
  }
  const double whole = std::nearbyint(*real);
  if (whole < INT_MIN || whole > INT_MAX) {
    refuse(format(_("%s: the %s \"%s\" does not fit in 32 bits"), what.c_str(), std::string(attribute).c_str(),
                  printable(text).c_str()));
  }
  if (whole != *real) {
    if (!round) {
      refuse(format(_("%s: the %s \"%s\" is not a whole number"), what.c_str(), std::string(attribute).c_str(),
                    printable(trim(text)).c_str()));
    }
    rounded_ = true;
  }
  return static_cast<int>(whole);
}

double Reader::real_number(const Values &values, std::string_view attribute, const std::string &what) {
  const auto found = values.find(attribute);
  if (found == values.end()) return 0;
  const auto real = parse_real(found->second);
  if (!real) {
    refuse(format(_("%s: the %s \"%s\" is not a number"), what.c_str(), std::string(attribute).c_str(),
                  printable(trim(found->second)).c_str()));
  }
  // A ".graph" file holds reals to seven significant digits.
  if (std::isfinite(*real) && std::strtod(format("%e", *real).c_str(), nullptr) != *real) ++rounded_reals_;
  return *real;
}

void Reader::check_name(const std::string &name, const char *kind, const std::string &what) const {
  if (name.empty()) refuse(format(_("%s has an empty %s name"), what.c_str(), kind));
  if (has_white_space(name)) {
    refuse(format(_("the %s name \"%s\" holds white space, which a .graph file cannot hold"), kind,
                  printable(name).c_str()));
  }
  if (name.size() > max_name_bytes) {
    refuse(format(_("the %s name \"%s\" is longer than %d bytes"), kind, printable(name).c_str(),
                  static_cast<int>(max_name_bytes)));
  }
}

void Reader::read_colour(const Values &values, std::vector<int> &numbers, const std::string &what) {
  const auto fill = values.find("fill");
  if (values.find("color") != values.end() || fill == values.end()) {
    const int number = whole_number(values, "color", 0, what);
    numbers.push_back(number);
    if (fill != values.end()) {
      const auto match = palette_number(fill->second);
      if (!match || !match->exact || match->number != ((number % 16) + 16) % 16) ++dropped_fills_;
    }
    return;
  }
  const auto match = palette_number(fill->second);
  if (!match) {
    refuse(format(_("%s: the fill \"%s\" is not a colour of the form #rrggbb"), what.c_str(),
                  printable(trim(fill->second)).c_str()));
  }
  if (!match->exact) ++nearest_colours_;
  numbers.push_back(match->number);
}

void Reader::read_values(gfprog::Graph &g, const Values &v, Scope scope, const std::string &what) {
  // Sizes the file leaves out take the graph's defaults.
  const auto fallback = [&](std::string_view name) {
    if (name == "diameter") return g.default_node_diameter;
    if (name == "border") return g.default_node_border;
    if (name == "width") return g.default_arc_width;
    if (name == "hiwidth") return g.default_hilited_arc_width;
    if (name == "font_size") return g.default_font_size;
    return 0;
  };
  for (const Attribute &a : attributes(scope)) {
    if (a.name == "color") {
      read_colour(v, g.*a.integers, what);
    } else if (a.integers != nullptr) {
      (g.*a.integers).push_back(whole_number(v, a.name, fallback(a.name), what, a.name == "x" || a.name == "y"));
    } else if (a.reals != nullptr) {
      (g.*a.reals).push_back(real_number(v, a.name, what));
    }
  }
}

std::string Reader::node_label(const pugi::xml_node &node) {
  return format(_("node \"%s\""), printable(node.attribute("id").value()).c_str());
}

// True when `text` holds a character reference to U+0000 ("&#0;", "&#x00;"),
// which XML forbids and which would cut a name short where it is decoded.
bool refers_to_nul(std::string_view text) {
  for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
    std::size_t i = at + 2;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i > digits && i < text.size() && text[i] == ';') return true;
  }
  return false;
}

Imported Reader::read(std::string_view text) {
  if (refers_to_nul(text)) refuse(_("not a well-formed XML document: it refers to the character U+0000"));
  pugi::xml_document document;
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!parsed) {
    refuse(format(_("not a well-formed XML document: %s at byte %lld"), parsed.description(),
                  static_cast<long long>(parsed.offset)));
  }
  const pugi::xml_node root = document.document_element();
  if (!is(root, "graphml")) {
    refuse(
        format(_("not a GraphML document: its root element is <%s>, not <graphml>"), printable(root.name()).c_str()));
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

  // The kind of the graph: its edgedefault, and our own exact value of it
  // (graph_type, or directed as older exports wrote it).
  const std::string_view edgedefault = graph_element.attribute("edgedefault").value();
  bool directed = true;
  if (edgedefault == "undirected") {
    directed = false;
  } else if (!edgedefault.empty() && edgedefault != "directed") {
    refuse(format(_("the graph's edgedefault is \"%s\", neither \"directed\" nor \"undirected\""),
                  printable(edgedefault).c_str()));
  }
  const Values graph_values = values(graph_element, Domain::graph, _("the graph"));
  note_unknown(graph_values, Scope::graph);
  for (const GraphDefault &d : graph_defaults) {
    const Attribute *a = nullptr;
    for (const Attribute &candidate : attributes(Scope::graph)) {
      if (candidate.graph_integer == d.field) a = &candidate;
    }
    g.*d.field = whole_number(graph_values, a->name, d.fallback, _("the graph"));
  }
  const char *kind_name = graph_values.count("graph_type") != 0 ? "graph_type" : "directed";
  if (graph_values.count(kind_name) == 0) {
    g.directed = directed ? 1 : 0;
  } else {
    g.directed = whole_number(graph_values, kind_name, 1, _("the graph"));
    if ((g.directed != 0) != directed) {
      refuse(format(_("the graph's attribute %s is %d, but its edgedefault is \"%s\""), kind_name, g.directed,
                    directed ? "directed" : "undirected"));
    }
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
  const std::string &name_attribute = options_.name_attribute;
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
    note_unknown(v, Scope::node);
    // The name: the name attribute ("name" unless --name-attr says
    // otherwise), else "id" (where igraph keeps the ids it read), else the
    // GraphML id.
    std::string name = id;
    if (const auto found = v.find(name_attribute); found != v.end()) {
      name = found->second;
    } else if (const auto found_id = v.find("id"); found_id != v.end()) {
      name = found_id->second;
    }
    check_name(name, "node", what);
    if (!node_by_id.emplace(id, g.node_count() + 1).second) {
      refuse(format(_("two nodes have the id \"%s\""), printable(id).c_str()));
    }
    if (const auto [at, added] = id_by_name.emplace(name, id); !added) {
      refuse(format(_("the node name \"%s\" is given to two nodes (ids \"%s\" and \"%s\")"), printable(name).c_str(),
                    printable(at->second).c_str(), printable(id).c_str()));
    }
    positioned.push_back(v.find("x") != v.end() || v.find("y") != v.end());
    g.node_name.push_back(std::move(name));
    read_values(g, v, Scope::node, what);
  }

  // An edge without a name takes its GraphML id, unless some id is given
  // to two edges: a multigraph's ids are then its edge keys (NetworkX writes
  // them, and they repeat), which name nothing, and its edges are a1, a2,
  // ... by position.
  bool ids_name_edges = true;
  {
    std::unordered_map<std::string, int> seen;
    for (const pugi::xml_node &edge : edge_elements) {
      if (!edge.attribute("id").empty() && !seen.emplace(edge.attribute("id").value(), 0).second) {
        ids_name_edges = false;
        break;
      }
    }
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
        refuse(format(_("%s: its attribute directed is \"%s\", not a truth value"), what.c_str(),
                      printable(kind).c_str()));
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
                      printable(end.value()).c_str()));
      }
      ends[e] = found->second;
    }
    const Values v = values(edge, Domain::edge, what);
    note_unknown(v, Scope::arc);
    std::string name;
    if (const auto found = v.find(name_attribute); found != v.end()) {
      name = found->second;
    } else if (ids_name_edges && !edge.attribute("id").empty()) {
      name = edge.attribute("id").value();
    } else {
      name = "a" + std::to_string(arc_number);
    }
    check_name(name, "edge", what);
    g.arc_name.push_back(std::move(name));
    g.tail.push_back(ends[0]);
    g.head.push_back(ends[1]);
    read_values(g, v, Scope::arc, what);
  }

  // Nodes without a position go on a circle, evenly spaced, large enough
  // that they do not overlap.
  const auto unplaced = static_cast<int>(std::count(positioned.begin(), positioned.end(), false));
  if (unplaced > 0) {
    const double radius = std::max(200.0, unplaced * 40.0 / (2 * std::numbers::pi));
    const double centre = radius + 50;
    int j = 0;
    for (std::size_t i = 0; i < positioned.size(); ++i) {
      if (positioned[i]) continue;
      const double angle = 2 * std::numbers::pi * j++ / unplaced - std::numbers::pi / 2;
      g.node_x[i] = static_cast<int>(std::lround(centre + radius * std::cos(angle)));
      g.node_y[i] = static_cast<int>(std::lround(centre + radius * std::sin(angle)));
    }
    result.notes.push_back(format(_("%d nodes had no position and were placed on a circle; 'graphfile draw "
                                    "--layout neato' (or sfdp) lays them out"),
                                  unplaced));
  }
  if (rounded_) result.notes.push_back(_("positions that were not whole numbers were rounded"));
  if (rounded_reals_ > 0) {
    result.notes.push_back(format(_("%lld reals were rounded to 7 significant digits"), rounded_reals_));
  }
  if (nearest_colours_ > 0) {
    result.notes.push_back(
        format(_("%lld fill colours are not in the palette and took the nearest of its colours"), nearest_colours_));
  }
  if (dropped_fills_ > 0) {
    result.notes.push_back(format(_("%lld fill values differ from their color and were left out"), dropped_fills_));
  }
  if (!unknown_.empty()) {
    std::string list;
    for (const std::string &name : unknown_) list += (list.empty() ? "" : ", ") + name;
    result.notes.push_back(format(_("attributes that a .graph file cannot hold were left out: %s"), list.c_str()));
  }
  return result;
}

}  // namespace

std::string to_graphml(const gfprog::Graph &g, std::vector<std::string> &notes) {
  for (const std::string &name : g.node_name) check_xml("node", name);
  for (const std::string &name : g.arc_name) check_xml("arc", name);
  const int n = g.node_count();
  const int a = g.arc_count();
  std::string out;
  out.reserve(static_cast<std::size_t>(n) * 520 + static_cast<std::size_t>(a) * 760 + 4096);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Written by graphfile. -->\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns"
      " http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n";
  for (const Scope scope : {Scope::graph, Scope::node, Scope::arc}) {
    const std::string_view domain = scope == Scope::graph ? "graph" : scope == Scope::node ? "node" : "edge";
    for (const Attribute &at : attributes(scope))
      put_key(out, key_prefix(scope), domain, at.name, graphml_type(at.type));
  }

  out += g.directed != 0 ? "  <graph id=\"G\" edgedefault=\"directed\">\n"
                         : "  <graph id=\"G\" edgedefault=\"undirected\">\n";
  for (const Attribute &at : attributes(Scope::graph)) {
    const std::string value = attribute_text(g, at, 0);
    // The graph's name comes from a file name; left out, and said so, if
    // XML cannot hold it.
    if (at.graph_text != nullptr && !xml_safe(value)) {
      notes.push_back(
          format(_("the graph's name \"%s\" cannot stand in XML and was left out"), printable(value).c_str()));
      continue;
    }
    put_data(out, "    ", "g_", at.name, value);
  }

  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out += "    <node id=\"";
    put_escaped(out, g.node_name[k]);
    out += "\">\n";
    for (const Attribute &at : attributes(Scope::node))
      put_data(out, "      ", "n_", at.name, attribute_text(g, at, i));
    out += "    </node>\n";
  }
  for (int i = 0; i < a; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out += "    <edge source=\"";
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.tail[k] - 1)]);
    out += "\" target=\"";
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.head[k] - 1)]);
    out += "\">\n";
    for (const Attribute &at : attributes(Scope::arc)) put_data(out, "      ", "e_", at.name, attribute_text(g, at, i));
    out += "    </edge>\n";
  }
  out += "  </graph>\n</graphml>\n";
  return out;
}

Imported from_graphml(std::string_view text, const std::string &source, const ImportOptions &options) {
  return Reader(source, options).read(text);
}

}  // namespace gfcli
