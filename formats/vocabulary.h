// The names under which graphfile exchanges a graph's attributes with other
// tools: one table, read and written by every format that names attributes
// (DOT, GraphML, GML, GEXF, JSON, CSV, Pajek's and edge lists' key value
// pairs), and documented in the program's README.
//
// Each entry says which element it belongs to (the graph, a node or an
// arc), what it is, its kind, and where it lives in the graph.  A node's or
// arc's name is "name"; its colour is "color", the colour number of the
// ".graph" file, and "fill", the same colour as "#rrggbb" from the palette
// (written for tools that show colours; read when "color" is absent).  The
// arcs' ends are no attributes: every format has its own way to name them.
#ifndef GRAPHFILE_FORMATS_VOCABULARY_H
#define GRAPHFILE_FORMATS_VOCABULARY_H

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/format.h"
#include "formats/messages.h"

namespace gfformats {

enum class Domain { graph, node, arc };

// integer: a 32-bit integer; real: a double; text: a byte string.
enum class Kind { integer, real, text };

struct Attribute {
  std::string_view name;
  Domain domain = Domain::graph;
  Kind kind = Kind::integer;
  const char *meaning = nullptr;  // for the README and the help, marked with N_

  // Where the value is held; exactly one is set, except for `fill`, which
  // is worked out from the colour number and held nowhere (`derived`).
  int Graph::*graph_field = nullptr;  // a graph's integer
  std::vector<int> Graph::*ints = nullptr;
  std::vector<double> Graph::*reals = nullptr;
  std::vector<std::string> Graph::*texts = nullptr;  // the nodes' or arcs' names
  std::string Graph::*graph_text = nullptr;          // the graph's name
  bool derived = false;

  // A node's or arc's size that a file leaves out: the graph's default it
  // takes, or null for 0.
  int Graph::*fallback = nullptr;
  // A graph's integer that a file leaves out: the value it takes.
  int graph_fallback = 0;

  // True for an attribute with a field of its own: not a name, not fill.
  constexpr bool is_field() const { return graph_field != nullptr || ints != nullptr || reals != nullptr; }

