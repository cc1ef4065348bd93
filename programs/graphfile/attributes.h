// The names under which the program exchanges a graph's attributes with
// other tools: one table, used by the DOT and GraphML writers and by the
// GraphML reader, and documented in the program's README.
//
// Each entry says which element it belongs to (the graph, a node or an
// arc), what it is, its type, and where it lives in gfprog::Graph.  The
// arcs' ends are no attributes: every format has its own way to name them.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_ATTRIBUTES_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_ATTRIBUTES_H

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graph_model.h"

namespace gfcli {

enum class Scope { graph, node, arc };

// int: a 32-bit integer; real: a double; text: a byte string.
enum class Type { integer, real, text };

struct Attribute {
  std::string_view name;
  Scope scope;
  Type type;
  const char *meaning;  // for the README and the help, marked with N_

  // Where the value is held; exactly one is set, except for `fill`, which
  // is worked out from the colour number and held nowhere.
  int gfprog::Graph::*graph_integer = nullptr;
  std::vector<int> gfprog::Graph::*integers = nullptr;
  std::vector<double> gfprog::Graph::*reals = nullptr;
  std::vector<std::string> gfprog::Graph::*texts = nullptr;
  std::string gfprog::Graph::*graph_text = nullptr;
  bool derived = false;

  // The name in a DOT file, where Graphviz gives `color` its own meaning
  // (the colour it draws with, which DOT files therefore hold as
  // `fill`'s value): the colour number there is `color_index`.
  std::string_view dot_name() const;
};

// Every attribute of `scope`, in the order the writers put them.
std::span<const Attribute> attributes(Scope scope);

// The entry of `scope` named `name`, or nullptr.
const Attribute *find_attribute(Scope scope, std::string_view name);

// The value of `attribute` of element `index` (ignored for the graph) as
// text: integers in decimal, reals in the shortest form that reads back
// exactly, `fill` as "#rrggbb".
std::string attribute_text(const gfprog::Graph &graph, const Attribute &attribute, int index);

// The colour number of a "#rrggbb" text: the palette entry it names, else
// the nearest one (`exact` says which); nullopt when it is no such text.
struct PaletteMatch {
  int number;
  bool exact;
};
std::optional<PaletteMatch> palette_number(std::string_view hex);

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_ATTRIBUTES_H
