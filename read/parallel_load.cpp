// The loader's records on several threads (parallel_load.h), and the
// choice between that and one thread.
#include "read/parallel_load.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "format/texts.h"
#include "read/loader.h"
#include "read/quick_fields.h"
#include "runtime/blocks.h"

namespace graphfile {

int LoadThreads::threads_for(std::uint64_t bytes) const {
  return rt::choose_threads(bytes, threads);
}

std::size_t LoadThreads::chunk_bytes_for(std::uint64_t bytes, int thread_count) const {
  if (chunk_bytes > 0) return chunk_bytes;
  // Chunks of the largest size, or a sixteenth of a thread's share of a
  // smaller file.  Smaller chunks put the records of several threads in
  // each page of the integer arrays: at 10^6 arcs, chunks of 21 KB took
  // eight threads 62,800 page faults (one thread: 33,600; a fault the
  // page's other writers wait on is taken again by each), those of 128 KiB
  // 35,000, and a team of two on two cores loaded in 95 ms instead of 121.
  // And no larger than lets the fewest blocks a team reads into (two per
  // thread and two) take a hundredth of the file, as the window's rule
  // asks: 128 KiB blocks for eight threads at 10^6 arcs took the load's own
  // memory from 4% to 5.3% of its outputs.
  const auto threads = static_cast<std::uint64_t>(thread_count);
  const std::uint64_t share = bytes / threads / 16;
  const std::uint64_t room = bytes / block_share / (2 * threads + 2);
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(std::min(share, room), 64, max_chunk_bytes));
}

Loader::~Loader() = default;

long long Loader::count_to_end(long long mark) {
  parallel_ = ParallelRecords::make(*this);
  if (parallel_) {
    if (const std::optional<long long> lines = parallel_->count(mark, nodes_offset_)) return *lines;
    parallel_.reset();
  }
  return in_.count_to_end(mark, nodes_offset_);
}

void Loader::clear_names(char **names, long long count) {
  if (parallel_) {
    parallel_->clear(names, static_cast<std::size_t>(count));
  } else {
    std::fill_n(names, count, nullptr);
  }
}

std::unique_ptr<ParallelRecords> ParallelRecords::make(Loader &loader) {
  const std::uint64_t begin = loader.in_.next_offset();
  const std::optional<std::uint64_t> size = rt::file_size(loader.file_);
  if (!size || *size < begin) return nullptr;
  const std::uint64_t bytes = *size - begin;
  const int threads = loader.threads_.threads_for(bytes);
  if (threads <= 1) return nullptr;
  auto records =
      std::make_unique<ParallelRecords>(loader, threads, begin, *size, loader.threads_.chunk_bytes_for(bytes, threads));
  if (records->team_.size() <= 1) return nullptr;
  return records;
}

ParallelRecords::ParallelRecords(Loader &loader, int threads, std::uint64_t begin, std::uint64_t size,
                                 std::size_t chunk_bytes)
    : loader_(loader),
      reader_(loader.file_),
      team_(threads, loader.threads_.startable),
      begin_(begin),
      size_(size),
      chunk_bytes_(chunk_bytes),
      window_(static_cast<int>(std::max<std::uint64_t>(2 * static_cast<std::uint64_t>(team_.size()) + 2,
                                                       (size - begin) / LoadThreads::block_share / chunk_bytes))),
      blocks_(static_cast<std::size_t>(window_)) {}

ParallelRecords::~ParallelRecords() = default;

void ParallelRecords::Block::reserve(std::size_t bytes) {
  if (bytes > SIZE_MAX - LineReader::padding) throw std::bad_alloc();
  const std::size_t need = bytes + LineReader::padding;
  if (size >= need) return;
  data.reset();
  size = 0;
  data.reset(new char[need]);
  size = need;
}

