/*
 * Takes small blocks from operator new and large huge-page ones from aligned_alloc, which the
 * kernel is then advised about.
 */
#include "formats/huge_pages.h"

#include <sys/mman.h>

#include <cstdlib>

namespace gfformats {

namespace {
constexpr std::size_t huge_page_bytes = std::size_t{1} << 21;
}

void *allocate_bytes(std::size_t bytes, bool huge) {
  if (!huge || bytes < huge_page_bytes) return ::operator new(bytes);
  // Rounds up to whole huge pages: 3 MiB becomes 4 MiB.
  const std::size_t rounded = (bytes + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  void *block = std::aligned_alloc(huge_page_bytes, rounded);
  if (block == nullptr) throw std::bad_alloc();
  ::madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void deallocate_bytes(void *block, std::size_t bytes, bool huge) {
  // Must match the test in allocate_bytes, or a block goes to the wrong deallocator.
  if (!huge || bytes < huge_page_bytes) {
    ::operator delete(block);
  } else {
    std::free(block);
  }
}

}  // namespace gfformats
