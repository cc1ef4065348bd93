// Turning a graph into the text of its ".graph" file.
#ifndef GRAPHFILE_WRITE_WRITER_H
#define GRAPHFILE_WRITE_WRITER_H

#include <cstddef>

#include "format/record.h"

namespace graphfile {

// Where the text goes, in blocks of up to a few hundred kilobytes.
class Sink {
 public:
  virtual ~Sink() = default;
  // Takes all `size` bytes, or returns false (with errno set) to stop.
  virtual bool write(const char *data, std::size_t size) = 0;
};

// Writes the whole text of `graph`'s file to `sink`.  The graph must be
// valid (names present, tails and heads in range).  Returns false as soon as
// the sink fails.
bool write_graph_text(const GraphView &graph, Sink &sink);

}  // namespace graphfile

#endif  // GRAPHFILE_WRITE_WRITER_H