std::optional<long long> ParallelRecords::count(long long mark, std::uint64_t &mark_offset) {
  const std::uint64_t bytes = size_ - begin_;
  const std::uint64_t piece_count = (bytes + chunk_bytes_ - 1) / chunk_bytes_;
  if (piece_count > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
  pieces_.assign(static_cast<std::size_t>(piece_count), Piece{});
  // Every block the team reads into is taken here, on the caller's thread:
  // the library's own allocations are the same whichever thread reads.
  // The count needs one per thread.
  for (int thread = 0; thread < team_.size(); ++thread) blocks_[static_cast<std::size_t>(thread)].reserve(chunk_bytes_);
  const auto read = [this](int item, int thread) {
    Piece &piece = pieces_[static_cast<std::size_t>(item)];
    Block &block = blocks_[static_cast<std::size_t>(thread)];
    const std::uint64_t offset = begin_ + static_cast<std::uint64_t>(item) * chunk_bytes_;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_bytes_, size_ - offset));
    if (reader_.read_at(block.data.get(), want, offset) != static_cast<long long>(want)) return;
    const char *p = block.data.get();
    piece.feeds = static_cast<std::uint64_t>(count_feeds(p, want));
    const char *at = p;
    while (piece.known < 3) {
      const auto *feed = static_cast<const char *>(std::memchr(at, '\n', static_cast<std::size_t>(p + want - at)));
      if (feed == nullptr) break;
      piece.first_feeds[piece.known++] = static_cast<std::uint32_t>(feed - p);
      at = feed + 1;
    }
    piece.last = p[want - 1];
    piece.read = true;
  };
  team_.for_each(static_cast<int>(piece_count), read);
  for (const Piece &piece : pieces_) {
    if (!piece.read) return std::nullopt;
  }
  // The file must end where its size said: one that grew meanwhile is
  // counted as the reader finds it.
  char more = 0;
  if (reader_.read_at(&more, 1, size_) != 0) return std::nullopt;

  feeds_before_.resize(pieces_.size());
  std::uint64_t feeds = 0;
  for (std::size_t p = 0; p < pieces_.size(); ++p) {
    feeds_before_[p] = feeds;
    feeds += pieces_[p].feeds;
  }
  const bool unended = !pieces_.empty() && pieces_.back().last != '\n';  // a last line without a line feed
  const auto lines = static_cast<long long>(feeds) + (unended ? 1 : 0);

  const long long first_line = format::header_lines + 1;  // the line at begin_
  std::optional<std::uint64_t> marked;
  if (!pieces_.empty() && mark >= first_line && static_cast<std::uint64_t>(mark - first_line) <= feeds) {
    marked = offset_after_feed(static_cast<std::uint64_t>(mark - first_line));
    if (!marked) return std::nullopt;
  }
  // Chunks only for a file that holds the lines its counts need: any other
  // fails before the records.
  if (format::header_lines + lines >= loader_.lines_needed()) {
    if (loader_.node_count_ > 0 && !marked) return std::nullopt;
    if (!make_chunks(marked.value_or(size_))) return std::nullopt;
  }
  if (marked) mark_offset = *marked;
  return lines;
}

std::optional<std::uint64_t> ParallelRecords::offset_after_feed(std::uint64_t m) {
  if (m == 0) return begin_;
  // The piece that holds feed m: the last one with fewer before it.
  const auto after = std::upper_bound(feeds_before_.begin(), feeds_before_.end(), m - 1);
  if (after == feeds_before_.begin()) return std::nullopt;
  const auto p = static_cast<std::size_t>(after - feeds_before_.begin()) - 1;
  const Piece &piece = pieces_[p];
  const std::uint64_t k = m - feeds_before_[p];  // from 1
  if (k > piece.feeds) return std::nullopt;
  const std::uint64_t start = begin_ + p * chunk_bytes_;
  if (k <= static_cast<std::uint64_t>(piece.known)) return start + piece.first_feeds[k - 1] + 1;
  Block &block = blocks_.front();
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_bytes_, size_ - start));
  if (reader_.read_at(block.data.get(), want, start) != static_cast<long long>(want)) return std::nullopt;
  const char *data = block.data.get();
  const char *at = data;
  for (std::uint64_t seen = 0;;) {
    const auto *feed = static_cast<const char *>(std::memchr(at, '\n', static_cast<std::size_t>(data + want - at)));
    if (feed == nullptr) return std::nullopt;
    at = feed + 1;
    if (++seen == k) return start + static_cast<std::uint64_t>(at - data);
  }
}

