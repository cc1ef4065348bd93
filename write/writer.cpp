#include "write/writer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "format/numbers.h"
#include "format/texts.h"
#include "runtime/runtime.h"
#include "write/parallel_write.h"

namespace graphfile {
namespace {

// Collects text in one block and hands it to the sink when it fills.  Every
// put makes sure of its own room, so a name of any length fits.
class TextBuffer {
 public:
  explicit TextBuffer(Sink &sink) : sink_(sink), block_(block_size), end_(block_.data() + block_.size()) {
    cursor_ = block_.data();
  }

  bool ok() const { return ok_; }

  bool flush() {
    if (ok_ && cursor_ != block_.data())
      ok_ = sink_.write(block_.data(), static_cast<std::size_t>(cursor_ - block_.data()));
    cursor_ = block_.data();
    return ok_;
  }

  // Hands on what it holds, then the `size` bytes at `data`.
  bool pass(const char *data, std::size_t size) {
    if (flush() && size > 0) ok_ = sink_.write(data, size);
    return ok_;
  }

  void text(std::string_view s) {
    while (s.size() > room()) {
      const std::size_t part = room();
      std::memcpy(cursor_, s.data(), part);
      cursor_ += part;
      s.remove_prefix(part);
      flush();
    }
    std::memcpy(cursor_, s.data(), s.size());
    cursor_ += s.size();
  }
  void text(const char *s) { text(std::string_view(s)); }

  void ch(char c) {
    make_room(1);
    *cursor_++ = c;
  }
  void integer(int v) {
    make_room(format::max_int_chars);
    cursor_ = format::put_int(cursor_, v);
  }
  void real(double v) {
    make_room(format::max_real_chars);
    cursor_ = format::put_real(cursor_, v);
  }

  // Room for `n` bytes written straight at the returned position; `done`
  // takes the end of what was written.
  char *reserve(std::size_t n) {
    make_room(n);
    return cursor_;
  }
  void done(char *end) { cursor_ = end; }

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 18;

  std::size_t room() const { return static_cast<std::size_t>(end_ - cursor_); }
  void make_room(std::size_t n) {
    if (room() < n) flush();
  }

  Sink &sink_;
  std::vector<char> block_;
  char *end_;
  char *cursor_;
  bool ok_ = true;
};

// The text of a chunk of records in a block of its own, as a thread of a
// team writes it (parallel_write.h), with the puts of TextBuffer.  A put
// that does not fit marks the chunk as overflowing; what the record puts
// after it goes to the block's start and is thrown away with the chunk,
// which the caller's thread then writes through a TextBuffer.
class ChunkText {
 public:
  ChunkText(char *block, std::size_t size) : begin_(block), cursor_(block), end_(block + size) {}

  bool ok() const { return !overflowed_; }
  std::size_t size() const { return static_cast<std::size_t>(cursor_ - begin_); }

  void text(std::string_view s) {
    if (s.size() > room()) {
      overflow();
      return;
    }
    std::memcpy(cursor_, s.data(), s.size());
    cursor_ += s.size();
  }
  void text(const char *s) { text(std::string_view(s)); }
  void ch(char c) {
    make_room(1);
    *cursor_++ = c;
  }
  char *reserve(std::size_t n) {
    make_room(n);
    return cursor_;
  }
  void done(char *end) { cursor_ = end; }

 private:
  std::size_t room() const { return static_cast<std::size_t>(end_ - cursor_); }
  void make_room(std::size_t n) {
    if (room() < n) overflow();
  }
  // The whole block is room again: more than any reserve asks.
  void overflow() {
    overflowed_ = true;
    cursor_ = begin_;
  }

  char *begin_;
  char *cursor_;
  char *end_;
  bool overflowed_ = false;
};

// The nodes' names, each after its blank, packed in one block for the arcs'
// ends.  Those are read in any order, and at a million nodes the names'
// own blocks and the pointers to them spread over more memory than the
// caches and the TLB cover; packed, the names take a fraction of it, and
// each length is known.
//
// When every name with its blank fits in 15 bytes, as the names of large
// graphs mostly do, each node has a slot of 16 bytes, its length in the
// last: an arc's end is then one read from memory, a copy of the whole slot
// and a move by the length.  Longer names are packed end to end behind a
// table of their starts, and the arcs read two places per end.  Empty when
// the names packed so would not fit 32-bit offsets: then the arcs read the
// names where they are.  `forms` bounds the first two ways (writer.h).
class PackedNames {
 public:
  static constexpr std::size_t slot = 16;
  static_assert(NameForms{}.slotted == slot - 1);

