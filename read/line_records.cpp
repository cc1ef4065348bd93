// The loader's line-by-line stage: the header, and every record the quick
// way leaves, in any form the fields take and with every fault reported.
#include <string>
#include <string_view>

#include "format/record.h"
#include "format/texts.h"
#include "host/services.h"
#include "messages/messages.h"
#include "read/fields.h"
#include "read/loader.h"

namespace graphfile {
namespace {

// The first blank-delimited word at `text`, for messages about a number.
std::string word_at(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && is_blank(text[start])) ++start;
  std::size_t stop = start;
  while (stop < text.size() && !is_blank(text[stop])) ++stop;
  return std::string(text.substr(start, stop - start));
}

// The columns that name each number field in reports, as the file's
// header texts call them.
constexpr const char *type_line_columns[] = {"GRAPH TYPE", "NODE DIAMETER",     "NODE BORDER",
                                             "ARC WIDTH",  "HILITED ARC WIDTH", "FONTSIZE"};
constexpr const char *arc_count_column = "NUMBER OF ARCS";
constexpr const char *node_count_column = "NUMBER OF NODES";
constexpr const char *arc_display_columns[] = {"COLOR", "WIDTH", "HIWIDTH", "FONTSIZE"};
constexpr const char *arc_real_columns[] = {"COST", "MIN CAP", "MAX CAP", "LENGTH", "Q WEIGHT", "Q ORIGIN", "WEIGHT"};
constexpr const char *node_type_column = "POSSIBLE TYPE";
constexpr const char *node_display_columns[] = {"X", "Y", "COLOR", "DIAMETER", "BORDER", "FONTSIZE"};
constexpr const char *demand_column = "DEMAND";

// Line `line_number`, one of `got` lines read from `first` on, or its fault:
// missing, or holding a NUL byte.
std::optional<Fault> usable(const std::string_view *lines, int got, long long first, long long line_number) {
  if (line_number - first >= got) return Fault{Fault::Kind::unread, line_number};
  if (lines[line_number - first].find('\0') != std::string_view::npos) return Fault{Fault::Kind::nul, line_number};
  return std::nullopt;
}

}  // namespace

long long Loader::lines_needed() const {
  return format::line_count(arc_count_, node_count_);
}

std::optional<Fault> Loader::next_line(std::string_view &text, bool parsed) {
  if (!in_.next(text)) return Fault{Fault::Kind::unread, in_.line_number() + 1};
  if (parsed && text.find('\0') != std::string_view::npos) return Fault{Fault::Kind::nul, in_.line_number()};
  return std::nullopt;
}

// The field helpers below are inlined into the record readers, as they
// were before they grew a case: a call per field costs the line-by-line way
// a few percent.
[[gnu::always_inline]] inline std::optional<Fault> Loader::optional_ints(Fields &fields,
                                                                         std::initializer_list<IntField> targets,
                                                                         long long line_number) {
  for (const IntField &field : targets) {
    const std::string_view at = fields.rest();
    switch (fields.integer(*field.target)) {
      case FieldResult::ok:
        break;
      case FieldResult::missing:
        return std::nullopt;
      case FieldResult::not_number:
      case FieldResult::not_whole:
        return Fault{Fault::Kind::not_integer, line_number, field.column, at};
      case FieldResult::too_large:
        return Fault{Fault::Kind::integer_too_large, line_number, nullptr, at};
    }
  }
  return std::nullopt;
}

std::optional<Fault> Loader::required_int(Fields &fields, const IntField &field, const char *missing,
                                          long long line_number) {
  const std::string_view at = fields.rest();
  switch (fields.integer(*field.target)) {
    case FieldResult::ok:
      return std::nullopt;
    case FieldResult::missing:
    case FieldResult::not_number:
      return Fault{Fault::Kind::missing, line_number, missing};
    case FieldResult::not_whole:
      return Fault{Fault::Kind::not_integer, line_number, field.column, at};
    case FieldResult::too_large:
      return Fault{Fault::Kind::integer_too_large, line_number, nullptr, at};
  }
  return std::nullopt;
}

[[gnu::always_inline]] inline std::optional<Fault> Loader::required_real(Fields &fields, double &value,
                                                                         const char *column, long long line_number) {
  const std::string_view at = fields.rest();
  switch (fields.real(value)) {
    case FieldResult::ok:
      return std::nullopt;
    case FieldResult::missing:
    case FieldResult::not_number:
      return Fault{Fault::Kind::real_missing, line_number, column};
    case FieldResult::not_whole:
      return Fault{Fault::Kind::not_real, line_number, column, at};
    case FieldResult::too_large:
      return Fault{Fault::Kind::real_too_large, line_number, nullptr, at};
  }
  return std::nullopt;
}

