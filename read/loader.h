// The loader's stages, shared by its four files in the order a load runs
// them: load.cpp names and opens the file, allocates the outputs and runs
// the stages; line_records.cpp reads the header, and reads line by line the
// records the quick way leaves; quick_records.cpp goes through the records,
// those in the writer's own forms read straight from the reader's block, a
// few ahead of the one being stored; parallel_load.cpp counts the lines and
// reads the records ahead on several threads (ParallelRecords).
//
// Both ways of reading fill the same record, a NodeRecord or an ArcRecord,
// and hand it to the one store of its kind, store_node or store_arc, which
// puts its fields into the caller's arrays in one order.  A line-by-line
// reading may stop at a fault: its Stop then says before which step of the
// store the fault comes, and the store puts in the fields before it and
// reports the fault there.  So a record that fails leaves the outputs, the
// heap calls and the report of a reading that stored each field as soon as
// it had it, whichever way it was read.
//
// On several threads (parallel_load.h), the team's threads read whole
// chunks of records the quick way and store all but their names; the
// caller's thread copies the names and enters the nodes into the index, in
// record order, and reads line by line whatever a chunk left.
#ifndef GRAPHFILE_READ_LOADER_H
#define GRAPHFILE_READ_LOADER_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/services.h"
#include "messages/messages.h"
#include "read/fields.h"
#include "read/line_reader.h"
#include "read/load.h"
#include "read/node_index.h"
#include "read/parallel_load.h"
#include "runtime/runtime.h"

namespace graphfile {

inline constexpr const char *load_unit = host::unit_loadg;

// Stores a host-heap copy of `text` into `slot`, naming source line `line`
// to the heap.  When the heap has none, reports "Running out of memory" and
// returns false (slot null).  A name of 4 to 16 bytes, as most are, is
// copied with two overlapping moves instead of a call.
inline bool store_name(char *&slot, std::string_view text, int line) {
  const std::size_t size = text.size();
  slot = host::allocate<char>(size + 1, load_unit, line);
  if (slot == nullptr) {
    host::report_out_of_memory();
    return false;
  }
  if (size >= 8 && size <= 16) {
    std::uint64_t head, tail;
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + size - 8, 8);
    std::memcpy(slot, &head, 8);
    std::memcpy(slot + size - 8, &tail, 8);
  } else if (size >= 4 && size < 8) {
    std::uint32_t head, tail;
    std::memcpy(&head, text.data(), 4);
    std::memcpy(&tail, text.data() + size - 4, 4);
    std::memcpy(slot, &head, 4);
    std::memcpy(slot + size - 4, &tail, 4);
  } else {
    std::memcpy(slot, text.data(), size);
  }
  slot[size] = '\0';
  return true;
}

// The one place of the heap requests for node and arc names: a host sees
// the same source line for each whichever thread read the record.
inline bool store_node_name(char *&slot, std::string_view text) {
  return store_name(slot, text, __LINE__);
}
inline bool store_arc_name(char *&slot, std::string_view text) {
  return store_name(slot, text, __LINE__);
}

// The output arrays, read once from the caller's variables for the record
// loops (which call into the host, so a compiler could not keep them).
struct NodeArrays {
  char **name;
  int *type, *x, *y, *color, *diameter, *border, *font_size;
  double *demand;
};
struct ArcArrays {
  char **name;
  int *tail, *head, *color, *width, *hiwidth, *font_size;
  double *cost, *min_cap, *max_cap, *length, *q_weight, *q_origin, *weight;
};

// A node or an arc as read, not yet stored.  The views point into the
// reader's block and last until it reads more.
struct NodeRecord {
  std::string_view name;
  NodeIndex::Key key;
  int type;
  int display[6];  // x, y, colour, diameter, border, font size
  double demand;
  const char *next;  // read the quick way: where the next node begins
};
struct ArcRecord {
  std::string_view name;
  NodeIndex::Key tail, head;
  int display[4];    // colour, width, hilited width, font size
  double values[7];  // in the order of the file's columns
  const char *next;  // read the quick way: where the next arc begins
};

// Where a run of quick records through a block stopped: the record it did
// not take (the end when it took them all) and where that record begins.
struct BlockStop {
  int record;
  const char *at;
};

// An arc's ends as the node index gives them: 0 for a name it lacks.
struct Ends {
  std::uint32_t head = 0;
  std::uint32_t tail = 0;
};

// What a line-by-line reading found wrong in a line: the report it makes.
struct Fault {
  enum class Kind {
    unread,             // the line is missing: a read error or the end of the file
    nul,                // the line holds a NUL byte
    missing,            // a required field is missing: `text` is the message
    integer_too_large,  // `at`: where the integer begins
    not_integer,        // `text`: the column; `at`: where the field begins
    real_missing,       // `text`: the column
    not_real,           // `text`: the column; `at`: where the field begins
    real_too_large,     // `at`: where the real begins
  };
  Kind kind;
  long long line_number;
  const char *text = nullptr;
  std::string_view at = {};
};

