/*
 * Writes a graph as GraphML and reads GraphML into a graph. Both directions are driven by the
 * attribute tables of gfformats, with separate handling for names, colours and the graph's kind.
 * Reading goes through one Reader per document: the keys first, then the graph's defaults, the
 * nodes, and the edges, since each step looks up what earlier ones stored. What a .graph file
 * cannot hold is refused with a Failure or, for lesser losses, gathered in the Reader and reported
 * as notes at the end.
 */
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
#include "vocabulary.h"
#include "xml.h"

namespace gfcli {
namespace {

using gfformats::Attribute;
using gfformats::attribute_text;
using gfformats::attributes;
using gfformats::Domain;
using gfformats::find_attribute;
using gfformats::Kind;

const char *graphml_type(Kind type) {
  switch (type) {
    case Kind::integer:
      return "int";
    case Kind::real:
      return "double";
    case Kind::text:
      break;
  }
  return "string";
}

// The prefix keeps key ids apart when nodes and edges share an attribute name: "color" gives
// "n_color" and "e_color". to_graphml() spells the same prefixes out when it writes data, so a
// change has to be made in both places.
std::string_view key_prefix(Domain scope) {
  return scope == Domain::graph ? "g_" : scope == Domain::node ? "n_" : "e_";
}

using gfformats::max_name_bytes;

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Text for element content and attribute values alike.
void put_escaped(std::string &out, std::string_view text) {
  gfformats::put_xml_escaped(out, text, {.apostrophe = true});
}

// Writes its arguments without escaping: they are literals and names from the attribute tables,
// not text from the graph. put_data() must build the same id from the same prefix and name.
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

// Called for each name before any output is built. Escaping would not help with such names: most
// control characters are forbidden in XML 1.0 even as character references.
void check_xml(std::string_view what, std::string_view name) {
  if (!xml_safe(name)) {
    throw Failure(format(_("an XML file cannot hold the %s name \"%s\": it is not UTF-8 or holds a control character"),
                         std::string(what).c_str(), excerpt(name).c_str()));
  }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool is(const pugi::xml_node &node, std::string_view name) {
  return gfformats::is_element(node, name);
}

// The text of an element: all its character data, in order.
std::string text_of(const pugi::xml_node &node) {
  // CDATA sections and child elements split an element's text into several nodes, so the pieces
  // are joined: "1", a CDATA section holding "2", and "3" give "123". Text inside child elements
  // is not included.
  std::string text;
  for (const pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

// The colour number of a fill: "#rrggbb" with white space around it allowed,
// the palette's entry of that colour or the nearest (`exact` says which).
struct PaletteMatch {
  int number;
  bool exact;
};
std::optional<PaletteMatch> palette_number(std::string_view text) {
  text = trim(text);
  bool exact = false;
  // Leaves room for a hash sign and six digits: a short form such as "#fff" is turned down, and
  // the caller decides whether that is an error.
  if (text.size() != 7) return std::nullopt;
  const auto number = gfformats::color_of_fill(text, exact);
  if (!number) return std::nullopt;
  return PaletteMatch{*number, exact};
}

// The elements a <key> is declared for.
enum class KeyFor { graph, node, edge, all, other };

// A key for other elements, such as ports, is kept with the domain other: its id counts as
// declared, but applies() turns it down for graph, node and edge.
struct Key {
  KeyFor domain = KeyFor::other;
  std::string name;  // attr.name; empty for keys that carry no attribute (e.g. yEd's graphics)
  std::optional<std::string> fallback;
};

bool applies(const Key &key, KeyFor domain) {
  return key.domain == domain || key.domain == KeyFor::all;
}

// The values an element's data give, by attribute name: its <data>, else the
// key's <default>.
using Values = std::map<std::string, std::string, std::less<>>;

// Holds what is gathered across one document: the declared keys, the names changed and the counts
// of losses. read() expects these to be empty and so is called once on a new Reader. The source
// and the options are kept as references and must outlive it.
class Reader {
 public:
  Reader(const std::string &source, const ImportOptions &options) : source_(source), options_(options) {}
  Imported read(std::string text);

 private:
  [[noreturn]] void refuse(const std::string &why) const { throw Failure(source_ + ": " + why); }

  void read_keys(const pugi::xml_node &root);
  Values values(const pugi::xml_node &element, KeyFor domain, const std::string &what);
  // Reports attributes under names we do not know.
  void note_unknown(const Values &values, Domain scope);

  int whole_number(const Values &values, std::string_view attribute, int fallback, const std::string &what,
                   bool round = false);
  double real_number(const Values &values, std::string_view attribute, const std::string &what);
  // Sets the colour number of element `index` from `color`, else from `fill`.
  void read_colour(const Values &values, std::vector<int> &numbers, const std::string &what);
  // Reads every integer and real attribute of `scope` that the table holds
  // per element, into the element just added.
  void read_values(gfprog::Graph &g, const Values &values, Domain scope, const std::string &what);
  // The name as the file gives it, or as --rename makes it fit; refuses
  // it without --rename.
  std::string checked_name(std::string name, const char *kind, const std::string &what);
  static std::string node_label(const pugi::xml_node &node);

  const std::string &source_;
  const ImportOptions &options_;
  std::vector<std::string> renamed_;
  std::unordered_map<std::string, Key> keys_;
  // A set, so that an attribute found on a thousand nodes is reported once.
  std::set<std::string> unknown_;
  bool rounded_ = false;
  long long rounded_reals_ = 0, nearest_colours_ = 0, dropped_fills_ = 0;
};

// Fills keys_, which values() needs for each element after this. A key without "for" applies to
// graph, nodes and edges alike, and one without attr.name is kept with an empty name so that data
// for it is recognised and passed over.
void Reader::read_keys(const pugi::xml_node &root) {
  for (const pugi::xml_node key : root.children()) {
    if (!is(key, "key")) continue;
    const std::string id = key.attribute("id").value();
    if (id.empty()) refuse(_("a <key> has no id"));
    Key k;
    const std::string_view domain = key.attribute("for").value();
    k.domain = domain == "graph"                     ? KeyFor::graph
               : domain == "node"                    ? KeyFor::node
               : domain == "edge"                    ? KeyFor::edge
               : (domain == "all" || domain.empty()) ? KeyFor::all
                                                     : KeyFor::other;
    k.name = key.attribute("attr.name").value();
    for (const pugi::xml_node child : key.children()) {
      if (is(child, "default")) k.fallback = text_of(child);
    }
    if (!keys_.emplace(id, std::move(k)).second) {
      refuse(format(_("two <key> elements have the id \"%s\""), excerpt(id).c_str()));
    }
  }
}

// Collects defaults first and the element's own data second, so data replace a default: with a
// color key whose default is 3, a node without data gets "3" and one with data 5 gets "5". Data
// for an undeclared key, or for one meant for other elements, are refused.
Values Reader::values(const pugi::xml_node &element, KeyFor domain, const std::string &what) {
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

void Reader::note_unknown(const Values &values, Domain scope) {
  const char *kind = scope == Domain::node ? "node" : scope == Domain::arc ? "edge" : "graph";
  for (const auto &[name, value] : values) {
    if (name == options_.name_attribute && scope != Domain::graph) continue;
    // Attributes in the table are read elsewhere and need no report, with one exception. Under
    // --name-attr label the names come from "label", so a node's "name" is not used and is listed
    // as left out.
    if (find_attribute(scope, name) != nullptr) {
      // Under --name-attr, "name" is an attribute like any other.
      if (name != "name" || scope == Domain::graph || options_.name_attribute == "name") continue;
    }
    if (scope == Domain::node && name == "id") continue;         // where igraph keeps the ids it read
    if (scope == Domain::graph && name == "directed") continue;  // the graph's kind, as older exports wrote it
    unknown_.insert(std::string(kind) + " \"" + excerpt(name) + "\"");
  }
}

// Returns the fallback when the attribute is missing. Text is tried as an integer first and as a
// real second, so "12.0" passes as 12. "2.5" is refused, or with round becomes 2, because
// nearbyint() rounds halves to the even number in the default mode; the rounding is remembered for
// a note.
int Reader::whole_number(const Values &values, std::string_view attribute, int fallback, const std::string &what,
                         bool round) {
  const auto found = values.find(attribute);
  if (found == values.end()) return fallback;
  const std::string &text = found->second;
  if (const auto integer = parse_integer(text)) {
    if (*integer < INT_MIN || *integer > INT_MAX) {
      refuse(format(_("%s: the %s \"%s\" does not fit in 32 bits"), what.c_str(), std::string(attribute).c_str(),
                    excerpt(text).c_str()));
    }
    return static_cast<int>(*integer);
  }
  const auto real = parse_real(text);
  if (!real || !std::isfinite(*real)) {
    refuse(format(_("%s: the %s \"%s\" is not a number"), what.c_str(), std::string(attribute).c_str(),
                  excerpt(trim(text)).c_str()));
  }
  // Rounded before the range is tested, and tested before the cast, whose result is undefined for
  // a double outside int. With round set, 2147483647.4 becomes the largest int and still fits.
  const double whole = std::nearbyint(*real);
  if (whole < INT_MIN || whole > INT_MAX) {
    refuse(format(_("%s: the %s \"%s\" does not fit in 32 bits"), what.c_str(), std::string(attribute).c_str(),
                  excerpt(text).c_str()));
  }
  if (whole != *real) {
    if (!round) {
      refuse(format(_("%s: the %s \"%s\" is not a whole number"), what.c_str(), std::string(attribute).c_str(),
                    excerpt(trim(text)).c_str()));
    }
    rounded_ = true;
  }
  return static_cast<int>(whole);
}

// A missing attribute gives 0. The value is returned in full; the test with "%e", which prints
// seven significant digits, just counts the reals that would change: 0.1 reads back equal, while
// 1.23456789 comes back as 1.234568 and is counted.
double Reader::real_number(const Values &values, std::string_view attribute, const std::string &what) {
  const auto found = values.find(attribute);
  if (found == values.end()) return 0;
  const auto real = parse_real(found->second);
  if (!real) {
    refuse(format(_("%s: the %s \"%s\" is not a number"), what.c_str(), std::string(attribute).c_str(),
                  excerpt(trim(found->second)).c_str()));
  }
  // A ".graph" file holds reals to seven significant digits.
  if (std::isfinite(*real) && std::strtod(format("%e", *real).c_str(), nullptr) != *real) ++rounded_reals_;
  return *real;
}

// With --rename a faulty name is replaced and the change recorded; without it each fault has its
// own refusal. The new name may equal one already in use, which read() settles for nodes.
std::string Reader::checked_name(std::string name, const char *kind, const std::string &what) {
  if (options_.rename && gfformats::name_fault(name) != gfformats::NameFault::none) {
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

// Appends exactly one number, or throws, so that the column keeps pace with the elements. "color"
// wins over "fill"; with neither present the number is 0.
void Reader::read_colour(const Values &values, std::vector<int> &numbers, const std::string &what) {
  const auto fill = values.find("fill");
  if (values.find("color") != values.end() || fill == values.end()) {
    const int number = whole_number(values, "color", 0, what);
    numbers.push_back(number);
    if (fill != values.end()) {
      const auto match = palette_number(fill->second);
      // The expression folds a number into 0 to 15, negative ones included: 18 becomes 2 and -1
      // becomes 15. A fill that is exactly the palette colour of that number loses nothing and is
      // not counted.
      if (!match || !match->exact || match->number != ((number % 16) + 16) % 16) ++dropped_fills_;
    }
    return;
  }
  const auto match = palette_number(fill->second);
  if (!match) {
    refuse(format(_("%s: the fill \"%s\" is not a colour of the form #rrggbb"), what.c_str(),
                  excerpt(trim(fill->second)).c_str()));
  }
  if (!match->exact) ++nearest_colours_;
  numbers.push_back(match->number);
}

// Appends one value to each per-element column the table names, so that these columns stay as long
// as the list of names. Entries with neither an integer nor a real column are skipped; read()
// stores the names itself.
void Reader::read_values(gfprog::Graph &g, const Values &v, Domain scope, const std::string &what) {
  for (const Attribute &a : attributes(scope)) {
    // A missing integer takes the graph's default where the table names one, so those defaults
    // must be read before the first element. Only x and y may be rounded to whole numbers.
    if (a.name == "color") {
      read_colour(v, g.*a.ints, what);
    } else if (a.ints != nullptr) {
      (g.*a.ints).push_back(
          whole_number(v, a.name, a.fallback != nullptr ? g.*a.fallback : 0, what, a.name == "x" || a.name == "y"));
    } else if (a.reals != nullptr) {
      (g.*a.reals).push_back(real_number(v, a.name, what));
    }
  }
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

  // The kind of the graph: its edgedefault, and our own exact value of it
  // (graph_type, or directed as older exports wrote it).
  const std::string_view edgedefault = graph_element.attribute("edgedefault").value();
  bool directed = true;
  if (edgedefault == "undirected") {
    directed = false;
  } else if (!edgedefault.empty() && edgedefault != "directed") {
    refuse(format(_("the graph's edgedefault is \"%s\", neither \"directed\" nor \"undirected\""),
                  excerpt(edgedefault).c_str()));
  }
  const Values graph_values = values(graph_element, KeyFor::graph, _("the graph"));
  note_unknown(graph_values, Domain::graph);
  // The five defaults; the graph's kind follows.
  for (const Attribute &a : gfformats::graph_fields) {
    // These must be in place before the first node, as read_values() falls back on them. The kind
    // is left out because it has to agree with edgedefault, which is checked below.
    if (a.graph_field != &gfprog::Graph::directed)
      g.*a.graph_field = whole_number(graph_values, a.name, a.graph_fallback, _("the graph"));
  }
  // The attribute may hold any whole number, and a nonzero one counts as directed: 2 together with
  // "directed" is kept as 2, while 0 with "directed" is refused. Without the attribute the kind is
  // 1 or 0 by edgedefault.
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
    // empty() on a pugixml attribute means that it is missing; an id that is present with an empty
    // value gets past this test.
    if (node.attribute("id").empty()) refuse(_("a <node> has no id"));
    for (const pugi::xml_node child : node.children()) {
      if (is(child, "graph"))
        refuse(format(_("%s holds a nested graph, which a .graph file cannot hold"), what.c_str()));
      if (is(child, "port")) refuse(format(_("%s has ports, which a .graph file cannot hold"), what.c_str()));
    }
    const Values v = values(node, KeyFor::node, what);
    note_unknown(v, Domain::node);
    // The name: the name attribute ("name" unless --name-attr says
    // otherwise), else "id" (where igraph keeps the ids it read), else the
    // GraphML id.
    std::string name = id;
    if (const auto found = v.find(name_attribute); found != v.end()) {
      name = found->second;
    } else if (const auto found_id = v.find("id"); found_id != v.end()) {
      name = found_id->second;
    }
    name = checked_name(std::move(name), "node", what);
    // The node is not in the graph yet, so its number is the count plus one: numbers start at 1,
    // as tail and head expect. The lookup goes by id because edges refer to ids, not names.
    if (!node_by_id.emplace(id, g.node_count() + 1).second) {
      refuse(format(_("two nodes have the id \"%s\""), excerpt(id).c_str()));
    }
    // Nodes must end up with distinct names. emplace() tests and claims a name in one step; with
    // --rename the loop tries numbers from 2 up until one is free, so a third "a" finds 2 taken
    // and gets 3. A later node whose own name equals such a numbered one is numbered in turn.
    if (const auto [at, added] = id_by_name.emplace(name, id); !added && options_.rename) {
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
    // One coordinate is enough, and a key's default counts, since values() has already merged it.
    // The missing coordinate takes its fallback.
    positioned.push_back(v.find("x") != v.end() || v.find("y") != v.end());
    g.node_name.push_back(std::move(name));
    read_values(g, v, Domain::node, what);
  }

  // An edge without a name takes its GraphML id, unless some id is given
  // to two edges: a multigraph's ids are then its edge keys (NetworkX writes
  // them, and they repeat), which name nothing, and its edges are a1, a2,
  // ... by position.
  bool ids_name_edges = true;
  {
    std::unordered_map<std::string, int> seen;
    for (const pugi::xml_node &edge : edge_elements) {
      // Edges without an id are passed over. One repeated id switches ids off as names for the
      // whole document. For edges without a name attribute, the ids e1, none and e3 give the names
      // e1, a2 and e3, while e1, none and e1 give a1, a2 and a3.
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
      // The accepted spellings are "true", "1", "false" and "0", with white space around them;
      // anything else is refused rather than taken as false.
      const std::string_view kind = trim(own_kind.value());
      const bool edge_directed = kind == "true" || kind == "1";
      if (!edge_directed && kind != "false" && kind != "0") {
        refuse(
            format(_("%s: its attribute directed is \"%s\", not a truth value"), what.c_str(), excerpt(kind).c_str()));
      }
      // The kind is stored once for the whole graph, so an edge may repeat it but not differ from
      // it.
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
      // The nodes are all in the map by now, so a miss means that the document's graph has no such
      // node, not that it comes later.
      const auto found = node_by_id.find(end.value());
      if (found == node_by_id.end()) {
        refuse(format(_("%s refers to the node \"%s\", which the graph does not hold"), what.c_str(),
                      excerpt(end.value()).c_str()));
      }
      ends[e] = found->second;
    }
    const Values v = values(edge, KeyFor::edge, what);
    note_unknown(v, Domain::arc);
    std::string name;
    if (const auto found = v.find(name_attribute); found != v.end()) {
      name = found->second;
    } else if (ids_name_edges && !edge.attribute("id").empty()) {
      name = edge.attribute("id").value();
    } else {
      name = "a" + std::to_string(arc_number);
    }
    name = checked_name(std::move(name), "edge", what);
    g.arc_name.push_back(std::move(name));
    g.tail.push_back(ends[0]);
    g.head.push_back(ends[1]);
    read_values(g, v, Domain::arc, what);
  }

  // Nodes without a position go on a circle.
  if (const int unplaced = gfformats::place_on_circle(g, positioned)) {
    result.notes.push_back(format(_("%d nodes had no position and were placed on a circle; 'graphfile draw "
                                    "--layout neato' (or sfdp) lays them out"),
                                  unplaced));
  }
  // Losses were gathered during the reading and become one note per kind here, however many
  // elements they touched.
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
  if (!renamed_.empty()) {
    std::string list;
    // Shows the first five changes: with 8, the list ends in " and 3 more", while the note gives
    // the full count of 8.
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

// Node names serve as the XML ids that edges refer to, so they must differ from one another for
// the file to be read back. Names are tested first, and a bad one throws before any text is built.
std::string to_graphml(const gfprog::Graph &g, std::vector<std::string> &notes) {
  for (const std::string &name : g.node_name) check_xml("node", name);
  for (const std::string &name : g.arc_name) check_xml("arc", name);
  const int n = g.node_count();
  const int a = g.arc_count();
  std::string out;
  // An estimate to avoid regrowing the string, not a limit: 1000 nodes and 2000 arcs reserve
  // 520000 + 1520000 + 4096 bytes.
  out.reserve(static_cast<std::size_t>(n) * 520 + static_cast<std::size_t>(a) * 760 + 4096);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Written by graphfile. -->\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns"
      " http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n";
  // Each attribute that is written below needs its key here, since reading refuses data for an
  // undeclared key.
  for (const Domain scope : {Domain::graph, Domain::node, Domain::arc}) {
    const std::string_view domain = scope == Domain::graph ? "graph" : scope == Domain::node ? "node" : "edge";
    for (const Attribute &at : attributes(scope))
      put_key(out, key_prefix(scope), domain, at.name, graphml_type(at.kind));
  }

  out += g.directed != 0 ? "  <graph id=\"G\" edgedefault=\"directed\">\n"
                         : "  <graph id=\"G\" edgedefault=\"undirected\">\n";
  for (const Attribute &at : attributes(Domain::graph)) {
    const std::string value = attribute_text(g, at, 0);
    // The graph's name comes from a file name; left out, and said so, if
    // XML cannot hold it.
    if (at.graph_text != nullptr && !xml_safe(value)) {
      notes.push_back(
          format(_("the graph's name \"%s\" cannot stand in XML and was left out"), excerpt(value).c_str()));
      continue;
    }
    put_data(out, "    ", "g_", at.name, value);
  }

  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out += "    <node id=\"";
    put_escaped(out, g.node_name[k]);
    out += "\">\n";
    for (const Attribute &at : attributes(Domain::node))
      put_data(out, "      ", "n_", at.name, attribute_text(g, at, i));
    out += "    </node>\n";
  }
  for (int i = 0; i < a; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out += "    <edge source=\"";
    // tail and head count nodes from 1 and the vector from 0: a tail of 3 names node_name[2].
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.tail[k] - 1)]);
    out += "\" target=\"";
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.head[k] - 1)]);
    out += "\">\n";
    for (const Attribute &at : attributes(Domain::arc))
      put_data(out, "      ", "e_", at.name, attribute_text(g, at, i));
    out += "    </edge>\n";
  }
  out += "  </graph>\n</graphml>\n";
  return out;
}

// A new Reader for each document starts with no keys and with its counts at zero; its references
// to the arguments last for the whole call.
Imported from_graphml(std::string text, const std::string &source, const ImportOptions &options) {
  return Reader(source, options).read(std::move(text));
}

}  // namespace gfcli
