// CSV node and arc tables (RFC 4180: fields in double quotes where they
// hold a comma, a quote or a line break, quotes doubled, CRLF or LF), with
// a header row of the shared attribute names: NAME.nodes.csv,
// NAME.arcs.csv and NAME.graph.csv (one row: directed and the five
// defaults).  With --neo4j the headers are those of Neo4j's bulk importer.
//
// The reader is our own, a small state machine that streams the tables:
// the one CSV library Debian has for C or C++ (libcsv) reports neither the
// line nor the field of a fault, which every message here names.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/reading.h"
#include "formats/text.h"
#include "formats/writing.h"

namespace gfformats {
namespace {

using gfcli::excerpt;
using gfclient::format;

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// The records of one table.
class Records {
 public:
  Records(Input &input, Builder &builder, std::size_t limit)
      : input_(input), scanner_(input), builder_(builder), limit_(limit) {
    // A byte order mark, as some spreadsheets write, is no part of the
    // first field.
    if (scanner_.peek() == 0xEF) {
      scanner_.get();
      if (scanner_.get() != 0xBB || scanner_.get() != 0xBF) {
        builder_.refuse(Where{N_("line %lld"), 1}, _("the table begins with a broken byte order mark"));
      }
    }
  }

  // The next record into `fields` (their count in `count`); false at the
  // end.  An empty line ends no record but is skipped.
  bool next(std::vector<std::string> &fields, std::size_t &count) {
    for (;;) {
      line_ = scanner_.line();
      if (scanner_.peek() < 0) return false;
      count = 0;
      record_bytes_ = 0;
      bool more = true;
      while (more) {
        if (fields.size() <= count) fields.emplace_back();
        std::string &field = fields[count++];
        field.clear();
        more = read_field(field);
      }
      if (count == 1 && fields[0].empty() && !quoted_) continue;  // an empty line
      return true;
    }
  }

  long long line() const { return line_; }

 private:
  // One field; true when a comma follows it, false at the record's end.
  bool read_field(std::string &field) {
    quoted_ = false;
    int c = scanner_.peek();
    if (c == '"') {
      quoted_ = true;
      const long long opened = scanner_.line();
      scanner_.get();
      for (;;) {
        c = scanner_.get();
        if (c < 0) builder_.refuse(Where{N_("line %lld"), opened}, _("a quoted field is not closed"));
        if (c == '"') {
          if (scanner_.peek() == '"') {
            scanner_.get();
            field += '"';
            continue;
          }
          break;
        }
        field += static_cast<char>(c);
        count_byte();
      }
      c = scanner_.peek();
      if (c != ',' && c != '\n' && c != '\r' && c >= 0) {
        builder_.refuse(Where{N_("line %lld"), scanner_.line()}, _("text follows the closing quote of a field"));
      }
    } else {
      for (;;) {
        c = scanner_.peek();
        if (c < 0 || c == ',' || c == '\n' || c == '\r') break;
        if (c == '"') {
          builder_.refuse(Where{N_("line %lld"), scanner_.line()},
                          _("a double quote inside a field that does not begin with one"));
        }
        field += static_cast<char>(scanner_.get());
        count_byte();
      }
    }
    if (c == ',') {
      scanner_.get();
      return true;
    }
    if (c == '\r') {
      scanner_.get();
      if (scanner_.peek() == '\n') scanner_.get();
    } else if (c == '\n') {
      scanner_.get();
    }
    return false;
  }

  // A record longer than the limit (--max-size) is refused before more of
  // it is read: its fields cost memory as they grow.
  void count_byte() {
    if (++record_bytes_ > limit_) refuse_long_line(input_, line_, limit_);
  }

