// The program's own outputs (DOT, GraphML, pictures) written as the library
// writes ".graph" files: whole or not at all, without breaking links or
// changing modes.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_OUTPUT_FILE_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_OUTPUT_FILE_H

#include <string>
#include <string_view>

namespace gfcli {

// A file that replaces its target only when it has been written whole.
// The content goes to a temporary file beside the target (for a symbolic
// link, beside the file it leads to, which is the one replaced), is flushed
// to disk and renamed over the target.  Links are followed as the library
// follows them for a save (runtime/save_target.h): in a sticky directory
// that everyone may write, only a link of the process's user or of the
// directory's owner.  A replaced file keeps its
// permission bits (and its owner, where the process may give it); a new one
// gets those of a plain create.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  ~OutputFile();  // removes the temporary unless committed

  // Prepares to replace `target`.  False with errno set when the target is
  // a directory, another kind of file than a regular one, a file the
  // process may not write, when a link on the way may not be followed
  // (EACCES), or when no temporary can be made beside it.
  bool open(const std::string &target);
  // Writes all of `data`; false with errno set on failure.
  bool write(std::string_view data);
  // Flushes, closes and renames over the target; false with errno set on
  // failure, the target then untouched.
  bool commit();

 private:
  void discard() noexcept;
  int fd_ = -1;
  std::string target_, temporary_;
};

// True when `path` (followed through links) names something that exists
// and is neither a regular file nor a directory: a terminal, a pipe,
// /dev/stdout, /dev/null.  Such a file is written to as a stream.
bool is_stream(const std::string &path);

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_OUTPUT_FILE_H
