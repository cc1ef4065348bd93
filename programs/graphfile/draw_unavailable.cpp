// draw() of a program built without Graphviz's libraries: it says so.
#include "cli.h"
#include "draw.h"

namespace gfcli {

Drawing draw(const gfprog::Graph &, const DrawOptions &, gfformats::Sink &) {
  throw Failure(
      _("this graphfile was built without Graphviz and cannot draw; install libgraphviz-dev and build it "
        "again"));
}

gfprog::Graph laid_out(const gfprog::Graph &graph, const std::string &, bool, std::vector<std::string> &) {
  draw(graph, {});
  return graph;
}

}  // namespace gfcli
