// C++ side of the host services: host-heap blocks that release themselves,
// and reports that pass through the message catalogue before they reach the
// host's error output.
#ifndef GRAPHFILE_HOST_SERVICES_H
#define GRAPHFILE_HOST_SERVICES_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

#include "host/graphfile_host.h"

namespace graphfile::host {

// Source units named in every heap request and release.
inline constexpr const char *unit_files = "files";
inline constexpr const char *unit_loadg = "loadg";
inline constexpr const char *unit_saveg = "saveg";

// Asks the host heap for `count` elements of T.  Returns nullptr when the
// heap has none, and also when the size in bytes would not fit a size_t, so
// a huge count never wraps into a small request.
template <class T>
T *allocate(std::size_t count, const char *unit, int line) {
  if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) return nullptr;
  return static_cast<T *>(MyHeapAlloc(count * sizeof(T), unit, line));
}

// A host-heap block owned for the length of one call, released with the unit
// and line given when it was taken over.
template <class T>
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(T *block, const char *unit, int line) : block_(block), unit_(unit), line_(line) {}
  HeapBlock(const HeapBlock &) = delete;
  HeapBlock &operator=(const HeapBlock &) = delete;
  HeapBlock(HeapBlock &&other) noexcept
      : block_(std::exchange(other.block_, nullptr)), unit_(other.unit_), line_(other.line_) {}
  HeapBlock &operator=(HeapBlock &&other) noexcept {
    if (this != &other) {
      reset();
      block_ = std::exchange(other.block_, nullptr);
      unit_ = other.unit_;
      line_ = other.line_;
    }
    return *this;
  }
  ~HeapBlock() { reset(); }

  T *get() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }
  T &operator[](std::size_t i) const { return block_[i]; }

  void reset() {
    if (block_ != nullptr) MyHeapFree(const_cast<void *>(static_cast<const void *>(block_)), unit_, line_);
    block_ = nullptr;
  }

 private:
  T *block_ = nullptr;
  const char *unit_ = nullptr;
  int line_ = 0;
};

// Reports a message: `msgid` passes through gettext, is filled in printf-
// style with the arguments when it has conversions, and the finished text
// goes to cerro.  A translation whose conversions differ from those of the
// message id is not used, so a faulty catalogue cannot misread the arguments.
void report(const char *msgid, ...) noexcept __attribute__((format(printf, 1, 2)));

// Reports a message that has no conversions: `msgid` passes through
// gettext and goes to cerro as it is.
void report_plain(const char *msgid) noexcept;

// Reports "Running out of memory".
void report_out_of_memory() noexcept;

// Reports that the current directory could not be read, through Krelerror
// with the number 999 and the system's text for `errnum`.
void report_cwd_failure(int errnum) noexcept;

}  // namespace graphfile::host

#endif  // GRAPHFILE_HOST_SERVICES_H
