// The file that a save by replacement writes: the path followed through
// its symbolic links, each link followed only where the kernel would follow
// it for this process, and the checks on the file found there.
//
// Used by ReplacementFile alone, which the library's saves and the
// command-line program's outputs share.  It uses nothing but the operating
// system.
#ifndef GRAPHFILE_RUNTIME_SAVE_TARGET_H
#define GRAPHFILE_RUNTIME_SAVE_TARGET_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/fsuid.h>
#endif

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace graphfile::rt {

// The directory part of `path`: "." when it has none, "/" for the root.
inline std::string directory_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace save_target {

constexpr int max_link_hops = 40;  // as the kernel's own limit on symlink chains

// The user that the kernel checks a link's owner against: the process's
// file-system user, which is its effective user unless it set one apart.
inline uid_t link_follower() {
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
inline bool may_follow(uid_t link_owner, const struct stat &dir, uid_t follower) {
  if (link_owner == follower || link_owner == dir.st_uid) return true;
  return (dir.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH);
}

}  // namespace save_target

// Follows `path` through symbolic links, at every component of it, to a
// name of the file they lead to that holds no link, which need not exist
// yet (a dangling link is written through too).  Each link on the way, a
// directory's as the file's, must pass the shared directories' rule, as the
// kernel applies it at every link a path walk follows; a link that does not
// is left in `refused`, with errno EACCES.  A component that does not exist
// ends the walk: the rest is taken as it stands, and creating the file then
// fails if a directory is missing.  False with errno set when the walk
// fails.
inline bool resolve_links(std::string &path, std::string &refused) {
  const uid_t follower = save_target::link_follower();
  // `done` is walked and holds no link ("" for the current directory);
  // `rest` is still to walk.
  std::string done(path.starts_with('/') ? 1 : 0, '/');
  std::string rest = path;
  int hops = 0;
  while (true) {
    const std::size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) break;
    const std::size_t end = rest.find('/', start);
    const std::string component = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest.erase(0, end == std::string::npos ? rest.size() : end);
    std::string walked = done;
    if (!walked.empty() && !walked.ends_with('/')) walked.push_back('/');
    walked.append(component);
    struct stat st {};
    if (::lstat(walked.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      path = walked + rest;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      done = std::move(walked);
      continue;
    }
    if (++hops > save_target::max_link_hops) {
      errno = ELOOP;
      return false;
    }
    struct stat dir {};
    if (::stat(done.empty() ? "." : done.c_str(), &dir) != 0) return false;
    if (!save_target::may_follow(st.st_uid, dir, follower)) {
      refused = walked;
      errno = EACCES;
      return false;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = 0;
    while ((n = ::readlink(walked.c_str(), link.data(), link.size())) >= static_cast<ssize_t>(link.size())) {
      link.assign(link.size() * 2, '\0');
    }
    if (n < 0) return false;
    link.resize(static_cast<std::size_t>(n));
    // The link's text takes its place; an absolute one starts from the root.
    if (link.starts_with('/')) done.assign(1, '/');
    link.append(rest);
    rest = std::move(link);
  }
  if (done.empty()) done.push_back('.');
  path = std::move(done);
  return true;
}

// Whether the file `target` (its links followed) may be replaced: when it
// does not exist, or is a regular file that the process may write (a
// rename would replace a read-only file; it is refused as opening it for
// writing would be).  `exists` and `existing` tell what stands there.
// False with errno EISDIR, EINVAL or the access check's.
inline bool replaceable(const std::string &target, bool &exists, struct stat &existing) {
  exists = ::stat(target.c_str(), &existing) == 0;
  if (!exists) return true;
  if (S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!S_ISREG(existing.st_mode)) {
    errno = EINVAL;
    return false;
  }
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// The start of a temporary's name beside `target`, in its directory:
// ".NAME.", NAME the target's own name, or "graphfile" when that is longer
// than 200 bytes, so that the temporary's name stays within the usual
// 255-byte limit of a name.  Made in one block, however long the path.
inline std::string temporary_prefix(const std::string &target) {
  const std::size_t slash = target.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string_view own = std::string_view(target).substr(start);
  const std::string_view name = own.size() <= 200 ? own : std::string_view("graphfile");
  std::string prefix;
  prefix.reserve(start + name.size() + 2);
  prefix.append(target, 0, start).append(1, '.').append(name).append(1, '.');
  return prefix;
}

// Writes all `size` bytes at `data` to `fd`, again after an interrupted
// or short write.  False, with errno, when a write fails.
inline bool write_all(int fd, const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Puts the temporary written through `fd` in the target's place: flushed
// to disk, closed (`fd` set to -1 first, so it is never closed twice) and
// renamed over `target`; `temporary` is cleared once it is the target.
// False, with errno, at the first step that fails.
inline bool replace_with_temporary(int &fd, std::string &temporary, const std::string &target) {
  if (::fsync(fd) != 0) return false;
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0) return false;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return false;
  temporary.clear();
  return true;
}

}  // namespace graphfile::rt

#endif  // GRAPHFILE_RUNTIME_SAVE_TARGET_H