bool ParallelRecords::make_chunks(std::uint64_t first_node) {
  const auto arcs = static_cast<std::uint64_t>(loader_.arc_count_);
  const auto nodes = static_cast<std::uint64_t>(loader_.node_count_);
  // Line indices from the first arc's line.
  const std::uint64_t arc_lines = format::lines_per_arc * arcs;
  const std::uint64_t node_line = arc_lines + format::node_header_lines;
  const std::uint64_t node_lines = format::lines_per_node * nodes;

  struct Start {
    std::uint64_t record;
    std::uint64_t offset;
  };
  std::vector<Start> arc_starts{{0, begin_}};
  std::vector<Start> node_starts{{0, first_node}};
  // Whether the line with index `j` at `offset` starts a record; kept when
  // it is past the last start of its section.
  const auto record_start = [&](std::uint64_t offset, std::uint64_t j) {
    std::vector<Start> *starts = nullptr;
    std::uint64_t record = 0;
    if (j < arc_lines && j % format::lines_per_arc == 0) {
      starts = &arc_starts;
      record = j / format::lines_per_arc;
    } else if (j >= node_line && j < node_line + node_lines && (j - node_line) % format::lines_per_node == 0) {
      starts = &node_starts;
      record = (j - node_line) / format::lines_per_node;
    } else {
      return false;
    }
    if (record > starts->back().record) starts->push_back({record, offset});
    return true;
  };
  for (std::size_t p = 1; p < pieces_.size(); ++p) {
    const Piece &piece = pieces_[p];
    const std::uint64_t start = begin_ + p * chunk_bytes_;
    if (pieces_[p - 1].last == '\n' && record_start(start, feeds_before_[p])) continue;
    for (int k = 0; k < piece.known; ++k) {
      if (record_start(start + piece.first_feeds[k] + 1, feeds_before_[p] + static_cast<std::uint64_t>(k) + 1)) break;
    }
  }

  const std::uint64_t feeds = feeds_before_.empty() ? 0 : feeds_before_.back() + pieces_.back().feeds;
  const auto chunks_of = [](const std::vector<Start> &starts, std::uint64_t count, std::uint64_t end,
                            std::vector<Chunk> &chunks) {
    chunks.clear();
    for (std::size_t s = 0; s < starts.size(); ++s) {
      const bool last = s + 1 == starts.size();
      const std::uint64_t stop = last ? count : starts[s + 1].record;
      const std::uint64_t stop_offset = last ? end : starts[s + 1].offset;
      chunks.push_back({static_cast<int>(starts[s].record), static_cast<int>(stop), starts[s].offset,
                        stop_offset - starts[s].offset});
    }
  };
  if (arcs > 0) {
    const std::optional<std::uint64_t> end = offset_after_feed(arc_lines);
    if (!end) return false;
    chunks_of(arc_starts, arcs, *end, arc_chunks_);
  }
  if (nodes > 0) {
    std::uint64_t end = size_;
    if (node_line + node_lines <= feeds) {
      const std::optional<std::uint64_t> after = offset_after_feed(node_line + node_lines);
      if (!after) return false;
      end = *after;
    }
    chunks_of(node_starts, nodes, end, node_chunks_);
  }
  return true;
}

long long ParallelRecords::read_chunk(const Chunk &c, Block &block) {
  if (c.bytes + LineReader::padding > block.size) return -1;
  const auto bytes = static_cast<std::size_t>(c.bytes);
  char *data = block.data.get();
  if (reader_.read_at(data, bytes, c.offset) != static_cast<long long>(bytes)) return -1;
  std::memset(data + bytes, 0, LineReader::padding);
  // A last line without a line feed gets one, as the reader gives it.
  if (bytes > 0 && c.offset + bytes == size_ && data[bytes - 1] != '\n') data[bytes] = '\n';
  return static_cast<long long>(bytes);
}

template <class Read, class Names, class Rest>
bool ParallelRecords::section(const std::vector<Chunk> &chunks, char **names, const Read &read, const Names &names_of,
                              const Rest &rest) {
  results_.resize(chunks.size());
  std::uint64_t largest = 0;  // of the chunks the team reads
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    results_[k] = {chunks[k].first, chunks[k].offset};
    if (chunks[k].bytes <= max_block_bytes()) largest = std::max(largest, chunks[k].bytes);
  }
  for (std::size_t k = 0; k < std::min(blocks_.size(), chunks.size()); ++k) {
    blocks_[k].reserve(static_cast<std::size_t>(largest));
  }
  std::size_t current = 0;
  copied_ = chunks.empty() ? 0 : chunks.front().first;
  const auto produce = [&](int item, int) {
    const Chunk &c = chunks[static_cast<std::size_t>(item)];
    Block &block = blocks_[static_cast<std::size_t>(item % window_)];
    Result &result = results_[static_cast<std::size_t>(item)];
    if (read_chunk(c, block) < 0) return;  // stopped at its first record
    const BlockStop stop = read(block.data.get(), c);
    result = {stop.record, c.offset + static_cast<std::uint64_t>(stop.at - block.data.get())};
  };
  const auto consume = [&](int item) {
    current = static_cast<std::size_t>(item);
    const Chunk &c = chunks[current];
    const Result &r = results_[current];
    copied_ = c.first;
    if (!names_of(c.first, r.stop)) return false;
    return r.stop == c.end || rest(r, c);
  };
  bool ok = false;
  try {
    ok = team_.run(static_cast<int>(chunks.size()), window_, produce, consume);
  } catch (...) {
    clear_block_names(chunks, names, current);
    throw;
  }
  if (!ok) clear_block_names(chunks, names, current);
  return ok;
}

