#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "runtime/save_target.h"

namespace gfcli {

bool is_stream(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

OutputFile::~OutputFile() {
  discard();
}

bool OutputFile::open(const std::string &target) {
  target_ = target;
  std::string refused;  // a link in a shared directory that the kernel would not follow for us
  if (!graphfile::rt::resolve_links(target_, refused)) return false;
  bool exists = false;
  struct stat existing {};
  if (!graphfile::rt::replaceable(target_, exists, existing)) return false;
  temporary_ = graphfile::rt::temporary_prefix(target_) + "XXXXXX";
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
  return graphfile::rt::write_all(fd_, data.data(), data.size());
}

bool OutputFile::commit() {
  return graphfile::rt::replace_with_temporary(fd_, temporary_, target_);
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
