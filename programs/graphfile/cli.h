// What the subcommands of the command-line program share: translated
// messages, the two kinds of failure and the files they read and write.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_CLI_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_CLI_H

#include <libintl.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/printf.h"
#include "formats/format.h"
#include "graph_model.h"
#include "private_files.h"

// Messages of the program, marked for the message catalogue.  _ translates
// at once; N_ only marks a text that is translated where it is used.
#define _(text) gettext(text)
#define N_(text) text

namespace gfcli {

class Progress;

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;  // a file could not be read, written or is invalid
inline constexpr int exit_usage = 2;    // the command line is wrong

// A command line that the program cannot run: reported on standard error
// with a hint at --help, exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A file that cannot be read, written or held: reported on standard error,
// exit status 1.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// printf-style formatting into a string, for translated formats.
using gfclient::format;

// `path` as messages show it: "-" is the standard input.
std::string shown_path(const std::string &path);

// Loads a ".graph" file through the library; throws Failure with the
// library's own message (prefixed with the path, and followed by the
// system's reason when the file cannot be opened) when it is refused.  "-"
// is the standard input; it (also by another name, such as /dev/stdin) is
// copied to a private temporary file first, since the library reads
// regular files by name, and refused once the copy holds more than
// `limit` bytes.  Other inputs are taken as every input of the program is
// (gfformats::Input::open): a FIFO or a device is refused.  `progress`, when
// given, is told the stage.
gfprog::Graph load_graph(const std::string &path, std::size_t limit = gfformats::default_max_whole_bytes,
                         Progress *progress = nullptr);
// Loads the ".graph" text of `input`, opened from `path` (the standard
// input, whose first bytes were peeked at), through a private copy.
gfprog::Graph load_graph(gfformats::Input &input, const std::string &path,
                         std::size_t limit = gfformats::default_max_whole_bytes);

// Loads `path` as load_graph does, throwing Failure as it does when the
// file is refused, and runs the writer's checks on what was read without
// saving it (gfprog::check): the writer's refusals, empty when it would
// save the graph.
std::vector<std::string> check_graph(const std::string &path);

// Saves `graph` through the library; throws Failure with the library's own
// message (and the system's reason when the file cannot be made) when the
// writer refuses it or cannot write.  "-" is the standard output; it and a
// pipe or device get the text saved to a private file, then copied.
void save_graph(const gfprog::Graph &graph, const std::string &path, Progress *progress = nullptr);

// The library's reports joined into one line.
std::string joined(const std::vector<std::string> &reports);

// Writes `data` to the file `path`, whole or not at all, as OutputFile does;
// "-" is the standard output, and a pipe or device is written as a stream.
// Throws Failure when that cannot be done.
void write_file(const std::string &path, std::string_view data);

// A file that could not be written: a Failure that names the output, not
// the input.
class OutputFailure : public Failure {
 public:
  using Failure::Failure;
};

// The files of an export, written as the writer makes them: each beside
// `path` as gfformats::part_path names it, and each replaced only once
// every one of them has been written whole (commit()).  "-" is the
// standard output, and a pipe or device is written as a stream; either
// takes one file only.  Throws OutputFailure when a file cannot be
// written, UsageError for a second file on a stream.
class OutputFiles : public gfformats::Sink {
 public:
  OutputFiles(std::string path, std::string format_name);
  ~OutputFiles() override;
  OutputFiles(const OutputFiles &) = delete;
  OutputFiles &operator=(const OutputFiles &) = delete;
  std::size_t begin(std::string_view suffix) override;
  void write(std::size_t file, std::string_view text) override;
  void commit();
  // The files begun, in order.
  std::vector<std::string> paths() const;
  // Tells `progress` the share written of `records` nodes and arcs.
  void watch(Progress *progress, std::size_t records) {
    progress_ = progress;
    records_ = records;
  }
  void advanced(std::size_t records) override;

 private:
  struct File;
  std::string path_, format_name_;
  std::vector<File> files_;
  Progress *progress_ = nullptr;
  std::size_t records_ = 0, written_ = 0;
};

// Reads the whole file `path` ("-": the standard input); throws Failure
// when that cannot be done.
std::string read_file(const std::string &path);

// A fresh private directory, removed with everything in it when the object
// goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<RemovedOnSignal> guard_;  // removes it on a signal that ends the process
};

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_CLI_H
