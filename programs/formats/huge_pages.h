// Memory for large arrays that are read at random places or filled once
// and read whole: blocks of 2 MiB or more are aligned to 2 MiB and offered
// to the kernel for huge pages (madvise; a kernel without them keeps small
// pages), so that a lookup misses the address cache far less and a block
// is faulted in 512 times less often.  Elements made without a value are
// left as they are (not zeroed): a buffer that a read fills next is not
// written twice.
#ifndef GRAPHFILE_PROGRAMS_FORMATS_HUGE_PAGES_H
#define GRAPHFILE_PROGRAMS_FORMATS_HUGE_PAGES_H

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace gfformats {

// A block of `bytes`, and its return (with the same `bytes`).
void *allocate_bytes(std::size_t bytes);
void deallocate_bytes(void *block, std::size_t bytes);

template <class T>
struct HugePageAllocator {
  using value_type = T;
  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U> &) {}
  T *allocate(std::size_t n) { return static_cast<T *>(allocate_bytes(n * sizeof(T))); }
  void deallocate(T *p, std::size_t n) { deallocate_bytes(p, n * sizeof(T)); }
  // An element made without a value is default-initialised: left as it is
  // for a byte or a plain struct.
  template <class U>
  void construct(U *p) {
    ::new (static_cast<void *>(p)) U;
  }
  template <class U, class... Args>
  void construct(U *p, Args &&...args) {
    ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const HugePageAllocator<U> &) const {
    return true;
  }
};

// Bytes in such memory.
using Bytes = std::vector<char, HugePageAllocator<char>>;

}  // namespace gfformats

#endif  // GRAPHFILE_PROGRAMS_FORMATS_HUGE_PAGES_H
