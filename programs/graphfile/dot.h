// Graphviz DOT text of a graph, for exchange and for drawing.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_DOT_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_DOT_H

#include <string>
#include <string_view>
#include <vector>

#include "formats/format.h"
#include "graph_model.h"

namespace gfcli {

enum class DotPurpose {
  // Every attribute, names exact; refuses names that are not UTF-8.
  exchange,
  // Only what the picture needs; names that cannot be shown are shown with
  // U+FFFD in their place.
  drawing,
};

// Where a picture puts the nodes and how large it draws them: positions in
// points (y grows downwards), a factor for every size (diameters, borders,
// widths, fonts), and which labels it shows.
struct Placement {
  std::vector<double> x, y;
  double look = 1;
  bool node_labels = true, arc_labels = true;
};

// The DOT text of `graph`.  Nodes are pinned at their positions
// (pos="x,-y!": the picture's y grows downwards, as on a screen) and the
// graph's layout is "nop", so every Graphviz command draws them where they
// are.  Without `placement` the positions are the nodes' x and y and every
// label is shown.  Throws Failure when `purpose` is exchange and a name
// cannot be held; what an exchange file leaves out is added to `notes`.
std::string to_dot(const gfprog::Graph &graph, DotPurpose purpose, const Placement *placement = nullptr,
                   std::vector<std::string> *notes = nullptr);
// The same text written into `sink` as it is made.
void write_dot(const gfprog::Graph &graph, gfformats::Sink &sink, DotPurpose purpose,
               const Placement *placement = nullptr, std::vector<std::string> *notes = nullptr);

// True when `text` can be a quoted DOT identifier that Graphviz reads back
// byte for byte: it must not hold an odd run of backslashes before a double
// quote or at its end, since the scanner takes "\\" and "\"" as pairs.
bool dot_quotable(std::string_view text);

// What a node or an arc looks like in a picture, from its attributes and
// the graph's defaults.  A size of 0 or less takes the graph's default (and
// that, if also 0 or less, the reader's fixed default); every size is
// bounded so that a hostile file cannot ask for a picture too large to make.
struct NodeLook {
  double diameter;  // points
  double border;    // points
  double font_size;
};
struct ArcLook {
  double width;
  double font_size;
};
NodeLook node_look(const gfprog::Graph &graph, int node);
ArcLook arc_look(const gfprog::Graph &graph, int arc);

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_DOT_H
