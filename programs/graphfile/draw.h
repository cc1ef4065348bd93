// Pictures of graphs: the nodes where they are stored (or where a Graphviz
// layout engine puts them), drawn by Graphviz's library, or for a PNG
// without labels by the program's own rasteriser.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_DRAW_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_DRAW_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/format.h"
#include "graph_model.h"

namespace gfcli {

// What --layout takes: the stored positions, or a Graphviz engine's.
inline constexpr std::string_view layouts[] = {"stored", "neato", "sfdp", "circo", "dot"};

struct DrawOptions {
  std::string format;                    // "svg", "png" or "pdf"
  std::string labels;                    // "all", "nodes", "arcs", "none"; empty: by the graph's size
  std::string layout;                    // "stored" or an engine; empty: stored unless every node is at one place
  double scale = 0;                      // points per unit; 0: 1
  double dpi = 0;                        // pixels per inch of a PNG; 0: 72
  double max_width = 0, max_height = 0;  // the largest picture; 0: by the format
  bool quiet = false;                    // no progress line
  std::string shown_out;                 // the output as the progress line names it
  // Graphviz attributes given for the graph, every node and every arc.
  std::vector<std::pair<std::string, std::string>> graph_attributes, node_attributes, arc_attributes;
};

struct Drawing {
  std::vector<std::string> notes;  // what the drawing chose or changed
};

// Draws `graph` into `out` (one file, begun with the first byte of the
// picture).  The work runs in a child process, so that a library that
// aborts or exits cannot take the program with it, and shows its progress
// on standard error when it takes more than a second.  Throws Failure, with
// the reason (the child's own, or how it ended), when no picture can be
// made; what was written to `out` must then be thrown away.
Drawing draw(const gfprog::Graph &graph, const DrawOptions &options, gfformats::Sink &out);

// The format of a "drawing" that holds the positions alone (laid_out).
inline constexpr std::string_view positions_only = "positions";

// `graph` with the positions, rounded, that Graphviz's layout `engine`
// gives its nodes, found as draw finds them (in a child process); what the
// layout noted is appended to `notes`.  Throws Failure as draw does.
gfprog::Graph laid_out(const gfprog::Graph &graph, const std::string &engine, bool quiet,
                       std::vector<std::string> &notes);

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_DRAW_H
