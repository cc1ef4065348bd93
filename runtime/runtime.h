// The run-time layer: the library's calls of the operating system, each
// behind a function of its own.  This header holds opening a file by
// wide-character name (and the UTF-8 encoding that takes), whether an open
// file is a regular one and whether it changed, whether a path is a
// directory one may enter, the current directory, string duplication on the
// run-time heap, the system's error text, random bytes, and zero-filled
// blocks for large
// tables;
// replacement_file.h holds the file that replaces its target only once
// written whole.  Only the loader's reading of the open graph file (fread,
// fseeko, fclose) and the field reader's strtod_l, in a C locale of its
// own, call the system's C library directly.
#ifndef GRAPHFILE_RUNTIME_H
#define GRAPHFILE_RUNTIME_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace graphfile::rt {

// Encodes a wide string as UTF-8.  Returns false for a value that is not a
// Unicode scalar value (a surrogate or a number above U+10FFFF).
bool wide_to_utf8(const wchar_t *wide, std::string &out);

// Opens a file by wide-character name and mode; the name is encoded as UTF-8
// and the mode as ASCII.  A file opened only for reading ("r", "rb") must be
// a regular file: anything else fails at once with errno EINVAL (EISDIR for
// a directory), with no wait for a pipe that has no writer, and no device
// opened unless the name changed between a look and the open.  Returns
// nullptr with errno set on failure.
std::FILE *wfopen(const wchar_t *name, const wchar_t *mode);

// True when the open stream is a regular file.  This platform lets one open
// a directory for reading, which cannot be read, and devices and pipes,
// which may never end or cannot go back to their start.
bool is_regular_file(std::FILE *file);

// What shows that an open file's content changed: its size and its
// modification time, to the nanosecond where the file system keeps them,
// and which file it is.  A rename over its name leaves them as they were:
// the open file is still read whole.
struct FileState {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long modified_seconds = 0;
  long modified_nanoseconds = 0;
  bool operator==(const FileState &) const = default;
};

// The state of the open stream's file, or nothing when it cannot be read.
std::optional<FileState> file_state(std::FILE *file);

// The current working directory, whatever its length.  Returns false with
// errno set when it cannot be read.
bool getcwd(std::string &out);

// True when `path` names a directory that the process could make its current
// directory (it exists, is a directory and may be searched).  The current
// directory itself is never changed.
bool is_enterable_directory(const char *path);

// Duplicates `text` on the run-time heap (released with free).  Returns
// nullptr when memory runs short.
char *strdup(std::string_view text);

// The system's text for an error number, safe to call from several threads.
std::string error_text(int errnum);

// Fills `size` bytes at `out` from the system's random source: getrandom(2),
// which does not wait for a pool that is not yet ready, else /dev/urandom.
// Where neither answers, the bytes come from the clocks and this process's
// addresses, mixed: not secret from the machine's other users, but not to be
// foreseen by whoever wrote a file.  Never fails; leaves errno as it was.
void random_bytes(void *out, std::size_t size);

// MurmurHash3's 64-bit finaliser: every bit of `h` spread over all 64.
// Each step can be undone, so no two inputs share an output.
constexpr std::uint64_t murmur_mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// Zero-filled memory for a large table that is read at random, released
// with the object.  It comes from the C heap, and a large one with a hint
// to back it with huge pages: at millions of entries nearly every read
// lands on a page of its own, and with small pages most of them would miss
// the TLB as well as the cache.  Throws std::bad_alloc when there is no
// memory.
class ZeroedBlock {
 public:
  // The one part of each system's own (runtime.cpp, runtime_windows.cpp):
  // where the memory comes from and how it is zeroed.
  explicit ZeroedBlock(std::size_t bytes);
  ~ZeroedBlock() { std::free(block_); }
  ZeroedBlock(ZeroedBlock &&other) noexcept
      : block_(std::exchange(other.block_, nullptr)), data_(std::exchange(other.data_, nullptr)) {}
  ZeroedBlock &operator=(ZeroedBlock &&other) noexcept {
    if (this != &other) {
      std::free(block_);
      block_ = std::exchange(other.block_, nullptr);
      data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
  }

  void *get() const { return data_; }

 private:
  void *block_ = nullptr;  // from the C heap; the table starts at data_
  void *data_ = nullptr;
};

}  // namespace graphfile::rt

#endif  // GRAPHFILE_RUNTIME_H
