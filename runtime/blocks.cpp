#include "runtime/blocks.h"

#include <sys/mman.h>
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
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(got);
}

void hint_huge_pages(void *block, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + bytes) & ~(huge_page - 1);
  if (last > first) {
    const int saved = errno;  // a hint that fails changes nothing, errno included
    (void)::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
    errno = saved;
  }
#else
  (void)block;
  (void)bytes;
#endif
}

}  // namespace graphfile::rt
