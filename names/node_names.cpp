#include "names/node_names.h"

#include <algorithm>
#include <cstring>

#include "host/services.h"
#include "messages/messages.h"

namespace graphfile::names {

int compare_node_names(const char *a, const char *b) {
  const int order = std::strcmp(a, b);  // compares bytes as unsigned char
  return (order > 0) - (order < 0);
}

bool check_node_names(int count, const char *const *names, const char *unit, DistinctTest distinct) {
  if (count < 2) return true;
  // The block for the sorted copy is taken, and given back, also when the
  // names turn out distinct and it is never used: the host sees the same
  // heap calls for every graph of two nodes or more, and a heap that has no
  // room for the copy fails the check the same way whatever the names.
  host::HeapBlock<const char *> sorted(host::allocate<const char *>(static_cast<std::size_t>(count), unit, __LINE__),
                                       unit, __LINE__);
  if (!sorted) {
    host::report_out_of_memory();
    return false;
  }
  // Most graphs have no duplicate: the quick test tells, and only a graph
  // that has one pays for the sort that names the smallest.
  if (distinct(count, names)) return true;
  const char **first = sorted.get();
  const char **last = first + count;
  std::copy(names, names + count, first);
  std::sort(first, last, [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
  const auto duplicate =
      std::adjacent_find(first, last, [](const char *a, const char *b) { return std::strcmp(a, b) == 0; });
  if (duplicate != last) {
    host::report(msg::duplicate_node, *duplicate);
    return false;
  }
  return true;
}

}  // namespace graphfile::names
