// The four name exports.  They share their logic with the graph exports
// (paths.h) but keep the contracts hosts already use: my_dirname gives up on
// a path longer than 1024 characters, and both it and StripGraph return
// host-heap blocks tagged "files".
#include <cstring>
#include <string_view>

#include "host/services.h"
#include "include/graphfile.h"
#include "names/paths.h"

namespace {

constexpr std::size_t dirname_path_limit = 1024;

// A host-heap copy of `text` in a block of `room` + 1 bytes (room >= size).
char *copy_to_heap(std::string_view text, std::size_t room, int line) {
  char *block = graphfile::host::allocate<char>(room + 1, graphfile::host::unit_files, line);
  if (block == nullptr) return nullptr;
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

}  // namespace

extern "C" {

char *my_basename(char *path) {
  if (path == nullptr) return nullptr;
  return path + graphfile::names::basename_start(path);
}

char *my_dirname(char *path) {
  const std::string_view whole(path);
  if (whole.size() > dirname_path_limit) return nullptr;
  const auto dir = graphfile::names::dirname(whole);
  if (!dir) return nullptr;
  return copy_to_heap(*dir, dir->size(), __LINE__);
}

// The block is as long as the name, suffix or not, as hosts have sized it.
char *StripGraph(char *name) {
  const std::string_view whole(name);
  return copy_to_heap(graphfile::names::strip_graph(whole), whole.size(), __LINE__);
}

int CheckGraphName() {
  return 0;
}

}  // extern "C"
