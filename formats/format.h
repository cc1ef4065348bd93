// gfformats: the exchange formats of the graphfile program, each a reader
// that turns a file of another graph tool into a graph a ".graph" file can
// hold, and a writer of the other way.
//
// Every reader takes an Input (a regular file, standard input or text in
// memory), its options, and gives the graph with notes of what it left out
// or changed on the way; it throws Error, with a message that names the
// source and the line or element, for a file it cannot take.  Every writer
// writes the text of one or more files (the CSV tables are several) into a
// Sink as it goes.  The table formats() lists them with their names, extensions and what each
// keeps and loses.
#ifndef GRAPHFILE_FORMATS_FORMAT_H
#define GRAPHFILE_FORMATS_FORMAT_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/client.h"
#include "formats/huge_pages.h"

namespace gfformats {

using Graph = gfclient::Graph;

// A file that cannot be read or written in a format: the message says why.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest input read whole into memory (the XML formats, JSON and
// DOT), and the longest line (or CSV record) of the formats read a line at
// a time, unless an option raises it.
inline constexpr std::size_t default_max_whole_bytes = std::size_t{1} << 30;

struct ReadOptions {
  // Map the names a ".graph" file cannot hold (empty, with white space,
  // longer than 79 bytes, a node name given twice) instead of refusing
  // them: white space becomes "_", a long name is cut, an empty one is "_",
  // and a name given before gets "_2", "_3", ...; in the XML formats also
  // each byte that XML cannot hold becomes "_".  A note tells of each.
  bool rename = false;
  std::size_t max_whole_bytes = default_max_whole_bytes;  // see default_max_whole_bytes
  // GraphML: the attribute that names nodes and edges (yEd and Gephi keep
  // names in "label").
  std::string name_attribute = "name";
  // DOT: of a file of several graphs, the one of this name; empty: the file
  // must hold one.
  std::string graph;
};

struct WriteOptions {
  // CSV: the headers that Neo4j's bulk importer reads (name:ID,
  // :START_ID, :END_ID, typed columns, :LABEL and :TYPE).
  bool neo4j = false;
  // JSON: the links under "edges", the key NetworkX 3.4 and later read by
  // default, instead of "links", which NetworkX 2 and D3 read.
  bool json_edges = false;
};

struct Imported {
  Graph graph;
  std::vector<std::string> notes;  // what was left out or changed, one line each
};

// The bytes of one input, read in blocks: a regular file, standard input,
// or text in memory.  Anything else (a directory, FIFO, device or socket)
// is refused when opened, before a byte is read.
class Input {
 public:
  // `path` "-" is standard input, and so is a path that names the file the
  // standard input is (/dev/stdin on a pipe).  This is the one place where
  // the program opens an input: every other path must name a regular file.
  // Throws Error when the file cannot be opened or is not a regular file.
  static Input open(const std::string &path);
  // `text` (which must outlive the Input), named `source` in messages.
  static Input of_text(std::string_view text, std::string source);

  Input(Input &&other) noexcept;
  Input &operator=(Input &&other) = delete;
  Input(const Input &) = delete;
  ~Input();

  // The name of the input in messages: the path, "standard input" or the
  // text's name.
  const std::string &source() const { return source_; }
  // The path it was opened from; empty for standard input and text.
  const std::string &path() const { return path_; }

  // The size in bytes of what there is to read, where it is known (a
  // regular file, text); nothing for a pipe.
  std::optional<std::size_t> size() const;

  // Up to `size` bytes into `into`; 0 at the end.  Throws Error when
  // reading fails.
  std::size_t read(char *into, std::size_t size);

  // Up to the first `size` bytes of what is left to read, which are still
  // read after it (from a pipe they are kept until then).  Throws Error when
  // reading fails.
  std::string peek(std::size_t size);

  // Calls `watcher` with the count of bytes read so far each time more
  // have been read, for a progress line.
  void watch(std::function<void(std::uint64_t)> watcher) { watcher_ = std::move(watcher); }

