// Turning a graph into the text of its ".graph" file.
#ifndef GRAPHFILE_WRITE_WRITER_H
#define GRAPHFILE_WRITE_WRITER_H

#include <cstddef>
#include <cstdint>

#include "format/record.h"
#include "write/parallel_write.h"

namespace graphfile {

// Where the text goes, in blocks of up to a few hundred kilobytes.
class Sink {
 public:
  virtual ~Sink() = default;
  // Takes all `size` bytes, or returns false (with errno set) to stop.
  virtual bool write(const char *data, std::size_t size) = 0;
};

// How the writer may keep the nodes' names for the arcs' ends.  A graph
// whose longest name with its blank takes at most `slotted` bytes has a
// 16-byte slot per node; else one whose names with their blanks take at
// most `packed` bytes in all has them packed end to end behind a table of
// 32-bit starts; else the arcs read the names where they are.  Each way
// gives the same text; tests lower the bounds to reach each with a small
// graph.
struct NameForms {
  std::size_t slotted = 15;           // a slot's bytes less the one that holds the length
  std::uint64_t packed = UINT32_MAX;  // the largest start a table entry holds
};

// Writes the whole text of `graph`'s file to `sink`.  The graph must be
// valid (names present, tails and heads in range).  Returns false as soon as
// the sink fails.  A large graph is formatted on several threads
// (parallel_write.h), as `threads` allows: by default the environment's
// setting, read once per call; only the caller's thread writes to `sink`.
bool write_graph_text(const GraphRecord &graph, Sink &sink, const NameForms &forms = {},
                      const SaveThreads &threads = SaveThreads::from_environment());

}  // namespace graphfile

#endif  // GRAPHFILE_WRITE_WRITER_H