  // `team`, when there is one, measures the names and fills the slots,
  // each thread its own part of the nodes.
  PackedNames(const GraphRecord &g, const NameForms &forms, ParallelText *team) {
    const auto n = static_cast<std::size_t>(g.node_count);
    constexpr std::size_t part = std::size_t{1} << 16;  // nodes
    const std::size_t parts = (n + part - 1) / part;
    const auto each_part = [team, parts, n](const auto &f) {
      const auto run = [&f, n](int k, int) {
        const std::size_t first = static_cast<std::size_t>(k) * part;
        f(first, std::min(n, first + part));
      };
      if (team != nullptr) {
        team->for_each(static_cast<int>(parts), run);
      } else {
        for (std::size_t k = 0; k < parts; ++k) run(static_cast<int>(k), 0);
      }
    };
    struct Sizes {
      std::size_t total = 0;
      std::size_t longest = 0;
    };
    std::vector<Sizes> sizes(parts);
    each_part([&](std::size_t first, std::size_t end) {
      Sizes &s = sizes[first / part];
      for (std::size_t i = first; i < end; ++i) {
        const std::size_t size = 1 + std::strlen(g.node_name[i]);
        s.total += size;
        s.longest = std::max(s.longest, size);
      }
    });
    std::size_t total = 0;
    std::size_t longest = 0;
    for (const Sizes &s : sizes) {
      total += s.total;
      longest = std::max(longest, s.longest);
    }
    if (longest <= forms.slotted) {
      // One block, on huge pages when large, as the node index is.
      block_.emplace(n * slot);
      slots_ = static_cast<char *>(block_->get());
      each_part([this, &g](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
          char *s = slots_ + i * slot;
          const std::size_t size = std::strlen(g.node_name[i]);
          s[0] = ' ';
          std::memcpy(s + 1, g.node_name[i], size);
          s[slot - 1] = static_cast<char>(1 + size);
        }
      });
      return;
    }
    if (total > forms.packed) return;
    block_.emplace((n + 1) * sizeof(std::uint32_t) + total);
    starts_ = static_cast<std::uint32_t *>(block_->get());
    text_ = reinterpret_cast<char *>(starts_ + n + 1);
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i) {
      starts_[i] = static_cast<std::uint32_t>(at);
      text_[at++] = ' ';
      const std::size_t size = std::strlen(g.node_name[i]);
      std::memcpy(&text_[at], g.node_name[i], size);
      at += size;
    }
    starts_[n] = static_cast<std::uint32_t>(at);
  }

  bool slotted() const { return slots_ != nullptr; }
  bool packed() const { return starts_ != nullptr; }

  // Node `number`'s slot (from 1): " name", and its length in the last byte.
  const char *slot_of(int number) const { return slots_ + static_cast<std::size_t>(number - 1) * slot; }
  void prefetch_slot(int number) const { __builtin_prefetch(slot_of(number)); }

  // Node `number`'s name (from 1) with the blank before it.
  std::string_view operator[](int number) const {
    const std::uint32_t start = starts_[number - 1];
    return {&text_[start], starts_[number] - start};
  }
  void prefetch_start(int number) const { __builtin_prefetch(&starts_[number - 1]); }
  void prefetch_text(int number) const { __builtin_prefetch(&text_[starts_[number - 1]]); }

 private:
  std::optional<rt::ZeroedBlock> block_;
  char *slots_ = nullptr;
  std::uint32_t *starts_ = nullptr;
  char *text_ = nullptr;
};

constexpr int prefetch_distance = 8;

// An arc's numbers: four integers and seven reals with their blanks, and
// the two line feeds.
constexpr std::size_t arc_numbers_room = 4 * (1 + format::max_int_chars) + 7 * (1 + format::max_real_chars) + 2;
// A node's: the type, six integers and the demand, and three line feeds.
constexpr std::size_t node_numbers_room = 7 * (1 + format::max_int_chars) + format::max_real_chars + 3;

