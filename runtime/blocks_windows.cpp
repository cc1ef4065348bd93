// Reading a file's bytes at an offset on Windows (blocks.h).
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "runtime/blocks.h"

namespace graphfile::rt {
namespace {

HANDLE handle_of(std::FILE *file) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
}

// A handle of its own on the open file, for reads; null when there is none.
HANDLE reopen(std::FILE *file) {
  const HANDLE handle =
      ::ReOpenFile(handle_of(file), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// Reads up to `size` bytes from `offset` through `handle`; -1 on an error.
long long read_through(HANDLE handle, char *into, std::size_t size, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    OVERLAPPED at{};
    const std::uint64_t position = offset + got;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const auto want = static_cast<DWORD>(std::min<std::size_t>(size - got, std::size_t{1} << 30));
    DWORD n = 0;
    if (::ReadFile(handle, into + got, want, &n, &at) == 0) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      errno = EIO;
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return static_cast<long long>(got);
}

}  // namespace

std::optional<std::uint64_t> file_size(std::FILE *file) {
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(handle_of(file), &size) == 0 || size.QuadPart < 0) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

// ReadFile at an offset given in OVERLAPPED leaves the position of a
// handle opened for synchronous reads after the bytes read, and the
// stream's next read would start there.  So the reads go through a handle
// of their own on the same file (a file object of its own, with its own
// position): here one per call; a BlockReader keeps one for a whole load,
// since opening one costs more than a chunk's read (measured under Wine 8:
// 110 us for ReOpenFile and CloseHandle, 40 us to read 128 KiB).
long long read_at(std::FILE *file, char *into, std::size_t size, std::uint64_t offset) {
  const HANDLE handle = reopen(file);
  if (handle == nullptr) {
    errno = EIO;
    return -1;
  }
  const auto got = read_through(handle, into, size, offset);
  ::CloseHandle(handle);
  return got;
}

BlockReader::BlockReader(std::FILE *file) : file_(file), handle_(reopen(file)) {}

BlockReader::~BlockReader() {
  if (handle_ != nullptr) ::CloseHandle(handle_);
}

long long BlockReader::read_at(char *into, std::size_t size, std::uint64_t offset) const {
  return handle_ != nullptr ? read_through(handle_, into, size, offset) : rt::read_at(file_, into, size, offset);
}

}  // namespace graphfile::rt
