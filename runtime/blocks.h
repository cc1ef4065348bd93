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

// Reads of one open file at offsets for the length of a load, from any
// thread at once: read_at, through a handle of the reader's own where the
// system needs one (on Windows a read at an offset moves the position of
// the handle it goes through, and the stream's reads follow that).
class BlockReader {
 public:
  explicit BlockReader(std::FILE *file);
  ~BlockReader();
  BlockReader(const BlockReader &) = delete;
  BlockReader &operator=(const BlockReader &) = delete;

  long long read_at(char *into, std::size_t size, std::uint64_t offset) const;

 private:
  std::FILE *file_;
  void *handle_ = nullptr;  // Windows: the reader's own handle, when one could be had
};

}  // namespace graphfile::rt

#endif  // GRAPHFILE_RUNTIME_BLOCKS_H
