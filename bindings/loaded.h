// A load's arrays by the graph field they fill, for the bindings, which
// turn each block a load hands out into their environment's array without
// the copy Loaded::graph() makes.
#ifndef GRAPHFILE_BINDINGS_LOADED_H
#define GRAPHFILE_BINDINGS_LOADED_H

#include <cstddef>
#include <string>
#include <vector>

#include "client/client.h"

namespace gfbind {

// The place in gfclient::arrays() of the block a load fills for `field`.
std::size_t array_index(std::vector<int> gfclient::Graph::*field);
std::size_t array_index(std::vector<double> gfclient::Graph::*field);
std::size_t array_index(std::vector<std::string> gfclient::Graph::*field);

// The block a load left for `field`, or null.
template <class T>
const T *loaded_array(const gfclient::LoadOutputs &o, std::vector<T> gfclient::Graph::*field) {
  const void *block = gfclient::arrays(o)[array_index(field)];
  return gfclient::no_block(block) ? nullptr : static_cast<const T *>(block);
}
// The names a load left for `field`, or null: the array the load still
// owns, whose names a binding may release and set to null from the last on
// (the load's release stops at the first null name).
inline char **loaded_names(const gfclient::LoadOutputs &o, std::vector<std::string> gfclient::Graph::*field) {
  void *block = gfclient::arrays(o)[array_index(field)];
  return gfclient::no_block(block) ? nullptr : static_cast<char **>(block);
}

}  // namespace gfbind

#endif  // GRAPHFILE_BINDINGS_LOADED_H