void Loader::report(const Fault &fault) const {
  if (fault.kind != Fault::Kind::unread && changed()) return;
  const long long number = fault.line_number;
  switch (fault.kind) {
    case Fault::Kind::unread:
      report_missing(number);
      return;
    case Fault::Kind::nul:
      host::report(msg::nul_byte, number);
      return;
    case Fault::Kind::missing:
      host::report(fault.text, number);
      return;
    case Fault::Kind::integer_too_large:
      host::report(msg::integer_too_large, number, word_at(fault.at).c_str());
      return;
    case Fault::Kind::not_integer:
      host::report(msg::not_integer, number, fault.text, word_at(fault.at).c_str());
      return;
    case Fault::Kind::real_missing:
      host::report(msg::real_missing, number, fault.text);
      return;
    case Fault::Kind::not_real:
      host::report(msg::not_real, number, fault.text, word_at(fault.at).c_str());
      return;
    case Fault::Kind::real_too_large:
      host::report(msg::real_too_large, number, word_at(fault.at).c_str());
      return;
  }
}

void Loader::report_missing(long long line_number) const {
  if (in_.error() != 0) {
    report_read_error();
  } else if (!changed()) {
    host::report(msg::file_too_short, line_number, lines_needed());
  }
}

bool Loader::changed() const {
  if (rt::file_state(file_) == opened_) return false;
  host::report(msg::file_changed, directory_.c_str(), *out_.graph_name);
  return true;
}

Stored Loader::not_found(const NodeIndex::Key &end, const char *arc_name) const {
  if (!changed()) host::report(msg::node_not_found, std::string(end.name).c_str(), arc_name);
  return Stored::failed;
}

