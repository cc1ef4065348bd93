#include "cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <system_error>

#include "text.h"

namespace gfcli {
namespace {

std::string error_text(int error) { return std::generic_category().message(error); }

// A file descriptor closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return fd_; }
  // Closes now; false (errno set) when closing reports an error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

std::string joined(const std::vector<std::string> &reports) {
  std::string out;
  for (const std::string &report : reports) {
    std::string_view text = report;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (!out.empty()) out += "; ";
    out += text;
  }
  return out;
}

gfprog::Graph load_graph(const std::string &path) {
  gfprog::Graph graph;
  const std::vector<std::string> reports = gfprog::load(path, graph);
  if (!reports.empty()) throw Failure(path + ": " + joined(reports));
  return graph;
}

void save_graph(const gfprog::Graph &graph, const std::string &path) {
  const std::vector<std::string> reports = gfprog::save(graph, path);
  if (!reports.empty()) throw Failure(path + ": " + joined(reports));
}

void write_file(const std::string &path, std::string_view data) {
  if (path == "-") {
    if (!write_all(STDOUT_FILENO, data)) throw Failure(format(_("cannot write to standard output: %s"), error_text(errno).c_str()));
    return;
  }
  std::string temporary = path + ".XXXXXX";
  Descriptor fd(::mkstemp(temporary.data()));
  if (fd.get() < 0) {
    throw Failure(format(_("cannot write \"%s\": %s"), path.c_str(), error_text(errno).c_str()));
  }
  // mkstemp makes the file private; give it the mode a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd.get(), 0666 & ~mask) == 0 && write_all(fd.get(), data);
  ok = fd.close() && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return;
  const int error = errno;
  std::remove(temporary.c_str());
  throw Failure(format(_("cannot write \"%s\": %s"), path.c_str(), error_text(error).c_str()));
}

std::string read_file(const std::string &path) {
  Descriptor fd(path == "-" ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw Failure(format(_("cannot read \"%s\": %s"), path.c_str(), error_text(errno).c_str()));
  std::string data;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Failure(format(_("cannot read \"%s\": %s"), path.c_str(), error_text(errno).c_str()));
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
  return data;
}

ScratchDir::ScratchDir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "graphfile-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw Failure(format(_("cannot make a temporary directory in \"%s\": %s"), base.c_str(), error_text(errno).c_str()));
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace gfcli
