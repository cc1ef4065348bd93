#include "read/load.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "format/texts.h"
#include "host/services.h"
#include "messages/messages.h"
#include "names/node_names.h"
#include "names/paths.h"
#include "read/fields.h"
#include "read/line_reader.h"
#include "read/node_index.h"
#include "read/quick_fields.h"
#include "runtime/runtime.h"

namespace graphfile {
namespace {

constexpr const char *unit = host::unit_loadg;

struct FileCloser {
  void operator()(std::FILE *file) const { (void)std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens `full_name` for reading through the host's wide conversion.
File open_for_reading(const std::string &full_name) {
  const host::HeapBlock<wchar_t> wide_name(to_wide_string(full_name.c_str()), unit, __LINE__);
  const host::HeapBlock<wchar_t> wide_mode(to_wide_string("r"), unit, __LINE__);
  if (!wide_name || !wide_mode) return nullptr;
  File file(rt::wfopen(wide_name.get(), wide_mode.get()));
  // A graph file is a regular file: a directory cannot be read, and a device
  // or a pipe may never end and cannot be read twice.
  if (file && !rt::is_regular_file(file.get())) file.reset();
  return file;
}

// Stores a host-heap copy of `text` into `slot`; false (slot null) when the
// heap has none.  A name of 4 to 16 bytes, as most are, is copied with two
// overlapping moves instead of a call.
bool store_name(char *&slot, std::string_view text, int line) {
  const std::size_t size = text.size();
  slot = host::allocate<char>(size + 1, unit, line);
  if (slot == nullptr) return false;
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

// Allocates an array of `count` elements into the caller's variable at once,
// so it is the caller's even if the load fails later.
template <class T>
bool store_array(T **target, long long count, int line) {
  *target = host::allocate<T>(static_cast<std::size_t>(count), unit, line);
  return *target != nullptr;
}

// The first blank-delimited word at `text`, for messages about a number.
std::string word_at(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  std::size_t stop = start;
  while (stop < text.size() && !is_blank(text[stop])) ++stop;
  return std::string(text.substr(start, stop - start));
}

// The names of the arc reals in the order of the file's columns.
constexpr const char *arc_real_columns[] = {"COST", "MIN CAP", "MAX CAP", "LENGTH", "Q WEIGHT", "Q ORIGIN", "WEIGHT"};

class Loader {
 public:
  Loader(const LoadTargets &out, std::FILE *file, std::string directory)
      : out_(out), in_(file), directory_(std::move(directory)) {}

  void run();

 private:
  // The next line; reports a read error or the end of a file that should
  // have gone on (`needed` lines in all).
  bool line(std::string_view &text, long long needed);
  bool parsed_line(std::string_view &text, long long needed);

  // Optional integers: a field that is absent keeps its preset, one that
  // does not fit is reported.
  bool optional_ints(Fields &fields, std::initializer_list<int *> targets);
  bool required_int(Fields &fields, int &value, const char *missing);
  bool required_real(Fields &fields, double &value, const char *column);

  // An arc's second line, read and parsed before its ends are resolved and
  // reported on after them, in the order a line-by-line reading would.
  struct SecondLine {
    bool read = false;
    bool nul = false;
    double values[7] = {};
    std::size_t failed = 0;
    FieldResult failure = FieldResult::ok;
    std::string_view failed_at;  // the text where the failed real begins (valid until the next read)
  };
  void read_arc_reals(std::string_view text, SecondLine &second);
  bool report_arc_reals(const SecondLine &second, long long needed);

  bool header();
  bool allocate();
  bool nodes();
  bool arcs();

  // Nodes and arcs read the quick way (quick_fields.h), when their lines are
  // all in the writer's forms; `declined` leaves the position, the outputs
  // and the heap as they were, for the line-by-line way.
  enum class Quick { done, declined, failed };
  // The output arrays, read once from the caller's variables for the quick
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
  // A node or an arc read the quick way and not yet stored: views into the
  // reader's block, valid until it reads more.
  struct QuickArc {
    std::string_view name;
    NodeIndex::Key tail, head;
    int display[4];
    double values[7];
    const char *next;  // the start of the next arc
  };
  struct QuickNode {
    std::string_view name;
    NodeIndex::Key key;
    int type;
    int display[6];
    double demand;
    const char *next;  // the start of the next node
  };
  // `count` records of `lines` lines each, the quick way where they allow
  // it and by `slow` where not.
  template <class Record, int lines, class Read, class Store, class Slow>
  bool read_ahead(int count, const Read &read, const Store &store, const Slow &slow);
  bool read_quick_node(const char *p, QuickNode &node) const;
  Quick store_quick_node(int i, const QuickNode &node, const NodeArrays &a);
  bool read_quick_arc(const char *p, QuickArc &arc) const;
  Quick store_quick_arc(int i, const QuickArc &arc, const ArcArrays &a);
  // Node or arc `i` read line by line: every form, every report.
  bool node(int i, long long needed);
  bool arc(int i, long long needed);

  void report_read_error() { host::report(msg::open_failed, directory_.c_str(), *out_.graph_name); }
  // The line that reports name: the one being parsed.
  long long line_no() const { return parsing_; }

  const LoadTargets &out_;
  LineReader in_;
  std::string directory_;
  int arc_count_ = 0;
  int node_count_ = 0;
  std::uint64_t arcs_offset_ = 0;
  std::uint64_t nodes_offset_ = 0;
  long long parsing_ = 0;
  bool names_distinct_ = true;
  std::optional<NodeIndex> node_index_;
};

bool Loader::line(std::string_view &text, long long needed) {
  if (in_.next(text)) {
    parsing_ = in_.line_number();
    return true;
  }
  if (in_.error() != 0) {
    report_read_error();
  } else {
    host::report(msg::file_too_short, in_.line_number() + 1, needed);
  }
  return false;
}

bool Loader::parsed_line(std::string_view &text, long long needed) {
  if (!line(text, needed)) return false;
  if (text.find('\0') != std::string_view::npos) {
    host::report(msg::nul_byte, line_no());
    return false;
  }
  return true;
}

bool Loader::optional_ints(Fields &fields, std::initializer_list<int *> targets) {
  for (int *target : targets) {
    const std::string_view at = fields.rest();
    switch (fields.integer(*target)) {
      case FieldResult::ok:
        break;
      case FieldResult::missing:
        return true;
      case FieldResult::too_large:
        host::report(msg::integer_too_large, line_no(), word_at(at).c_str());
        return false;
    }
  }
  return true;
}

bool Loader::required_int(Fields &fields, int &value, const char *missing) {
  const std::string_view at = fields.rest();
  switch (fields.integer(value)) {
    case FieldResult::ok:
      return true;
    case FieldResult::missing:
      host::report(missing, line_no());
      return false;
    case FieldResult::too_large:
      host::report(msg::integer_too_large, line_no(), word_at(at).c_str());
      return false;
  }
  return false;
}

bool Loader::required_real(Fields &fields, double &value, const char *column) {
  const std::string_view at = fields.rest();
  switch (fields.real(value)) {
    case FieldResult::ok:
      return true;
    case FieldResult::missing:
      host::report(msg::real_missing, line_no(), column);
      return false;
    case FieldResult::too_large:
      host::report(msg::real_too_large, line_no(), word_at(at).c_str());
      return false;
  }
  return false;
}

bool Loader::header() {
  // What the file must hold so far: the counts read up to here, 0 before.
  const auto least = [this] { return format::line_count(arc_count_, node_count_); };
  std::string_view text;
  if (!line(text, least()) || !parsed_line(text, least())) return false;  // lines 1 and 2

  const Defaults &d = fallback_defaults;
  *out_.default_node_diameter = d.node_diameter;
  *out_.default_node_border = d.node_border;
  *out_.default_arc_width = d.arc_width;
  *out_.default_hilited_arc_width = d.hilited_arc_width;
  *out_.default_font_size = d.font_size;
  Fields type_line(text);
  int directed = 0;
  if (!required_int(type_line, directed, msg::type_missing)) return false;
  *out_.directed = directed;
  if (!optional_ints(type_line, {out_.default_node_diameter, out_.default_node_border, out_.default_arc_width,
                                 out_.default_hilited_arc_width, out_.default_font_size})) {
    return false;
  }
  const auto fill = [](int *value, int fallback) {
    if (*value == 0) *value = fallback;
  };
  fill(out_.default_node_diameter, d.node_diameter);
  fill(out_.default_node_border, d.node_border);
  fill(out_.default_arc_width, d.arc_width);
  fill(out_.default_hilited_arc_width, d.hilited_arc_width);
  fill(out_.default_font_size, d.font_size);

  // Lines 3 to 6: the two counts, each after a line of text.
  struct Count {
    int &value;
    const char *missing;
    const char *negative;
  };
  for (const Count &count : {Count{arc_count_, msg::arc_count_missing, msg::arc_count_negative},
                             Count{node_count_, msg::node_count_missing, msg::node_count_negative}}) {
    if (!line(text, least()) || !parsed_line(text, least())) return false;
    Fields fields(text);
    if (!required_int(fields, count.value, count.missing)) return false;
    if (count.value < 0) {
      host::report(count.negative, line_no(), count.value);
      return false;
    }
    if (&count.value == &arc_count_) {
      *out_.arc_count = arc_count_;
    } else {
      *out_.node_count_copy = node_count_;
      *out_.node_count = node_count_;
    }
  }
  for (long long i = 7; i <= format::header_lines; ++i) {
    if (!line(text, least())) return false;
  }

  // The whole file must hold the lines its counts need before anything is
  // allocated for them, so a short file claiming huge counts fails at once.
  const long long needed = format::line_count(arc_count_, node_count_);
  arcs_offset_ = in_.next_offset();
  const long long first_node_line =
      format::header_lines + format::lines_per_arc * arc_count_ + format::node_header_lines + 1;
  nodes_offset_ = 0;
  const long long lines = format::header_lines + in_.count_to_end(first_node_line, nodes_offset_);
  if (in_.error() != 0) {
    report_read_error();
    return false;
  }
  if (lines < needed) {
    host::report(msg::file_too_short, lines + 1, needed);
    return false;
  }
  return true;
}

bool Loader::allocate() {
  const long long n = node_count_;
  const long long a = arc_count_;
  const LoadTargets &o = out_;
  // A name array holds null entries from the moment the caller has it, so a
  // caller cleaning up after a failed load releases exactly the names given.
  const auto names = [](char ***target, long long count, int line) {
    if (!store_array(target, count, line)) return false;
    std::fill_n(*target, count, nullptr);
    return true;
  };
  const bool ok =
      names(o.node_name, n, __LINE__) && store_array(o.node_type, n, __LINE__) && store_array(o.node_x, n, __LINE__) &&
      store_array(o.node_y, n, __LINE__) && store_array(o.node_color, n, __LINE__) &&
      store_array(o.node_diameter, n, __LINE__) && store_array(o.node_border, n, __LINE__) &&
      store_array(o.node_font_size, n, __LINE__) && store_array(o.demand, n, __LINE__) &&
      names(o.arc_name, a, __LINE__) && store_array(o.head, a, __LINE__) && store_array(o.tail, a, __LINE__) &&
      store_array(o.arc_color, a, __LINE__) && store_array(o.arc_width, a, __LINE__) &&
      store_array(o.arc_hiwidth, a, __LINE__) && store_array(o.arc_font_size, a, __LINE__) &&
      store_array(o.length, a, __LINE__) && store_array(o.cost, a, __LINE__) && store_array(o.min_cap, a, __LINE__) &&
      store_array(o.max_cap, a, __LINE__) && store_array(o.q_weight, a, __LINE__) &&
      store_array(o.q_origin, a, __LINE__) && store_array(o.weight, a, __LINE__);
  if (!ok) host::report_out_of_memory();
  return ok;
}

// Records are read a few ahead of the one being stored, so that the index
// slots they need, fetched when they are read, have arrived when they are
// entered or looked up: at millions of nodes each is a miss to memory.
// Only stored records are consumed; the ones ahead stay in the reader's
// block, and when the stored one declines they are dropped, unstored, and
// it is read the line-by-line way, so reports and outputs stay as a reading
// line by line gives them.
template <class Record, int lines, class Read, class Store, class Slow>
bool Loader::read_ahead(int count, const Read &read, const Store &store, const Slow &slow) {
  constexpr int ahead = 8;
  Record queue[ahead];
  int queued = 0;              // records read ahead, from record i on
  const char *next = nullptr;  // where the record after the queued ones begins
  bool stalled = false;        // the record at `next` does not take the quick path
  for (int i = 0; i < count; ++i) {
    if (queued == 0) {
      stalled = false;
      const char *start = in_.whole_lines(lines);
      if (start == nullptr || !read(start, queue[i % ahead])) {
        if (!slow(i)) return false;
        continue;
      }
      queued = 1;
      next = queue[i % ahead].next;
    }
    while (!stalled && queued < ahead && i + queued < count && in_.holds_whole_lines(next, lines)) {
      Record &later = queue[(i + queued) % ahead];
      if (!read(next, later)) {
        stalled = true;
        break;
      }
      next = later.next;
      ++queued;
    }
    const Record &current = queue[i % ahead];
    --queued;
    switch (store(i, current)) {
      case Quick::done:
        in_.consume(current.next, lines);
        break;
      case Quick::failed:
        return false;
      case Quick::declined:
        queued = 0;
        if (!slow(i)) return false;
        break;
    }
  }
  return true;
}

bool Loader::nodes() {
  const long long needed = format::line_count(arc_count_, node_count_);
  const LoadTargets &o = out_;
  // Made also for a graph without nodes: its arcs are looked up all the same.
  node_index_.emplace(static_cast<std::size_t>(node_count_), *o.node_name);
  if (node_count_ == 0) return true;
  if (!in_.seek(nodes_offset_, format::line_count(arc_count_, 0) + 1)) {
    report_read_error();
    return false;
  }
  const NodeArrays arrays{*o.node_name,     *o.node_type,   *o.node_x,         *o.node_y, *o.node_color,
                          *o.node_diameter, *o.node_border, *o.node_font_size, *o.demand};
  return read_ahead<QuickNode, format::lines_per_node>(
      node_count_, [this](const char *p, QuickNode &node) { return read_quick_node(p, node); },
      [this, &arrays](int i, const QuickNode &node) { return store_quick_node(i, node, arrays); },
      [this, needed](int i) { return this->node(i, needed); });
}

inline bool Loader::read_quick_node(const char *p, QuickNode &node) const {
  node.type = 0;
  p = quick::names_then_ints(p, &node.name, 1, &node.type, 1);
  if (p == nullptr) return false;
  node.key = NodeIndex::key_of_padded(node.name);
  node_index_->prefetch(node.key);
  for (int &value : node.display) value = 0;
  p = quick::int_line(p, node.display, 6);
  if (p == nullptr) return false;
  p = quick::reals(p, &node.demand, 1);
  if (p == nullptr) return false;
  node.next = p;
  return true;
}

inline Loader::Quick Loader::store_quick_node(int i, const QuickNode &node, const NodeArrays &a) {
  // Stored in the order the line-by-line way stores them.
  a.type[i] = node.type;
  if (!store_name(a.name[i], node.name, __LINE__)) {
    host::report_out_of_memory();
    return Quick::failed;
  }
  a.x[i] = node.display[0];
  a.y[i] = node.display[1];
  a.color[i] = node.display[2];
  a.diameter[i] = node.display[3];
  a.border[i] = node.display[4];
  a.font_size[i] = node.display[5];
  a.demand[i] = node.demand;
  NodeIndex::Key stored = node.key;
  stored.name = std::string_view(a.name[i], node.key.name.size());
  if (!node_index_->insert(stored, static_cast<std::uint32_t>(i) + 1)) names_distinct_ = false;
  return Quick::done;
}

bool Loader::node(int i, long long needed) {
  const LoadTargets &o = out_;
  std::string_view text;
  // First line: the name and, when not a plain node, the type.
  if (!parsed_line(text, needed)) return false;
  Fields first(text);
  std::string_view name;
  if (!first.token(name)) {
    host::report(msg::node_name_missing, line_no());
    return false;
  }
  // The index slot is fetched while the rest of the node is read.
  const NodeIndex::Key key = NodeIndex::key(name);
  node_index_->prefetch(key);
  (*o.node_type)[i] = 0;
  if (!optional_ints(first, {&(*o.node_type)[i]})) return false;
  if (!store_name((*o.node_name)[i], name, __LINE__)) {
    host::report_out_of_memory();
    return false;
  }

  // Second line: position, colour, diameter, border and font size.
  if (!parsed_line(text, needed)) return false;
  int *const display[] = {&(*o.node_x)[i],        &(*o.node_y)[i],      &(*o.node_color)[i],
                          &(*o.node_diameter)[i], &(*o.node_border)[i], &(*o.node_font_size)[i]};
  for (int *value : display) *value = 0;
  Fields second(text);
  if (!optional_ints(second, {display[0], display[1], display[2], display[3], display[4], display[5]})) {
    return false;
  }

  // Third line: the demand.
  if (!parsed_line(text, needed)) return false;
  Fields third(text);
  if (!required_real(third, (*o.demand)[i], "DEMAND")) return false;

  // The line's text has moved on: the key now names the stored copy.
  NodeIndex::Key stored = key;
  stored.name = std::string_view((*o.node_name)[i], key.name.size());
  if (!node_index_->insert(stored, static_cast<std::uint32_t>(i) + 1)) names_distinct_ = false;
  return true;
}

bool Loader::arcs() {
  const long long needed = format::line_count(arc_count_, node_count_);
  if (arc_count_ == 0) return true;
  if (!in_.seek(arcs_offset_, format::header_lines + 1)) {
    report_read_error();
    return false;
  }
  const LoadTargets &o = out_;
  const ArcArrays arrays{*o.arc_name,    *o.tail,          *o.head,     *o.arc_color, *o.arc_width,
                         *o.arc_hiwidth, *o.arc_font_size, *o.cost,     *o.min_cap,   *o.max_cap,
                         *o.length,      *o.q_weight,      *o.q_origin, *o.weight};
  return read_ahead<QuickArc, format::lines_per_arc>(
      arc_count_, [this](const char *p, QuickArc &arc) { return read_quick_arc(p, arc); },
      [this, &arrays](int i, const QuickArc &arc) { return store_quick_arc(i, arc, arrays); },
      [this, needed](int i) { return this->arc(i, needed); });
}

inline bool Loader::read_quick_arc(const char *p, QuickArc &arc) const {
  std::string_view names[3];  // the arc, its tail, its head
  arc.display[0] = arc.display[1] = arc.display[2] = arc.display[3] = 0;
  p = quick::names_then_ints(p, names, 3, arc.display, 4);
  if (p == nullptr) return false;
  arc.name = names[0];
  arc.tail = NodeIndex::key_of_padded(names[1]);
  arc.head = NodeIndex::key_of_padded(names[2]);
  node_index_->prefetch(arc.head);
  node_index_->prefetch(arc.tail);
  p = quick::reals(p, arc.values, 7);
  if (p == nullptr) return false;
  arc.next = p;
  return true;
}

inline Loader::Quick Loader::store_quick_arc(int i, const QuickArc &arc, const ArcArrays &a) {
  const std::uint32_t head = node_index_->find(arc.head);
  const std::uint32_t tail = node_index_->find(arc.tail);
  if (head == 0 || tail == 0) return Quick::declined;

  // Stored in the order the line-by-line way stores them.
  a.color[i] = arc.display[0];
  a.width[i] = arc.display[1];
  a.hiwidth[i] = arc.display[2];
  a.font_size[i] = arc.display[3];
  if (!store_name(a.name[i], arc.name, __LINE__)) {
    host::report_out_of_memory();
    return Quick::failed;
  }
  a.head[i] = static_cast<int>(head);
  a.tail[i] = static_cast<int>(tail);
  a.cost[i] = arc.values[0];
  a.min_cap[i] = arc.values[1];
  a.max_cap[i] = arc.values[2];
  a.length[i] = arc.values[3];
  a.q_weight[i] = arc.values[4];
  a.q_origin[i] = arc.values[5];
  a.weight[i] = arc.values[6];
  return Quick::done;
}

bool Loader::arc(int i, long long needed) {
  const LoadTargets &o = out_;
  std::string_view text;
  // Both lines at once: the second is parsed while the ends' index slots
  // are fetched, and the first's names are still needed then.
  std::string_view lines[2];
  const int got = in_.next_lines(lines, 2);
  if (got == 0) {
    if (in_.error() != 0) {
      report_read_error();
    } else {
      host::report(msg::file_too_short, in_.line_number() + 1, needed);
    }
    return false;
  }
  text = lines[0];
  parsing_ = in_.line_number() - (got - 1);
  if (text.find('\0') != std::string_view::npos) {
    host::report(msg::nul_byte, line_no());
    return false;
  }
  int *const display[] = {&(*o.arc_color)[i], &(*o.arc_width)[i], &(*o.arc_hiwidth)[i], &(*o.arc_font_size)[i]};
  for (int *value : display) *value = 0;
  Fields first(text);
  std::string_view name, tail_name, head_name;
  if (!first.token(name)) {
    host::report(msg::arc_name_missing, line_no());
    return false;
  }
  if (!first.token(tail_name)) {
    host::report(msg::tail_name_missing, line_no());
    return false;
  }
  if (!first.token(head_name)) {
    host::report(msg::head_name_missing, line_no());
    return false;
  }
  if (!optional_ints(first, {display[0], display[1], display[2], display[3]})) return false;
  if (!store_name((*o.arc_name)[i], name, __LINE__)) {
    host::report_out_of_memory();
    return false;
  }
  const NodeIndex::Key head_key = NodeIndex::key(head_name);
  const NodeIndex::Key tail_key = NodeIndex::key(tail_name);
  node_index_->prefetch(head_key);
  node_index_->prefetch(tail_key);
  SecondLine second;
  if (got == 2) read_arc_reals(lines[1], second);

  // The head is resolved first, so an arc missing both ends names its head.
  for (const auto &[key, target] : {std::pair{head_key, &(*o.head)[i]}, std::pair{tail_key, &(*o.tail)[i]}}) {
    const std::uint32_t number = node_index_->find(key);
    if (number == 0) {
      host::report(msg::node_not_found, std::string(key.name).c_str(), (*o.arc_name)[i]);
      return false;
    }
    *target = static_cast<int>(number);
  }

  if (!report_arc_reals(second, needed)) return false;
  (*o.cost)[i] = second.values[0];
  (*o.min_cap)[i] = second.values[1];
  (*o.max_cap)[i] = second.values[2];
  (*o.length)[i] = second.values[3];
  (*o.q_weight)[i] = second.values[4];
  (*o.q_origin)[i] = second.values[5];
  (*o.weight)[i] = second.values[6];
  return true;
}

void Loader::read_arc_reals(std::string_view text, SecondLine &second) {
  second.read = true;
  second.nul = text.find('\0') != std::string_view::npos;
  if (second.nul) return;
  Fields fields(text);
  for (std::size_t k = 0; k < std::size(second.values); ++k) {
    const std::string_view at = fields.rest();
    const FieldResult result = fields.real(second.values[k]);
    if (result != FieldResult::ok) {
      second.failed = k;
      second.failure = result;
      second.failed_at = at;
      return;
    }
  }
}

bool Loader::report_arc_reals(const SecondLine &second, long long needed) {
  ++parsing_;
  if (!second.read) {
    if (in_.error() != 0) {
      report_read_error();
    } else {
      host::report(msg::file_too_short, parsing_, needed);
    }
    return false;
  }
  if (second.nul) {
    host::report(msg::nul_byte, line_no());
    return false;
  }
  if (second.failure == FieldResult::missing) {
    host::report(msg::real_missing, line_no(), arc_real_columns[second.failed]);
    return false;
  }
  if (second.failure == FieldResult::too_large) {
    host::report(msg::real_too_large, line_no(), word_at(second.failed_at).c_str());
    return false;
  }
  return true;
}

void Loader::run() {
  if (!header() || !allocate() || !nodes()) return;
  // The index saw every name go in new, unless it met one again.
  constexpr names::DistinctTest seen_distinct = [](int, const char *const *) { return true; };
  const names::DistinctTest distinct = names_distinct_ ? seen_distinct : NodeIndex::all_distinct;
  if (!names::check_node_names(node_count_, *out_.node_name, unit, distinct)) return;
  arcs();
}

}  // namespace

void load_graph(CallerString path, const LoadTargets &out) {
  if (path.length < 0) {
    host::report(msg::negative_load_path_length, path.length);
    return;
  }
  path.buffer[path.length] = '\0';
  const std::string_view whole(path.buffer);

  std::string directory;
  if (const auto dir = names::dirname(whole)) {
    directory = *dir;
  } else if (!rt::getcwd(directory)) {
    host::report_cwd_failure(errno);
    return;
  }
  const std::string_view base = names::strip_graph(names::basename(whole));
  *out.name_length = static_cast<int>(base.size());
  *out.graph_name = rt::strdup(base);
  if (*out.graph_name == nullptr) {
    host::report_out_of_memory();
    return;
  }
  const std::string full_name = directory + "/" + std::string(base) + std::string(names::graph_suffix);
  const File file = open_for_reading(full_name);
  if (!file) {
    host::report(msg::open_failed, directory.c_str(), *out.graph_name);
    return;
  }
  Loader(out, file.get(), std::move(directory)).run();
}

}  // namespace graphfile