void ParallelRecords::clear_block_names(const std::vector<Chunk> &chunks, char **names, std::size_t current) const {
  for (std::size_t k = current; k < chunks.size(); ++k) {
    const int from = k == current ? std::max(copied_, chunks[k].first) : chunks[k].first;
    for (int i = from; i < results_[k].stop; ++i) names[i] = nullptr;
  }
}

void ParallelRecords::clear(char **names, std::size_t count) {
  // The team's threads put the array's pages in place as they write, each
  // its own part.
  static constexpr std::size_t part = std::size_t{1} << 18;  // entries: 2 MiB
  const std::size_t parts = (count + part - 1) / part;
  const auto produce = [names, count](int item, int) {
    const std::size_t first = static_cast<std::size_t>(item) * part;
    std::fill_n(names + first, std::min(part, count - first), nullptr);
  };
  team_.for_each(static_cast<int>(parts), produce);
}

bool ParallelRecords::nodes() {
  const NodeArrays arrays = loader_.node_arrays();
  const auto read = [this, &arrays](const char *data, const Chunk &c) {
    return loader_.quick_nodes(data, c.first, c.end, arrays);
  };
  const auto names = [this](int first, int stop) { return copy_node_names(first, stop); };
  const auto rest = [this](const Result &r, const Chunk &c) {
    Loader &l = loader_;
    const long long line = format::line_count(l.arc_count_, 0) + 1 + format::lines_per_node * r.stop;
    if (!l.in_.seek(r.stop_offset, line)) {
      l.report_read_error();
      return false;
    }
    return l.nodes_from(r.stop, c.end);
  };
  return section(node_chunks_, arrays.name, read, names, rest);
}

bool ParallelRecords::arcs() {
  const ArcArrays arrays = loader_.arc_arrays();
  const auto read = [this, &arrays](const char *data, const Chunk &c) {
    return loader_.quick_arcs(data, c.first, c.end, arrays);
  };
  const auto names = [this](int first, int stop) { return copy_arc_names(first, stop); };
  const auto rest = [this](const Result &r, const Chunk &c) {
    Loader &l = loader_;
    const long long line = format::header_lines + 1 + format::lines_per_arc * r.stop;
    if (!l.in_.seek(r.stop_offset, line)) {
      l.report_read_error();
      return false;
    }
    return l.arcs_from(r.stop, c.end);
  };
  return section(arc_chunks_, arrays.name, read, names, rest);
}

namespace {

// A name that a chunk's reading left in its entry: its text in the block,
// which ends where the quick way ended it.
std::string_view block_name(const char *text) {
  return {text, static_cast<std::size_t>(quick::field_end(text) - text)};
}

}  // namespace

bool ParallelRecords::copy_node_names(int first, int stop) {
  Loader &l = loader_;
  char **names = *l.out_.node_name;
  // Keys are made a few nodes ahead, and their index slots fetched, so
  // that they have arrived when the node is entered.
  constexpr int ahead = 8;
  NodeIndex::Key keys[ahead];
  const auto fetch = [&](int i) {
    NodeIndex::Key &key = keys[i % ahead];
    key = l.node_index_->key_of_padded(block_name(names[i]));
    l.node_index_->prefetch(key);
  };
  for (int i = first; i < std::min(stop, first + ahead); ++i) fetch(i);
  for (int i = first; i < stop; ++i) {
    NodeIndex::Key key = keys[i % ahead];
    if (i + ahead < stop) fetch(i + ahead);
    copied_ = i;
    if (!store_node_name(names[i], key.name)) return false;
    copied_ = i + 1;
    // The key names the stored copy: the block goes when the chunk does.
    key.name = std::string_view(names[i], key.name.size());
    if (!l.node_index_->insert(key, static_cast<std::uint32_t>(i) + 1)) l.names_distinct_ = false;
  }
  return true;
}

bool ParallelRecords::copy_arc_names(int first, int stop) {
  char **names = *loader_.out_.arc_name;
  // Each name's text is in a block another thread read, a cache line of
  // its own a record apart: fetched well ahead, it has arrived when the
  // name is copied, instead of a miss per arc.
  constexpr int ahead = 48;
  const auto fetch = [names](int i) {
    __builtin_prefetch(names[i]);
    __builtin_prefetch(names[i] + 16);  // a name that runs into the next line
  };
  for (int i = first; i < std::min(stop, first + ahead); ++i) fetch(i);
  for (int i = first; i < stop; ++i) {
    if (i + ahead < stop) fetch(i + ahead);
    if (i + 2 * ahead < stop) __builtin_prefetch(names + i + 2 * ahead);
    copied_ = i;
    if (!store_arc_name(names[i], block_name(names[i]))) return false;
  }
  copied_ = stop;
  return true;
}

}  // namespace graphfile
