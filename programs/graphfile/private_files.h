// The program's private files (a copy of the standard input) and
// directories (where a save to a stream is made), never left behind: each
// is removed when its owner goes, and when a signal that ends the process
// arrives while it exists.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_PRIVATE_FILES_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_PRIVATE_FILES_H

#include <signal.h>

#include <optional>
#include <string>

namespace gfcli {

// While an object lives, a signal that would end the process (SIGHUP,
// SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
// SIGXFSZ, SIGVTALRM, SIGPROF), and that the process does not ignore, first
// removes its file, or its directory with the files in it, then takes its
// course.  The handlers exist only while at least one object does: the
// first installs them, the last puts back what was there.  Only the
// removal on a signal is its work; the owner removes the file or directory
// itself when it is done.
class RemovedOnSignal {
 public:
  enum class Kind { file, directory };
  RemovedOnSignal(std::string path, Kind kind);
  ~RemovedOnSignal();
  RemovedOnSignal(const RemovedOnSignal &) = delete;
  RemovedOnSignal &operator=(const RemovedOnSignal &) = delete;

 private:
  friend struct SignalRemovals;
  std::string path_;
  Kind kind_;
  RemovedOnSignal *next_ = nullptr;
  RemovedOnSignal *previous_ = nullptr;
};

// Every signal blocked on this thread while the object lives: what makes a
// file or directory and puts it under its guard runs so, so that no signal
// finds it without one, and the list of guards is changed so.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked &) = delete;
  SignalsBlocked &operator=(const SignalsBlocked &) = delete;

 private:
  sigset_t saved_;
};

// A new private file (mode 0600) in the temporary directory, its name
// ending in `suffix`, removed when the object goes or a signal ends the
// process.  Throws Failure when it cannot be made.
class PrivateFile {
 public:
  explicit PrivateFile(const std::string &suffix);
  ~PrivateFile();
  PrivateFile(const PrivateFile &) = delete;
  PrivateFile &operator=(const PrivateFile &) = delete;

  const std::string &path() const { return path_; }
  // The file, open for writing; -1 once closed.
  int fd() const { return fd_; }
  // Closes it; false (errno set) when closing reports an error.
  bool close();

 private:
  std::string path_;
  int fd_ = -1;
  std::optional<RemovedOnSignal> guard_;
};

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_PRIVATE_FILES_H
