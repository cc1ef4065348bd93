// GEXF, Gephi's format (1.1, 1.2 and 1.3 read alike): nodes with a label,
// typed attvalues and viz:position, viz:size, viz:color; edges with a
// native weight.  Parsed whole by pugixml as GraphML is.  The graph's five
// defaults are the <default> of the attributes that take them, so that
// every tool sees them as what absent values take.
#include <cmath>
#include <cstring>

#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/palette.h"
#include "formats/reading.h"
#include "formats/text.h"
#include "formats/writing.h"
#include "formats/xml.h"

namespace gfformats {
namespace {

using gfcli::excerpt;
using gfclient::format;

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

struct Declared {
  // The name under which values are handed on; the id stands in when the attribute has no title.
  std::string title;
  std::string fallback;  // <default>
  // Tells an empty <default> from none at all, since `fallback` is the empty string in both cases.
  bool has_fallback = false;
  bool text = false;  // of a type of text ("string", "liststring", ...), not a number
};

// Turns one document into calls on the Builder, for a single read(). The edge type comes first,
// then the declarations, the nodes and the edges, each pass using what the earlier ones left:
// attvalues() looks ids up in the maps that declare() filled, and read_edge() compares with the
// direction already set. The counters and flags gathered on the way become notes at the end.
class GexfReader {
 public:
  // The input and options are held by reference and must outlive the reader.
  GexfReader(Input &input, const ReadOptions &options) : input_(input), options_(options), builder_(input, options) {
    builder_.read_xml_names();
    builder_.add_undeclared_ends();
  }

  Imported read() {
    // The text stays in a member because where() hands it out together with an element's byte
    // offset, for messages that name a line.
    text_ = input_.rest(options_.max_whole_bytes);
    pugi::xml_document document;
    // An empty string from load_xml means success; otherwise it is the reason to refuse the file.
    if (std::string why = load_xml(document, text_); !why.empty()) builder_.refuse(why);
    const pugi::xml_node root = document.document_element();
    if (!is_element(root, "gexf")) {
      builder_.refuse(
          format(_("not a GEXF document: its root element is <%s>, not <gexf>"), excerpt(root.name()).c_str()));
    }
    pugi::xml_node graph;
    // The graphs are counted before one is used. `graph` holds the last one met, which is the
    // right one only because the tests below let a count of one alone pass.
    int graphs = 0;
    for (const pugi::xml_node child : root.children()) {
      if (is_element(child, "graph")) ++graphs, graph = child;
    }
    if (graphs == 0) builder_.refuse(_("the document holds no <graph>"));
    if (graphs > 1) builder_.refuse(format(_("the document holds %d graphs, and a .graph file holds one"), graphs));

    // pugixml gives an empty value for an absent attribute, so a missing defaultedgetype counts as
    // directed. This has to be settled before the edges, whose own types are checked against it.
    const std::string_view kind = graph.attribute("defaultedgetype").value();
    if (kind == "undirected") {
      builder_.set_directed(false, where(graph));
    } else if (kind.empty() || kind == "directed") {
      builder_.set_directed(true, where(graph));
    } else {
      builder_.refuse(where(graph), format(_("the graph's defaultedgetype is \"%s\", neither \"directed\" nor "
                                             "\"undirected\""),
                                           excerpt(kind).c_str()));
    }
    // A dynamic graph is noted, not refused, and reading goes on.
    if (std::string_view(graph.attribute("mode").value()) == "dynamic") {
      builder_.note(_("the graph is dynamic; its nodes and edges were read as they are, without their times"));
    }
    // A pass of its own, so that an <attributes> block may stand anywhere in <graph>, even after
    // the nodes that use it. Several blocks of one class fill the same map, while nodes and edges
    // have separate ones: the id "0" may be declared once for each class.
    for (const pugi::xml_node child : graph.children()) {
      if (!is_element(child, "attributes")) continue;
      const std::string_view of = child.attribute("class").value();
      if (of != "node" && of != "edge") {
        builder_.refuse(where(child), format(_("attributes of the class \"%s\", neither \"node\" nor \"edge\""),
                                             excerpt(of).c_str()));
      }
      declare(child, of == "node" ? node_keys_ : edge_keys_, of == "node" ? Domain::node : Domain::arc);
    }
    // Every <node> directly in a <nodes> block is read before the first edge, even where <edges>
    // stands first in the document.
    for (const pugi::xml_node child : graph.children()) {
      if (!is_element(child, "nodes")) continue;
      for (const pugi::xml_node node : child.children()) {
        if (is_element(node, "node")) read_node(node);
      }
    }
    for (const pugi::xml_node child : graph.children()) {
      if (!is_element(child, "edges")) continue;
      for (const pugi::xml_node edge : child.children()) {
        if (is_element(edge, "edge")) read_edge(edge);
      }
    }
    // These notes come once for the whole document, however many values they concern.
    if (dynamic_) builder_.note(_("attribute values with times were read as if they held at all times"));
    if (rounded_sizes_ > 0) {
      builder_.note(format(_("%lld viz:size values that were not whole numbers were rounded"), rounded_sizes_));
    }
    return builder_.finish();
  }

