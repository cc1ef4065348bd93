// Loading a large file on several threads.
//
// The records after the header are read in chunks of whole records, each
// chunk by whichever thread of the team (runtime/threads.h) takes it, into
// a block of its own:
//  1. The count.  The bytes after the header are counted in pieces of about
//     a chunk's size, all at once.  A piece keeps its count of line feeds
//     and where its first three are; summed in order, they give the line
//     count the loader checks, the offset of the first node, and a record
//     start in nearly every piece: the chunks' starts.
//  2. The nodes.  A thread reads a chunk the quick way (quick_fields.h) and
//     stores each node's fields in the outputs, all but the name: the
//     name's entry points at its text in the chunk's block.  The caller's
//     thread, in node order, takes each name's host-heap block, copies the
//     name, and enters the node into the index.
//  3. The arcs, once the index is complete: a thread reads a chunk the same
//     way and looks the ends up (the index is only read now); the caller's
//     thread takes and fills the name blocks in arc order.
//
// So every host service is called from the caller's thread, in the order
// and with the units of a load on one thread: the arrays, the node names in
// node order, the name check's block, the arc names in arc order.  A chunk
// stops at the first record the quick way does not take (another form of a
// field, a fault, an end the index lacks, a read that fails): the caller's
// thread reads that record and the rest of its chunk line by line, with
// the one-thread code, which makes any report.  A failure leaves every name
// entry that the caller does not own null again.  The outputs and the
// reports are those of a load on one thread; of the arrays' elements past
// the record where a load fails, which that load never reached, some may
// hold values.
#ifndef GRAPHFILE_READ_PARALLEL_LOAD_H
#define GRAPHFILE_READ_PARALLEL_LOAD_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/threads.h"

namespace graphfile {

// How many threads a load may use, and in what chunks.
struct LoadThreads {
  int threads = 0;              // threads in all, the caller's included; 0: chosen from the file's size
  std::size_t chunk_bytes = 0;  // 0: chosen from the file's size and the threads
  int startable = INT_MAX;      // threads the system lets start, for tests

  // GRAPHFILE_THREADS, when it holds a number from 1 to rt::max_threads,
  // sets the threads, up to the processors the process may run on; else
  // they are chosen.
  static LoadThreads from_environment() { return {rt::threads_from_environment()}; }

  // The threads for `bytes` of records: rt::choose_threads.
  int threads_for(std::uint64_t bytes) const;
  // The bytes of a chunk: those set, else a sixteenth of a thread's share
  // of the file, or less so that the fewest blocks of a team take a
  // block_share of it, within [64, max_chunk_bytes].
  std::size_t chunk_bytes_for(std::uint64_t bytes, int threads) const;

  // The blocks read ahead of the caller's thread take at most a hundredth
  // of the file (beyond the two per thread any team has).
  static constexpr std::uint64_t block_share = 100;
  static constexpr std::size_t max_chunk_bytes = std::size_t{128} << 10;
};

class Loader;

class ParallelRecords {
 public:
  // A team for the records of `loader`, whose reader stands at the first
  // arc; null when the file is better read on one thread or no other
  // thread starts.
  static std::unique_ptr<ParallelRecords> make(Loader &loader);
  ParallelRecords(Loader &loader, int threads, std::uint64_t begin, std::uint64_t size, std::size_t chunk_bytes);
  ~ParallelRecords();
  ParallelRecords(const ParallelRecords &) = delete;
  ParallelRecords &operator=(const ParallelRecords &) = delete;

  // The lines from the first arc to the end of the file, as
  // LineReader::count_to_end counts them, setting `mark_offset` to the
  // offset of line `mark` when the file has it.  None when a read fails or
  // the file is not the size it had: the caller then counts on its own.
  std::optional<long long> count(long long mark, std::uint64_t &mark_offset);

  // Sets the `count` entries at `names` null, on the team's threads.
  void clear(char **names, std::size_t count);
  // The end of what the count read: the file's size.
  std::uint64_t end() const { return size_; }

  // The node and the arc section, as Loader::nodes and Loader::arcs.
  bool nodes();
  bool arcs();

 private:
  struct Piece {
    std::uint64_t feeds = 0;
    std::uint32_t first_feeds[3] = {};  // offsets in the piece
    int known = 0;                      // of the first three, those there are
    char last = '\n';                   // its last byte
    bool read = false;                  // read whole
  };
  // Records [first, end) of a section, at `offset`, in `bytes`.
  struct Chunk {
    int first;
    int end;
    std::uint64_t offset;
    std::uint64_t bytes;
  };
  // Where a chunk's quick reading stopped; `stop` is `end` when it took
  // them all.
  struct Result {
    int stop;
    std::uint64_t stop_offset;
  };
  struct Block {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    // Room for `bytes` and the padding.  Throws std::bad_alloc.
    void reserve(std::size_t bytes);
  };

  // The offset just after the `m`th line feed from the first arc (the first
  // arc's own for 0), none when the file has fewer or a read fails.
  std::optional<std::uint64_t> offset_after_feed(std::uint64_t m);
  // Splits both sections into chunks at the pieces' record starts; the
  // first node begins at `first_node`.
  bool make_chunks(std::uint64_t first_node);
  // The largest chunk the team reads: a larger one (a record of a few
  // hundred kilobytes) is left to the caller's thread, whose reader takes
  // lines of any length, rather than make every block as large.
  std::uint64_t max_block_bytes() const { return 2 * std::uint64_t{chunk_bytes_} + 4096; }
  // Reads chunk `c` into `block`: the bytes read, -1 when they are not all
  // there or the block is too small.
  long long read_chunk(const Chunk &c, Block &block);
  // Runs a section: `read` (a chunk, its block) on the team, `names` (a
  // chunk, its result) and the line-by-line rest on the caller's thread.
  template <class Read, class Names, class Rest>
  bool section(const std::vector<Chunk> &chunks, char **names, const Read &read, const Names &names_of,
               const Rest &rest);
  // Sets null the name entries that still point into a block, from chunk
  // `current` on (its names before copied_ are the caller's).
  void clear_block_names(const std::vector<Chunk> &chunks, char **names, std::size_t current) const;

  bool copy_node_names(int first, int stop);
  bool copy_arc_names(int first, int stop);

  Loader &loader_;
  rt::BlockReader reader_;  // the file's bytes at offsets, for the team
  rt::Team team_;
  std::uint64_t begin_;  // the first arc's offset
  std::uint64_t size_;   // the file's size
  std::size_t chunk_bytes_;
  int window_;
  std::vector<Block> blocks_;
  std::vector<Piece> pieces_;
  std::vector<std::uint64_t> feeds_before_;  // per piece
  std::vector<Chunk> node_chunks_, arc_chunks_;
  std::vector<Result> results_;
  int copied_ = 0;  // of the chunk being consumed, the names before this are the caller's
};

}  // namespace graphfile

#endif  // GRAPHFILE_READ_PARALLEL_LOAD_H