  Input &input_;
  Scanner scanner_;
  Builder &builder_;
  std::size_t limit_, record_bytes_ = 0;
  long long line_ = 1;
  bool quoted_ = false;
};

// A header's column: what it stands for, with Neo4j's ":type" and ID
// spaces taken off.
enum class Column { attribute, key, name, label, source, target, ignored };

struct Heading {
  Column column = Column::attribute;
  std::string name;  // the attribute's name
  int slot = -1;     // its slot in the builder, for the nodes' or the arcs' table
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char &c : out) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return out;
}

// A header's column.  Its name is matched without regard to case, as the
// tables of Gephi ("Source", "Target", "Id", "Label", "Weight") and of most
// published data sets spell it; a name that is none of ours stays as the
// file spells it, for the note that it was left out.
Heading heading_of(std::string_view text, bool nodes) {
  Heading h;
  std::string_view base = text;
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    base = text.substr(0, colon);
    std::string_view kind = text.substr(colon + 1);
    if (const std::size_t paren = kind.find('('); paren != std::string_view::npos) kind = kind.substr(0, paren);
    if (kind == "ID") return {nodes ? Column::key : Column::attribute, std::string(base.empty() ? "id" : base)};
    if (kind == "START_ID") return {Column::source, {}};
    if (kind == "END_ID") return {Column::target, {}};
    if (kind == "LABEL" || kind == "TYPE" || kind == "IGNORE") return {Column::ignored, {}};
  }
  const std::string name = lower(base);
  const bool ours = name == "source" || name == "target" || name == "id" || name == "name" || name == "label" ||
                    Builder::slot(nodes ? Domain::node : Domain::arc, name) >= 0;
  h.name = ours ? name : std::string(base);
  if (!nodes && name == "source") h.column = Column::source;
  if (!nodes && name == "target") h.column = Column::target;
  if (nodes && name == "id") h.column = Column::key;
  if (name == "name") h.column = Column::name;
  if (name == "label") h.column = Column::label;
  return h;
}

class CsvReader {
 public:
  CsvReader(Input &arcs, const ReadOptions &options) : builder_(arcs, options), line_limit_(options.max_whole_bytes) {}

  Imported read(Input *graph, Input *nodes, Input &arcs) {
    if (graph != nullptr) read_graph(*graph);
    if (nodes != nullptr) read_nodes(*nodes);
    read_arcs(arcs, nodes != nullptr);
    return builder_.finish();
  }

 private:
  std::vector<Heading> header(Records &records, bool nodes) {
    std::size_t count = 0;
    if (!records.next(fields_, count)) builder_.refuse(_("the table is empty: it has no header row"));
    std::vector<Heading> headings;
    for (std::size_t i = 0; i < count; ++i) {
      headings.push_back(heading_of(fields_[i], nodes));
      headings.back().slot = Builder::slot(nodes ? Domain::node : Domain::arc, headings.back().name);
    }
    // A label names the node or arc where no column "name" does (and where
    // it is not empty); beside one, it is an attribute like any other.
    const bool named =
        std::any_of(headings.begin(), headings.end(), [](const Heading &h) { return h.column == Column::name; });
    for (Heading &h : headings) {
      if (named && h.column == Column::label) h.column = Column::attribute;
    }
    return headings;
  }

  void check_width(const Records &records, std::size_t count, std::size_t columns) {
    if (count != columns) {
      builder_.refuse(Where{N_("line %lld"), records.line()},
                      format(_("the row has %zu fields, and the header %zu"), count, columns));
    }
  }

  void read_graph(Input &input) {
    builder_.set_source(input.source());
    Records records(input, builder_, line_limit_);
    const std::vector<Heading> headings = header(records, false);
    std::size_t count = 0;
    int rows = 0;
    while (records.next(fields_, count)) {
      check_width(records, count, headings.size());
      if (++rows > 1) builder_.refuse(Where{N_("line %lld"), records.line()}, _("the graph's table has two rows"));
      for (std::size_t i = 0; i < count; ++i) {
        if (headings[i].column == Column::ignored || fields_[i].empty()) continue;
        builder_.graph_value(headings[i].name, Value::of_text(fields_[i]), Where{N_("line %lld"), records.line()});
      }
    }
  }

