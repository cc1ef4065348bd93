// The replacement file on Windows (replacement_file.h).
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <utility>

#include "runtime/replacement_file.h"
#include "runtime/runtime.h"
#include "runtime/windows_text.h"

namespace graphfile::rt {
namespace {

// Sets errno from the system's last error; false for the callers.
bool fail_with_system_error() {
  errno = errno_of_system_error(::GetLastError());
  return false;
}

// `path` made absolute, with backslashes: ReplaceFileW takes no other form.
bool full_path(std::wstring &path) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD size = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0) return fail_with_system_error();
    if (size < full.size()) {
      full.resize(size);
      path = std::move(full);
      return true;
    }
    full.assign(size, L'\0');
  }
}

bool is_sharing_error(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION || code == ERROR_USER_MAPPED_FILE;
}

std::string random_suffix() {
  std::uint64_t bits = 0;
  random_bytes(&bits, sizeof bits);
  std::string text;
  for (int shift = 60; shift >= 0; shift -= 4) text.push_back("0123456789abcdef"[(bits >> shift) & 0xF]);
  return text;
}

// The start of a temporary's name beside `target`: ".NAME.", NAME the
// target's own name, or "graphfile" when that is longer than 200 bytes.
// Both slashes separate a path here, and a drive ("C:") ends one.
std::string temporary_prefix(const std::string &target) {
  std::size_t start = target.find_last_of("/\\");
  if (start == std::string::npos) {
    start = target.size() >= 2 && target[1] == ':' ? 2 : 0;
  } else {
    ++start;
  }
  const std::string_view own = std::string_view(target).substr(start);
  const std::string_view name = own.size() <= 200 ? own : std::string_view("graphfile");
  std::string prefix;
  prefix.reserve(start + name.size() + 2);
  prefix.append(target, 0, start).append(1, '.').append(name).append(1, '.');
  return prefix;
}

// Whether another process holds `target` open without sharing its
// deletion, which a replacement needs.  The look opens nothing for reading
// or writing.
bool held_open(const std::wstring &target) {
  const HANDLE probe = ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return is_sharing_error(::GetLastError());
  ::CloseHandle(probe);
  return false;
}

}  // namespace

ReplacementFile::~ReplacementFile() {
  discard();
}

bool ReplacementFile::open(const std::string &target) {
  target_ = target;
  refused_link_.clear();
  in_use_ = false;
  if (!utf8_to_wide(target_, wide_target_) || wide_target_.empty()) {
    errno = EILSEQ;
    return false;
  }
  if (!full_path(wide_target_)) return false;
  WIN32_FILE_ATTRIBUTE_DATA existing{};
  target_exists_ = ::GetFileAttributesExW(wide_target_.c_str(), GetFileExInfoStandard, &existing) != 0;
  const DWORD attributes = target_exists_ ? existing.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
  target_attributes_ = attributes;
  target_created_ = (static_cast<std::uint64_t>(existing.ftCreationTime.dwHighDateTime) << 32) |
                    existing.ftCreationTime.dwLowDateTime;
  if (target_exists_) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      errno = EISDIR;
      return false;
    }
    // A read-only file would be replaced by a rename: it is refused, as
    // opening it for writing would be.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      errno = EACCES;
      return false;
    }
    if (held_open(wide_target_)) {
      in_use_ = true;
      errno = EBUSY;
      return false;
    }
  } else if (::GetLastError() != ERROR_FILE_NOT_FOUND) {
    return fail_with_system_error();
  }

  const std::string prefix = temporary_prefix(target_);
  constexpr std::string_view suffix = ".tmp";
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary_.assign(prefix).append(random_suffix()).append(suffix);
    if (!utf8_to_wide(temporary_, wide_temporary_)) errno = EILSEQ;
    if (errno == EILSEQ || !full_path(wide_temporary_)) {
      temporary_.clear();
      return false;
    }
    const HANDLE handle = ::CreateFileW(wide_temporary_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      handle_ = handle;
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  temporary_.clear();
  return fail_with_system_error();
}

bool ReplacementFile::write(const char *data, std::size_t size) {
  while (size > 0) {
    const auto step = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
    DWORD written = 0;
    if (::WriteFile(handle_, data, step, &written, nullptr) == 0) return fail_with_system_error();
    data += written;
    size -= written;
  }
  return true;
}

bool ReplacementFile::commit() {
  // The replaced file's attributes (hidden, archive, not indexed...) and
  // creation time go to the new content first: ReplaceFileW is documented
  // to carry them over, but not every implementation does (Wine 8 keeps
  // neither), and MoveFileExW never does.
  if (target_exists_) {
    FILE_BASIC_INFO basic{};
    basic.CreationTime.QuadPart = static_cast<LONGLONG>(target_created_);
    basic.FileAttributes = target_attributes_ & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (::SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic) == 0) {
      return fail_with_system_error();
    }
  }
  if (::FlushFileBuffers(handle_) == 0) return fail_with_system_error();
  const HANDLE closing = handle_;
  handle_ = nullptr;
  if (::CloseHandle(closing) == 0) return fail_with_system_error();
  // ReplaceFileW keeps the replaced file's security (its access control
  // list, as a replaced file keeps its permission bits on POSIX systems),
  // where MoveFileExW would leave the temporary's, inherited from the
  // directory.  A target that is gone meanwhile is moved to instead.
  bool replaced = false;
  if (target_exists_) {
    replaced = ::ReplaceFileW(wide_target_.c_str(), wide_temporary_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr) != 0;
    if (!replaced && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      in_use_ = is_sharing_error(::GetLastError());
      return fail_with_system_error();
    }
  }
  if (!replaced && ::MoveFileExW(wide_temporary_.c_str(), wide_target_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    in_use_ = is_sharing_error(::GetLastError());
    return fail_with_system_error();
  }
  temporary_.clear();
  wide_temporary_.clear();
  return true;
}

void ReplacementFile::discard() noexcept {
  const int saved = errno;
  if (handle_ != nullptr) ::CloseHandle(handle_);
  handle_ = nullptr;
  if (!wide_temporary_.empty()) ::DeleteFileW(wide_temporary_.c_str());
  temporary_.clear();
  wide_temporary_.clear();
  errno = saved;
}

}  // namespace graphfile::rt
