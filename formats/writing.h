// What the writers share: the stream each file is written through, numbers
// written so that they read back exactly, and the checks of names against
// what a format can hold.
#ifndef GRAPHFILE_FORMATS_WRITING_H
#define GRAPHFILE_FORMATS_WRITING_H

#include <string>
#include <string_view>
#include <vector>

#include "formats/format.h"

namespace gfformats {

// Appends the shortest decimal text that reads back as exactly `value`
// (finite values only).
void put_real(std::string &out, double value);
void put_int(std::string &out, long long value);

// Appends a weight for the formats whose numbers are finite: the weight,
// or 0 for one that is not finite (false then, for the writer's note).
bool put_finite_weight(std::string &out, double weight);

// One file of a writer: its text is appended to text(), which is handed to
// the sink each time it has grown past a buffer (flush_if_full(), called
// between nodes and arcs), and at the end by close().
class Stream {
 public:
  static constexpr std::size_t buffer_size = std::size_t{1} << 20;
  Stream(Sink &sink, std::string_view suffix = {});
  std::string &text() { return buffer_; }
  // Called once after each node and arc.
  void flush_if_full() {
    ++records_;
    if (buffer_.size() >= buffer_size) flush();
  }
  void flush();
  void close() { flush(); }

 private:
  Sink &sink_;
  std::size_t file_;
  std::size_t records_ = 0;
  std::string buffer_;
};

// True when two arcs join the same ends (in either order when the graph is
// undirected).
bool has_parallel_arcs(const Graph &graph);

// Throws Error when a node or arc name of `graph` is not UTF-8 (the
// formats that hold text only), naming the format.  `xml` refuses control
// characters too.
void check_names_utf8(const Graph &graph, const char *format_name, bool xml = false);

// The graph's reals that are not finite: the formats whose numbers cannot
// say so write them as text, and a note tells.
bool has_non_finite_reals(const Graph &graph);

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_WRITING_H