void ints_line(TextBuffer &out, std::initializer_list<int> values) {
  bool first = true;
  for (const int v : values) {
    if (!first) out.ch(' ');
    out.integer(v);
    first = false;
  }
  out.ch('\n');
}

// Arcs [first, end) of `g` into `out`, a TextBuffer or a ChunkText.
template <class Out>
void put_arcs(Out &out, const GraphRecord &g, const PackedNames &names, int first, int end) {
  for (int i = first; i < end && out.ok(); ++i) {
    out.text(g.arc_name[i]);
    if (names.slotted()) {
      if (i + prefetch_distance < end) {
        names.prefetch_slot(g.tail[i + prefetch_distance]);
        names.prefetch_slot(g.head[i + prefetch_distance]);
      }
      // Whole slots are copied, and the cursor moves by the names' lengths.
      char *p = out.reserve(2 * PackedNames::slot);
      const char *tail = names.slot_of(g.tail[i]);
      const char *head = names.slot_of(g.head[i]);
      std::memcpy(p, tail, PackedNames::slot);
      p += static_cast<unsigned char>(tail[PackedNames::slot - 1]);
      std::memcpy(p, head, PackedNames::slot);
      p += static_cast<unsigned char>(head[PackedNames::slot - 1]);
      out.done(p);
    } else if (names.packed()) {
      // Fetched some arcs ahead: the starts first, and the names once the
      // starts are in.
      if (i + 2 * prefetch_distance < end) {
        names.prefetch_start(g.tail[i + 2 * prefetch_distance]);
        names.prefetch_start(g.head[i + 2 * prefetch_distance]);
      }
      if (i + prefetch_distance < end) {
        names.prefetch_text(g.tail[i + prefetch_distance]);
        names.prefetch_text(g.head[i + prefetch_distance]);
      }
      out.text(names[g.tail[i]]);
      out.text(names[g.head[i]]);
    } else {
      out.ch(' ');
      out.text(g.node_name[g.tail[i] - 1]);
      out.ch(' ');
      out.text(g.node_name[g.head[i] - 1]);
    }
    // The numbers have a bounded length: room for all of them at once.
    char *p = out.reserve(arc_numbers_room);
    for (const int v : {g.arc_color[i], g.arc_width[i], g.arc_hiwidth[i], g.arc_font_size[i]}) {
      *p++ = ' ';
      p = format::put_int(p, v);
    }
    *p++ = '\n';
    p = format::put_real(p, g.cost[i]);
    for (const double v : {g.min_cap[i], g.max_cap[i], g.length[i], g.q_weight[i], g.q_origin[i], g.weight[i]}) {
      *p++ = ' ';
      p = format::put_real(p, v);
    }
    *p++ = '\n';
    out.done(p);
  }
}

// Nodes [first, end) of `g` into `out`, a TextBuffer or a ChunkText.
template <class Out>
void put_nodes(Out &out, const GraphRecord &g, int first, int end) {
  for (int i = first; i < end && out.ok(); ++i) {
    out.text(g.node_name[i]);
    char *p = out.reserve(node_numbers_room);
    if (g.node_type[i] != 0) {
      *p++ = ' ';
      p = format::put_int(p, g.node_type[i]);
    }
    *p++ = '\n';
    p = format::put_int(p, g.node_x[i]);
    for (const int v : {g.node_y[i], g.node_color[i], g.node_diameter[i], g.node_border[i], g.node_font_size[i]}) {
      *p++ = ' ';
      p = format::put_int(p, v);
    }
    *p++ = '\n';
    p = format::put_real(p, g.demand[i]);
    *p++ = '\n';
    out.done(p);
  }
}

// About how many bytes of text a record of each kind takes, at most, from
// a sample of the graph's records: their names, and numbers of the longest
// form.
struct RecordSizes {
  std::size_t arc = 0;
  std::size_t node = 0;
};

