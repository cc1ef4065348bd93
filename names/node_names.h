// The check that a graph's node names are unique, run by both graph exports.
#ifndef GRAPHFILE_NAMES_NODE_NAMES_H
#define GRAPHFILE_NAMES_NODE_NAMES_H

namespace graphfile::names {

// Byte order of names, as unsigned values: the order of strcmp.  Returns
// -1, 0 or +1.
int compare_node_names(const char *a, const char *b);

// True when the `count` names are distinct.  Otherwise reports, once, the
// smallest duplicated name in byte order, or "Running out of memory" when
// its sorted copy of the name pointers cannot be had from the host heap
// (tagged `unit`), and returns false.  The names and the array are left as
// they are.
//
// A caller that already knows the names are distinct (the loader's index
// saw every one) passes `known_distinct`: the check then takes and releases
// its block as always but does not sort.
bool check_node_names(int count, const char *const *names, const char *unit, bool known_distinct = false);

}  // namespace graphfile::names

#endif  // GRAPHFILE_NAMES_NODE_NAMES_H
