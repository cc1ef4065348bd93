// The run-time layer on Windows (runtime.h): wide names are UTF-16 and
// reach the system as they come, the current directory is read whatever its
// length, and random bytes come from BCryptGenRandom.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/runtime.h"
#include "runtime/windows_text.h"

namespace graphfile::rt {

bool wide_to_utf8(const wchar_t *wide, std::string &out) {
  out.clear();
  for (const wchar_t *p = wide; *p != L'\0'; ++p) {
    std::uint32_t c = static_cast<std::uint16_t>(*p);
    if (c >= 0xD800 && c <= 0xDBFF) {
      const auto low = static_cast<std::uint16_t>(p[1]);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++p;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return true;
}

bool utf8_to_wide(std::string_view text, std::wstring &out) {
  out.clear();
  if (text.empty()) return true;
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return false;
  const int size = static_cast<int>(text.size());
  const int count = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (count <= 0) return false;
  out.resize(static_cast<std::size_t>(count));
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), count) == count;
}

int errno_of_system_error(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return EBUSY;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { (void)::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Sets errno from the system's last error; returns nullptr for the callers.
std::nullptr_t fail_with_system_error() {
  errno = errno_of_system_error(::GetLastError());
  return nullptr;
}

HANDLE handle_of(std::FILE *file) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
}

// Whether `handle` is a file on disk that is not a directory; errno EISDIR
// or EINVAL when it is not.
bool is_regular_handle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE || ::GetFileType(handle) != FILE_TYPE_DISK) {
    errno = EINVAL;
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) {
    errno = errno_of_system_error(::GetLastError());
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
    return false;
  }
  return true;
}

// Opens `name` for reading, in binary, if it is a file on disk: a device
// (NUL, CON, a serial port) or a pipe is closed again at once.  The file
// may be renamed, replaced or deleted by others while it is open, as on
// POSIX systems, so a save elsewhere never fails for a load that runs.
std::FILE *open_regular_for_reading(const wchar_t *name) {
  Handle handle(::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (handle.get() == INVALID_HANDLE_VALUE) {
    (void)handle.release();
    return fail_with_system_error();
  }
  if (!is_regular_handle(handle.get())) return nullptr;
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle.get()), _O_RDONLY | _O_BINARY);
  if (fd < 0) return nullptr;
  (void)handle.release();  // the descriptor's now
  std::FILE *file = ::_fdopen(fd, "rb");
  if (file == nullptr) {
    const int saved = errno;
    ::_close(fd);
    errno = saved;
  }
  return file;
}

}  // namespace

std::FILE *wfopen(const wchar_t *name, const wchar_t *mode) {
  const std::wstring_view wide_mode(mode);
  if (wide_mode == L"r" || wide_mode == L"rb") return open_regular_for_reading(name);
  // Every file is opened in binary: the file's text is the same bytes as on
  // any other system, its lines ending in a line feed alone.
  std::wstring binary(wide_mode);
  if (binary.find(L'b') == std::wstring::npos) binary.push_back(L'b');
  return ::_wfopen(name, binary.c_str());
}

bool is_regular_file(std::FILE *file) {
  return is_regular_handle(handle_of(file));
}

std::optional<FileState> file_state(std::FILE *file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle_of(file), &info) == 0) return std::nullopt;
  // The modification time in 100-nanosecond steps since 1601.
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  return FileState{info.dwVolumeSerialNumber,
                   (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                   static_cast<long long>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow),
                   static_cast<long long>(ticks / 10'000'000), static_cast<long>(ticks % 10'000'000 * 100)};
}

bool getcwd(std::string &out) {
  // The run-time library allocates a block of the size the directory needs.
  const std::unique_ptr<wchar_t, decltype(&std::free)> dir(::_wgetcwd(nullptr, 0), &std::free);
  if (dir == nullptr) return false;
  if (!wide_to_utf8(dir.get(), out)) {
    errno = EILSEQ;
    return false;
  }
  return true;
}

bool is_enterable_directory(const char *path) {
  std::wstring wide;
  if (!utf8_to_wide(path, wide) || wide.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

char *strdup(std::string_view text) {
  auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

std::string error_text(int errnum) {
  // strerror_s cuts the text to fit: grow the buffer until it did not.
  std::string buf(128, '\0');
  for (;;) {
    if (::strerror_s(buf.data(), buf.size(), errnum) != 0) return "Unknown error";
    const std::size_t length = std::strlen(buf.c_str());
    if (length + 1 < buf.size()) {
      buf.resize(length);
      return buf;
    }
    buf.assign(buf.size() * 2, '\0');
  }
}

namespace {

// The last resort: the performance counter, the clock, the process and
// thread ids and addresses that differ from run to run, mixed.
void clock_bytes(unsigned char *out, std::size_t size) {
  std::uint64_t state = reinterpret_cast<std::uintptr_t>(out);
  const auto add = [&state](std::uint64_t value) { state = murmur_mix(state ^ value) + 0x9E3779B97F4A7C15ULL; };
  LARGE_INTEGER counter{};
  (void)::QueryPerformanceCounter(&counter);
  add(static_cast<std::uint64_t>(counter.QuadPart));
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  add((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  add(::GetCurrentProcessId());
  add(::GetCurrentThreadId());
  add(reinterpret_cast<std::uintptr_t>(&state));
  add(reinterpret_cast<std::uintptr_t>(&clock_bytes));
  for (std::size_t i = 0; i < size; i += 8) {
    add(i);
    const std::uint64_t word = murmur_mix(state);
    std::memcpy(out + i, &word, std::min<std::size_t>(8, size - i));
  }
}

}  // namespace

void random_bytes(void *out, std::size_t size) {
  const int saved = errno;
  auto *bytes = static_cast<unsigned char *>(out);
  std::size_t got = 0;
  while (got < size) {
    const auto step = static_cast<ULONG>(std::min<std::size_t>(size - got, 1u << 20));
    if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes + got, step, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) break;
    got += step;
  }
  if (got < size) clock_bytes(bytes + got, size - got);
  errno = saved;
}

// No huge-page hint here: large pages on Windows need a privilege that a
// host process rarely holds.
ZeroedBlock::ZeroedBlock(std::size_t bytes) {
  block_ = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (block_ == nullptr) throw std::bad_alloc();
  data_ = block_;
}

}  // namespace graphfile::rt
