// What the readers share: a value as a file gives it, where in the file it
// is, a buffered scanner of an Input's bytes, and the Builder that turns
// nodes, arcs and attributes by name into a graph a ".graph" file can hold,
// with every check and note in one place.
#ifndef GRAPHFILE_FORMATS_READING_H
#define GRAPHFILE_FORMATS_READING_H

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "client/printf.h"
#include "formats/format.h"
#include "formats/huge_pages.h"
#include "formats/vocabulary.h"

namespace gfformats {

// A value as the file gives it: a number the file types as one, a truth
// value, or text (which a numeric attribute then parses).
struct Value {
  enum class Kind { integer, real, truth, text } kind = Kind::text;
  long long integer = 0;
  double real = 0;
  std::string_view text;

  static Value of_integer(long long v) { return {Kind::integer, v, 0, {}}; }
  static Value of_real(double v) { return {Kind::real, 0, v, {}}; }
  static Value of_truth(bool v) { return {Kind::truth, v ? 1 : 0, 0, {}}; }
  static Value of_text(std::string_view v) { return {Kind::text, 0, 0, v}; }
};

// Whether a .graph file keeps `value` as it is: the seven significant
// digits it writes ("%e") read back as the same double.  Every value that
// is not finite is kept.
bool kept_by_graph_file(double value);

// Where something is in a file, for messages: a printf form with one %lld
// (marked N_, e.g. "line %lld", "node %lld") and its number.
struct Where {
  const char *form;
  long long number;
  // When not empty, `number` is a byte offset into this text, shown as
  // its line: worked out only for a message.
  std::string_view lines_of{};
  // When not empty, the place as it is shown, whole (form and number are
  // then unused): for readers that name an element by its id.  It must
  // outlive the element's values.
  std::string_view shown{};
  // When not null, the element there, named after the place: a printf form
  // with one %s (marked N_, e.g. "node \"%s\"") and the element's id, which
  // must outlive the element's values.
  const char *element = nullptr;
  std::string_view element_id{};
  std::string text() const;
};

// An Input's bytes one at a time, counting lines.
class Scanner {
 public:
  explicit Scanner(Input &input);
  int peek() {
    if (at_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(*at_);
  }
  int get() {
    const int c = peek();
    if (c >= 0) {
      ++at_;
      if (c == '\n') ++line_;
    }
    return c;
  }
  long long line() const { return line_; }
  // The next line, without its "\n", into `text`, and its number into
  // `number`; false at the end of the input.  A line longer than `limit`
  // bytes is refused with its number, before more of it is read.
  bool next_line(std::string &text, long long &number, std::size_t limit = SIZE_MAX);
  Input &input() { return input_; }

 private:
  bool refill();
  Input &input_;
  std::unique_ptr<char[]> buffer_;
  const char *at_ = nullptr, *end_ = nullptr;
  long long line_ = 1;
};

// A hash of strings that also looks up string_views.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// The nodes' keys, each with its node number: an open-addressing table
// whose slots hold a key's first 8 bytes, its length and part of its hash,
// so that a lookup of a short key touches one slot and nothing else (a
// longer one its key too).  The hash is keyed with a number drawn for each
// table, so that no file can be made whose keys all collide.
class KeyIndex {
 public:
  KeyIndex();
  // The number of the node with this key, or 0.
  int find(std::string_view key) const;
  // A key's hash, worked out ahead with its slot fetched into the cache, so
  // that a find() some time later does not wait for memory.
  struct Ahead {
    std::uint64_t prefix = 0, hash = 0;
  };
  Ahead fetch(std::string_view key) const;
  int find(std::string_view key, const Ahead &ahead) const;
  // Adds `key` as node `number` (the next one); false when it is there.
  bool insert(std::string_view key, int number);

 private:
  struct Slot {
    std::uint64_t prefix = 0;
    std::uint32_t number = 0;  // 0: empty
    std::uint32_t tag = 0;     // the hash's high bits and the key's length
  };
  std::uint64_t hash(std::string_view key, std::uint64_t prefix) const;
  void grow(std::size_t slots);
  std::uint64_t seed_;
  std::vector<std::string> keys_;  // by number - 1
  std::vector<Slot, HugePageAllocator<Slot>> slots_;
};

// Refuses line `line` of `input` for being longer than `limit` bytes (the
// option that raises it is named): for readers that take a line or a
// record at a time.
[[noreturn]] void refuse_long_line(const Input &input, long long line, std::size_t limit);

// Builds the graph of a reader.  Nodes are begun with the key that the
// file's arcs use for them (an id), given attributes by name and ended;
// the name is the attribute "name", else the label the reader gives, else
// the key.  Arcs are begun with the keys of their ends, which may name
// nodes that come later.  finish() checks what is left and fills in what
// the file did not give: absent sizes take the graph's defaults, nodes
// without a position go on a circle.
class Builder {
 public:
  Builder(const Input &input, const ReadOptions &options);
  ~Builder();
  Builder(const Builder &) = delete;
  Builder &operator=(const Builder &) = delete;

  // The name of the file that messages name from now on (for formats of
  // several files).
  void set_source(std::string source) { source_ = std::move(source); }

  // For the XML formats: names must also be text an XML document can hold
  // (so that what was read from one can be written to one), and arcs may
  // refer to nodes the file never declares, which are then added with
  // nothing but their key, and counted in a note.
  void read_xml_names() { xml_names_ = true; }
  void add_undeclared_ends() { add_undeclared_ends_ = true; }

