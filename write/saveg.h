// Saving a graph: checks, the choice of the file, and the write.
#ifndef GRAPHFILE_WRITE_SAVEG_H
#define GRAPHFILE_WRITE_SAVEG_H

#include "format/record.h"

namespace graphfile {

// Saves `graph` as the exported saveg_ does: refuses a graph that could not
// be read back, terminates the caller's path and name buffers, chooses the
// directory and base name from `path`, and writes the file so that a failure
// leaves any earlier file in place.  Every failure is reported to the host.
void save_graph(CallerString path, CallerString graph_name, const GraphRecord &graph);

}  // namespace graphfile

#endif  // GRAPHFILE_WRITE_SAVEG_H
