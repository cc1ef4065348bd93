/*
 * Describes the attributes of a graph, its nodes and its arcs as tables whose entries point at
 * members of the graph structure. The small builders make the entries, each setting the pointer
 * that fits its type; attributes picks the table of a scope and find_attribute searches it by
 * name. attribute_text follows whichever pointer is set to turn a value into text, and works out
 * the fill colour from the palette instead. palette_number goes the other way, from a colour text
 * to a palette entry.
 */
#include "attributes.h"

#include <array>
#include <charconv>
#include <climits>

#include "cli.h"
#include "palette.h"
#include "text.h"

namespace gfcli {
namespace {

using G = gfprog::Graph;

// The member pointer names a field without tying the entry to a particular graph; attribute_text
// applies it to the graph it is given. The pointers left null are how it tells one kind of storage
// from another.
Attribute graph_int(std::string_view name, int G::*field, const char *meaning) {
  Attribute a{name, Scope::graph, Type::integer, meaning};
  a.graph_integer = field;
  return a;
}
Attribute ints(std::string_view name, Scope scope, std::vector<int> G::*field, const char *meaning) {
  Attribute a{name, scope, Type::integer, meaning};
  a.integers = field;
  return a;
}
Attribute reals(std::string_view name, Scope scope, std::vector<double> G::*field, const char *meaning) {
  Attribute a{name, scope, Type::real, meaning};
  a.reals = field;
  return a;
}
Attribute names(Scope scope, std::vector<std::string> G::*field, const char *meaning) {
  Attribute a{"name", scope, Type::text, meaning};
  a.texts = field;
  return a;
}
// No member pointer is set here, so the derived flag is what keeps attribute_text from following a
// null one.
Attribute fill(Scope scope) {
  Attribute a{"fill", scope, Type::text, N_("the colour as \"#rrggbb\", from color and the palette (written only)")};
  a.derived = true;
  return a;
}

const std::vector<Attribute> &graph_attributes() {
  // Built on the first call and kept until the program ends, so the spans and entry pointers
  // handed out stay valid. The name entry is made separately because it is the one graph attribute
  // held as text.
  static const std::vector<Attribute> table = [] {
    Attribute name{"name", Scope::graph, Type::text, N_("the graph's name (the file's name less .graph)")};
    name.graph_text = &G::name;
    return std::vector<Attribute>{
        name,
        graph_int("graph_type", &G::directed, N_("the file's graph type: 0 undirected, otherwise directed")),
        graph_int("default_node_diameter", &G::default_node_diameter, N_("default node diameter")),
        graph_int("default_node_border", &G::default_node_border, N_("default node border width")),
        graph_int("default_arc_width", &G::default_arc_width, N_("default arc width")),
        graph_int("default_hilited_arc_width", &G::default_hilited_arc_width, N_("default highlighted arc width")),
        graph_int("default_font_size", &G::default_font_size, N_("default font size")),
    };
  }();
  return table;
}

const std::vector<Attribute> &node_attributes() {
  static const std::vector<Attribute> table = {
      names(Scope::node, &G::node_name, N_("the node's name, unique, without white space")),
      ints("type", Scope::node, &G::node_type, N_("1 sink, 2 source, 0 neither")),
      ints("x", Scope::node, &G::node_x, N_("position; x grows to the right")),
      ints("y", Scope::node, &G::node_y, N_("position; y grows downwards")),
      ints("color", Scope::node, &G::node_color, N_("colour number: entry n mod 16 of the palette")),
      fill(Scope::node),
      ints("diameter", Scope::node, &G::node_diameter, N_("diameter; 0 or less: the graph's default")),
      ints("border", Scope::node, &G::node_border, N_("border width; 0 or less: the graph's default")),
      ints("font_size", Scope::node, &G::node_font_size, N_("font size; 0 or less: the graph's default")),
      reals("demand", Scope::node, &G::demand, N_("demand")),
  };
  return table;
}

const std::vector<Attribute> &arc_attributes() {
  static const std::vector<Attribute> table = {
      names(Scope::arc, &G::arc_name, N_("the arc's name, without white space")),
      ints("color", Scope::arc, &G::arc_color, N_("colour number: entry n mod 16 of the palette")),
      fill(Scope::arc),
      ints("width", Scope::arc, &G::arc_width, N_("line width; 0 or less: the graph's default")),
      ints("hiwidth", Scope::arc, &G::arc_hiwidth, N_("highlighted line width")),
      ints("font_size", Scope::arc, &G::arc_font_size, N_("font size; 0 or less: the graph's default")),
      reals("cost", Scope::arc, &G::cost, N_("cost")),
      reals("min_cap", Scope::arc, &G::min_cap, N_("lower capacity")),
      reals("max_cap", Scope::arc, &G::max_cap, N_("upper capacity")),
      reals("length", Scope::arc, &G::length, N_("length")),
      reals("q_weight", Scope::arc, &G::q_weight, N_("q weight")),
      reals("q_origin", Scope::arc, &G::q_origin, N_("q origin")),
      reals("weight", Scope::arc, &G::weight, N_("weight")),
  };
  return table;
}

}  // namespace

std::string_view Attribute::dot_name() const {
  return name == "color" ? std::string_view("color_index") : name;
}

std::span<const Attribute> attributes(Scope scope) {
  switch (scope) {
    case Scope::graph:
      return graph_attributes();
    case Scope::node:
      return node_attributes();
    case Scope::arc:
      break;
  }
  // Arcs are handled after the switch so that the function returns a table on every path.
  return arc_attributes();
}

const Attribute *find_attribute(Scope scope, std::string_view name) {
  for (const Attribute &a : attributes(scope)) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// For a node or arc attribute, index must lie within the vector that holds it, since the
// subscripts are unchecked. A new kind of storage needs its own test here, before the last line.
std::string attribute_text(const gfprog::Graph &g, const Attribute &a, int index) {
  const auto k = static_cast<std::size_t>(index);
  // Tested first, because a derived entry has no pointer to follow. The scope decides whether the
  // colour number comes from the nodes or the arcs.
  if (a.derived) {
    const int number = a.scope == Scope::node ? g.node_color[k] : g.arc_color[k];
    return std::string(colour(number).rgb);
  }
  if (a.graph_integer != nullptr) return std::to_string(g.*a.graph_integer);
  if (a.graph_text != nullptr) return g.*a.graph_text;
  if (a.integers != nullptr) return std::to_string((g.*a.integers)[k]);
  if (a.reals != nullptr) return exact_real((g.*a.reals)[k]);
  // What remains is a node or arc name, so texts is taken to be set without a test.
  return (g.*a.texts)[k];
}

// Nearness is the sum of the squared differences in red, green and blue. Against an entry
// "#fe0002", the text "#ff0000" scores 1 + 0 + 4 = 5.
std::optional<PaletteMatch> palette_number(std::string_view hex) {
  hex = trim(hex);
  if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(hex.data() + 1, hex.data() + hex.size(), value, 16);
  // The conversion stops at the first character that is not a hexadecimal digit, so the end must
  // be checked as well: "#12g456" converts 12 without an error but stops at the g, and is refused.
  if (error != std::errc() || end != hex.data() + hex.size()) return std::nullopt;
  const auto channel = [](unsigned rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); };
  int best = 0;
  long best_distance = LONG_MAX;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    unsigned entry = 0;
    // The result is not checked: this relies on each palette entry being a full "#rrggbb" text, as
    // it reads the six characters after the #.
    std::from_chars(palette[i].rgb.data() + 1, palette[i].rgb.data() + 7, entry, 16);
    long distance = 0;
    // The shifts pick red, green and blue in turn: 0xFF8000 gives 255, 128 and 0.
    for (const int shift : {16, 8, 0}) {
      const long d = channel(value, shift) - channel(entry, shift);
      distance += d * d;
    }
    // The strict comparison keeps the earlier entry on a tie, so of two equally near or identical
    // colours the lower number is returned.
    if (distance < best_distance) best_distance = distance, best = static_cast<int>(i);
  }
  // A distance of 0 means that all three channels agree, which is what makes the match exact.
  return PaletteMatch{best, best_distance == 0};
}

}  // namespace gfcli
