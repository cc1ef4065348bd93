// Reading a file's bytes at an offset, from any thread.
#ifndef GRAPHFILE_RUNTIME_BLOCKS_H
#define GRAPHFILE_RUNTIME_BLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace graphfile::rt {

// The size of the open file `file` now, or none when it cannot be told.
std::optional<std::uint64_t> file_size(std::FILE *file);

// Reads up to `size` bytes of `file` from `offset` into `into`, without
// moving the stream or its descriptor: several threads may read one file
// so at once.  Returns the bytes read, fewer only at the end of the file;
// -1 on a read error.
long long read_at(std::FILE *file, char *into, std::size_t size, std::uint64_t offset);

}  // namespace graphfile::rt

#endif  // GRAPHFILE_RUNTIME_BLOCKS_H
