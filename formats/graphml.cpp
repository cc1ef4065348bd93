/*
 * Turns a graph into GraphML text and GraphML text back into a graph. Writing checks the names
 * first, then streams the key declarations, the graph's data, the nodes and the edges through one
 * buffer that is flushed between elements. Reading parses the XML, collects the keys, settles the
 * graph's kind, and then passes nodes and after them edges to a Builder, one begin, values, end
 * sequence for each. The order matters: data can be understood only through the keys, and an
 * edge's ends are looked up among the node ids already handed over. Problems end the read through
 * refuse, while tolerated losses are counted or reported to the Builder and come back as notes.
 */
#include "formats/graphml.h"

#include <pugixml.hpp>

#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

#include "formats/messages.h"
#include "formats/names.h"
#include "formats/reading.h"
#include "formats/text.h"
#include "formats/vocabulary.h"
#include "formats/writing.h"
#include "formats/xml.h"

namespace gfcli {
namespace {

using gfclient::format;

using gfformats::Attribute;
using gfformats::attribute_text;
using gfformats::attributes;
using gfformats::Domain;
using gfformats::find_attribute;
using gfformats::Kind;

// The switch has no default: text breaks out to the last return, so "string" is also the answer
// for a value outside the enumerators.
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

// Key ids must be unique in the whole document, so the prefix keeps an attribute name shared by
// two domains apart: x on nodes is n_x, x on edges is e_x. Whatever is neither graph nor node gets
// the edge prefix.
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

// The id is prefix plus name, and put_data must build its key reference from the same two parts or
// the data would point at no key. Nothing is escaped here, so the arguments have to be plain text;
// write_graphml passes names from the attribute table.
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

// Only the value is escaped. Prefix and name go out as they are and must match what put_key
// declared.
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

// Throws instead of altering the name, because node names serve as ids that edges refer to. The
// graph's own name is treated more gently: write_graphml drops it with a note.
void check_xml(std::string_view what, std::string_view name) {
  if (!xml_safe(name)) {
    throw gfformats::Error(
        format(_("an XML file cannot hold the %s name \"%s\": it is not UTF-8 or holds a control character"),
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
  std::string text;
  // Character data may come in several pieces, for example around a CDATA section or a comment, so
  // the pieces are joined. Text inside nested elements is not picked up, and an element without
  // text gives an empty string.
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
  // Seven bytes is "#" plus six digits, so a short form such as "#fff" (four bytes) is turned away
  // here, after the white space is trimmed.
  if (text.size() != 7) return std::nullopt;
  const auto number = gfformats::color_of_fill(text, exact);
  if (!number) return std::nullopt;
  return PaletteMatch{*number, exact};
}

// The elements a <key> is declared for.
enum class KeyFor { graph, node, edge, all, other };

// An absent default and an empty one differ: without a default element fallback stays unset and
// gives no value, while an empty default element sets it to the empty string, which is a value.
struct Key {
  KeyFor domain = KeyFor::other;
  std::string name;  // attr.name; empty for keys that carry no attribute (e.g. yEd's graphics)
  std::optional<std::string> fallback;
};

// The callers ask for graph, node or edge, so a key whose domain is KeyFor::other applies to
// nothing.
bool applies(const Key &key, KeyFor domain) {
  return key.domain == domain || key.domain == KeyFor::all;
}

// The values an element's data give, by attribute name: its <data>, else the
// key's <default>.
using Values = std::map<std::string, std::string, std::less<>>;

// Reads the document's structure, its keys and its data, and hands the
// graph's, the nodes' and the edges' values to the formats' Builder, which
// checks them and builds the graph; what only GraphML has (its keys, its
// kinds of edges, its names by id and by attribute, fill beside color) is
// checked here.
class Reader {
 public:
  Reader(const gfformats::Input &input, const ImportOptions &options)
      : options_(options), builder_(input, read_options(options)) {}
  Imported read(std::string text);

 private:
  // Only rename is passed on. The name attribute means nothing to the Builder's options, as the
  // Reader resolves it itself before handing over a name.
  static gfformats::ReadOptions read_options(const ImportOptions &options) {
    gfformats::ReadOptions read;
    read.rename = options.rename;
    return read;
  }
  // Marked noreturn, so the code after a failed check may rely on the check having held, as where
  // values uses the iterator it found.
  [[noreturn]] void refuse(const std::string &why) const { builder_.refuse(why); }

  void read_keys(const pugi::xml_node &root);
  // The parameter what is the element's label in messages, such as "edge 3"; it has no effect on
  // the values.
  Values values(const pugi::xml_node &element, KeyFor domain, const std::string &what);
  // Notes the attributes under names we do not know.
  void note_unknown(const Values &values, Domain scope);
  // Hands the values of the table's attributes of `scope` to the builder,
  // in the table's order, for the element begun last.
  void give_values(const Values &values, Domain scope, const std::string &what);
  // The colour number from `color`, else from `fill`.
  void give_colour(const Values &values, Domain scope, const std::string &what);
  void give(Domain scope, std::string_view name, const gfformats::Value &value);
  // The name as the file gives it, or as --rename makes it fit; refuses
  // it without --rename.
  std::string checked_name(std::string name, const char *kind, const std::string &what);
  static std::string node_label(const pugi::xml_node &node);
  // The position fields stay blank, so messages point to an element by its label and not by a
  // place in the text.
  static gfformats::Where where(const std::string &what) { return gfformats::Where{nullptr, 0, {}, what}; }

  // Held by reference, so the caller's options must outlive the Reader. from_graphml keeps both
  // within one call.
  const ImportOptions &options_;
  gfformats::Builder builder_;
  // Keyed by the id that data elements refer to, not by attribute name. read_keys fills it before
  // the first call of values.
  std::unordered_map<std::string, Key> keys_;
  // Counted over nodes and edges together and turned into one note each at the end of read, rather
  // than a note per element.
  long long nearest_colours_ = 0, dropped_fills_ = 0;
};

void Reader::read_keys(const pugi::xml_node &root) {
  for (const pugi::xml_node key : root.children()) {
    if (!is(key, "key")) continue;
    // value() of a missing attribute is an empty string, so a missing id and a blank one are
    // refused alike.
    const std::string id = key.attribute("id").value();
    if (id.empty()) refuse(_("a <key> has no id"));
    Key k;
    const std::string_view domain = key.attribute("for").value();
    // A missing "for" counts as "all". Other targets, such as "port", are stored as other instead
    // of being skipped, so that data using such a key on a node is reported as declared for other
    // elements and not as undeclared.
    k.domain = domain == "graph"                     ? KeyFor::graph
               : domain == "node"                    ? KeyFor::node
               : domain == "edge"                    ? KeyFor::edge
               : (domain == "all" || domain.empty()) ? KeyFor::all
                                                     : KeyFor::other;
    k.name = key.attribute("attr.name").value();
    for (const pugi::xml_node child : key.children()) {
      // If a key has several default elements, the last one stands.
      if (is(child, "default")) k.fallback = text_of(child);
    }
    // emplace leaves an existing entry alone and returns false, which is how a repeated id shows.
    if (!keys_.emplace(id, std::move(k)).second) {
      refuse(format(_("two <key> elements have the id \"%s\""), excerpt(id).c_str()));
    }
  }
}

Values Reader::values(const pugi::xml_node &element, KeyFor domain, const std::string &what) {
  Values out;
  // Defaults go in first so that the element's own data, read below, overwrites them. Even an
  // empty data element replaces a default, with the empty string.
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

// Goes through the names that have a value, defaults included, and reports those the import makes
// no use of. With the name attribute set to "label", a node's "label" is passed over as its name,
// while its "name" is reported as left out.
void Reader::note_unknown(const Values &values, Domain scope) {
  const char *kind = scope == Domain::node ? "node" : scope == Domain::arc ? "edge" : "graph";
  for (const auto &[name, value] : values) {
    if (name == options_.name_attribute && scope != Domain::graph) continue;
    if (find_attribute(scope, name) != nullptr) {
      // Under --name-attr, "name" is an attribute like any other.
      if (name != "name" || scope == Domain::graph || options_.name_attribute == "name") continue;
    }
    if (scope == Domain::node && name == "id") continue;         // where igraph keeps the ids it read
    if (scope == Domain::graph && name == "directed") continue;  // the graph's kind, as older exports wrote it
    builder_.left_out(scope, name, kind);
  }
}

// Whatever is not a node goes to the arc. Graph values never come this way, since read passes them
// to the builder itself.
void Reader::give(Domain scope, std::string_view name, const gfformats::Value &value) {
  if (scope == Domain::node) {
    builder_.node_value(name, value);
  } else {
    builder_.arc_value(name, value);
  }
}

// When both are present, color decides and fill is only compared with it, so a malformed fill is
// counted as dropped. When fill stands alone it is the sole source of the colour, and a malformed
// one is refused.
void Reader::give_colour(const Values &values, Domain scope, const std::string &what) {
  const auto color = values.find("color");
  const auto fill = values.find("fill");
  if (color != values.end()) {
    give(scope, "color", gfformats::Value::of_text(color->second));
    if (fill != values.end()) {
      // The number as the builder took it: a whole number that fits.
      const auto integer = parse_integer(color->second);
      // The result of parse_real is used without a test. That relies on the give call above, which
      // throws for text that is not a number, so the order of the two must stay.
      const long long number = integer ? *integer : std::llround(*parse_real(color->second));
      const auto match = palette_number(fill->second);
      // Palette numbers repeat every 16, and the double remainder brings negative numbers into 0
      // to 15 as well: 18 gives 2, and -3 gives -3, then 13, then 13. A fill that is not exactly
      // that palette entry counts as dropped.
      if (!match || !match->exact || match->number != ((number % 16) + 16) % 16) ++dropped_fills_;
    }
    return;
  }
  if (fill == values.end()) return;
  const auto match = palette_number(fill->second);
  if (!match) {
    refuse(format(_("%s: the fill \"%s\" is not a colour of the form #rrggbb"), what.c_str(),
                  excerpt(trim(fill->second)).c_str()));
  }
  if (!match->exact) ++nearest_colours_;
  give(scope, "color", gfformats::Value::of_integer(match->number));
}

void Reader::give_values(const Values &values, Domain scope, const std::string &what) {
  for (const Attribute &a : gfformats::fields(scope)) {
    // Colour is handled even when the element has no color value, because fill may supply it.
    // Other attributes without a value are not mentioned to the builder.
    if (a.name == "color") {
      give_colour(values, scope, what);
    } else if (const auto found = values.find(a.name); found != values.end()) {
      give(scope, a.name, gfformats::Value::of_text(found->second));
    }
  }
}

std::string Reader::checked_name(std::string name, const char *kind, const std::string &what) {
  // With rename set, a faulty name is replaced and both forms are reported to the builder. The
  // fitted name may equal one already in use, which is why read tests for duplicates only after
  // this call.
  if (options_.rename && gfformats::name_fault(name) != gfformats::NameFault::none) {
    std::string fitted = gfformats::fitted_name(name);
    builder_.renamed(name, fitted);
    return fitted;
  }
  if (name.empty()) refuse(format(_("%s has an empty %s name"), what.c_str(), kind));
  if (has_white_space(name)) {
    refuse(format(_("the %s name \"%s\" holds white space, which a .graph file cannot hold"), kind,
                  excerpt(name).c_str()));
  }
  // The limit itself is allowed; a name is refused from one byte more. Bytes are counted, not
  // characters, so non-ASCII letters use up the limit faster.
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
  // The tree is parsed in place and points into text, so text must stay alive and unchanged while
  // the document is in use. As a parameter it outlives the local document.
  if (const std::string why = gfformats::load_xml(document, text); !why.empty()) refuse(why);
  const pugi::xml_node root = document.document_element();
  if (!is(root, "graphml")) {
    refuse(format(_("not a GraphML document: its root element is <%s>, not <graphml>"), excerpt(root.name()).c_str()));
  }
  // Walks the root's children in full before any data is read, so a key declared after the graph
  // element is known too.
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

  // The kind of the graph: its edgedefault, and our own exact value of it
  // (graph_type, or directed as older exports wrote it).
  const std::string_view edgedefault = graph_element.attribute("edgedefault").value();
  // A missing edgedefault is taken as directed, and an attribute or edge that states the opposite
  // is refused against that.
  bool directed = true;
  if (edgedefault == "undirected") {
    directed = false;
  } else if (!edgedefault.empty() && edgedefault != "directed") {
    refuse(format(_("the graph's edgedefault is \"%s\", neither \"directed\" nor \"undirected\""),
                  excerpt(edgedefault).c_str()));
  }
  const std::string the_graph = _("the graph");
  const Values graph_values = values(graph_element, KeyFor::graph, the_graph);
  note_unknown(graph_values, Domain::graph);
  // The five defaults; the graph's kind follows.
  for (const Attribute &a : gfformats::graph_fields) {
    const auto found = graph_values.find(a.name);
    // The directed field is left out of this loop since it may be given under two names and has to
    // be checked against edgedefault, both of which happen below.
    if (a.graph_field != &gfformats::Graph::directed && found != graph_values.end()) {
      builder_.graph_value(a.name, gfformats::Value::of_text(found->second), where(the_graph));
    }
  }
  // graph_type wins when both attributes are present, and directed is then not looked at. With
  // neither, edgedefault alone sets the kind.
  const char *kind_name = graph_values.count("graph_type") != 0 ? "graph_type" : "directed";
  if (const auto kind = graph_values.find(kind_name); kind == graph_values.end()) {
    builder_.set_directed(directed, where(the_graph));
  } else {
    builder_.graph_value(kind_name, gfformats::Value::of_text(kind->second), where(the_graph));
    // Compared after the builder has interpreted the value, so the test works on the resulting
    // kind and not on the spelling in the file.
    if (builder_.directed() != directed) {
      refuse(format(_("the graph's attribute %s is %d, but its edgedefault is \"%s\""), kind_name,
                    builder_.graph_type(), directed ? "directed" : "undirected"));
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
  // Nodes and arcs are numbered with int, here and in the writer, so larger counts are refused
  // before any numbering begins.
  if (node_elements.size() > static_cast<std::size_t>(INT_MAX) ||
      edge_elements.size() > static_cast<std::size_t>(INT_MAX)) {
    refuse(_("the graph is too large for a .graph file"));
  }

  std::unordered_map<std::string, std::string> id_by_name;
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
    const Values v = values(node, KeyFor::node, what);
    note_unknown(v, Domain::node);
    // The name: the name attribute ("name" unless --name-attr says
    // otherwise), else "id" (where igraph keeps the ids it read), else the
    // GraphML id.
    std::string name = id;
    // A key's default counts as a value here too, as values has already merged it in.
    if (const auto found = v.find(name_attribute); found != v.end()) {
      name = found->second;
    } else if (const auto found_id = v.find("id"); found_id != v.end()) {
      name = found_id->second;
    }
    name = checked_name(std::move(name), "node", what);
    // Node numbers start at 1, and 0 means that no node with this id has been handed over yet. Ids
    // and names are kept apart: edges refer to ids, so a renamed node is still found by its edges.
    if (builder_.node_number(id) != 0) refuse(format(_("two nodes have the id \"%s\""), excerpt(id).c_str()));
    // Names must be unique even where ids are. The map keeps the id of the name's first holder, so
    // that the message can name both nodes.
    if (const auto [at, added] = id_by_name.emplace(name, id); !added && options_.rename) {
      // Tries 2, 3 and so on until a name is free. The numbered name enters the map as well, so a
      // later node that bears it by itself is seen as a duplicate and numbered in turn.
      for (long long k = 2;; ++k) {
        std::string numbered = gfformats::numbered_name(name, k);
        if (id_by_name.emplace(numbered, id).second) {
          builder_.renamed(name, numbered);
          name = std::move(numbered);
          break;
        }
      }
    } else if (!added) {
      refuse(format(_("the node name \"%s\" is given to two nodes (ids \"%s\" and \"%s\")"), excerpt(name).c_str(),
                    excerpt(at->second).c_str(), excerpt(id).c_str()));
    }
    // Registers the node under its GraphML id, which the duplicate test above and the lookup of
    // edge ends depend on. The values that follow belong to this node until end_node.
    builder_.begin_node(id, where(what));
    builder_.node_label(name);
    give_values(v, Domain::node, what);
    builder_.end_node();
  }

  // An edge without a name takes its GraphML id, unless some id is given
  // to two edges: a multigraph's ids are then its edge keys (NetworkX writes
  // them, and they repeat), which name nothing, and its edges are a1, a2,
  // ... by position.
  bool ids_name_edges = true;
  {
    std::unordered_map<std::string, int> seen;
    for (const pugi::xml_node &edge : edge_elements) {
      // The map serves as a set, and its int has no meaning. With the ids 0, 1, 0 the third
      // insertion fails, so no edge is named by its id; edges without an id do not affect the
      // outcome.
      if (!edge.attribute("id").empty() && !seen.emplace(edge.attribute("id").value(), 0).second) {
        ids_name_edges = false;
        break;
      }
    }
  }
  int arc_number = 0;
  for (const pugi::xml_node &edge : edge_elements) {
    // Counts from 1 in file order, the same order in which arcs are begun, so "edge 3" in a
    // message is the arc that would be called a3.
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
    // In pugixml, empty() on an attribute means that it is absent, not that its value is blank. So
    // directed="" enters this block and is refused as not a truth value.
    if (!own_kind.empty()) {
      const std::string_view kind = trim(own_kind.value());
      const bool edge_directed = kind == "true" || kind == "1";
      if (!edge_directed && kind != "false" && kind != "0") {
        refuse(
            format(_("%s: its attribute directed is \"%s\", not a truth value"), what.c_str(), excerpt(kind).c_str()));
      }
      // An edge may repeat the graph's kind but not contradict it. The local variable holds that
      // kind, which was checked above to agree with the builder's.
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
      // Looks up the end by node id. By now the nodes have been handed over, so 0 means that the
      // id does not exist and not that it comes later in the file.
      ends[e] = builder_.node_number(end.value());
      if (ends[e] == 0) {
        refuse(format(_("%s refers to the node \"%s\", which the graph does not hold"), what.c_str(),
                      excerpt(end.value()).c_str()));
      }
    }
    const Values v = values(edge, KeyFor::edge, what);
    note_unknown(v, Domain::arc);
    std::optional<std::string> name;
    if (const auto found = v.find(name_attribute); found != v.end()) {
      name = found->second;
    } else if (ids_name_edges && !edge.attribute("id").empty()) {
      name = edge.attribute("id").value();
    }
    // Without either, the builder names the arc a1, a2, ... by position.
    if (name) name = checked_name(std::move(*name), "edge", what);
    builder_.begin_arc(ends[0], ends[1], where(what));
    // Stored under the vocabulary's own name for names, whichever attribute of the file it was
    // read from.
    if (name) builder_.arc_value(gfformats::name_attribute, gfformats::Value::of_text(*name));
    give_values(v, Domain::arc, what);
    builder_.end_arc();
  }

  // Notes from the builder come first; the two colour notes are appended after them.
  gfformats::Imported built = builder_.finish();
  if (nearest_colours_ > 0) {
    built.notes.push_back(
        format(ngettext("%lld fill colour is not in the palette and took the nearest of its colours",
                        "%lld fill colours are not in the palette and took the nearest of its colours",
                        static_cast<unsigned long>(nearest_colours_)),
               nearest_colours_));
  }
  if (dropped_fills_ > 0) {
    built.notes.push_back(format(_("%lld fill values differ from their color and were left out"), dropped_fills_));
  }
  return Imported{std::move(built.graph), std::move(built.notes)};
}

}  // namespace

std::string to_graphml(const gfformats::Graph &g, std::vector<std::string> &notes) {
  gfformats::TextSink sink;
  write_graphml(g, sink, notes);
  // The text is moved out of the sink's first part, so a large document is not copied again.
  return std::move(sink.parts[0].text);
}

void write_graphml(const gfformats::Graph &g, gfformats::Sink &sink, std::vector<std::string> &notes) {
  // Names are checked before the stream is made, so a name that is refused throws with nothing yet
  // written to the sink.
  for (const std::string &name : g.node_name) check_xml("node", name);
  for (const std::string &name : g.arc_name) check_xml("arc", name);
  const int n = g.node_count();
  const int a = g.arc_count();
  gfformats::Stream stream(sink);
  // A reference to the stream's own buffer: the helpers append to it directly, and flush_if_full
  // hands the text on between elements.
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
      // Only the data element is omitted. The key stays declared, which is valid, and a reader
      // then finds no value for it.
      notes.push_back(
          format(_("the graph's name \"%s\" cannot stand in XML and was left out"), excerpt(value).c_str()));
      continue;
    }
    put_data(out, "    ", "g_", at.name, value);
  }

  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The node's name doubles as its GraphML id, and source and target below repeat it with the
    // same escaping, so the references match once parsed.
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
    // tail and head hold node numbers from 1 while node_name is indexed from 0: a tail of 3 is
    // node_name[2]. Edges get no id.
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
}

Imported from_graphml(std::string text, const std::string &source, const ImportOptions &options) {
  // The Input is given an empty text and serves only to carry the source's name for messages. The
  // document itself goes to read, which parses it as XML.
  const gfformats::Input input = gfformats::Input::of_text({}, source);
  return Reader(input, options).read(std::move(text));
}

}  // namespace gfcli
