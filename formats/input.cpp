#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "client/printf.h"
#include "formats/format.h"
#include "formats/messages.h"
#include "formats/text.h"

namespace gfformats {

using gfclient::format;

namespace {

std::string error_text(int error) {
  return std::generic_category().message(error);
}

[[noreturn]] void cannot_read(const std::string &source, int error) {
  throw Error(format(_("cannot read \"%s\": %s"), gfcli::excerpt(source).c_str(), error_text(error).c_str()));
}

// A regular file of this many bytes or more is read by several threads at
// once, each its own part: the kernel's copy, and the first touch of each
// fresh page of the buffer, then go on several processors.
constexpr std::size_t parallel_read_bytes = std::size_t{32} << 20;
constexpr unsigned max_read_threads = 8;

// Reads `size` bytes at `offset` of `fd` into `into`: 0 when all were read,
// -1 when the file ended first, else the error number.
int read_part(int fd, char *into, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, into, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return -1;
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return 0;
}

// Reads `size` bytes at `offset` of `fd` into `into` in parts on up to
// max_read_threads threads (fewer when no more can be started): as
// read_part.
int read_parts(int fd, char *into, std::size_t size, off_t offset) {
  const unsigned parts = std::clamp(std::thread::hardware_concurrency(), 1u, max_read_threads);
  const std::size_t part = (size + parts - 1) / parts;
  std::vector<int> results(parts, 0);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < parts; ++i) {
    const std::size_t from = std::min(size, i * part), count = std::min(size - from, part);
    const auto work = [=, &results] {
      results[i] = read_part(fd, into + from, count, offset + static_cast<off_t>(from));
    };
    if (i + 1 == parts) {
      work();
      break;
    }
    try {
      threads.emplace_back(work);
    } catch (const std::system_error &) {
      work();
    }
  }
  for (std::thread &t : threads) t.join();
  for (const int result : results) {
    if (result > 0) return result;
  }
  for (const int result : results) {
    if (result < 0) return result;
  }
  return 0;
}

}  // namespace

Input::Input(int fd, std::string_view text, std::string source, std::string path)
    : fd_(fd), text_(text), source_(std::move(source)), path_(std::move(path)) {}

Input::Input(Input &&other) noexcept
    : fd_(other.fd_),
      text_(other.text_),
      source_(std::move(other.source_)),
      path_(std::move(other.path_)),
      ahead_(std::move(other.ahead_)),
      watcher_(std::move(other.watcher_)),
      bytes_read_(other.bytes_read_) {
  other.fd_ = -1;
}

Input::~Input() {
  if (fd_ > STDIN_FILENO) ::close(fd_);
}

