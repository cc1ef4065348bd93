#include "cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "client/client.h"
#include "formats/format.h"
#include "formats/text.h"
#include "output_file.h"
#include "private_files.h"
#include "progress.h"

namespace gfcli {
namespace {

std::string error_text(int error) {
  return std::generic_category().message(error);
}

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

namespace {

constexpr std::string_view graph_suffix = ".graph";

// The file the library opens for `path`: the path itself when it ends in
// ".graph", else the path with ".graph" added.
std::string graph_file_of(const std::string &path) {
  return path.ends_with(graph_suffix) ? path : path + std::string(graph_suffix);
}

// The file the library writes for `path` and the graph named `name`.
std::string saved_file_of(const std::string &path, const std::string &name) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path + "/" + name + std::string(graph_suffix);
  return graph_file_of(path);
}

// The system's reason why `file` cannot be opened for reading, or "".
std::string read_reason(const std::string &file) {
  const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.get() >= 0 ? std::string() : error_text(errno);
}

// The system's reason why `file` cannot be replaced, or "".
std::string write_reason(const std::string &file) {
  OutputFile probe;
  return probe.open(file) ? std::string() : error_text(errno);
}

// The library's reports, with the system's reason added after the one that
// says a file could not be opened.
std::string with_reason(const std::vector<std::string> &reports, const std::string &reason) {
  std::string text = joined(reports);
  if (!reason.empty() && reports.size() == 1) text += ": " + reason;
  return text;
}

// The reports of a failed load of `file`, with the line added to a report of
// names, which the library gives without one.
std::vector<std::string> with_line(std::vector<std::string> reports, const std::string &file) {
  for (std::string &report : reports) {
    if (const auto line = gfclient::report_line(graph_file_of(file), report)) {
      report += format(_(" (line %lld)"), *line);
    }
  }
  return reports;
}

// A private copy of a graph that the library cannot open where it is (the
// standard input): a file of mode 0600 in the temporary directory, removed
// when the object goes, when making it fails half way, and when a signal
// ends the process meanwhile.  An input of more than `limit` bytes is
// refused when the copy reaches the limit.  The first bytes are read before
// the file is made: with the standard input closed the file would be made
// as descriptor 0 and the copy read from itself.
class PrivateCopy {
 public:
  PrivateCopy(gfformats::Input &input, std::size_t limit) {
    std::vector<char> buffer(std::size_t{1} << 16);
    std::size_t got = read(input, buffer);
    file_.emplace(std::string(graph_suffix));
    std::size_t copied = 0;
    while (got > 0) {
      copied += got;
      if (copied > limit) {
        throw Failure(format(_("%s: the input is larger than %zu bytes, the most a graph file is copied with"),
                             shown_path("-").c_str(), limit));
      }
      if (!write_all(file_->fd(), std::string_view(buffer.data(), got))) {
        throw Failure(format(_("cannot write \"%s\": %s"), file_->path().c_str(), error_text(errno).c_str()));
      }
      got = read(input, buffer);
    }
    if (!file_->close()) {
      throw Failure(format(_("cannot write \"%s\": %s"), file_->path().c_str(), error_text(errno).c_str()));
    }
  }
  const std::string &path() const { return file_->path(); }

 private:
  static std::size_t read(gfformats::Input &input, std::vector<char> &buffer) {
    try {
      return input.read(buffer.data(), buffer.size());
    } catch (const gfformats::Error &failure) {
      throw Failure(failure.what());
    }
  }