// The steps of storing a record, in their order, and none for a record
// that is whole.
enum class Step { node_type, node_name, node_display, node_demand, arc_display, arc_name, arc_values, none };

// Where a record's reading stopped: before which step of its store, and
// why.  A whole record stops before none.
struct Stop {
  Step before = Step::none;
  Fault fault = {};
};

enum class Stored {
  done,
  declined,  // a quick record the quick way cannot store: nothing changed, for the line-by-line way
  failed,    // reported
};

class Loader {
 public:
  Loader(const LoadTargets &out, std::FILE *file, std::string directory, const LoadThreads &threads)
      : out_(out),
        file_(file),
        opened_(rt::file_state(file)),
        in_(file),
        directory_(std::move(directory)),
        threads_(threads) {}
  ~Loader();
  Loader(const Loader &) = delete;
  Loader &operator=(const Loader &) = delete;

  // Reads the file into the outputs: the header, the arrays, the nodes, the
  // name check, the arcs, and then whether the file is still the one it
  // opened.  Every failure is reported once and ends it.
  void run();

 private:
  // load.cpp: the outputs' arrays, allocated once the counts are known.
  bool allocate();
  // Sets the `count` entries of a name array null, on the team's threads
  // when there is a team (parallel_load.cpp).
  void clear_names(char **names, long long count);

  // line_records.cpp: the header, in three stages (lines 1 and 2, the
  // counts of lines 3 to 6 and the lines to 11, then whether the file holds
  // the lines and the bytes its counts need, before anything is allocated
  // for them).
  bool header() { return type_line() && counts() && check_length(); }
  bool type_line();
  bool counts();
  bool check_length();
  // The lines from the reader's place to the end of the file, as
  // LineReader::count_to_end counts them (nodes_offset_ for line `mark`),
  // on the team's threads when the file is large enough to pay
  // (parallel_load.cpp).
  long long count_to_end(long long mark);
  // The lines the counts read so far need, 0 before.
  long long lines_needed() const;
  // The next line, checked for a NUL byte when it is to be parsed.
  std::optional<Fault> next_line(std::string_view &text, bool parsed);
  // An integer field to read, and the column that names it in reports.
  struct IntField {
    int *target;
    const char *column;
  };
  // Fields of line `line_number`: optional integers (a field that is absent
  // keeps its preset), a required integer (`missing` is its message) and a
  // required real.  `column` names the field.  A field that is there must be
  // wholly a number.  Each target is set as its field is read, so a fault
  // leaves those before it set.
  static std::optional<Fault> optional_ints(Fields &fields, std::initializer_list<IntField> targets,
                                            long long line_number);
  static std::optional<Fault> required_int(Fields &fields, const IntField &field, const char *missing,
                                           long long line_number);
  static std::optional<Fault> required_real(Fields &fields, double &value, const char *column, long long line_number);
  // Node or arc `i` read line by line, every form, and stored.
  bool node_by_lines(int i, const NodeArrays &arrays);
  bool arc_by_lines(int i, const ArcArrays &arrays);
  Stop read_node_lines(NodeRecord &node);
  Stop read_arc_lines(ArcRecord &arc);
  // The reports: a fault, a line that is missing (a read error, or the end
  // of a file whose counts need more lines), a read error.
  // Each report of a bad file first asks changed(): a file rewritten while
  // it was read is reported as changed, not as the damage the mix of two
  // versions shows.
  void report(const Fault &fault) const;
  void report_missing(long long line_number) const;
  // True, after reporting it, when the file's size or time is no longer
  // what they were when the load began.
  bool changed() const;
  void report_read_error() const { host::report(msg::open_failed, directory_.c_str(), *out_.graph_name); }

  // quick_records.cpp: the node and the arc section, each record the quick
  // way where its lines allow it and line by line where not.
  bool nodes();
  bool arcs();
  // Records `first` to `end` - 1 of the section, read on from the
  // reader's place.
  bool nodes_from(int first, int end);
  bool arcs_from(int first, int end);
  template <class Record, int lines, class Read, class Store, class Slow>
  bool read_ahead(int first, int end, const Read &read, const Store &store, const Slow &slow);
  bool read_quick_node(const char *p, NodeRecord &node) const;
  bool read_quick_node_fields(const char *p, NodeRecord &node) const;
  bool read_quick_arc(const char *p, ArcRecord &arc) const;
  // A record read ahead whose index slots have arrived: the copies of
  // longer names they point to are fetched (nodes are entered, not looked
  // up, so theirs need nothing).
  void fetch_names(const NodeRecord &) const {}
  void fetch_names(const ArcRecord &arc) const {
    node_index_->prefetch_name(arc.head);
    node_index_->prefetch_name(arc.tail);
  }
  NodeArrays node_arrays() const;
  ArcArrays arc_arrays() const;
  // Records `first` to `end` - 1 read the quick way from `p`, whole records
  // of a block in memory followed by LineReader::padding readable bytes,
  // and stored but for their names: a name entry is left pointing at the
  // name's text in the block, for the caller's thread to copy.  Nodes are
  // not entered into the index; arcs' ends are looked up in it.  Stops at
  // the first record the quick way does not take.  Any thread may run
  // these at once, on different records, once the index is complete for
  // the arcs.
  BlockStop quick_nodes(const char *p, int first, int end, const NodeArrays &a) const;
  BlockStop quick_arcs(const char *p, int first, int end, const ArcArrays &a) const;