bool Loader::type_line() {
  std::string_view text;
  for (const bool parsed : {false, true}) {  // line 1 is only text
    if (const auto fault = next_line(text, parsed)) {
      report(*fault);
      return false;
    }
  }
  const long long line_number = in_.line_number();

  const Defaults &d = fallback_defaults;
  *out_.default_node_diameter = d.node_diameter;
  *out_.default_node_border = d.node_border;
  *out_.default_arc_width = d.arc_width;
  *out_.default_hilited_arc_width = d.hilited_arc_width;
  *out_.default_font_size = d.font_size;
  Fields fields(text);
  int directed = 0;
  const auto *c = type_line_columns;
  auto fault = required_int(fields, {&directed, c[0]}, msg::type_missing, line_number);
  if (!fault) {
    *out_.directed = directed;
    fault = optional_ints(fields,
                          {{out_.default_node_diameter, c[1]},
                           {out_.default_node_border, c[2]},
                           {out_.default_arc_width, c[3]},
                           {out_.default_hilited_arc_width, c[4]},
                           {out_.default_font_size, c[5]}},
                          line_number);
  }
  if (fault) {
    report(*fault);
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
  return true;
}

bool Loader::counts() {
  // Lines 3 to 6: the two counts, each after a line of text.
  struct Count {
    int &value;
    const char *column;
    const char *missing;
    const char *negative;
  };
  std::string_view text;
  for (const Count &count :
       {Count{arc_count_, arc_count_column, msg::arc_count_missing, msg::arc_count_negative},
        Count{node_count_, node_count_column, msg::node_count_missing, msg::node_count_negative}}) {
    auto fault = next_line(text, false);
    if (!fault) fault = next_line(text, true);
    if (!fault) {
      Fields fields(text);
      fault = required_int(fields, {&count.value, count.column}, count.missing, in_.line_number());
    }
    if (fault) {
      report(*fault);
      return false;
    }
    if (count.value < 0) {
      if (!changed()) host::report(count.negative, in_.line_number(), count.value);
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
    if (const auto fault = next_line(text, false)) {
      report(*fault);
      return false;
    }
  }
  return true;
}

bool Loader::check_length() {
  // The whole file must hold the lines its counts need before anything is
  // allocated for them, so a short file claiming huge counts fails at once.
  arcs_offset_ = in_.next_offset();
  const long long first_node_line =
      format::header_lines + format::lines_per_arc * arc_count_ + format::node_header_lines + 1;
  nodes_offset_ = 0;
  const long long lines = format::header_lines + count_to_end(first_node_line);
  if (in_.error() != 0 || lines < lines_needed()) {
    report_missing(lines + 1);
    return false;
  }
  // Nor may it hold fewer bytes than those lines need at the least, so that
  // no file makes the outputs' arrays more than about nine times its size.
  // The count ran to the end of the file, on threads or on this one.
  const auto bytes = static_cast<long long>(parallel_ ? parallel_->end() : in_.next_offset());
  const long long bytes_needed =
      static_cast<long long>(arcs_offset_) + format::least_record_bytes(arc_count_, node_count_);
  if (bytes < bytes_needed) {
    if (!changed()) host::report(msg::file_too_small, lines + 1, bytes_needed);
    return false;
  }
  return true;
}

bool Loader::node_by_lines(int i, const NodeArrays &arrays) {
  NodeRecord node;
  const Stop stop = read_node_lines(node);
  return store_node(i, node, arrays, stop) == Stored::done;
}

Stop Loader::read_node_lines(NodeRecord &node) {
  // All three lines at once, so the first's name is still there when the
  // node is stored.
  std::string_view lines[3];
  const int got = in_.next_lines(lines, 3);
  const long long first = in_.line_number() - got + 1;

  // First line: the name and, when not a plain node, the type.
  if (const auto fault = usable(lines, got, first, first)) return {Step::node_type, *fault};
  Fields names(lines[0]);
  if (!names.token(node.name)) return {Step::node_type, {Fault::Kind::missing, first, msg::node_name_missing}};
  // The index slot is fetched while the rest of the node is read.
  node.key = node_index_->key(node.name);
  node_index_->prefetch(node.key);
  node.type = 0;
  if (const auto fault = optional_ints(names, {{&node.type, node_type_column}}, first)) {
    return {Step::node_name, *fault};
  }

  // Second line: position, colour, diameter, border and font size.
  if (const auto fault = usable(lines, got, first, first + 1)) return {Step::node_display, *fault};
  for (int &value : node.display) value = 0;
  Fields display(lines[1]);
  int *const d = node.display;
  const auto *c = node_display_columns;
  if (const auto fault = optional_ints(
          display, {{&d[0], c[0]}, {&d[1], c[1]}, {&d[2], c[2]}, {&d[3], c[3]}, {&d[4], c[4]}, {&d[5], c[5]}},
          first + 1)) {
    return {Step::node_demand, *fault};
  }

  // Third line: the demand.
  if (const auto fault = usable(lines, got, first, first + 2)) return {Step::node_demand, *fault};
  Fields demand(lines[2]);
  if (const auto fault = required_real(demand, node.demand, demand_column, first + 2)) {
    return {Step::node_demand, *fault};
  }
  return {};
}

bool Loader::arc_by_lines(int i, const ArcArrays &arrays) {
  ArcRecord arc;
  const Stop stop = read_arc_lines(arc);
  Ends ends;
  if (stop.before != Step::arc_display && stop.before != Step::arc_name) {
    ends = {node_index_->find(arc.head), node_index_->find(arc.tail)};
  }
  return store_arc(i, arc, ends, arrays, stop) == Stored::done;
}

Stop Loader::read_arc_lines(ArcRecord &arc) {
  // Both lines at once: the second is parsed while the ends' index slots
  // are fetched, and the first's names are still needed then.
  std::string_view lines[2];
  const int got = in_.next_lines(lines, 2);
  const long long first = in_.line_number() - got + 1;
  // A read error ends the arc before anything of it is stored.
  if (got < 2 && in_.error() != 0) return {Step::arc_display, {Fault::Kind::unread, first}};

  if (const auto fault = usable(lines, got, first, first)) return {Step::arc_display, *fault};
  for (int &value : arc.display) value = 0;
  Fields names(lines[0]);
  std::string_view tail_name, head_name;
  if (!names.token(arc.name)) return {Step::arc_name, {Fault::Kind::missing, first, msg::arc_name_missing}};
  if (!names.token(tail_name)) return {Step::arc_name, {Fault::Kind::missing, first, msg::tail_name_missing}};
  if (!names.token(head_name)) return {Step::arc_name, {Fault::Kind::missing, first, msg::head_name_missing}};
  int *const d = arc.display;
  const auto *c = arc_display_columns;
  if (const auto fault = optional_ints(names, {{&d[0], c[0]}, {&d[1], c[1]}, {&d[2], c[2]}, {&d[3], c[3]}}, first)) {
    return {Step::arc_name, *fault};
  }
  arc.head = node_index_->key(head_name);
  arc.tail = node_index_->key(tail_name);
  node_index_->prefetch(arc.head);
  node_index_->prefetch(arc.tail);

  if (const auto fault = usable(lines, got, first, first + 1)) return {Step::arc_values, *fault};
  Fields values(lines[1]);
  for (std::size_t k = 0; k < std::size(arc.values); ++k) {
    if (const auto fault = required_real(values, arc.values[k], arc_real_columns[k], first + 1)) {
      return {Step::arc_values, *fault};
    }
  }
  return {};
}

}  // namespace graphfile