RecordSizes record_sizes(const GraphRecord &g) {
  constexpr int samples = 64;
  RecordSizes sizes;
  for (int k = 0; k < samples && g.arc_count > 0; ++k) {
    const int i = static_cast<int>(static_cast<long long>(g.arc_count) * k / samples);
    const std::size_t names = std::strlen(g.arc_name[i]) + std::strlen(g.node_name[g.tail[i] - 1]) +
                              std::strlen(g.node_name[g.head[i] - 1]) + 2;
    sizes.arc = std::max(sizes.arc, names + arc_numbers_room);
  }
  for (int k = 0; k < samples && g.node_count > 0; ++k) {
    const int i = static_cast<int>(static_cast<long long>(g.node_count) * k / samples);
    sizes.node = std::max(sizes.node, std::strlen(g.node_name[i]) + node_numbers_room);
  }
  return sizes;
}

// Writes records [0, count), each of at most about `record_size` bytes,
// through the team in chunks: as many as fill three quarters of a block
// (records are mostly shorter than the sample's longest, so a chunk fills
// about half), and at least four per thread, so that a small graph on a
// team set by hand is cut too.
// put(out, first, end) writes a chunk into a TextBuffer or a ChunkText.
template <class Put>
bool put_in_chunks(ParallelText &team, TextBuffer &out, int count, std::size_t record_size, const Put &put) {
  const std::size_t fill = team.block_size() / 4 * 3 / std::max<std::size_t>(record_size, 1);
  const std::size_t share = static_cast<std::size_t>(count) / (4 * static_cast<std::size_t>(team.size()));
  const auto chunk = static_cast<int>(std::clamp<std::size_t>(std::min(fill, share), 1, INT_MAX));
  const int chunks = count / chunk + (count % chunk != 0 ? 1 : 0);
  const auto bounds = [count, chunk](int k) { return std::pair{k * chunk, std::min(count, (k + 1) * chunk)}; };
  const auto format = [&](int k, char *block, std::size_t size) {
    ChunkText text(block, size);
    const auto [first, end] = bounds(k);
    put(text, first, end);
    return text.ok() ? text.size() : SIZE_MAX;
  };
  const auto pass = [&](int k, const char *text, std::size_t size) {
    if (text != nullptr) return out.pass(text, size);
    const auto [first, end] = bounds(k);
    put(out, first, end);
    return out.ok();
  };
  return team.run(chunks, format, pass);
}

}  // namespace

bool write_graph_text(const GraphRecord &g, Sink &sink, const NameForms &forms, const SaveThreads &threads) {
  TextBuffer out(sink);
  const bool directed = g.directed != 0;
  const Defaults &d = g.defaults;

  out.text(format::type_line);
  ints_line(out, {g.directed, d.node_diameter, d.node_border, d.arc_width, d.hilited_arc_width, d.font_size});
  out.text(directed ? format::arc_count_directed : format::arc_count_undirected);
  ints_line(out, {g.arc_count});
  out.text(format::node_count_line);
  ints_line(out, {g.node_count});
  out.text(format::rule);
  out.text(directed ? format::arcs_directed : format::arcs_undirected);
  out.text(format::arc_reals);

  // A file of a few megabytes or more is formatted on a team.
  const RecordSizes sizes = record_sizes(g);
  const std::uint64_t estimate = std::uint64_t{sizes.arc} * static_cast<std::uint64_t>(g.arc_count) / 2 +
                                 std::uint64_t{sizes.node} * static_cast<std::uint64_t>(g.node_count) / 2;
  const int wanted = rt::choose_threads(estimate, threads.threads);
  std::optional<ParallelText> team;
  if (wanted > 1) team.emplace(wanted, threads);
  if (team && team->size() <= 1) team.reset();
  const PackedNames names(g, forms, team ? &*team : nullptr);
  const auto arcs = [&](auto &text, int first, int end) { put_arcs(text, g, names, first, end); };
  const auto nodes = [&](auto &text, int first, int end) { put_nodes(text, g, first, end); };
  if (team) {
    bool ok = put_in_chunks(*team, out, g.arc_count, sizes.arc, arcs);
    if (ok) {
      out.text(format::nodes_header);
      ok = put_in_chunks(*team, out, g.node_count, sizes.node, nodes) && out.flush();
    }
    // The sink's errno outlasts the team's end.
    const int error = errno;
    team.reset();
    errno = error;
    return ok;
  }
  arcs(out, 0, g.arc_count);
  out.text(format::nodes_header);
  nodes(out, 0, g.node_count);
  return out.flush();
}

}  // namespace graphfile
