#include "private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cli.h"

namespace gfcli {
namespace {

// The signals whose default is to end the process and that a user or the
// system sends to end a command.
constexpr std::array<int, 12> ending_signals = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM,
                                                SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGXFSZ};

std::string error_text(int error) {
  return std::generic_category().message(error);
}

}  // namespace

// What the handler needs, which must be reachable from it: the removals
// that exist, and what each signal did before the handler took it.  The
// one state of the program that is not an object's own, as a signal
// handler's has to be; changed only with every signal blocked.
struct SignalRemovals {
  static inline RemovedOnSignal *newest = nullptr;
  static inline std::array<struct sigaction, ending_signals.size()> before{};
  static inline std::array<bool, ending_signals.size()> taken{};

  // Only what may run in a signal handler: unlink, open, getdents64,
  // unlinkat, close, rmdir, sigaction, raise.
  static void remove_now(const RemovedOnSignal &r) {
    if (r.kind_ == RemovedOnSignal::Kind::file) {
      ::unlink(r.path_.c_str());
      return;
    }
    const int dir = ::open(r.path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      alignas(struct dirent64) char entries[4096];
      ssize_t got = 0;
      while ((got = ::getdents64(dir, entries, sizeof entries)) > 0) {
        for (ssize_t at = 0; at < got;) {
          const auto *entry = reinterpret_cast<const struct dirent64 *>(entries + at);
          if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            ::unlinkat(dir, entry->d_name, 0);
          }
          at += entry->d_reclen;
        }
      }
      ::close(dir);
    }
    ::rmdir(r.path_.c_str());
  }

  static void handle(int signal) {
    const int saved = errno;
    for (const RemovedOnSignal *r = newest; r != nullptr; r = r->next_) remove_now(*r);
    // What was there before takes the signal, once this handler returns
    // (until then the signal is blocked): by default the end of the
    // process, by the signal, as its parent expects.
    for (std::size_t k = 0; k < ending_signals.size(); ++k) {
      if (ending_signals[k] == signal && taken[k]) ::sigaction(signal, &before[k], nullptr);
    }
    errno = saved;
    ::raise(signal);
  }

  static void install() {
    for (std::size_t k = 0; k < ending_signals.size(); ++k) {
      struct sigaction current {};
      taken[k] = false;
      // A signal the process ignores (a command started in the background
      // of a shell without job control ignores SIGINT) stays ignored.
      if (::sigaction(ending_signals[k], nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
      struct sigaction ours {};
      ours.sa_handler = handle;
      ::sigemptyset(&ours.sa_mask);
      ours.sa_flags = 0;
      taken[k] = ::sigaction(ending_signals[k], &ours, &before[k]) == 0;
    }
  }

  static void restore() {
    for (std::size_t k = 0; k < ending_signals.size(); ++k) {
      if (taken[k]) ::sigaction(ending_signals[k], &before[k], nullptr);
      taken[k] = false;
    }
  }
};

RemovedOnSignal::RemovedOnSignal(std::string path, Kind kind) : path_(std::move(path)), kind_(kind) {
  const SignalsBlocked blocked;
  if (SignalRemovals::newest == nullptr) SignalRemovals::install();
  next_ = SignalRemovals::newest;
  if (next_ != nullptr) next_->previous_ = this;
  SignalRemovals::newest = this;
}

RemovedOnSignal::~RemovedOnSignal() {
  const SignalsBlocked blocked;
  if (previous_ != nullptr) previous_->next_ = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
  if (SignalRemovals::newest == this) SignalRemovals::newest = next_;
  if (SignalRemovals::newest == nullptr) SignalRemovals::restore();
}

namespace {

std::filesystem::path temporary_directory() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  return base;
}

}  // namespace

PrivateFile::PrivateFile(const std::string &suffix) {
  const std::filesystem::path base = temporary_directory();
  path_ = (base / ("graphfile-XXXXXX" + suffix)).string();
  // Made and put under the guard with every signal blocked, so that no
  // signal finds the file without its guard.
  const SignalsBlocked blocked;
  fd_ = ::mkostemps(path_.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd_ < 0) {
    throw Failure(format(_("cannot make a temporary file in \"%s\": %s"), base.c_str(), error_text(errno).c_str()));
  }
  try {
    guard_.emplace(path_, RemovedOnSignal::Kind::file);
  } catch (...) {
    ::close(fd_);
    ::unlink(path_.c_str());
    throw;
  }
}

PrivateFile::~PrivateFile() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(path_.c_str());
}

bool PrivateFile::close() {
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

SignalsBlocked::SignalsBlocked() {
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
}

SignalsBlocked::~SignalsBlocked() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace gfcli
