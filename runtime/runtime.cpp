#include "runtime/runtime.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

namespace graphfile::rt {

bool wide_to_utf8(const wchar_t *wide, std::string &out) {
  out.clear();
  for (const wchar_t *p = wide; *p != L'\0'; ++p) {
    const auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(*p));
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) return false;
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// Errno for a file of `mode` that is not a regular file.
int not_regular_error(mode_t mode) {
  return S_ISDIR(mode) ? EISDIR : EINVAL;
}

bool set_blocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Opens `name` for reading if it is a regular file.  What the name leads to
// is looked at first, so that a device, whose opening alone may do
// something, is not opened at all.  The name may lead elsewhere by the time
// it is opened, so the open does not block (a pipe without a writer cannot
// hold it up), never makes a terminal the process's own, and fstat checks
// what was opened; only a regular file is made blocking again for the
// stream's reads.
std::FILE *open_regular_for_reading(const char *name, const char *mode) {
  struct stat st {};
  if (::stat(name, &st) != 0) return nullptr;
  if (!S_ISREG(st.st_mode)) {
    errno = not_regular_error(st.st_mode);
    return nullptr;
  }
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE *file = nullptr;
  if (::fstat(fd, &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      errno = not_regular_error(st.st_mode);
    } else if (set_blocking(fd)) {
      file = ::fdopen(fd, mode);
    }
  }
  if (file == nullptr) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return file;
}

}  // namespace

std::FILE *wfopen(const wchar_t *name, const wchar_t *mode) {
  std::string narrow_name;
  std::string narrow_mode;
  if (!wide_to_utf8(name, narrow_name) || !wide_to_utf8(mode, narrow_mode)) {
    errno = EILSEQ;
    return nullptr;
  }
  if (narrow_mode == "r" || narrow_mode == "rb") {
    return open_regular_for_reading(narrow_name.c_str(), narrow_mode.c_str());
  }
  return std::fopen(narrow_name.c_str(), narrow_mode.c_str());
}

bool is_regular_file(std::FILE *file) {
  struct stat st {};
  return ::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<FileState> file_state(std::FILE *file) {
  struct stat st {};
  if (::fstat(::fileno(file), &st) != 0) return std::nullopt;
  return FileState{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
                   static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                   static_cast<long>(st.st_mtim.tv_nsec)};
}

bool getcwd(std::string &out) {
  // glibc allocates a block of the size the directory needs.
  const std::unique_ptr<char, decltype(&std::free)> dir(::getcwd(nullptr, 0), &std::free);
  if (dir == nullptr) return false;
  out.assign(dir.get());  // may throw: the block is released all the same
  return true;
}

bool is_enterable_directory(const char *path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Entering a directory needs search permission for the effective user.
  return ::faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0;
}

char *strdup(std::string_view text) {
  auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

std::string error_text(int errnum) {
  // GNU strerror_r returns the text, either in static storage or in the
  // buffer, where it may have been cut to fit: grow the buffer until it is not.
  std::string buf(128, '\0');
  for (;;) {
    const char *text = ::strerror_r(errnum, buf.data(), buf.size());
    if (text != buf.data() || std::strlen(text) + 1 < buf.size()) return text;
    buf.assign(buf.size() * 2, '\0');
  }
}

namespace {

// Reads up to `size` bytes into `out` with `read`, a call of the read(2)
// kind; returns how many came.
template <class Read>
std::size_t read_fully(unsigned char *out, std::size_t size, const Read &read) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(out + got, size - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return got;
}

// The last resort: the clocks (to the nanosecond, one of them the process's
// own CPU time) and addresses that differ from run to run, mixed.
void clock_bytes(unsigned char *out, std::size_t size) {
  std::uint64_t state = reinterpret_cast<std::uintptr_t>(out);
  const auto add = [&state](std::uint64_t value) { state = murmur_mix(state ^ value) + 0x9E3779B97F4A7C15ULL; };
  for (const clockid_t clock : {CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID}) {
    timespec now{};
    (void)::clock_gettime(clock, &now);
    add(static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(now.tv_nsec));
  }
  add(static_cast<std::uint64_t>(::getpid()));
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
  std::size_t got = read_fully(bytes, size, [](void *to, std::size_t n) { return ::getrandom(to, n, GRND_NONBLOCK); });
  if (got < size) {
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      got += read_fully(bytes + got, size - got, [fd](void *to, std::size_t n) { return ::read(fd, to, n); });
      ::close(fd);
    }
  }
  if (got < size) clock_bytes(bytes + got, size - got);
  errno = saved;
}

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
// Below this a table's pages fit the TLB anyway.
constexpr std::size_t huge_table = std::size_t{8} << 20;

}  // namespace

ZeroedBlock::ZeroedBlock(std::size_t bytes) {
  if (bytes < huge_table) {
    block_ = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (block_ == nullptr) throw std::bad_alloc();
    data_ = block_;
    return;
  }
  // From the C heap, which may hand back the memory of a table it had
  // before, its pages still in place: pages the system has to find anew
  // can cost more than the table's whole use on a virtual machine.  One
  // huge page more than needed, so the table can start on a boundary of one.
  const std::size_t rounded = (bytes + huge_page - 1) & ~(huge_page - 1);
  block_ = std::malloc(rounded + huge_page);
  if (block_ == nullptr) throw std::bad_alloc();
  const auto address = reinterpret_cast<std::uintptr_t>(block_);
  const std::uintptr_t start = (address + huge_page - 1) & ~(huge_page - 1);
  data_ = static_cast<char *>(block_) + (start - address);
#ifdef MADV_HUGEPAGE
  // Only a hint, and it only shapes pages not yet in place, so it comes
  // before the table is zeroed (calloc would zero first).  Without it the
  // table still works.
  (void)::madvise(data_, rounded, MADV_HUGEPAGE);
#endif
  std::memset(data_, 0, bytes);
}

}  // namespace graphfile::rt
