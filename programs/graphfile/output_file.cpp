#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace gfcli {
namespace {

constexpr int max_link_hops = 40;  // the kernel's own limit on a chain of links

std::string directory_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows `path` through symbolic links to the name of the file they lead
// to, which need not exist yet (a dangling link is written through too).
bool resolve_links(std::string &path) {
  for (int hop = 0; hop < max_link_hops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = 0;
    while ((n = ::readlink(path.c_str(), link.data(), link.size())) >= static_cast<ssize_t>(link.size())) {
      link.assign(link.size() * 2, '\0');
    }
    if (n < 0) return false;
    link.resize(static_cast<std::size_t>(n));
    path = link.starts_with('/') || path.find('/') == std::string::npos ? std::move(link)
                                                                        : directory_of(path) + "/" + link;
  }
  errno = ELOOP;
  return false;
}

}  // namespace

bool is_stream(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

OutputFile::~OutputFile() {
  discard();
}

bool OutputFile::open(const std::string &target) {
  target_ = target;
  if (!resolve_links(target_)) return false;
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
    // A rename would replace a read-only file; refuse it as opening it for
    // writing would.
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return false;
  }
  const std::size_t slash = target_.rfind('/');
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // The temporary's name stays within the usual 255-byte limit of a name.
  temporary_ = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + "." +
               (name.size() <= 200 ? name : std::string("graphfile")) + ".XXXXXX";
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temporary_.clear();
    return false;
  }
  mode_t mode = 0;
  if (exists) {
    // Best effort for the owner (only a privileged process may change it);
    // the permission bits must carry over.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::fchown(fd_, existing.st_uid, existing.st_gid);
    }
    mode = existing.st_mode & 07777;
  } else {
    // mkstemp makes the file private; a new file gets what a plain create
    // gives it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0) {
    const int saved = errno;
    discard();
    errno = saved;
    return false;
  }
  return true;
}

bool OutputFile::write(std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutputFile::commit() {
  if (::fsync(fd_) != 0) return false;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return false;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
  temporary_.clear();
  return true;
}

void OutputFile::discard() noexcept {
  const int saved = errno;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  errno = saved;
}

}  // namespace gfcli