 private:
  // Where `node` is: its line, and a node or edge by its id.
  Where where(const pugi::xml_node &node) const {
    Where at{N_("line %lld"), static_cast<long long>(node.offset_debug()), text_};
    // Only nodes and edges are named by their id. An <attribute> has an id too, but is located by
    // its line alone.
    if (!node.attribute("id").empty() && (is_element(node, "node") || is_element(node, "edge"))) {
      at.element = is_element(node, "node") ? N_("node \"%s\"") : N_("edge \"%s\"");
      at.element_id = node.attribute("id").value();
    }
    return at;
  }

  // The attributes a class declares; the defaults of those that stand for
  // the graph's defaults are the graph's.
  void declare(const pugi::xml_node &attributes, TextMap<Declared> &keys, Domain domain) {
    // The default is looked at before the map takes the entry, because `d` is moved into it at the
    // end. A repeated id is refused rather than letting one declaration replace the other.
    for (const pugi::xml_node a : attributes.children()) {
      if (!is_element(a, "attribute")) continue;
      const std::string id = a.attribute("id").value();
      if (id.empty()) builder_.refuse(where(a), _("an <attribute> has no id"));
      Declared d;
      d.title = a.attribute("title").empty() ? id : a.attribute("title").value();
      const std::string_view type = gfcli::trim(a.attribute("type").value());
      // The prefix "list" covers the list types, such as "liststring". A missing type leaves
      // `text` false, so its values are passed on without the check in attvalues().
      d.text = type == "string" || type == "anyURI" || type.substr(0, 4) == "list";
      for (const pugi::xml_node child : a.children()) {
        // Of several <default> elements the last one counts.
        if (is_element(child, "default")) d.fallback = child.text().get(), d.has_fallback = true;
      }
      if (d.has_fallback) {
        // Goes from the title to the graph's default in two steps: the attribute of that name
        // gives a pointer to a member of Graph, and the entry of graph_fields with the same
        // pointer gives the name under which the builder takes the value. An attribute with a null
        // `fallback` has no such default and is passed over.
        each_attribute(domain, [&](const Attribute &at) {
          if (at.name != d.title || at.fallback == nullptr) return;
          for (const Attribute &g : graph_fields) {
            if (g.graph_field == at.fallback) {
              builder_.graph_value(g.name, Value::of_text(d.fallback), where(a));
            }
          }
        });
      }
      if (!keys.emplace(id, std::move(d)).second) {
        builder_.refuse(where(a), format(_("two <attribute> elements have the id \"%s\""), excerpt(id).c_str()));
      }
    }
  }

