// The benchmark's files: the directory they go in, flushing one to disk,
// comparing two, and the raw floor of reading one.
#ifndef GRAPHFILE_BENCH_FILES_H
#define GRAPHFILE_BENCH_FILES_H

#include <string>
#include <vector>

namespace bench {

// A file descriptor, closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  Fd(Fd &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd &operator=(Fd &&other) noexcept;
  int get() const { return fd_; }
  // Closes the descriptor now.
  void reset();

 private:
  int fd_;
};

// A new directory under `wanted` (or $TMPDIR, or /tmp), removed with
// everything in it when the object goes unless `keep`.
class WorkDir {
 public:
  WorkDir(const std::string &wanted, bool keep);
  ~WorkDir();
  WorkDir(const WorkDir &) = delete;
  WorkDir &operator=(const WorkDir &) = delete;
  const std::string &path() const { return path_; }

 private:
  std::string path_;
  bool keep_;
};

// Flushes `file` to disk, so that its writeback does not run into the next
// measurement.
void settle(const std::string &file);

// Whether the two files hold the same bytes.
bool same_bytes(const std::string &a, const std::string &b);

// The raw floor: `file` read in blocks of `block`'s size with read(2), its
// line feeds counted.
long long count_lines(const std::string &file, std::vector<char> &block);

}  // namespace bench

#endif  // GRAPHFILE_BENCH_FILES_H
