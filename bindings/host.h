// The host of graphfile that the Octave and R packages are: each defines
// the five host services (host.cpp, linked into its shared object), so that
// libgraphfile.so, loaded with it, resolves them from there.  The heap is
// the C heap, file names are converted by the C library's UTF-8 decoder,
// and every report is kept, never printed, on the thread that made the
// call, for the binding to raise as its environment's error.
#ifndef GRAPHFILE_BINDINGS_HOST_H
#define GRAPHFILE_BINDINGS_HOST_H

#include <string>
#include <string_view>
#include <vector>

namespace gfbind {

// The reports of the calls made on this thread while it lives, in order.
// Starts empty whatever earlier calls left; one at a time per thread.
class Reports {
 public:
  Reports();
  ~Reports();
  Reports(const Reports &) = delete;
  Reports &operator=(const Reports &) = delete;

  // Takes the reports made so far.
  std::vector<std::string> take();
};

// Releases a block of the host heap: what MyHeapFree does.
void release(void *block) noexcept;

// What a failed call's first report says went wrong: the file is no valid
// .graph file or the graph cannot be saved as one, a file or directory
// could not be reached, or the library ran out of memory.
enum class Failure { bad_file, access, memory };

Failure failure_of(std::string_view report);

// The failure's name in the bindings' error identifiers: "bad_file",
// "access" or "memory".
const char *failure_name(Failure failure);

}  // namespace gfbind

#endif  // GRAPHFILE_BINDINGS_HOST_H
