#include "node_names.h"

#include <algorithm>
#include <cstring>

#include "../graph/messages.h"
#include "../host/services.h"
#include "node_index.h"

namespace graphfile::names {

int compare_node_names(const char *a, const char *b) {
  const int order = std::strcmp(a, b);  // compares bytes as unsigned char
  return (order > 0) - (order < 0);
}

bool check_node_names(int count, const char *const *names, const char *unit, bool known_distinct) {
  if (count < 2) return true;
  host::Block<const char *> sorted(host::allocate<const char *>(static_cast<std::size_t>(count), unit, __LINE__), unit,
                                   __LINE__);
  if (!sorted) {
    host::report_out_of_memory();
    return false;
  }
  if (known_distinct) return true;
  // Most graphs have no duplicate: an index finds that in one pass, and only
  // a graph that has one pays for the sort that names the smallest.
  // At millions of names each insert would wait on memory: keys are made a
  // few names ahead and their slots fetched meanwhile.
  NodeIndex index(static_cast<std::size_t>(count), names);
  constexpr int ahead = 16;
  NodeIndex::Key keys[ahead];
  for (int i = 0; i < count && i < ahead; ++i) {
    keys[i] = NodeIndex::key(names[i]);
    index.prefetch(keys[i]);
  }
  bool distinct = true;
  for (int i = 0; i < count && distinct; ++i) {
    const NodeIndex::Key key = keys[i % ahead];
    if (i + ahead < count) {
      keys[i % ahead] = NodeIndex::key(names[i + ahead]);
      index.prefetch(keys[i % ahead]);
    }
    distinct = index.insert(key, static_cast<std::uint32_t>(i) + 1);
  }
  if (distinct) return true;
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