  // The attvalues of a node or an edge, by title; true for each given.  A
  // value declared as text under the name of one of the numbers of a
  // .graph file (type="disease") is left out, as an unknown attribute is.
  template <class Set>
  void attvalues(const pugi::xml_node &element, const TextMap<Declared> &keys, Domain domain, Set &&set) {
    // `set` gets the title and not the id, so callers compare with the shared names whatever ids
    // the file uses. It is called in document order, once for each value that is not left out.
    for (const pugi::xml_node child : element.children()) {
      if (!is_element(child, "attvalues")) continue;
      for (const pugi::xml_node v : child.children()) {
        if (!is_element(v, "attvalue")) continue;
        // `for` is preferred; `id` is read when `for` is missing or empty.
        const char *id = v.attribute("for").empty() ? v.attribute("id").value() : v.attribute("for").value();
        const auto found = keys.find(std::string_view(id));
        if (found == keys.end()) {
          // The lines below use `found` without another test, so refuse() must not return.
          builder_.refuse(where(v),
                          format(_("an attvalue is for \"%s\", which no <attribute> declares"), excerpt(id).c_str()));
        }
        // Times only set the flag for the note. The value still goes to `set`, so an element with
        // several timed values for one title passes on each of them.
        if (!v.attribute("start").empty() || !v.attribute("end").empty()) dynamic_ = true;
        const Declared &declared = found->second;
        const char *value = v.attribute("value").value();
        // A number written as text still counts: "3.5" declared as a string goes on to `set`,
        // while "large" under the name of a number field is left out. Skipping `set` also leaves
        // the caller's flags unset, so a node whose "x" was left out still takes its x from
        // viz:position.
        if (declared.text && !gfcli::parse_real(value)) {
          const Attribute *field = find_attribute(domain, declared.title);
          if (field != nullptr && field->is_field()) {
            builder_.left_out_text(domain, declared.title, domain == Domain::node ? "node" : "edge");
            continue;
          }
        }
        set(declared.title, value);
      }
    }
  }

  // A `hex` attribute is returned as it stands. Otherwise r, g and b are put together as two hex
  // digits each: 255, 128, 0 gives "#ff8000".
  static std::string viz_color(const pugi::xml_node &color) {
    if (!color.attribute("hex").empty()) return color.attribute("hex").value();
    std::string hex = "#";
    for (const char *c : {"r", "g", "b"}) {
      const auto v = gfcli::parse_integer(color.attribute(c).value());
      static constexpr char digits[] = "0123456789abcdef";
      // A component that is missing, not an integer or outside 0 to 255 becomes -1, and one such
      // component makes the whole colour "?".
      const int value = v && *v >= 0 && *v <= 255 ? static_cast<int>(*v) : -1;
      if (value < 0) return "?";
      hex += digits[value >> 4];
      // The high four bits give the first digit and the low four the second: 128 is 8 and 0.
      hex += digits[value & 15];
    }
    return hex;
  }

  // The values given between begin_node and end_node belong to this node, so what refuses it
  // outright, a missing id or nested nodes, is checked before it begins.
  void read_node(const pugi::xml_node &node) {
    const Where at = where(node);
    if (node.attribute("id").empty()) builder_.refuse(at, _("a <node> has no id"));
    for (const pugi::xml_node child : node.children()) {
      if (is_element(child, "nodes")) builder_.refuse(at, _("the node holds nodes, which a .graph file cannot hold"));
    }
    builder_.begin_node(node.attribute("id").value(), at);
    if (!node.attribute("label").empty()) builder_.node_label(node.attribute("label").value());
    // These record which attvalues were given, so that the viz elements below only fill gaps. The
    // attvalues must therefore be read first, wherever they stand among the node's children.
    bool has_x = false, has_y = false, has_diameter = false, has_color = false;
    attvalues(node, node_keys_, Domain::node, [&](const std::string &title, const char *value) {
      if (title == "x") has_x = true;
      if (title == "y") has_y = true;
      if (title == "diameter") has_diameter = true;
      if (title == "color") has_color = true;
      builder_.node_value(title, Value::of_text(value));
    });
    // The viz elements are matched by local name, whatever prefix the file binds to their
    // namespace. A child that matches no branch, <attvalues> among them, is passed over without a
    // note.
    for (const pugi::xml_node child : node.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = local_name(child.name());
      if (name == "position") {
        // x and y are decided apart: a node with an attvalue for x alone still takes its y from
        // here.
        if (!has_x) builder_.node_value("x", Value::of_text(child.attribute("x").value()));
        if (!has_y) builder_.node_value("y", Value::of_text(child.attribute("y").value()));
      } else if (name == "size") {
        if (!has_diameter) size(child.attribute("value").value());
      } else if (name == "color") {
        // The viz colour goes in as "fill", a hex text, and is held back only by an attvalue
        // titled "color".
        if (!has_color) builder_.node_value("fill", Value::of_text(viz_color(child)));
      } else if (name == "shape") {
        builder_.left_out(Domain::node, "viz:shape");
      } else if (name == "spells" || name == "parents") {
        builder_.left_out(Domain::node, name);
      }
    }
    builder_.end_node();
  }

