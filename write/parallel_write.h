// Writing a graph's text on several threads.
//
// The arcs, and then the nodes, are cut into chunks of consecutive
// records.  The threads of a team (runtime/threads.h) each format a chunk
// into a block of their own; the caller's thread passes the blocks to the
// sink in chunk order, so the file's text is the one a writer on one thread
// gives, byte for byte, and only the caller's thread writes the file.  A
// chunk whose text does not fit its block (a record of very long names) is
// left to the caller's thread, which writes it the one-thread way.  The
// writer asks the host for nothing, so the host sees the calls of a save
// on one thread.
#ifndef GRAPHFILE_WRITE_PARALLEL_WRITE_H
#define GRAPHFILE_WRITE_PARALLEL_WRITE_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/threads.h"

namespace graphfile {

// How many threads a save may use.
struct SaveThreads {
  int threads = 0;              // threads in all, the caller's included; 0: chosen from the text's size
  std::size_t block_bytes = 0;  // 0: ParallelText::block_bytes; tests make them small
  int startable = INT_MAX;      // threads the system lets start, for tests

  // GRAPHFILE_THREADS, when it holds a number from 1 to rt::max_threads,
  // sets the threads, up to the processors the process may run on; else
  // they are chosen.
  static SaveThreads from_environment() { return {rt::threads_from_environment()}; }
};

class ParallelText {
 public:
  // The bytes of a block, and the fewest: room for any record's numbers.
  // The file's writes of a few hundred kilobytes each, from blocks another
  // thread wrote, took 0.6 to 0.8 s for 1.2 GiB; of 85 KB, 1 to 1.1 s.
  static constexpr std::size_t block_bytes = std::size_t{512} << 10;
  static constexpr std::size_t min_block_bytes = 1024;
  // Blocks formatted ahead of the file's writes, at least: a save waits on
  // its writes, and a deep window lets the threads that format sleep long
  // rather than be woken every few chunks.
  static constexpr int window_blocks = 64;

  // A team as `threads` asks for `threads_wanted` threads; size() is 1 when
  // no other thread started.
  ParallelText(int threads_wanted, const SaveThreads &threads);

  int size() const { return team_.size(); }
  std::size_t block_size() const { return block_size_; }

  // Writes `count` chunks: format(chunk, block, block_size()) on the team's
  // threads writes a chunk's text into the block and returns its size, or
  // SIZE_MAX for a text that does not fit; pass(chunk, text, size) on the
  // caller's thread, in chunk order, gets the text (null for one that did
  // not fit).  Stops as soon as pass returns false, and returns false then,
  // with errno as pass left it.
  bool run(int count, rt::FunctionRef<std::size_t(int, char *, std::size_t)> format,
           rt::FunctionRef<bool(int, const char *, std::size_t)> pass);

  // Runs f(item, thread) for every item from 0 to count - 1 on the team
  // (rt::Team::for_each).
  void for_each(int count, rt::FunctionRef<void(int, int)> f) { team_.for_each(count, f); }

 private:
  rt::Team team_;
  std::size_t block_size_;
  int window_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::size_t> sizes_;
};

}  // namespace graphfile

#endif  // GRAPHFILE_WRITE_PARALLEL_WRITE_H
