#include "runtime/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <random>
#if defined(__linux__)
#include <sys/fsuid.h>
#endif

namespace graphfile::rt {
namespace {

constexpr int max_link_hops = 40;  // as the kernel's own limit on symlink chains

// How much text is written before its writeback to disk is started.  The
// save ends with fsync; started early, most of that writeback runs while
// the rest of the graph is being formatted, instead of all of it after.
constexpr std::uint64_t writeback_step = std::uint64_t{8} << 20;

std::string directory_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The user that the kernel checks a link's owner against: the process's
// file-system user, which is its effective user unless it set one apart.
uid_t link_follower() {
#if defined(__linux__)
  // Given an id that is no user's, setfsuid changes nothing and returns the
  // current one.
  return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
#else
  return ::geteuid();
#endif
}

// Whether a link owned by `link_owner` in the directory `dir` may be
// followed for `follower`, by the kernel's rule for shared directories: in
// a sticky directory that everyone may write, only a link of the follower
// or of the directory's owner, so that no one can plant a link there that
// leads another user's write to a file of that user's.
bool may_follow(uid_t link_owner, const struct stat &dir, uid_t follower) {
  if (link_owner == follower || link_owner == dir.st_uid) return true;
  return (dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH);
}

// Follows `path` through symbolic links to the name of the file they lead
// to, which need not exist yet (a dangling link is written through too).
// Each link on the way must pass may_follow; a link that does not is left
// in `refused`, with errno EACCES.
bool resolve_links(std::string &path, std::string &refused) {
  const uid_t follower = link_follower();
  for (int hop = 0; hop < max_link_hops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    struct stat dir {};
    if (::stat(directory_of(path).c_str(), &dir) != 0) return false;
    if (!may_follow(st.st_uid, dir, follower)) {
      refused = path;
      errno = EACCES;
      return false;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = 0;
    while ((n = ::readlink(path.c_str(), link.data(), link.size())) >= static_cast<ssize_t>(link.size())) {
      link.assign(link.size() * 2, '\0');
    }
    if (n < 0) return false;
    link.resize(static_cast<std::size_t>(n));
    if (link.starts_with('/') || path.find('/') == std::string::npos) {
      path = std::move(link);
    } else {
      path = directory_of(path).append("/").append(link);
    }
  }
  errno = ELOOP;
  return false;
}

std::string random_suffix() {
  std::random_device source;
  const std::uint64_t bits = (static_cast<std::uint64_t>(source()) << 32) ^ source();
  std::string text;
  for (int shift = 60; shift >= 0; shift -= 4) text.push_back("0123456789abcdef"[(bits >> shift) & 0xF]);
  return text;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  discard();
}

bool ReplacementFile::open(const std::string &target) {
  target_ = target;
  refused_link_.clear();
  if (!resolve_links(target_, refused_link_)) return false;

  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (!S_ISREG(existing.st_mode)) {
      errno = EINVAL;
      return false;
    }
    // Replacing by rename would succeed on a read-only file; refuse it as
    // opening it for writing would.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return false;
  }

  // Opened before anything is created, so that a save that cannot have it
  // fails with nothing to undo.  Without read permission the directory
  // cannot be opened; the save goes on without the flush.
  directory_fd_ = ::open(directory_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd_ < 0 && errno != EACCES) return false;

  const std::size_t slash = target_.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // Keep the temporary's name within the usual 255-byte limit of a name.
  const std::string stem = name.size() <= 200 ? name : std::string("graphfile");
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary_ = dir;
    temporary_.append(".").append(stem).append(".").append(random_suffix()).append(".tmp");
    // 0666 less the umask: the bits a plain create would give a new file.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
  if (exists) {
    // Best effort for the owner (only a privileged process may change it);
    // the permission bits must carry over.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, existing.st_uid, existing.st_gid);
    }
    if (::fchmod(fd_, existing.st_mode & 07777) != 0) {
      const int saved = errno;
      discard();
      errno = saved;
      return false;
    }
  }
  return true;
}

bool ReplacementFile::write(const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
  }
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
  if (::fsync(fd_) != 0) return false;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  return sync_directory();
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