  // The name in a DOT file, where Graphviz gives `color` its own meaning
  // (the colour it draws with, which DOT files therefore hold as `fill`'s
  // value): the colour number there is `color_index`.
  constexpr std::string_view dot_name() const { return name == "color" ? std::string_view("color_index") : name; }
};

// The table, by domain, in the order the writers write the attributes.
inline constexpr std::array<Attribute, 7> graph_attributes = {{
    {.name = "name",
     .domain = Domain::graph,
     .kind = Kind::text,
     .meaning = N_("the graph's name (the file's name less .graph)"),
     .graph_text = &Graph::name},
    {.name = "graph_type",
     .meaning = N_("the file's graph type: 0 undirected, otherwise directed"),
     .graph_field = &Graph::directed,
     .graph_fallback = 1},
    {.name = "default_node_diameter",
     .meaning = N_("default node diameter"),
     .graph_field = &Graph::default_node_diameter,
     .graph_fallback = 20},
    {.name = "default_node_border",
     .meaning = N_("default node border width"),
     .graph_field = &Graph::default_node_border,
     .graph_fallback = 2},
    {.name = "default_arc_width",
     .meaning = N_("default arc width"),
     .graph_field = &Graph::default_arc_width,
     .graph_fallback = 1},
    {.name = "default_hilited_arc_width",
     .meaning = N_("default highlighted arc width"),
     .graph_field = &Graph::default_hilited_arc_width,
     .graph_fallback = 3},
    {.name = "default_font_size",
     .meaning = N_("default font size"),
     .graph_field = &Graph::default_font_size,
     .graph_fallback = 12},
}};

inline constexpr std::array<Attribute, 10> node_attributes = {{
    {.name = "name",
     .domain = Domain::node,
     .kind = Kind::text,
     .meaning = N_("the node's name, unique, without white space"),
     .texts = &Graph::node_name},
    {.name = "type", .domain = Domain::node, .meaning = N_("1 sink, 2 source, 0 neither"), .ints = &Graph::node_type},
    {.name = "x", .domain = Domain::node, .meaning = N_("position; x grows to the right"), .ints = &Graph::node_x},
    {.name = "y", .domain = Domain::node, .meaning = N_("position; y grows downwards"), .ints = &Graph::node_y},
    {.name = "color",
     .domain = Domain::node,
     .meaning = N_("colour number: entry n mod 16 of the palette"),
     .ints = &Graph::node_color},
    {.name = "fill",
     .domain = Domain::node,
     .kind = Kind::text,
     .meaning = N_("the colour as \"#rrggbb\", from color and the palette (written only)"),
     .derived = true},
    {.name = "diameter",
     .domain = Domain::node,
     .meaning = N_("diameter; 0 or less: the graph's default"),
     .ints = &Graph::node_diameter,
     .fallback = &Graph::default_node_diameter},
    {.name = "border",
     .domain = Domain::node,
     .meaning = N_("border width; 0 or less: the graph's default"),
     .ints = &Graph::node_border,
     .fallback = &Graph::default_node_border},
    {.name = "font_size",
     .domain = Domain::node,
     .meaning = N_("font size; 0 or less: the graph's default"),
     .ints = &Graph::node_font_size,
     .fallback = &Graph::default_font_size},
    {.name = "demand", .domain = Domain::node, .kind = Kind::real, .meaning = N_("demand"), .reals = &Graph::demand},
}};

inline constexpr std::array<Attribute, 13> arc_attributes = {{
    {.name = "name",
     .domain = Domain::arc,
     .kind = Kind::text,
     .meaning = N_("the arc's name, without white space"),
     .texts = &Graph::arc_name},
    {.name = "color",
     .domain = Domain::arc,
     .meaning = N_("colour number: entry n mod 16 of the palette"),
     .ints = &Graph::arc_color},
    {.name = "fill",
     .domain = Domain::arc,
     .kind = Kind::text,
     .meaning = N_("the colour as \"#rrggbb\", from color and the palette (written only)"),
     .derived = true},
    {.name = "width",
     .domain = Domain::arc,
     .meaning = N_("line width; 0 or less: the graph's default"),
     .ints = &Graph::arc_width,
     .fallback = &Graph::default_arc_width},
    {.name = "hiwidth",
     .domain = Domain::arc,
     .meaning = N_("highlighted line width"),
     .ints = &Graph::arc_hiwidth,
     .fallback = &Graph::default_hilited_arc_width},
    {.name = "font_size",
     .domain = Domain::arc,
     .meaning = N_("font size; 0 or less: the graph's default"),
     .ints = &Graph::arc_font_size,
     .fallback = &Graph::default_font_size},
    {.name = "cost", .domain = Domain::arc, .kind = Kind::real, .meaning = N_("cost"), .reals = &Graph::cost},
    {.name = "min_cap",
     .domain = Domain::arc,
     .kind = Kind::real,
     .meaning = N_("lower capacity"),
     .reals = &Graph::min_cap},
    {.name = "max_cap",
     .domain = Domain::arc,
     .kind = Kind::real,
     .meaning = N_("upper capacity"),
     .reals = &Graph::max_cap},
    {.name = "length", .domain = Domain::arc, .kind = Kind::real, .meaning = N_("length"), .reals = &Graph::length},
    {.name = "q_weight",
     .domain = Domain::arc,
     .kind = Kind::real,
     .meaning = N_("q weight"),
     .reals = &Graph::q_weight},
    {.name = "q_origin",
     .domain = Domain::arc,
     .kind = Kind::real,
     .meaning = N_("q origin"),
     .reals = &Graph::q_origin},
    {.name = "weight", .domain = Domain::arc, .kind = Kind::real, .meaning = N_("weight"), .reals = &Graph::weight},
}};

namespace detail {

template <std::size_t N>
constexpr std::size_t field_count(const std::array<Attribute, N> &table) {
  std::size_t count = 0;
  for (const Attribute &a : table) count += a.is_field() ? 1 : 0;
  return count;
}

template <const auto &table>
constexpr auto fields_of() {
  std::array<Attribute, field_count(table)> out{};
  std::size_t i = 0;
  for (const Attribute &a : table) {
    if (a.is_field()) out[i++] = a;
  }
  return out;
}

}  // namespace detail

// The entries of the table with a field of their own (every one but the
// names and fill), in the table's order: what the readers fill and the
// writers of formats that write the name and the colour apart put out.
inline constexpr auto graph_fields = detail::fields_of<graph_attributes>();
inline constexpr auto node_fields = detail::fields_of<node_attributes>();
inline constexpr auto arc_fields = detail::fields_of<arc_attributes>();

// The names that are no field of their own: a node's or arc's name, and
// the colour as "#rrggbb".
inline constexpr std::string_view name_attribute = "name";
inline constexpr std::string_view fill_attribute = "fill";

// Every attribute of `domain`, in the order the writers put them.
std::span<const Attribute> attributes(Domain domain);

// The entries of `domain` with a field of their own.
std::span<const Attribute> fields(Domain domain);

// The fields of a domain, in the order the writers write them.
template <class F>
void each_attribute(Domain domain, F &&f) {
  for (const Attribute &a : fields(domain)) f(a);
}

// The entry of `domain` named `name`, or nullptr.
const Attribute *find_attribute(Domain domain, std::string_view name);

// The value of `attribute` of element `index` (ignored for the graph) as
// text: integers in decimal, reals in the shortest form that reads back
// exactly, `fill` as "#rrggbb".
std::string attribute_text(const Graph &graph, const Attribute &attribute, int index);

// The colour of a colour number as "#rrggbb".
std::string_view fill_of(int color);

// The colour number of a fill, "#rrggbb" (or CSS's short "#rgb"), hex digits
// of any case and nothing else, with white space around it: the palette's
// entry of exactly that colour, else the nearest, with `exact` false;
// nothing when the text is no such colour.  The one reader of fills, which every
// format and the Python module take colours by.
std::optional<int> color_of_fill(std::string_view text, bool &exact);

// The name of the table that `name` stands for when written without its
// underscores ("fontsize" for "font_size", as igraph writes GML keys), or
// `name` itself.
std::string_view without_underscores_of(Domain domain, std::string_view name);

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_VOCABULARY_H
