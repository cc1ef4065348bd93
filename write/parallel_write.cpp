#include "write/parallel_write.h"

#include <algorithm>
#include <cerrno>

namespace graphfile {

ParallelText::ParallelText(int threads_wanted, const SaveThreads &threads)
    : team_(threads_wanted, threads.startable),
      block_size_(threads.block_bytes > 0 ? std::max(threads.block_bytes, min_block_bytes) : block_bytes),
      window_(std::max(2 * team_.size() + 2, window_blocks)) {}

bool ParallelText::run(int count, rt::FunctionRef<std::size_t(int, char *, std::size_t)> format,
                       rt::FunctionRef<bool(int, const char *, std::size_t)> pass) {
  sizes_.assign(static_cast<std::size_t>(count), 0);
  // Every block is taken here, on the caller's thread, as many as the
  // chunks can use: the library's own allocations are the same whichever
  // thread formats a chunk.
  const auto used = static_cast<std::size_t>(std::min(count, window_));
  blocks_.reserve(used);
  while (blocks_.size() < used) {
    std::unique_ptr<char[]> block(new char[block_size_]);  // not cleared: only what is written is read
    blocks_.push_back(std::move(block));
  }
  const auto produce = [&](int chunk, int) {
    char *block = blocks_[static_cast<std::size_t>(chunk % window_)].get();
    sizes_[static_cast<std::size_t>(chunk)] = format(chunk, block, block_size_);
  };
  int error = 0;
  const auto consume = [&](int chunk) {
    const std::size_t size = sizes_[static_cast<std::size_t>(chunk)];
    const char *block = blocks_[static_cast<std::size_t>(chunk % window_)].get();
    const bool passed = pass(chunk, size == SIZE_MAX ? nullptr : block, size);
    if (!passed) error = errno;
    return passed;
  };
  const bool ok = team_.run(count, window_, produce, consume);
  // The sink's errno outlasts the team's waits.
  if (!ok) errno = error;
  return ok;
}

}  // namespace graphfile
