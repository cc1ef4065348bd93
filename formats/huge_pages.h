// Memory for the readers' large arrays.  HugePageAllocator's blocks of
// 2 MiB or more are aligned to 2 MiB and offered to the kernel for huge
// pages (madvise; a kernel without them keeps small pages): a table read at
// random places, such as the nodes' keys, then misses the address cache far
// less.  Bytes is a buffer whose bytes are not zeroed when it grows: a
// buffer that a read fills next is not written twice.  (The document itself
// takes small pages: it is read in order, by several threads, and asking
// for huge pages there gained nothing in the JSON benchmark.)
#ifndef GRAPHFILE_FORMATS_HUGE_PAGES_H
#define GRAPHFILE_FORMATS_HUGE_PAGES_H

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace gfformats {

// A block of `bytes`, in huge pages when `huge` and it is large enough,
// and its return (with the same `bytes` and `huge`).
void *allocate_bytes(std::size_t bytes, bool huge);
void deallocate_bytes(void *block, std::size_t bytes, bool huge);

template <class T, bool huge>
struct BlockAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = BlockAllocator<U, huge>;
  };
  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U, huge> &) {}
  T *allocate(std::size_t n) { return static_cast<T *>(allocate_bytes(n * sizeof(T), huge)); }
  void deallocate(T *p, std::size_t n) { deallocate_bytes(p, n * sizeof(T), huge); }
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
  bool operator==(const BlockAllocator<U, huge> &) const {
    return true;
  }
};

template <class T>
using HugePageAllocator = BlockAllocator<T, true>;

// Bytes in memory that is not zeroed as it grows.
using Bytes = std::vector<char, BlockAllocator<char, false>>;

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_HUGE_PAGES_H