Input Input::open(const std::string &path) {
  if (path == "-") return Input(STDIN_FILENO, {}, _("standard input"), {});
  // Opened without blocking, so that a FIFO without a writer cannot hang
  // the program, and refused unless it is a regular file: a device such as
  // /dev/zero would never end.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) cannot_read(path, errno);
  Input input(fd, {}, path, path);
  struct stat status {};
  if (::fstat(fd, &status) != 0) cannot_read(path, errno);
  if (S_ISDIR(status.st_mode)) {
    throw Error(format(_("cannot read \"%s\": it is a directory"), gfcli::excerpt(path).c_str()));
  }
  if (!S_ISREG(status.st_mode)) {
    // The standard input by another name (/dev/stdin, /proc/self/fd/0) is
    // the standard input, whatever it is.
    struct stat standard {};
    if (::fstat(STDIN_FILENO, &standard) == 0 && standard.st_dev == status.st_dev && standard.st_ino == status.st_ino) {
      return Input(STDIN_FILENO, {}, path, {});
    }
    throw Error(format(_("cannot read \"%s\": it is not a regular file"), gfcli::excerpt(path).c_str()));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return input;
}

Input Input::of_text(std::string_view text, std::string source) {
  return Input(-1, text, std::move(source), {});
}

std::optional<std::size_t> Input::size() const {
  if (fd_ < 0) return text_.size();
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::size_t>(status.st_size);
}

std::size_t Input::read(char *into, std::size_t size) {
  if (fd_ < 0) {
    const std::size_t n = std::min(size, text_.size());
    std::memcpy(into, text_.data(), n);
    text_.remove_prefix(n);
    return n;
  }
  if (!ahead_.empty()) {
    const std::size_t n = std::min(size, ahead_.size());
    std::memcpy(into, ahead_.data(), n);
    ahead_.erase(0, n);
    count(n);
    return n;
  }
  for (;;) {
    const ssize_t got = ::read(fd_, into, size);
    if (got >= 0) {
      count(static_cast<std::size_t>(got));
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) cannot_read(source_, errno);
  }
}

void Input::count(std::size_t bytes) {
  bytes_read_ += bytes;
  if (watcher_ && bytes > 0) watcher_(bytes_read_);
}

std::string Input::peek(std::size_t size) {
  if (fd_ < 0) return std::string(text_.substr(0, size));
  struct stat status {};
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (ahead_.empty() && at >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
    // A regular file is read where it is, and read again from there.
    std::string head(size, '\0');
    const int result = read_part(fd_, head.data(), size, at);
    if (result > 0) cannot_read(source_, result);
    if (result < 0) {
      // Shorter than `size`: what there is.
      const auto length = std::max<off_t>(0, std::min<off_t>(status.st_size - at, static_cast<off_t>(size)));
      head.resize(static_cast<std::size_t>(length));
    }
    return head;
  }
  std::vector<char> block(std::max<std::size_t>(size, 1));
  while (ahead_.size() < size) {
    const ssize_t got = ::read(fd_, block.data(), size - ahead_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) cannot_read(source_, errno);
    if (got == 0) break;
    ahead_.append(block.data(), static_cast<std::size_t>(got));
  }
  return ahead_.substr(0, size);
}

// The bytes left, read into a Buffer (std::string or Bytes) whose capacity
// leaves room for `padding` more.
template <class Buffer>
Buffer Input::read_rest(std::size_t limit, std::size_t padding) {
  const auto too_large = [&] {
    throw Error(format(_("%s: the input is larger than %zu bytes, the most this format is read with; "
                         "--max-size raises it"),
                       gfcli::excerpt(source_).c_str(), limit));
  };
  Buffer data;
  struct stat status {};
  if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    const auto size = static_cast<std::size_t>(status.st_size);
    // A file larger than the limit from where it is read now is refused
    // before a byte is read: a sparse file costs no disk, and reading it
    // up to the limit would cost that much memory and time for nothing.
    const off_t start = ::lseek(fd_, 0, SEEK_CUR);
    if (start >= 0 && size > static_cast<std::size_t>(start) && size - static_cast<std::size_t>(start) > limit) {
      too_large();
    }
    if (size <= limit) data.reserve(size + padding + (std::size_t{1} << 20));
    // A large file from where it is read now up to its size, in parts; the
    // reads below then take what it has grown by.  A file that shrank while
    // it was read is read again from there, as a stream.
    if (size <= limit && start >= 0 && size >= parallel_read_bytes + static_cast<std::size_t>(start)) {
      const std::size_t count = size - static_cast<std::size_t>(start);
      data.resize(count);
      const int result = read_parts(fd_, data.data(), count, start);
      if (result > 0) cannot_read(source_, result);
      if (result != 0 || ::lseek(fd_, start + static_cast<off_t>(count), SEEK_SET) < 0) {
        data.clear();
        if (::lseek(fd_, start, SEEK_SET) < 0) cannot_read(source_, errno);
      } else {
        this->count(count);
      }
    }
  } else if (fd_ < 0 && text_.size() <= limit) {
    data.reserve(text_.size() + padding + (std::size_t{1} << 20));
  }
  constexpr std::size_t block = std::size_t{1} << 20;
  // Over a pipe (or a file that grows), the buffer grows to the limit and
  // no further: at the limit, one byte more read apart says whether the
  // input is larger (growing the buffer by that byte would double it).
  const std::size_t most = limit > SIZE_MAX - padding ? SIZE_MAX : limit + padding;
  for (;;) {
    const std::size_t at = data.size();
    if (at >= limit) {
      char probe = 0;
      if (read(&probe, 1) != 0) too_large();
      break;
    }
    if (data.capacity() < at + padding + block / 16) {
      data.reserve(std::min(std::max(data.capacity() * 2, at + block + padding), most));
    }
    // A block at a time: a std::string zeroes what it grows by, and a pipe
    // gives little at a time.
    data.resize(std::min({data.capacity() - padding, at + block, limit}));
    const std::size_t got = read(data.data() + at, data.size() - at);
    data.resize(at + got);
    if (got == 0) break;
  }
  if (data.capacity() < data.size() + padding) data.reserve(data.size() + padding);
  return data;
}

std::string Input::rest(std::size_t limit, std::size_t padding) {
  return read_rest<std::string>(limit, padding);
}

Bytes Input::rest_bytes(std::size_t limit, std::size_t padding) {
  return read_rest<Bytes>(limit, padding);
}

}  // namespace gfformats