  // Throws Error: the source, where (when given) and why.
  [[noreturn]] void refuse(const std::string &why) const;
  [[noreturn]] void refuse(const Where &where, const std::string &why) const;

  // Whether the graph is directed, as the format itself says it (GML's
  // "directed", GEXF's defaultedgetype, ...).  A second, different answer
  // is refused.
  void set_directed(bool directed, const Where &where);
  bool directed() const { return graph_.directed != 0; }

  // An attribute of the graph, by name: "graph_type" (or "directed"), whose
  // number the graph keeps as its type, and the five defaults; any other
  // name is noted as left out.
  void graph_value(std::string_view name, const Value &value, const Where &where);
  // The graph's type: 0 undirected, otherwise directed.
  int graph_type() const { return graph_.directed; }

  // A node: its key, unique in the file.
  void begin_node(std::string_view key, const Where &where);
  // An attribute of the node begun last.
  void node_value(std::string_view name, const Value &value);
  // The name the node has when it has no attribute "name".
  void node_label(std::string_view label);
  void end_node();
  // The number (from 1) of the node with this key, or 0.
  int node_number(std::string_view key);
  // The node with this key, added with nothing but its key when it is new
  // (for formats whose nodes are their arcs' ends).
  int node_of(std::string_view key, const Where &where);

  // An arc between the nodes with these keys.
  void begin_arc(std::string_view tail, std::string_view head, const Where &where);
  // An arc between nodes by number.
  void begin_arc(int tail, int head, const Where &where);
  void arc_value(std::string_view name, const Value &value);
  void end_arc();

  // For readers that meet the same names again and again (a table's
  // columns, GEXF's declared attributes): the slot of a name, found once,
  // and values by slot, as node_value and arc_value give them by name.
  static int slot(Domain domain, std::string_view name);
  void node_slot_value(int slot, std::string_view name, const Value &value);
  void arc_slot_value(int slot, std::string_view name, const Value &value);

  int node_count() const { return graph_.node_count(); }
  int arc_count() const { return graph_.arc_count(); }

  // Adds a note of the reader's own.
  void note(std::string text);
  // Notes an attribute that the graph cannot hold (once per name), named
  // "node", "arc" or "graph" by its domain unless `kind` names it as the
  // format does ("edge").
  void left_out(Domain domain, std::string_view name, const char *kind = nullptr);
  // Notes an attribute whose name is one of the numbers of a .graph file
  // but whose value the file declares as text (GraphML's color="green"),
  // which is left out like an unknown one (once per name).
  void left_out_text(Domain domain, std::string_view name, const char *kind = nullptr);
  // Notes a name that was changed to fit a .graph file, for a reader that
  // checks names its own way first.
  void renamed(std::string_view from, std::string_view to);

  Imported finish();

 private:
  struct Pending;
  // The last arcs begun with their ends' keys, whose nodes are looked up
  // only some arcs later, when their slots have come into the cache: a
  // table of many nodes is read at random, and each lookup would wait for
  // memory.  All are looked up before a node is added or looked up, and at
  // the end, so that the numbers are those of an immediate lookup.
  struct Deferred {
    std::size_t arc = 0;
    std::string tail, head;
    KeyIndex::Ahead tail_ahead, head_ahead;
    Where where{};
  };
  static constexpr std::size_t deferred_count = 16;
  void resolve(Deferred &arc);
  void resolve_deferred();
  static constexpr int fill_slot = 100, name_slot = 101;
  // True when `name` is the attribute "name": its value is then the name
  // of the node or arc begun last.
  bool took_name(std::string_view name, const Value &value);
  void set(Domain domain, std::size_t index, int slot, std::string_view name, const Value &value);
  int whole(const Value &value, std::string_view name, bool round);
  double real(const Value &value, std::string_view name);
  std::string checked_node_name(std::string name);
  std::string checked_arc_name(std::string name);

  std::string source_;
  const ReadOptions options_;
  Graph graph_;
  KeyIndex nodes_;
  KeyIndex names_;                                     // node names given, for duplicates
  std::vector<std::uint16_t> node_given_, arc_given_;  // per field: given by the file
  std::vector<bool> graph_given_;
  bool directed_given_ = false;
  Where where_{};  // of the node or arc begun last
  std::string label_, name_;
  bool has_label_ = false, has_name_ = false;
  std::vector<std::unique_ptr<Pending>> pending_;  // arcs whose ends were not yet known
  std::array<Deferred, deferred_count> deferred_;  // a ring, oldest at deferred_next_
  std::size_t deferred_next_ = 0, deferred_size_ = 0;
  std::vector<std::string> left_out_, left_out_text_;
  bool xml_names_ = false, add_undeclared_ends_ = false;
  long long added_ends_ = 0;
  std::vector<std::string> notes_;
  static constexpr std::size_t shown_renames = 5;  // the renames a note lists; it counts the others
  std::vector<std::string> renamed_;
  long long renames_ = 0;
  long long rounded_reals_ = 0;    // reals a .graph file cannot keep as they are
  long long fills_differing_ = 0;  // fills beside a colour that say another colour
  bool rounded_ = false, fill_mapped_ = false;
};

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_READING_H
