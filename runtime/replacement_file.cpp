#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "runtime/runtime.h"
#include "runtime/save_target.h"

namespace graphfile::rt {
namespace {

// How much text is written before its writeback to disk is started.  The
// save ends with fsync; started early, most of that writeback runs while
// the rest of the graph is being formatted, instead of all of it after.
constexpr std::uint64_t writeback_step = std::uint64_t{8} << 20;

// A name no other save is likely to pick.  random_bytes never fails, where
// std::random_device may throw, which the save would take for a lack of
// memory.
std::string random_suffix() {
  std::uint64_t bits = 0;
  random_bytes(&bits, sizeof bits);
  std::string text;
  for (int shift = 60; shift >= 0; shift -= 4) text.push_back("0123456789abcdef"[(bits >> shift) & 0xF]);
  return text;
}

// The permission bits a plain create gives a new file: 0666 less the
// process's umask, read without setting it (setting it to read it back
// would change it for every thread of the host for a moment).  Where the
// system does not tell it, the file stays private to its owner.
mode_t plain_create_mode() {
  constexpr mode_t private_mode = 0600;
  std::FILE *status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return private_mode;
  mode_t mode = private_mode;
  char *line = nullptr;
  std::size_t capacity = 0;
  while (::getline(&line, &capacity, status) > 0) {
    unsigned mask = 0;
    if (std::sscanf(line, "Umask: %o", &mask) == 1) {
      mode = static_cast<mode_t>(0666 & ~mask);
      break;
    }
  }
  std::free(line);
  std::fclose(status);
  return mode;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  discard();
}

bool ReplacementFile::open(const std::string &target) {
  target_ = target;
  refused_link_.clear();
  if (!resolve_links(target_, refused_link_)) return false;

  bool exists = false;
  struct stat existing {};
  if (!replaceable(target_, exists, existing)) return false;

  // Opened before anything is created, so that a save that cannot have it
  // fails with nothing to undo.  Without read permission the directory
  // cannot be opened; the save goes on without the flush.
  directory_fd_ = ::open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd_ < 0 && errno != EACCES) return false;

  const std::string prefix = temporary_prefix(target_);
  constexpr std::string_view suffix = ".tmp";
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string random = random_suffix();
    temporary_.clear();
    temporary_.reserve(prefix.size() + random.size() + suffix.size());
    temporary_.append(prefix).append(random).append(suffix);
    // Private while it is written: the new text is for no one else until it
    // takes the target's place, with the target's bits (commit).
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0) break;
    if (errno != EEXIST) {
      temporary_.clear();
      return false;
    }
  }
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  // What the file gets when its content is whole: a replaced file's owner
  // and bits, a new file's those of a plain create.
  if (exists) {
    mode_ = existing.st_mode & 07777;
    owner_ = existing.st_uid;
    group_ = existing.st_gid;
  } else {
    mode_ = plain_create_mode();
    owner_ = ::geteuid();
    group_ = ::getegid();
  }
  return true;
}

bool ReplacementFile::write(const char *data, std::size_t size) {
  if (!write_all(fd_, data, size)) return false;
  written_ += static_cast<std::uint64_t>(size);
  if (written_ - started_ >= writeback_step) start_writeback();
  return true;
}

void ReplacementFile::start_writeback() noexcept {
#if defined(__linux__)
  // Only a hint: where it fails, commit's fsync writes and reports all.
  const int saved = errno;
  (void)::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                          SYNC_FILE_RANGE_WRITE);
  errno = saved;
#endif
  started_ = written_;
}

bool ReplacementFile::commit() {
  // Best effort for the owner (only a privileged process may give a file
  // away); the owner first, since a change of owner clears set-id bits.
  if (owner_ != ::geteuid() || group_ != ::getegid()) {
    [[maybe_unused]] const int ignored = ::fchown(fd_, owner_, group_);
  }
  if (::fchmod(fd_, mode_) != 0) return false;
  return replace_with_temporary(fd_, temporary_, target_) && sync_directory();
}

bool ReplacementFile::sync_directory() noexcept {
  if (directory_fd_ < 0) return true;
  // EINVAL and EROFS: this file system cannot flush a directory.
  const bool synced = ::fsync(directory_fd_) == 0 || errno == EINVAL || errno == EROFS;
  const int saved = errno;
  ::close(directory_fd_);
  directory_fd_ = -1;
  errno = saved;
  return synced;
}

void ReplacementFile::discard() noexcept {
  const int saved = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (directory_fd_ >= 0) ::close(directory_fd_);
  directory_fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  errno = saved;
}

}  // namespace graphfile::rt