  void read_nodes(Input &input) {
    builder_.set_source(input.source());
    Records records(input, builder_, line_limit_);
    const std::vector<Heading> headings = header(records, true);
    std::ptrdiff_t key = -1, name = -1;
    for (std::size_t i = 0; i < headings.size(); ++i) {
      if (headings[i].column == Column::key) key = static_cast<std::ptrdiff_t>(i);
      if (headings[i].column == Column::name || headings[i].column == Column::label) {
        name = static_cast<std::ptrdiff_t>(i);
      }
    }
    if (key < 0) key = name;
    if (key < 0) builder_.refuse(Where{N_("line %lld"), 1}, _("the nodes' table has no column \"name\" or \"id\""));
    std::size_t count = 0;
    while (records.next(fields_, count)) {
      check_width(records, count, headings.size());
      const Where where{N_("line %lld"), records.line()};
      builder_.begin_node(fields_[static_cast<std::size_t>(key)], where);
      for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<std::ptrdiff_t>(i) == key && key != name) continue;
        if (headings[i].column == Column::ignored) continue;
        const bool label = headings[i].column == Column::label;
        if (fields_[i].empty() && (static_cast<std::ptrdiff_t>(i) != name || label)) continue;  // absent
        if (headings[i].column == Column::name || label) {
          builder_.node_value("name", Value::of_text(fields_[i]));
        } else {
          builder_.node_slot_value(headings[i].slot, headings[i].name, Value::of_text(fields_[i]));
        }
      }
      builder_.end_node();
    }
  }

  void read_arcs(Input &input, bool with_nodes) {
    builder_.set_source(input.source());
    Records records(input, builder_, line_limit_);
    const std::vector<Heading> headings = header(records, false);
    std::ptrdiff_t source = -1, target = -1;
    for (std::size_t i = 0; i < headings.size(); ++i) {
      if (headings[i].column == Column::source) source = static_cast<std::ptrdiff_t>(i);
      if (headings[i].column == Column::target) target = static_cast<std::ptrdiff_t>(i);
    }
    if (source < 0 || target < 0) {
      builder_.refuse(Where{N_("line %lld"), 1}, _("the arcs' table has no columns \"source\" and \"target\""));
    }
    std::size_t count = 0;
    while (records.next(fields_, count)) {
      check_width(records, count, headings.size());
      const Where where{N_("line %lld"), records.line()};
      const std::string &tail = fields_[static_cast<std::size_t>(source)];
      const std::string &head = fields_[static_cast<std::size_t>(target)];
      if (with_nodes) {
        builder_.begin_arc(tail, head, where);
      } else {
        const int t = builder_.node_of(tail, where);
        const int h = builder_.node_of(head, where);
        builder_.begin_arc(t, h, where);
      }
      for (std::size_t i = 0; i < count; ++i) {
        const Column column = headings[i].column;
        if (column == Column::source || column == Column::target || column == Column::ignored) continue;
        // Gephi's column Type says whether each edge is directed: the
        // graph's kind, which a .graph file holds once.
        if (column == Column::attribute && headings[i].slot < 0 && lower(headings[i].name) == "type") {
          const std::string kind = lower(gfcli::trim(fields_[i]));
          if (kind == "directed" || kind == "undirected") {
            builder_.set_directed(kind == "directed", where);
            continue;
          }
        }
        if (fields_[i].empty() && column != Column::name) continue;
        if (column == Column::name || column == Column::label) {
          builder_.arc_value("name", Value::of_text(fields_[i]));
        } else {
          builder_.arc_slot_value(headings[i].slot, headings[i].name, Value::of_text(fields_[i]));
        }
      }
      builder_.end_arc();
    }
  }

  Builder builder_;
  std::size_t line_limit_;  // the longest record read (--max-size)
  std::vector<std::string> fields_;
};

bool exists(const std::string &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void put_field(std::string &out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos && !text.empty()) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A real as pandas, DuckDB, Spark and Neo4j (Java's Double) read it.
void put_csv_real(std::string &out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
  } else if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
  } else {
    put_real(out, value);
  }
}

void put_heading(std::string &out, const Attribute &a, bool neo4j) {
  out += ',';
  out += a.name;
  if (neo4j) out += a.kind == Kind::integer ? ":int" : ":double";
}

}  // namespace

Imported read_csv_tables(Input *graph, Input *nodes, Input &arcs, const ReadOptions &options) {
  return CsvReader(arcs, options).read(graph, nodes, arcs);
}

