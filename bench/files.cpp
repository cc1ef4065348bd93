/*
 * Gives the benchmark its scratch directory and its file operations. Descriptors are held in Fd,
 * which closes them on every way out of a function.
 */
#include "files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "measure.h"

namespace bench {

Fd &Fd::operator=(Fd &&other) noexcept {
  // Without this test, self-assignment would close the descriptor and lose it.
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

WorkDir::WorkDir(const std::string &wanted, bool keep) : keep_(keep) {
  if (!wanted.empty()) {
    std::filesystem::create_directories(wanted);
    path_ = wanted + "/graphfile-bench-XXXXXX";
  } else {
    const char *tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/graphfile-bench-XXXXXX";
  }
  // mkdtemp replaces the X's in place, so path_ holds the real name afterwards.
  if (::mkdtemp(path_.data()) == nullptr) fail("cannot make a directory from " + path_ + ": " + std::strerror(errno));
}

WorkDir::~WorkDir() {
  if (keep_) return;
  std::error_code ignored;
  // The error_code overload reports failures without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ignored);
}

void settle(const std::string &file) {
  const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  // A file that can't be opened is passed over silently.
  if (fd.get() >= 0) ::fsync(fd.get());
}

bool same_bytes(const std::string &a, const std::string &b) {
  std::ifstream x(a, std::ios::binary);
  std::ifstream y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> p(1 << 20), q(1 << 20);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount()) return false;
    if (std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0) return false;
    // A short read ends the loop: files of 1.5 MiB compare 1 MiB, then the rest. Requiring eof on
    // both tells the end from a read error.
    if (x.gcount() == 0 || !x || !y) return x.eof() && y.eof();
  }
}

long long count_lines(const std::string &file, std::vector<char> &block) {
  const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail("cannot open " + file);
  long long lines = 0;
  for (;;) {
    // `block` must not be empty, since a read of size 0 returns 0 and looks like the end of the
    // file.
    const ssize_t n = ::read(fd.get(), block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("cannot read " + file);
    if (n == 0) break;
    const char *p = block.data();
    const char *const end = p + n;
    // Only line feeds count, so "a\nb" gives 1.
    while ((p = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
      ++lines;
      ++p;
    }
  }
  return lines;
}

}  // namespace bench
