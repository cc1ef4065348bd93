// A file that replaces its target only when it has been written whole.
//
// The new content goes to a temporary file in the target's directory; commit
// flushes it to disk, renames it over the target and flushes the directory,
// so that the new name survives a crash too.  A save that fails before the
// rename leaves the earlier file as it was.  A target that is a symbolic
// link stays one: the file it leads to is the one replaced.  A link is
// followed only where the kernel, guarding shared directories, would follow
// it for this process, at every component of the path: in a sticky
// directory that everyone may write, only a link owned by the directory's
// owner or by the process's user.  The temporary is private to its owner
// while it is written; just before the rename it takes a replaced file's
// owner (where the process may give it) and permission bits, or for a new
// file those of a plain create.
//
// The library's saves and the command-line program's own outputs (DOT,
// GraphML, pictures) both write through this class.
//
// On Windows (replacement_file_windows.cpp) the temporary is flushed with
// FlushFileBuffers and put in place with ReplaceFileW, which keeps the
// replaced file's security; its attributes and creation time are given to
// the new content first.  A new target is moved into place with
// MoveFileExW, written through.  The file system's
// journal keeps the new name; there is no directory to flush.  Links are
// not looked into there.  A target that another process holds open
// without letting others delete it cannot be replaced: the save fails
// before it writes anything, in_use() tells, and the file stays as it was.
#ifndef GRAPHFILE_RUNTIME_REPLACEMENT_FILE_H
#define GRAPHFILE_RUNTIME_REPLACEMENT_FILE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace graphfile::rt {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile &) = delete;
  ReplacementFile &operator=(const ReplacementFile &) = delete;
  ~ReplacementFile();  // removes the temporary unless committed

  // Prepares to replace `target`.  Fails, with errno set, when the target
  // exists but is not a regular file the process may write, when a link on
  // the way to it may not be followed (EACCES, and refused_link() names
  // it), or when no temporary can be created beside it.
  bool open(const std::string &target);

  // The link that the last open refused to follow; empty when it refused
  // none.
  const std::string &refused_link() const { return refused_link_; }

  // Whether the last open or commit failed because another process holds
  // the target open so that it cannot be replaced (only on Windows).
  bool in_use() const { return in_use_; }

  // Writes all `size` bytes.  False with errno set on failure.
  bool write(const char *data, std::size_t size);
  bool write(std::string_view data) { return write(data.data(), data.size()); }

  // Gives the temporary its owner and bits, flushes the content to disk,
  // closes it, renames it over the target and
  // flushes the directory.  False with errno set on failure.  A failure
  // before the rename leaves the target untouched; a failed flush of the
  // directory, after it, leaves the new file in place but its name not safe
  // from a crash, after which either file may be found.  A directory that
  // the process may not read, or a file system that cannot flush one, is no
  // failure.
  bool commit();

 private:
  void discard() noexcept;
  // Flushes the target's directory to disk and closes it.
  bool sync_directory() noexcept;
  // Starts writing the bytes written since the last start to disk, without
  // waiting for them.
  void start_writeback() noexcept;

#if defined(_WIN32)
  void *handle_ = nullptr;  // the temporary's HANDLE; null when none is open
  std::wstring wide_target_;
  std::wstring wide_temporary_;
  bool target_exists_ = false;
  unsigned long target_attributes_ = 0;    // the replaced file's
  unsigned long long target_created_ = 0;  // its creation time, a FILETIME
#else
  int fd_ = -1;
  int directory_fd_ = -1;      // the target's directory, to flush it; -1 when it cannot be read
  std::uint64_t written_ = 0;  // bytes written so far
  std::uint64_t started_ = 0;  // of them, bytes whose writeback has been started
  mode_t mode_ = 0600;         // what the file gets at commit
  uid_t owner_ = 0;
  gid_t group_ = 0;
#endif
  std::string target_;
  std::string temporary_;
  std::string refused_link_;
  bool in_use_ = false;
};

}  // namespace graphfile::rt

#endif  // GRAPHFILE_RUNTIME_REPLACEMENT_FILE_H