Imported read_csv(Input &input, const ReadOptions &options) {
  const std::string &path = input.path();
  if (path.empty()) return read_csv_tables(nullptr, nullptr, input, options);
  const std::string stem = csv_stem(path);
  const std::string arcs_path = stem + ".arcs.csv";
  const bool given_arcs = path == arcs_path || (path != stem + ".nodes.csv" && path != stem + ".graph.csv");
  std::optional<Input> arcs, nodes, graph;
  if (!given_arcs) arcs.emplace(Input::open(arcs_path));
  if (path != stem + ".nodes.csv" && exists(stem + ".nodes.csv")) nodes.emplace(Input::open(stem + ".nodes.csv"));
  if (path != stem + ".graph.csv" && exists(stem + ".graph.csv")) graph.emplace(Input::open(stem + ".graph.csv"));
  Input &arcs_input = given_arcs ? input : *arcs;
  Input *nodes_input = path == stem + ".nodes.csv" ? &input : (nodes ? &*nodes : nullptr);
  Input *graph_input = path == stem + ".graph.csv" ? &input : (graph ? &*graph : nullptr);
  return read_csv_tables(graph_input, nodes_input, arcs_input, options);
}

std::vector<std::string> write_csv(const Graph &g, const WriteOptions &options, Sink &sink) {
  const bool neo4j = options.neo4j;
  Stream nodes_stream(sink, ".nodes.csv"), arcs_stream(sink, ".arcs.csv"), graph_stream(sink, ".graph.csv");
  std::string &graph = graph_stream.text();
  graph += graph_fields[0].name;
  for (std::size_t i = 1; i < graph_fields.size(); ++i) graph += std::string(",") + std::string(graph_fields[i].name);
  graph += "\r\n";
  for (std::size_t i = 0; i < graph_fields.size(); ++i) {
    if (i > 0) graph += ',';
    put_int(graph, g.*graph_fields[i].graph_field);
  }
  graph += "\r\n";

  std::string &nodes = nodes_stream.text();
  nodes += neo4j ? "name:ID" : "name";
  for (const Attribute &a : node_fields) put_heading(nodes, a, neo4j);
  nodes += neo4j ? ",fill,:LABEL\r\n" : ",fill\r\n";
  for (std::size_t k = 0; k < g.node_name.size(); ++k) {
    put_field(nodes, g.node_name[k]);
    for (const Attribute &a : node_fields) {
      nodes += ',';
      if (a.kind == Kind::integer) {
        put_int(nodes, (g.*a.ints)[k]);
      } else {
        put_csv_real(nodes, (g.*a.reals)[k]);
      }
    }
    nodes += ',';
    nodes += fill_of(g.node_color[k]);
    nodes += neo4j ? ",Node\r\n" : "\r\n";
    nodes_stream.flush_if_full();
  }

  std::string &arcs = arcs_stream.text();
  arcs += neo4j ? ":START_ID,:END_ID,name" : "source,target,name";
  for (const Attribute &a : arc_fields) put_heading(arcs, a, neo4j);
  arcs += neo4j ? ",fill,:TYPE\r\n" : ",fill\r\n";
  for (std::size_t k = 0; k < g.arc_name.size(); ++k) {
    put_field(arcs, g.node_name[static_cast<std::size_t>(g.tail[k] - 1)]);
    arcs += ',';
    put_field(arcs, g.node_name[static_cast<std::size_t>(g.head[k] - 1)]);
    arcs += ',';
    put_field(arcs, g.arc_name[k]);
    for (const Attribute &a : arc_fields) {
      arcs += ',';
      if (a.kind == Kind::integer) {
        put_int(arcs, (g.*a.ints)[k]);
      } else {
        put_csv_real(arcs, (g.*a.reals)[k]);
      }
    }
    arcs += ',';
    arcs += fill_of(g.arc_color[k]);
    arcs += neo4j ? ",ARC\r\n" : "\r\n";
    arcs_stream.flush_if_full();
  }
  nodes_stream.close();
  arcs_stream.close();
  graph_stream.close();
  return {};
}

}  // namespace gfformats