  // The one store of each record, below.
  Stored store_node(int i, const NodeRecord &node, const NodeArrays &a, const Stop &stop);
  Stored store_arc(int i, const ArcRecord &arc, Ends ends, const ArcArrays &a, const Stop &stop);
  Stored stopped(const Stop &stop) const {
    report(stop.fault);
    return Stored::failed;
  }
  // Reports that the arc named `arc_name` names a node, `end`, that the
  // index lacks.
  Stored not_found(const NodeIndex::Key &end, const char *arc_name) const;
  // A record's fields but its name and, for an arc, its ends.
  static void put_display(int i, const NodeRecord &node, const NodeArrays &a);
  static void put_display(int i, const ArcRecord &arc, const ArcArrays &a);
  static void put_values(int i, const ArcRecord &arc, const ArcArrays &a);

  friend class ParallelRecords;

  const LoadTargets &out_;
  std::FILE *file_;
  // The open file's size and modification time when the load began: a file
  // rewritten in place while it was read may have given a mix of two
  // versions.
  std::optional<rt::FileState> opened_;
  LineReader in_;
  std::string directory_;
  LoadThreads threads_;
  std::unique_ptr<ParallelRecords> parallel_;  // set when the count ran on threads
  int arc_count_ = 0;
  int node_count_ = 0;
  std::uint64_t arcs_offset_ = 0;
  std::uint64_t nodes_offset_ = 0;
  bool names_distinct_ = true;
  std::optional<NodeIndex> node_index_;
};

[[gnu::always_inline]] inline Stored Loader::store_node(int i, const NodeRecord &node, const NodeArrays &a,
                                                        const Stop &stop) {
  if (stop.before == Step::node_type) return stopped(stop);
  a.type[i] = node.type;
  if (stop.before == Step::node_name) return stopped(stop);
  if (!store_node_name(a.name[i], node.name)) return Stored::failed;
  if (stop.before == Step::node_display) return stopped(stop);
  put_display(i, node, a);
  if (stop.before == Step::node_demand) return stopped(stop);
  a.demand[i] = node.demand;
  // The record's text goes when the reader moves on: the key names the
  // stored copy.
  NodeIndex::Key stored = node.key;
  stored.name = std::string_view(a.name[i], node.key.name.size());
  if (!node_index_->insert(stored, static_cast<std::uint32_t>(i) + 1)) names_distinct_ = false;
  return Stored::done;
}

[[gnu::always_inline]] inline Stored Loader::store_arc(int i, const ArcRecord &arc, Ends ends, const ArcArrays &a,
                                                       const Stop &stop) {
  if (stop.before == Step::arc_display) return stopped(stop);
  put_display(i, arc, a);
  if (stop.before == Step::arc_name) return stopped(stop);
  if (!store_arc_name(a.name[i], arc.name)) return Stored::failed;
  // The head is resolved first, so an arc missing both ends names its head.
  if (ends.head == 0) return not_found(arc.head, a.name[i]);
  a.head[i] = static_cast<int>(ends.head);
  if (ends.tail == 0) return not_found(arc.tail, a.name[i]);
  a.tail[i] = static_cast<int>(ends.tail);
  if (stop.before == Step::arc_values) return stopped(stop);
  put_values(i, arc, a);
  return Stored::done;
}

inline void Loader::put_display(int i, const NodeRecord &node, const NodeArrays &a) {
  a.x[i] = node.display[0];
  a.y[i] = node.display[1];
  a.color[i] = node.display[2];
  a.diameter[i] = node.display[3];
  a.border[i] = node.display[4];
  a.font_size[i] = node.display[5];
}

inline void Loader::put_display(int i, const ArcRecord &arc, const ArcArrays &a) {
  a.color[i] = arc.display[0];
  a.width[i] = arc.display[1];
  a.hiwidth[i] = arc.display[2];
  a.font_size[i] = arc.display[3];
}

inline void Loader::put_values(int i, const ArcRecord &arc, const ArcArrays &a) {
  a.cost[i] = arc.values[0];
  a.min_cap[i] = arc.values[1];
  a.max_cap[i] = arc.values[2];
  a.length[i] = arc.values[3];
  a.q_weight[i] = arc.values[4];
  a.q_origin[i] = arc.values[5];
  a.weight[i] = arc.values[6];
}

}  // namespace graphfile

#endif  // GRAPHFILE_READ_LOADER_H
