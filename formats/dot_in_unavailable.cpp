// read_dot() of a build without Graphviz's cgraph: it says so.
#include "formats/formats.h"
#include "formats/messages.h"

namespace gfformats {

Imported read_dot(Input &, const ReadOptions &) {
  throw Error(
      _("this graphfile was built without Graphviz and cannot read DOT; install libgraphviz-dev and build it "
        "again"));
}

}  // namespace gfformats
