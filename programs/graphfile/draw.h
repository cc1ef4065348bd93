// Pictures of graphs, drawn by Graphviz's library with every node pinned at
// its position.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_DRAW_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_DRAW_H

#include <string>

#include "graph_model.h"

namespace gfcli {

// The picture of `graph` in `format` ("svg", "png" or "pdf") as the bytes of
// its file.  Throws Failure when Graphviz cannot make it.
std::string draw(const gfprog::Graph &graph, const std::string &format);

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_DRAW_H