  // All the bytes that are left, with room for `padding` more bytes
  // allocated after them (a parser may read past the end).  Refuses input
  // of more than `limit` bytes, naming the option that raises it: a regular
  // file from its size, before a byte is read, and a pipe once one byte
  // more than the limit has come, with at most `limit` bytes held.
  std::string rest(std::size_t limit, std::size_t padding = 0);
  // The same bytes in memory that takes huge pages and is not zeroed
  // before the read fills it: for the largest inputs, parsed whole.
  Bytes rest_bytes(std::size_t limit, std::size_t padding = 0);

 private:
  Input(int fd, std::string_view text, std::string source, std::string path);
  template <class Buffer>
  Buffer read_rest(std::size_t limit, std::size_t padding);
  int fd_;
  std::string_view text_;
  std::string source_, path_;
  std::string ahead_;  // bytes of a stream peeked at and not read yet
  std::function<void(std::uint64_t)> watcher_;
  std::uint64_t bytes_read_ = 0;
  void count(std::size_t bytes);
};

// One file a writer gives: the text, and what is put after the output's
// name to name the file (empty for formats of one file).
struct Part {
  std::string suffix;
  std::string text;
};

// A writer's files held whole in memory, and notes of what the format could
// not hold as the graph has it.
struct Exported {
  std::vector<Part> parts;
  std::vector<std::string> notes;
};

// Where a writer's files go, a piece at a time, so that an export needs no
// more memory than the graph and a buffer.  A writer begins every file it
// writes before it writes a byte of any of them.
class Sink {
 public:
  virtual ~Sink() = default;
  // Begins the file named by `suffix` (put after the output's name; empty
  // for a format of one file) and gives its number for write().  Throws
  // Error when the output cannot take it (a second file on a stream).
  virtual std::size_t begin(std::string_view suffix) = 0;
  // Appends `text` to file `file`; throws Error when that fails.
  virtual void write(std::size_t file, std::string_view text) = 0;
  // Tells that `records` more nodes or arcs were written, for a progress
  // line; nothing by default.
  virtual void advanced(std::size_t records) { static_cast<void>(records); }
};

// A Sink that keeps the files in memory.
class TextSink : public Sink {
 public:
  std::size_t begin(std::string_view suffix) override;
  void write(std::size_t file, std::string_view text) override;
  std::vector<Part> parts;
};

using Reader = Imported (*)(Input &input, const ReadOptions &options);

// A format's writer: it writes the files into a Sink and gives its notes;
// called without one it gives the files' text in memory.
class Writer {
 public:
  using Function = std::vector<std::string> (*)(const Graph &graph, const WriteOptions &options, Sink &sink);
  constexpr Writer(Function function = nullptr) : function_(function) {}
  constexpr Writer(std::nullptr_t) : function_(nullptr) {}
  std::vector<std::string> operator()(const Graph &graph, const WriteOptions &options, Sink &sink) const {
    return function_(graph, options, sink);
  }
  Exported operator()(const Graph &graph, const WriteOptions &options) const;
  constexpr bool operator==(std::nullptr_t) const { return function_ == nullptr; }

 private:
  Function function_;
};

struct Format {
  std::string_view name;                     // what --from and --to take
  std::vector<std::string_view> extensions;  // with the dot, lower case
  Reader read;
  Writer write;
  const char *keeps;  // marked N_: what a file of the format holds of a graph
  const char *loses;  // marked N_: what it cannot hold
};

// Every format of this library.
const std::vector<Format> &formats();

// The format called `name`, or null.
const Format *find_format(std::string_view name);

// The format whose extension ends `path` (case-insensitive), or null.
const Format *format_of_path(std::string_view path);

// The output's file for a part: for CSV, "out.csv", "out.arcs.csv",
// "out.nodes.csv" and "out" all name the tables out.nodes.csv,
// out.arcs.csv and out.graph.csv; other formats write `path` itself.
std::string part_path(std::string_view path, const Part &part);

// `path` less a CSV table's suffix (".nodes.csv", ".arcs.csv", ".graph.csv"
// or ".csv"): the name the tables share.
std::string csv_stem(std::string_view path);

// The file to open to read the CSV tables that `path` names: `path` when
// it is "-" or exists, else its arcs table ("out.csv" -> "out.arcs.csv").
std::string csv_input_path(const std::string &path);

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_FORMAT_H
