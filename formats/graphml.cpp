// GraphML: writing a graph with every attribute declared and typed, and
// reading the GraphML that other graph tools write, its nodes named by the
// attribute ReadOptions::name_attribute names.  Parsed whole by pugixml, as
// GEXF is.

#include <pugixml.hpp>

#include <map>
#include <optional>
#include <unordered_map>

#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/reading.h"
#include "formats/text.h"
#include "formats/vocabulary.h"
#include "formats/writing.h"
#include "formats/xml.h"

namespace gfformats {
namespace {

using gfcli::excerpt;
using gfcli::parse_real;
using gfcli::trim;
using gfcli::xml_safe;
using gfclient::format;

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

std::string_view key_prefix(Domain scope) {
  return scope == Domain::graph ? "g_" : scope == Domain::node ? "n_" : "e_";
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// Text for element content and attribute values alike.
void put_escaped(std::string &out, std::string_view text) {
  put_xml_escaped(out, text, {.apostrophe = true});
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
    throw Error(format(_("an XML file cannot hold the %s name \"%s\": it is not UTF-8 or holds a control character"),
                       std::string(what).c_str(), excerpt(name).c_str()));
  }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

bool is(const pugi::xml_node &node, std::string_view name) {
  return is_element(node, name);
}

// The text of an element: all its character data, in order.
std::string text_of(const pugi::xml_node &node) {
  std::string text;
  for (const pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

// The elements a <key> is declared for.
enum class KeyFor { graph, node, edge, all, other };

struct Key {
  KeyFor domain = KeyFor::other;
  std::string name;            // attr.name; empty for keys that carry no attribute (e.g. yEd's graphics)
  bool text = true;            // attr.type "string" (GraphML's default): text, not a number
  bool node_graphics = false;  // yfiles.type "nodegraphics": yEd's drawing of a node
  std::optional<std::string> fallback;
};

bool applies(const Key &key, KeyFor domain) {
  return key.domain == domain || key.domain == KeyFor::all;
}

// A value an element's data give: its text, and whether its key declares
// it as text.
struct Datum {
  std::string text;
  bool declared_text = true;
};

// The values an element's data give, by attribute name: its <data>, else the
// key's <default>.
using Values = std::map<std::string, Datum, std::less<>>;

// Reads the document's structure, its keys and its data, and hands the
// graph's, the nodes' and the edges' values to the formats' Builder, which
// checks them and the names and builds the graph; what only GraphML has (its
// keys, its kinds of edges, its names by id and by attribute, its ports) is
// read here.
class GraphmlReader {
 public:
  GraphmlReader(Input &input, const ReadOptions &options) : input_(input), options_(options), builder_(input, options) {
    builder_.read_xml_names();
    builder_.add_undeclared_ends();
  }
  Imported read();

 private:
  // Where `element` is: its line, and the node or edge by its id.
  Where where(const pugi::xml_node &element) const {
    Where at{N_("line %lld"), static_cast<long long>(element.offset_debug()), text_};
    if (!element.attribute("id").empty()) {
      at.element = is(element, "node") ? N_("node \"%s\"") : is(element, "edge") ? N_("edge \"%s\"") : nullptr;
      at.element_id = element.attribute("id").value();
    }
    return at;
  }
  [[noreturn]] void refuse(const pugi::xml_node &element, const std::string &why) const {
    builder_.refuse(where(element), why);
  }

  void read_keys(const pugi::xml_node &root);
  Values values(const pugi::xml_node &element, KeyFor domain);
  // What a node's drawing in yEd gives that a .graph file holds: its
  // position, its fill and its label (the name under --name-attr label),
  // where its data do not give them; false when it gives none.
  bool yed_node(const pugi::xml_node &graphics, Values &values);
  // Notes the attributes under names we do not know.
  void note_unknown(const Values &values, Domain scope);
  // Whether `datum` is a value the builder takes for the field `name`: a
  // value declared as text under the name of a number is left out, as an
  // unknown attribute is.
  bool takes(Domain scope, std::string_view name, const Datum &datum);
  // Hands the values of the table's attributes of `scope` to the builder,
  // in the table's order (fill after color, which it stands for where
  // color is not given), for the element begun last.
  void give_values(const Values &values, Domain scope);
  void give(Domain scope, std::string_view name, const std::string &text);
  void read_graph(const pugi::xml_node &graph, bool directed);
  void read_node(const pugi::xml_node &node);
  void read_edge(const pugi::xml_node &edge, bool directed, bool ids_name_edges);

  Input &input_;
  const ReadOptions &options_;
  Builder builder_;
  std::string text_;
  std::unordered_map<std::string, Key> keys_;
  long long ports_ = 0, graphics_ = 0, yed_nodes_ = 0;
};

void GraphmlReader::read_keys(const pugi::xml_node &root) {
  for (const pugi::xml_node key : root.children()) {
    if (!is(key, "key")) continue;
    const std::string id = key.attribute("id").value();
    if (id.empty()) refuse(key, _("a <key> has no id"));
    Key k;
    const std::string_view domain = key.attribute("for").value();
    k.domain = domain == "graph"                     ? KeyFor::graph
               : domain == "node"                    ? KeyFor::node
               : domain == "edge"                    ? KeyFor::edge
               : (domain == "all" || domain.empty()) ? KeyFor::all
                                                     : KeyFor::other;
    k.name = key.attribute("attr.name").value();
    k.node_graphics = std::string_view(key.attribute("yfiles.type").value()) == "nodegraphics";
    const std::string_view type = trim(key.attribute("attr.type").value());
    k.text = type.empty() || type == "string";
    for (const pugi::xml_node child : key.children()) {
      if (is(child, "default")) k.fallback = text_of(child);
    }
    if (!keys_.emplace(id, std::move(k)).second) {
      refuse(key, format(_("two <key> elements have the id \"%s\""), excerpt(id).c_str()));
    }
  }
}

Values GraphmlReader::values(const pugi::xml_node &element, KeyFor domain) {
  Values out;
  for (const auto &[id, key] : keys_) {
    if (applies(key, domain) && key.fallback && !key.name.empty()) out[key.name] = Datum{*key.fallback, key.text};
  }
  for (const pugi::xml_node data : element.children()) {
    if (!is(data, "data")) continue;
    const std::string id = data.attribute("key").value();
    const auto found = keys_.find(id);
    if (found == keys_.end()) {
      refuse(data, format(_("data for the key \"%s\", which no <key> declares"), excerpt(id).c_str()));
    }
    if (!applies(found->second, domain)) {
      refuse(data, format(_("data for the key \"%s\", which is declared for other elements"), excerpt(id).c_str()));
    }
    if (found->second.name.empty()) {  // graphics of an editor (yEd's), not an attribute
      if (domain == KeyFor::node && found->second.node_graphics && yed_node(data, out)) {
        ++yed_nodes_;
      } else {
        ++graphics_;
      }
      continue;
    }
    out[found->second.name] = Datum{text_of(data), found->second.text};
  }
  return out;
}

void GraphmlReader::note_unknown(const Values &values, Domain scope) {
  const char *kind = scope == Domain::node ? "node" : scope == Domain::arc ? "edge" : "graph";
  const std::string &name_attribute = options_.name_attribute;
  for (const auto &[name, value] : values) {
    if (name == name_attribute && scope != Domain::graph) continue;
    if (find_attribute(scope, name) != nullptr) {
      // Under --name-attr, "name" is an attribute like any other.
      if (name != "name" || scope == Domain::graph || name_attribute == "name") continue;
    }
    if (scope == Domain::node && name == "id") continue;         // where igraph keeps the ids it read
    if (scope == Domain::graph && name == "directed") continue;  // the graph's kind, as older exports wrote it
    builder_.left_out(scope, name, kind);
  }
}

bool GraphmlReader::yed_node(const pugi::xml_node &graphics, Values &values) {
  const auto named = [&](std::string_view name) {
    return graphics.find_node([&](const pugi::xml_node &n) { return is(n, name); });
  };
  bool taken = false;
  // The position: the centre of the node's box (yEd gives its corner).
  if (const pugi::xml_node box = named("Geometry")) {
    const auto at = [&](const char *corner, const char *size) -> std::optional<std::string> {
      const auto start = parse_real(box.attribute(corner).value());
      const auto extent = parse_real(box.attribute(size).value());
      if (!start || !extent) return std::nullopt;
      return gfcli::exact_real(*start + *extent / 2);
    };
    const auto x = at("x", "width"), y = at("y", "height");
    if (x && y) {
      taken |= values.emplace("x", Datum{*x, false}).second;
      taken |= values.emplace("y", Datum{*y, false}).second;
    }
  }
  if (const pugi::xml_node fill = named("Fill")) {
    bool exact = true;
    const std::string colour = fill.attribute("color").value();
    if (color_of_fill(colour, exact)) taken |= values.emplace(std::string(fill_attribute), Datum{colour, true}).second;
  }
  if (const pugi::xml_node label = named("NodeLabel")) {
    const std::string text(trim(text_of(label)));
    if (!text.empty()) taken |= values.emplace("label", Datum{text, true}).second;
  }
  return taken;
}

bool GraphmlReader::takes(Domain scope, std::string_view name, const Datum &datum) {
  if (!datum.declared_text || parse_real(datum.text)) return true;
  const Attribute *field = find_attribute(scope, name);
  if (field == nullptr || !field->is_field()) return true;
  builder_.left_out_text(scope, name, scope == Domain::node ? "node" : scope == Domain::arc ? "edge" : "graph");
  return false;
}

void GraphmlReader::give(Domain scope, std::string_view name, const std::string &text) {
  if (scope == Domain::node) {
    builder_.node_value(name, Value::of_text(text));
  } else {
    builder_.arc_value(name, Value::of_text(text));
  }
}

void GraphmlReader::give_values(const Values &values, Domain scope) {
  for (const Attribute &a : fields(scope)) {
    if (const auto found = values.find(a.name); found != values.end() && takes(scope, a.name, found->second)) {
      give(scope, a.name, found->second.text);
    }
    if (a.name != "color") continue;
    if (const auto fill = values.find(fill_attribute); fill != values.end()) {
      give(scope, fill_attribute, fill->second.text);
    }
  }
}

void GraphmlReader::read_graph(const pugi::xml_node &graph, bool directed) {
  const Where at = where(graph);
  const Values graph_values = values(graph, KeyFor::graph);
  note_unknown(graph_values, Domain::graph);
  // The five defaults; the graph's kind follows.
  for (const Attribute &a : graph_fields) {
    const auto found = graph_values.find(a.name);
    if (a.graph_field != &Graph::directed && found != graph_values.end() &&
        takes(Domain::graph, a.name, found->second)) {
      builder_.graph_value(a.name, Value::of_text(found->second.text), at);
    }
  }
  const char *kind_name = graph_values.count("graph_type") != 0 ? "graph_type" : "directed";
  if (const auto kind = graph_values.find(kind_name); kind == graph_values.end()) {
    builder_.set_directed(directed, at);
  } else {
    builder_.graph_value(kind_name, Value::of_text(kind->second.text), at);
    if (builder_.directed() != directed) {
      refuse(graph, format(_("the graph's attribute %s is %d, but its edgedefault is \"%s\""), kind_name,
                           builder_.graph_type(), directed ? "directed" : "undirected"));
    }
  }
}

void GraphmlReader::read_node(const pugi::xml_node &node) {
  if (node.attribute("id").empty()) refuse(node, _("a <node> has no id"));
  for (const pugi::xml_node child : node.children()) {
    if (is(child, "graph")) refuse(child, _("the node holds a nested graph, which a .graph file cannot hold"));
    if (is(child, "port")) ++ports_;
  }
  const Values v = values(node, KeyFor::node);
  note_unknown(v, Domain::node);
  builder_.begin_node(node.attribute("id").value(), where(node));
  // The name: the name attribute ("name" unless --name-attr says
  // otherwise), else "id" (where igraph keeps the ids it read), else the
  // GraphML id, which begin_node made it.
  if (const auto found = v.find(options_.name_attribute); found != v.end()) {
    builder_.node_label(found->second.text);
  } else if (const auto found_id = v.find("id"); found_id != v.end()) {
    builder_.node_label(found_id->second.text);
  }
  give_values(v, Domain::node);
  builder_.end_node();
}

void GraphmlReader::read_edge(const pugi::xml_node &edge, bool directed, bool ids_name_edges) {
  for (const pugi::xml_node child : edge.children()) {
    if (is(child, "graph")) refuse(child, _("the edge holds a nested graph, which a .graph file cannot hold"));
  }
  if (!edge.attribute("sourceport").empty() || !edge.attribute("targetport").empty()) ++ports_;
  const pugi::xml_attribute own_kind = edge.attribute("directed");
  if (!own_kind.empty()) {
    const std::string_view kind = trim(own_kind.value());
    const bool edge_directed = kind == "true" || kind == "1";
    if (!edge_directed && kind != "false" && kind != "0") {
      refuse(edge, format(_("the edge's attribute directed is \"%s\", not a truth value"), excerpt(kind).c_str()));
    }
    if (edge_directed != directed) {
      refuse(edge, edge_directed ? _("the edge is directed, but the graph's edges are undirected; a .graph file "
                                     "holds edges of one kind")
                                 : _("the edge is undirected, but the graph's edges are directed; a .graph file "
                                     "holds edges of one kind"));
    }
  }
  for (const char *end : {"source", "target"}) {
    if (edge.attribute(end).empty()) refuse(edge, format(_("the edge has no %s"), end));
  }
  const Values v = values(edge, KeyFor::edge);
  note_unknown(v, Domain::arc);
  builder_.begin_arc(edge.attribute("source").value(), edge.attribute("target").value(), where(edge));
  if (const auto found = v.find(options_.name_attribute); found != v.end()) {
    builder_.arc_value(name_attribute, Value::of_text(found->second.text));
  } else if (ids_name_edges && !edge.attribute("id").empty()) {
    builder_.arc_value(name_attribute, Value::of_text(edge.attribute("id").value()));
  }
  // Without either, the builder names the arc a1, a2, ... by position.
  give_values(v, Domain::arc);
  builder_.end_arc();
}

Imported GraphmlReader::read() {
  text_ = input_.rest(options_.max_whole_bytes);
  pugi::xml_document document;
  if (const std::string why = load_xml(document, text_); !why.empty()) builder_.refuse(why);
  const pugi::xml_node root = document.document_element();
  if (!is(root, "graphml")) {
    builder_.refuse(
        format(_("not a GraphML document: its root element is <%s>, not <graphml>"), excerpt(root.name()).c_str()));
  }
  read_keys(root);

  pugi::xml_node graph;
  int graphs = 0;
  for (const pugi::xml_node child : root.children()) {
    if (is(child, "graph")) ++graphs, graph = child;
  }
  if (graphs == 0) builder_.refuse(_("the document holds no <graph>"));
  if (graphs > 1) builder_.refuse(format(_("the document holds %d graphs, and a .graph file holds one"), graphs));

  // The kind of the graph: its edgedefault, and our own exact value of it
  // (graph_type, or directed as older exports wrote it).
  const std::string_view edgedefault = graph.attribute("edgedefault").value();
  bool directed = true;
  if (edgedefault == "undirected") {
    directed = false;
  } else if (!edgedefault.empty() && edgedefault != "directed") {
    refuse(graph, format(_("the graph's edgedefault is \"%s\", neither \"directed\" nor \"undirected\""),
                         excerpt(edgedefault).c_str()));
  }
  read_graph(graph, directed);

  // Nodes first, so that edges may name nodes that come after them.
  for (const pugi::xml_node child : graph.children()) {
    if (is(child, "node")) {
      read_node(child);
    } else if (is(child, "hyperedge")) {
      refuse(child, _("the graph holds hyperedges, which a .graph file cannot hold"));
    } else if (is(child, "graph") || is(child, "locator")) {
      refuse(child, _("the graph holds a nested graph, which a .graph file cannot hold"));
    }
  }

  // An edge without a name takes its GraphML id, unless some id is given
  // to two edges: a multigraph's ids are then its edge keys (NetworkX writes
  // them, and they repeat), which name nothing, and its edges are a1, a2,
  // ... by position.
  bool ids_name_edges = true;
  {
    std::unordered_map<std::string_view, int> seen;
    for (const pugi::xml_node child : graph.children()) {
      if (is(child, "edge") && !child.attribute("id").empty() &&
          !seen.emplace(child.attribute("id").value(), 0).second) {
        ids_name_edges = false;
        break;
      }
    }
  }
  for (const pugi::xml_node child : graph.children()) {
    if (is(child, "edge")) read_edge(child, directed, ids_name_edges);
  }
  if (ports_ > 0) {
    builder_.note(
        format(_("%lld ports of nodes and edges were left out: a .graph file joins nodes, not ports"), ports_));
  }
  if (yed_nodes_ > 0) {
    builder_.note(format(_("%lld nodes took their position, fill and label from yEd's graphics; their shapes "
                           "and sizes were left out"),
                         yed_nodes_));
  }
  if (graphics_ > 0) {
    builder_.note(format(_("%lld <data> of keys without an attr.name (an editor's graphics, as yEd writes them) "
                           "were left out"),
                         graphics_));
  }
  return builder_.finish();
}

}  // namespace

Imported read_graphml(Input &input, const ReadOptions &options) {
  return GraphmlReader(input, options).read();
}

std::vector<std::string> write_graphml(const Graph &g, const WriteOptions &, Sink &sink) {
  std::vector<std::string> notes;
  for (const std::string &name : g.node_name) check_xml("node", name);
  for (const std::string &name : g.arc_name) check_xml("arc", name);
  const int n = g.node_count();
  const int a = g.arc_count();
  gfformats::Stream stream(sink);
  std::string &out = stream.text();
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- Written by graphfile. -->\n"
      "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns"
      " http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n";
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
    stream.flush_if_full();
  }
  for (int i = 0; i < a; ++i) {
    const auto k = static_cast<std::size_t>(i);
    out += "    <edge source=\"";
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.tail[k] - 1)]);
    out += "\" target=\"";
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.head[k] - 1)]);
    out += "\">\n";
    for (const Attribute &at : attributes(Domain::arc))
      put_data(out, "      ", "e_", at.name, attribute_text(g, at, i));
    out += "    </edge>\n";
    stream.flush_if_full();
  }
  out += "  </graph>\n</graphml>\n";
  stream.close();
  return notes;
}

}  // namespace gfformats
