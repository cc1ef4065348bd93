// The page of a build without npm: the HTML export says it is missing.
#include "formats/formats.h"
#include "formats/messages.h"

namespace gfformats {

std::vector<std::string> write_html(const Graph &, const WriteOptions &, Sink &) {
  throw Error(
      _("this graphfile was built without npm and cannot write HTML; install npm and Node.js and build it "
        "again"));
}

}  // namespace gfformats