  // The edge's id serves only to locate it in messages; it is not kept as the arc's name, which
  // comes from an attvalue or the label.
  void read_edge(const pugi::xml_node &edge) {
    const Where at = where(edge);
    for (const char *end : {"source", "target"}) {
      if (edge.attribute(end).empty()) builder_.refuse(at, format(_("the edge has no %s"), end));
    }
    // The type is optional, and an edge without one follows the graph. "mutual" is treated like
    // "undirected": it passes in an undirected graph and is refused in a directed one.
    if (!edge.attribute("type").empty()) {
      const std::string_view type = edge.attribute("type").value();
      const bool directed = type == "directed";
      if (!directed && type != "undirected" && type != "mutual") {
        builder_.refuse(
            at, format(_("the edge's type is \"%s\", not directed, undirected or mutual"), excerpt(type).c_str()));
      }
      if (directed != builder_.directed()) {
        builder_.refuse(at, directed ? _("the edge is directed, but the graph's edges are undirected; a .graph file "
                                         "holds edges of one kind")
                                     : _("the edge is undirected, but the graph's edges are directed; a .graph file "
                                         "holds edges of one kind"));
      }
    }
    builder_.begin_arc(edge.attribute("source").value(), edge.attribute("target").value(), at);
    bool has_name = false, has_width = false, has_color = false;
    attvalues(edge, edge_keys_, Domain::arc, [&](const std::string &title, const char *value) {
      if (title == "name") has_name = true;
      if (title == "width") has_width = true;
      if (title == "color") has_color = true;
      builder_.arc_value(title, Value::of_text(value));
    });
    // The native weight is passed on after the attvalues and has no flag to hold it back, so an
    // attvalue titled "weight" does not keep it out.
    if (!edge.attribute("weight").empty())
      builder_.arc_value("weight", Value::of_text(edge.attribute("weight").value()));
    // The label is only a substitute for a missing "name" attvalue; write_gexf writes the arc's
    // name in both places.
    if (!has_name && !edge.attribute("label").empty()) {
      builder_.arc_value("name", Value::of_text(edge.attribute("label").value()));
    }
    for (const pugi::xml_node child : edge.children()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = local_name(child.name());
      if (name == "thickness") {
        // viz:thickness stands for the arc's width, and like the colour below it gives way to the
        // attvalue.
        if (!has_width) builder_.arc_value("width", Value::of_text(child.attribute("value").value()));
      } else if (name == "color") {
        if (!has_color) builder_.arc_value("fill", Value::of_text(viz_color(child)));
      } else if (name == "shape" || name == "spells") {
        builder_.left_out(Domain::arc, name);
      }
    }
    builder_.end_arc();
  }

  // A viz:size, which Gephi writes as a fractional number, rounded to the
  // whole diameter of a .graph file as positions are.
  void size(const char *text) {
    const auto real = gfcli::parse_real(text);
    // Text that is no number, is not finite or is already whole goes to the builder unchanged, so
    // "10.0" is neither rounded nor counted. Only the rest is rounded, to even at a tie in the
    // default rounding mode: 12.7 gives 13, 2.5 gives 2 and 3.5 gives 4.
    if (!real || !std::isfinite(*real) || *real == std::nearbyint(*real) || gfcli::parse_integer(text)) {
      builder_.node_value("diameter", Value::of_text(text));
      return;
    }
    ++rounded_sizes_;
    builder_.node_value("diameter", Value::of_real(std::nearbyint(*real)));
  }

