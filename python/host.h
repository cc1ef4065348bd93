// The Python module as a host of graphfile.
//
// The module defines the five host services itself (host.cpp), so that
// libgraphfile.so, loaded with the module, resolves them from it: the heap is
// the C heap (malloc and free, so that a block the library hands out can be
// given to NumPy and freed there), and every report the library makes is
// kept, never printed, on the thread that made the call.
#ifndef GRAPHFILE_PYTHON_HOST_H
#define GRAPHFILE_PYTHON_HOST_H

#include <string>
#include <vector>

namespace gfpy {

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

}  // namespace gfpy

#endif  // GRAPHFILE_PYTHON_HOST_H