  std::optional<PrivateFile> file_;
};

std::string graph_name_of(const std::string &path) {
  if (path == "-") return "stdin";
  std::string name = std::filesystem::path(path).filename().string();
  if (name.ends_with(graph_suffix) && name.size() > graph_suffix.size()) name.resize(name.size() - graph_suffix.size());
  return name;
}

}  // namespace

std::string shown_path(const std::string &path) {
  return path == "-" ? std::string(_("standard input")) : path;
}

namespace {

// Runs `load` (it gives the library's reports) on the file that the
// library can open for `path`, and throws Failure with its reports when
// they are not empty.  What the library cannot open by its name is read
// from a private copy: the standard input, and a file whose name does not
// end in ".graph" when no such file stands beside it.  The input is opened
// as every input of the program is, which refuses FIFOs and devices (but
// takes the standard input by another name).  True when the file was read
// from a private copy.
template <class Load>
bool load_file(const std::string &path, std::size_t limit, const Load &load) {
  struct stat st {};
  const bool given = ::stat(path.c_str(), &st) == 0;
  // A directory, given or found by the name with ".graph" added, is
  // refused as every input of the program refuses one.
  const auto is_directory = [](const std::string &name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  };
  if (path != "-") {
    const std::string file = is_directory(path) || path.ends_with(graph_suffix) || !is_directory(graph_file_of(path))
                                 ? path
                                 : graph_file_of(path);
    if (is_directory(file)) throw Failure(format(_("cannot read \"%s\": it is a directory"), file.c_str()));
  }
  if (path == "-" || (given && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) ||
      (given && S_ISREG(st.st_mode) && !path.ends_with(graph_suffix) &&
       ::access(graph_file_of(path).c_str(), F_OK) != 0)) {
    std::optional<gfformats::Input> input;
    try {
      input.emplace(gfformats::Input::open(path));
    } catch (const gfformats::Error &failure) {
      throw Failure(failure.what());
    }
    const PrivateCopy copy(*input, limit);
    const std::vector<std::string> reports = with_line(load(copy.path()), copy.path());
    if (!reports.empty()) throw Failure(shown_path(path) + ": " + joined(reports));
    return true;
  }
  const std::vector<std::string> reports = with_line(load(path), path);
  if (!reports.empty()) throw Failure(path + ": " + with_reason(reports, read_reason(graph_file_of(path))));
  return false;
}

}  // namespace

gfprog::Graph load_graph(const std::string &path, std::size_t limit, Progress *progress) {
  if (progress != nullptr) progress->stage(format(_("loading %s"), shown_path(path).c_str()));
  gfprog::Graph graph;
  if (load_file(path, limit, [&](const std::string &file) { return gfprog::load(file, graph); })) {
    graph.name = graph_name_of(path);
  }
  return graph;
}

gfprog::Graph load_graph(gfformats::Input &input, const std::string &path, std::size_t limit) {
  const PrivateCopy copy(input, limit);
  gfprog::Graph graph;
  const std::vector<std::string> reports = with_line(gfprog::load(copy.path(), graph), copy.path());
  if (!reports.empty()) throw Failure(shown_path(path) + ": " + joined(reports));
  graph.name = graph_name_of(path);
  return graph;
}

std::vector<std::string> check_graph(const std::string &path) {
  std::vector<std::string> refusals;
  load_file(path, gfformats::default_max_whole_bytes, [&](const std::string &file) {
    gfprog::CheckReports reports = gfprog::check(file);
    refusals = std::move(reports.save);
    return reports.load;
  });
  return refusals;
}

void save_graph(const gfprog::Graph &graph, const std::string &path, Progress *progress) {
  if (progress != nullptr) {
    progress->stage(format(_("saving %s"), path == "-" ? _("standard output") : path.c_str()));
  }
  if (path == "-" || is_stream(path)) {
    // The library writes only files by name: the text is saved privately,
    // then copied out.
    const ScratchDir scratch;
    const std::string copy = (scratch.path() / "out.graph").string();
    const std::vector<std::string> reports = gfprog::save(graph, copy);
    if (!reports.empty())
      throw Failure((path == "-" ? std::string(_("standard output")) : path) + ": " + joined(reports));
    write_file(path, read_file(copy));
    return;
  }
  const std::vector<std::string> reports = gfprog::save(graph, path);
  if (!reports.empty())
    throw Failure(path + ": " + with_reason(reports, write_reason(saved_file_of(path, graph.name))));
}

void write_file(const std::string &path, std::string_view data) {
  if (path == "-" || is_stream(path)) {
    Descriptor fd(path == "-" ? ::dup(STDOUT_FILENO) : ::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (fd.get() < 0 || !write_all(fd.get(), data)) {
      if (path == "-") throw Failure(format(_("cannot write to standard output: %s"), error_text(errno).c_str()));
      throw Failure(format(_("cannot write \"%s\": %s"), path.c_str(), error_text(errno).c_str()));
    }
    return;
  }
  OutputFile file;
  if (file.open(path) && file.write(data) && file.commit()) return;
  throw Failure(format(_("cannot write \"%s\": %s"), path.c_str(), error_text(errno).c_str()));
}

// One file of OutputFiles: a replacement file, or a stream (its
// descriptor).
struct OutputFiles::File {
  std::string path;
  std::unique_ptr<OutputFile> replacement;
  int stream = -1;
};

OutputFiles::OutputFiles(std::string path, std::string format_name)
    : path_(std::move(path)), format_name_(std::move(format_name)) {}

OutputFiles::~OutputFiles() {
  for (const File &file : files_) {
    if (file.stream >= 0) ::close(file.stream);
  }
}

std::size_t OutputFiles::begin(std::string_view suffix) {
  File file;
  file.path = gfformats::part_path(path_, {std::string(suffix), {}});
  const bool stream = file.path == "-" || is_stream(file.path);
  if ((stream && !files_.empty()) || (!suffix.empty() && (path_ == "-" || is_stream(path_)))) {
    throw UsageError(format(_("%s writes several files, and standard output is one"), format_name_.c_str()));
  }
  if (stream) {
    file.stream =
        file.path == "-" ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0) : ::open(file.path.c_str(), O_WRONLY | O_CLOEXEC);
  } else {
    file.replacement = std::make_unique<OutputFile>();
  }
  if (stream ? file.stream < 0 : !file.replacement->open(file.path)) {
    if (file.path == "-")
      throw OutputFailure(format(_("cannot write to standard output: %s"), error_text(errno).c_str()));
    throw OutputFailure(format(_("cannot write \"%s\": %s"), file.path.c_str(), error_text(errno).c_str()));
  }
  files_.push_back(std::move(file));
  return files_.size() - 1;
}

void OutputFiles::write(std::size_t index, std::string_view text) {
  const File &file = files_[index];
  if (file.stream >= 0 ? write_all(file.stream, text) : file.replacement->write(text)) return;
  if (file.path == "-")
    throw OutputFailure(format(_("cannot write to standard output: %s"), error_text(errno).c_str()));
  throw OutputFailure(format(_("cannot write \"%s\": %s"), file.path.c_str(), error_text(errno).c_str()));
}

void OutputFiles::advanced(std::size_t records) {
  written_ += records;
  if (progress_ != nullptr && records_ > 0) progress_->advance(static_cast<double>(written_) / records_);
}

void OutputFiles::commit() {
  for (const File &file : files_) {
    if (file.replacement && !file.replacement->commit()) {
      throw OutputFailure(format(_("cannot write \"%s\": %s"), file.path.c_str(), error_text(errno).c_str()));
    }
  }
}

std::vector<std::string> OutputFiles::paths() const {
  std::vector<std::string> out;
  for (const File &file : files_) out.push_back(file.path);
  return out;
}

std::string read_file(const std::string &path) {
  Descriptor fd(path == "-" ? ::dup(STDIN_FILENO) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    throw Failure(format(_("cannot read \"%s\": %s"), shown_path(path).c_str(), error_text(errno).c_str()));
  }
  std::string data;
  std::vector<char> buffer(std::size_t{1} << 16);
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Failure(format(_("cannot read \"%s\": %s"), shown_path(path).c_str(), error_text(errno).c_str()));
    }
    data.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return data;
}

ScratchDir::ScratchDir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "graphfile-XXXXXX").string();
  // Made and put under the guard with every signal blocked, so that no
  // signal finds the directory without its guard.
  const SignalsBlocked blocked;
  const bool made = ::mkdtemp(pattern.data()) != nullptr;
  if (made) {
    try {
      guard_.emplace(pattern, RemovedOnSignal::Kind::directory);
    } catch (...) {
      ::rmdir(pattern.c_str());
      throw;
    }
  }
  if (!made) {
    throw Failure(
        format(_("cannot make a temporary directory in \"%s\": %s"), base.c_str(), error_text(errno).c_str()));
  }
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace gfcli