  Input &input_;
  const ReadOptions &options_;
  Builder builder_;
  long long rounded_sizes_ = 0;
  std::string text_;
  // By the id of the <attribute>; filled by declare() and only looked up afterwards.
  TextMap<Declared> node_keys_, edge_keys_;
  bool dynamic_ = false;
};

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void put_escaped(std::string &out, std::string_view text) {
  // What is written through here lands in attribute values, where an XML parser turns a raw tab or
  // line break into a space; hence the white_space option.
  gfformats::put_xml_escaped(out, text, {.white_space = true});
}

// A real as an XML Schema double: "NaN", "INF", "-INF" for the others.
void put_xml_real(std::string &out, double value) {
  out += gfcli::exact_real(value);
}

// Only the value is escaped. The id goes out as it is, so it must hold no markup; the callers pass
// the fixed names of the shared attributes.
void put_attvalue(std::string &out, std::string_view id, std::string_view value) {
  out += "          <attvalue for=\"";
  out += id;
  out += "\" value=\"";
  put_escaped(out, value);
  out += "\"/>\n";
}

// The shared name serves as both id and title, so declare() finds it again by title. `fallback` is
// a pointer so that a default of 0 differs from no default, which is null.
void put_declaration(std::string &out, std::string_view id, const char *type, const int *fallback) {
  out += "      <attribute id=\"";
  out += id;
  out += "\" title=\"";
  out += id;
  out += "\" type=\"";
  out += type;
  if (fallback == nullptr) {
    out += "\"/>\n";
    return;
  }
  out += "\"><default>";
  put_int(out, *fallback);
  out += "</default></attribute>\n";
}

// The fields of a domain as attvalues: an arc's weight is the edge's own.
bool is_attvalue(Domain domain, const Attribute &a) {
  // Both the declarations and the attvalues go through this test and must keep doing so: the
  // reader refuses an attvalue whose id was never declared.
  return !(domain == Domain::arc && a.name == "weight");
}

// The attributes of a domain: the name, the fields and the fill.
void put_declarations(std::string &out, const Graph &g, Domain domain) {
  // Declares the same set that put_attvalues writes: the name, the fields that pass is_attvalue,
  // and the fill. An attribute added to one must be added to the other.
  put_declaration(out, name_attribute, "string", nullptr);
  for (const Attribute &a : fields(domain)) {
    if (!is_attvalue(domain, a)) continue;
    // `a.fallback` points to a member of Graph, so it is tested for null before it is applied to
    // `g`; the address passed on is that of the graph's own default.
    put_declaration(out, a.name, a.kind == Kind::integer ? "integer" : "double",
                    a.fallback == nullptr ? nullptr : &(g.*a.fallback));
  }
  put_declaration(out, fill_attribute, "string", nullptr);
}

// The attvalues of node or arc `k`.
void put_attvalues(std::string &out, const Graph &g, Domain domain, std::size_t k) {
  const bool node = domain == Domain::node;
  out += "        <attvalues>\n";
  put_attvalue(out, name_attribute, (node ? g.node_name : g.arc_name)[k]);
  for (const Attribute &a : fields(domain)) {
    if (!is_attvalue(domain, a)) continue;
    // The kind decides which member pointer may be followed: `ints` for an integer field, `reals`
    // for the others. Reals go through exact_real, not std::to_string, which would cut them to six
    // decimals.
    put_attvalue(out, a.name,
                 a.kind == Kind::integer ? std::to_string((g.*a.ints)[k]) : gfcli::exact_real((g.*a.reals)[k]));
  }
  put_attvalue(out, fill_attribute, fill_of((node ? g.node_color : g.arc_color)[k]));
  out += "        </attvalues>\n";
}

// The reverse of viz_color's r, g and b: "#ff8000" is cut at positions 1, 3 and 5 into "ff", "80"
// and "00", written as 255, 128 and 0. It needs two hex digits at each place, as std::stoi throws
// where it finds none.
void put_viz_color(std::string &out, int color) {
  const std::string_view hex = fill_of(color);
  out += "        <viz:color";
  const char *names[] = {" r=\"", " g=\"", " b=\""};
  for (int c = 0; c < 3; ++c) {
    out += names[c];
    put_int(out, std::stoi(std::string(hex.substr(static_cast<std::size_t>(1 + 2 * c), 2)), nullptr, 16));
    out += '"';
  }
  out += "/>\n";
}

}  // namespace

std::vector<std::string> write_gexf(const Graph &g, const WriteOptions &, Sink &sink) {
  // The names are checked before the Stream exists, so a graph refused for its names has written
  // nothing to the sink.
  check_names_utf8(g, "GEXF", true);
  Stream stream(sink);
  // The text is appended straight to the stream's buffer through this one reference; flush_if_full
  // after each node and edge keeps the buffer from growing with the graph.
  std::string &out = stream.text();
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:viz=\"http://www.gexf.net/1.2draft/viz\""
      " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
      " xsi:schemaLocation=\"http://www.gexf.net/1.2draft http://www.gexf.net/1.2draft/gexf.xsd\" version=\"1.2\">\n"
      "  <meta>\n    <creator>graphfile</creator>\n  </meta>\n";
  out += g.directed != 0 ? "  <graph defaultedgetype=\"directed\" mode=\"static\""
                         : "  <graph defaultedgetype=\"undirected\" mode=\"static\"";
  // A graph name that XML cannot hold is left out and does not stop the export.
  if (gfcli::xml_safe(g.name)) {
    out += " name=\"";
    put_escaped(out, g.name);
    out += '"';
  }
  out += ">\n    <attributes class=\"node\" mode=\"static\">\n";
  put_declarations(out, g, Domain::node);
  out += "    </attributes>\n    <attributes class=\"edge\" mode=\"static\">\n";
  put_declarations(out, g, Domain::arc);
  out += "    </attributes>\n    <nodes>\n";
  for (std::size_t k = 0; k < g.node_name.size(); ++k) {
    out += "      <node id=\"";
    // The node's name is its id as well, which lets the edges refer to their ends by name. The
    // label repeats it for programs that show labels.
    put_escaped(out, g.node_name[k]);
    out += "\" label=\"";
    put_escaped(out, g.node_name[k]);
    out += "\">\n";
    put_attvalues(out, g, Domain::node, k);
    // Size, position and colour repeat the attvalues for programs that draw from the viz elements.
    // On reading back, the attvalues for diameter, x and y take precedence.
    out += "        <viz:size value=\"";
    put_int(out, g.node_diameter[k]);
    out += "\"/>\n        <viz:position x=\"";
    put_int(out, g.node_x[k]);
    out += "\" y=\"";
    put_int(out, g.node_y[k]);
    out += "\" z=\"0\"/>\n";
    put_viz_color(out, g.node_color[k]);
    out += "      </node>\n";
    stream.flush_if_full();
  }
  out += "    </nodes>\n    <edges>\n";
  for (std::size_t k = 0; k < g.arc_name.size(); ++k) {
    out += "      <edge id=\"";
    // The id is the arc's index from 0, unique whatever the arcs are called.
    put_int(out, static_cast<long long>(k));
    out += "\" source=\"";
    // `tail` and `head` number the nodes from 1, so an arc with tail 1 starts at node_name[0]. A 0
    // or a number above the node count would index outside the vector.
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.tail[k] - 1)]);
    out += "\" target=\"";
    put_escaped(out, g.node_name[static_cast<std::size_t>(g.head[k] - 1)]);
    out += "\" label=\"";
    put_escaped(out, g.arc_name[k]);
    out += "\" weight=\"";
    // The one place the weight is written, since is_attvalue keeps it out of the attvalues.
    put_xml_real(out, g.weight[k]);
    out += "\">\n";
    put_attvalues(out, g, Domain::arc, k);
    out += "        <viz:thickness value=\"";
    put_int(out, g.arc_width[k]);
    out += "\"/>\n";
    put_viz_color(out, g.arc_color[k]);
    out += "      </edge>\n";
    stream.flush_if_full();
  }
  out += "    </edges>\n  </graph>\n</gexf>\n";
  // The flushes in the loops act only on a full buffer, so close() has to follow the last append
  // to send the rest. The empty result means there are no notes.
  stream.close();
  return {};
}

Imported read_gexf(Input &input, const ReadOptions &options) {
  return GexfReader(input, options).read();
}

}  // namespace gfformats
