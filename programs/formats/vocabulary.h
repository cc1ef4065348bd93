// The names of a graph's attributes in every exchange format that names
// them: one table, read by every reader and writer of this library.
//
// A node's name is "name"; its colour is "color", the colour number of the
// ".graph" file, and "fill", the same colour as "#rrggbb" from the palette
// (written for tools that show colours; read when "color" is absent).
#ifndef GRAPHFILE_PROGRAMS_FORMATS_VOCABULARY_H
#define GRAPHFILE_PROGRAMS_FORMATS_VOCABULARY_H

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format.h"

namespace gfformats {

enum class Domain { graph, node, arc };

enum class Kind { integer, real };

// One attribute with a field of the graph: a graph's integer, or a node's
// or an arc's integer or real.
struct Attribute {
  std::string_view name;
  Domain domain;
  Kind kind;
  int Graph::*graph_field = nullptr;
  std::vector<int> Graph::*ints = nullptr;
  std::vector<double> Graph::*reals = nullptr;
  int Graph::*fallback = nullptr;  // the graph default an absent value takes, or null for 0
};

// The graph's attributes: its kind (the file's graph type: 0 undirected,
// otherwise directed) and the five defaults.  The kind is "graph_type",
// as in the program's DOT and GraphML; readers also take "directed".
inline constexpr std::array<Attribute, 6> graph_attributes = {{
    {"graph_type", Domain::graph, Kind::integer, &Graph::directed},
    {"default_node_diameter", Domain::graph, Kind::integer, &Graph::default_node_diameter},
    {"default_node_border", Domain::graph, Kind::integer, &Graph::default_node_border},
    {"default_arc_width", Domain::graph, Kind::integer, &Graph::default_arc_width},
    {"default_hilited_arc_width", Domain::graph, Kind::integer, &Graph::default_hilited_arc_width},
    {"default_font_size", Domain::graph, Kind::integer, &Graph::default_font_size},
}};

// The values a graph takes when its file gives none.
inline constexpr std::array<int, 6> graph_fallbacks = {1, 20, 2, 1, 3, 12};

inline constexpr std::array<Attribute, 8> node_attributes = {{
    {"type", Domain::node, Kind::integer, nullptr, &Graph::node_type},
    {"x", Domain::node, Kind::integer, nullptr, &Graph::node_x},
    {"y", Domain::node, Kind::integer, nullptr, &Graph::node_y},
    {"color", Domain::node, Kind::integer, nullptr, &Graph::node_color},
    {"diameter", Domain::node, Kind::integer, nullptr, &Graph::node_diameter, nullptr, &Graph::default_node_diameter},
    {"border", Domain::node, Kind::integer, nullptr, &Graph::node_border, nullptr, &Graph::default_node_border},
    {"font_size", Domain::node, Kind::integer, nullptr, &Graph::node_font_size, nullptr, &Graph::default_font_size},
    {"demand", Domain::node, Kind::real, nullptr, nullptr, &Graph::demand},
}};

inline constexpr std::array<Attribute, 11> arc_attributes = {{
    {"color", Domain::arc, Kind::integer, nullptr, &Graph::arc_color},
    {"width", Domain::arc, Kind::integer, nullptr, &Graph::arc_width, nullptr, &Graph::default_arc_width},
    {"hiwidth", Domain::arc, Kind::integer, nullptr, &Graph::arc_hiwidth, nullptr, &Graph::default_hilited_arc_width},
    {"font_size", Domain::arc, Kind::integer, nullptr, &Graph::arc_font_size, nullptr, &Graph::default_font_size},
    {"cost", Domain::arc, Kind::real, nullptr, nullptr, &Graph::cost},
    {"min_cap", Domain::arc, Kind::real, nullptr, nullptr, &Graph::min_cap},
    {"max_cap", Domain::arc, Kind::real, nullptr, nullptr, &Graph::max_cap},
    {"length", Domain::arc, Kind::real, nullptr, nullptr, &Graph::length},
    {"q_weight", Domain::arc, Kind::real, nullptr, nullptr, &Graph::q_weight},
    {"q_origin", Domain::arc, Kind::real, nullptr, nullptr, &Graph::q_origin},
    {"weight", Domain::arc, Kind::real, nullptr, nullptr, &Graph::weight},
}};

// The names that are no field of their own: a node's or arc's name, and
// the colour as "#rrggbb".
inline constexpr std::string_view name_attribute = "name";
inline constexpr std::string_view fill_attribute = "fill";

// The attributes of a domain, in the order the writers write them.
template <class F>
void each_attribute(Domain domain, F &&f) {
  if (domain == Domain::graph) {
    for (const Attribute &a : graph_attributes) f(a);
  } else if (domain == Domain::node) {
    for (const Attribute &a : node_attributes) f(a);
  } else {
    for (const Attribute &a : arc_attributes) f(a);
  }
}

// The colour of a colour number as "#rrggbb".
std::string_view fill_of(int color);

// The colour number of "#rrggbb" (or "#rgb", any case): the palette's entry
// of exactly that colour, else the nearest, with `exact` false; nothing
// when the text is no such colour.  With `check_only`, only whether it is
// one (the number is then 0).
std::optional<int> color_of_fill(std::string_view text, bool &exact, bool check_only = false);

// The name of the table that `name` stands for when written without its
// underscores ("fontsize" for "font_size", as igraph writes GML keys), or
// `name` itself.
std::string_view without_underscores_of(Domain domain, std::string_view name);

}  // namespace gfformats

#endif  // GRAPHFILE_PROGRAMS_FORMATS_VOCABULARY_H
