// The check that a graph's node names are unique, run by both graph exports.
#ifndef GRAPHFILE_NAMES_NODE_NAMES_H
#define GRAPHFILE_NAMES_NODE_NAMES_H

namespace graphfile::names {

// Byte order of names, as unsigned values: the order of strcmp.  Returns
// -1, 0 or +1.
int compare_node_names(const char *a, const char *b);

// A quick answer to whether the `count` names are distinct: true only when
// they are.  The caller brings it (an index of the names), so that this
// check stays below the reader that owns the index.
using DistinctTest = bool (*)(int count, const char *const *names);

// True when the `count` names are distinct.  Otherwise reports, once, the
// smallest duplicated name in byte order, or "Running out of memory" when
// its sorted copy of the name pointers cannot be had from the host heap
// (tagged `unit`), and returns false.  The names and the array are left as
// they are.  The copy is taken before `distinct` runs, and `distinct`
// decides whether it is sorted: a graph whose names `distinct` finds
// distinct is not sorted at all.  The report is the same whether the names
// come from a file or from a caller's arrays.
bool check_node_names(int count, const char *const *names, const char *unit, DistinctTest distinct);

}  // namespace graphfile::names

#endif  // GRAPHFILE_NAMES_NODE_NAMES_H
