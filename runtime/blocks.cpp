/*
 * Gets sizes from fstat and bytes from pread; BlockReader borrows the caller's stream, never
 * closing it, and forwards to the free read_at.
 */
#include "runtime/blocks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace graphfile::rt {

std::optional<std::uint64_t> file_size(std::FILE *file) {
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

long long read_at(std::FILE *file, char *into, std::size_t size, std::uint64_t offset) {
  const int fd = ::fileno(file);
  std::size_t got = 0;
  // pread may return less than asked: with 60 of 100 bytes read, the next turn asks for 40 at
  // offset + 60.
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      // A signal came before any byte was read; got is unchanged, so the same range is retried.
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(got);
}

BlockReader::BlockReader(std::FILE *file) : file_(file) {}

BlockReader::~BlockReader() = default;

long long BlockReader::read_at(char *into, std::size_t size, std::uint64_t offset) const {
  return rt::read_at(file_, into, size, offset);
}

}  // namespace graphfile::rt
