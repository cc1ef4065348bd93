// Pajek ".net": "*Vertices N" with lines "id "label" x y [shape]
// [key value]...", then "*Arcs" or "*Edges" with lines "tail head
// [weight] [key value]..." (or "*Arcslist"/"*Edgeslist": "tail head
// head ...", or "*Matrix": a row of N weights per vertex), read line by
// line.  A network of several relations names each in its sections'
// headers ("*Arcs :2 \"likes\""): an arc keeps its relation's number as
// its colour number, and a note lists the relations.
#include <algorithm>
#include <climits>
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

// The words of a line: blank-separated, a word in double quotes kept whole.
bool split(std::string_view line, std::vector<std::string> &words, std::size_t &count) {
  count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    if (words.size() <= count) words.emplace_back();
    std::string &word = words[count++];
    word.clear();
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      word.assign(line.substr(i + 1, close - i - 1));
      i = close + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
  }
  return true;
}

bool starts_with_lower(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// Pajek's own keys of a vertex or an arc, under the names of the table.
std::string_view vertex_key(std::string_view key) {
  if (key == "x_fact" || key == "y_fact" || key == "ic" || key == "bc" || key == "bw" || key == "lc" || key == "la" ||
      key == "lr" || key == "lphi" || key == "fos" || key == "font" || key == "q" || key == "phi" || key == "r") {
    return {};
  }
  return key;
}

std::string_view arc_key(std::string_view key) {
  if (key == "l") return name_attribute;
  if (key == "w") return "width";
  if (key == "c" || key == "p" || key == "s" || key == "a" || key == "ap" || key == "lc" || key == "fos" ||
      key == "font" || key == "lp" || key == "lr" || key == "lphi" || key == "k" || key == "h1" || key == "h2" ||
      key == "a1" || key == "a2" || key == "b") {
    return {};
  }
  return key;
}

bool is_number(std::string_view word) {
  return gfcli::parse_real(word).has_value();
}

class PajekReader {
 public:
  PajekReader(Input &input, const ReadOptions &options)
      : scanner_(input), builder_(input, options), line_limit_(options.max_whole_bytes) {}

  Imported read() {
    enum class Section { none, vertices, arcs, edges, arcslist, edgeslist, matrix } section = Section::none;
    long long vertices = -1, listed = 0, row = 0;
    std::string line;
    std::vector<std::string> words;
    std::size_t count = 0;
    bool first = true;
    while (next_line(line)) {
      const Where where{N_("line %lld"), line_};
      std::string_view text = gfcli::trim(line);
      // A byte order mark, as some editors write, before the first line.
      if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text = gfcli::trim(text.substr(3));
      first = false;
      if (text.empty() || text[0] == '%') continue;
      if (text[0] == '*') {
        if (starts_with_lower(text, "*vertices")) {
          if (vertices >= 0) builder_.refuse(where, _("a second *Vertices section"));
          split(text, words, count);
          const auto n = count >= 2 ? gfcli::parse_integer(words[1]) : std::nullopt;
          if (!n || *n < 0 || *n > INT_MAX) builder_.refuse(where, _("*Vertices is not followed by a count"));
          if (count >= 3) builder_.refuse(where, _("a two-mode network, which a .graph file cannot hold"));
          // Vertices that no line lists cost the file nothing: their count
          // is bounded by the file's size, so that a few bytes cannot ask
          // for millions of nodes.
          const auto bytes = scanner_.input().size();
          const long long most = bytes ? 65536 + 16 * static_cast<long long>(*bytes) : (1LL << 24);
          if (*n > most) {
            builder_.refuse(where, format(_("*Vertices says %lld vertices, more than the %lld a file of this size "
                                            "is read with"),
                                          static_cast<long long>(*n), most));
          }
          vertices = *n;
          section = Section::vertices;
          continue;
        }
        if (starts_with_lower(text, "*arcslist")) {
          section = Section::arcslist;
        } else if (starts_with_lower(text, "*edgeslist")) {
          section = Section::edgeslist;
        } else if (starts_with_lower(text, "*arcs")) {
          section = Section::arcs;
        } else if (starts_with_lower(text, "*edges")) {
          section = Section::edges;
        } else if (starts_with_lower(text, "*matrix")) {
          section = Section::matrix, row = 0;
        } else if (starts_with_lower(text, "*network")) {
          continue;
        } else {
          builder_.refuse(where, format(_("the section \"%s\" is not one a .graph file can hold"),
                                        excerpt(text.substr(0, text.find(' '))).c_str()));
        }
        if (vertices < 0) builder_.refuse(where, _("arcs come before *Vertices"));
        fill_vertices(vertices, listed);
        const bool directed = section != Section::edges && section != Section::edgeslist;
        (directed ? arc_sections_ : edge_sections_) = true;
        relation(text, where);
        continue;
      }
      if (!split(text, words, count)) builder_.refuse(where, _("a quoted label is not closed"));
      switch (section) {
        case Section::none:
          builder_.refuse(where, _("the file does not begin with *Vertices"));
        case Section::vertices:
          vertex(words, count, vertices, listed, where);
          break;
        case Section::arcs:
        case Section::edges:
          kind(section == Section::arcs, where);
          arc(words, count, vertices, where);
          break;
        case Section::arcslist:
        case Section::edgeslist:
          kind(section == Section::arcslist, where);
          for (std::size_t i = 1; i < count; ++i) {
            builder_.begin_arc(end(words[0], vertices, where), end(words[i], vertices, where), where);
            give_relation();
            builder_.end_arc();
          }
          break;
        case Section::matrix:
          kind(true, where);
          matrix_row(words, count, vertices, ++row, where);
          break;
      }
    }
    if (vertices < 0) builder_.refuse(_("the file has no *Vertices section"));
    fill_vertices(vertices, listed);
    // The kind of the lines given; without any, of the sections: an empty
    // *Arcs before *Edges does not make the edges arcs.
    const bool directed = kind_ != LineKind::none ? kind_ == LineKind::arcs : arc_sections_ && !edge_sections_;
    builder_.set_directed(directed, Where{N_("line %lld"), line_});
    if (!relations_.empty()) {
      std::string list;
      for (const std::string &r : relations_) list += (list.empty() ? "" : ", ") + r;
      builder_.note(format(_("the file's relations were kept as the arcs' colour numbers: %s"), list.c_str()));
    }
    return builder_.finish();
  }

 private:
  // A line at a time, of at most the input limit (--max-size).
  bool next_line(std::string &line) { return scanner_.next_line(line, line_, line_limit_); }

  // Vertices that the section does not list have their number as name.
  void fill_vertices(long long vertices, long long &listed) {
    while (listed < vertices) {
      ++listed;
      builder_.begin_node(std::to_string(listed), Where{N_("vertex %lld"), listed});
      builder_.end_node();
    }
  }

  void vertex(const std::vector<std::string> &words, std::size_t count, long long vertices, long long &listed,
              const Where &where) {
    const auto id = gfcli::parse_integer(words[0]);
    if (!id || *id != listed + 1) {
      builder_.refuse(
          where, format(_("the vertex \"%s\" is not numbered %lld, the next"), excerpt(words[0]).c_str(), listed + 1));
    }
    if (*id > vertices) builder_.refuse(where, format(_("more vertices than the %lld that *Vertices says"), vertices));
    fill_vertices(*id - 1, listed);
    ++listed;
    builder_.begin_node(words[0], where);
    std::size_t i = 1;
    if (count > 1) builder_.node_label(words[i++]);
    // x, y and z as reals, then a shape, then key value pairs.
    if (i + 1 < count && is_number(words[i]) && is_number(words[i + 1])) {
      builder_.node_value("x", Value::of_text(words[i]));
      builder_.node_value("y", Value::of_text(words[i + 1]));
      i += 2;
      if (i < count && is_number(words[i])) ++i;  // z
    }
    if (i < count && (count - i) % 2 == 1) {
      if (words[i] != "ellipse") builder_.left_out(Domain::node, "shape");
      ++i;
    }
    for (; i + 1 < count; i += 2) {
      const std::string_view key = vertex_key(words[i]);
      if (key.empty()) {
        builder_.left_out(Domain::node, words[i]);
      } else {
        builder_.node_value(key, Value::of_text(words[i + 1]));
      }
    }
    builder_.end_node();
  }

  int end(const std::string &word, long long vertices, const Where &where) {
    const auto number = gfcli::parse_integer(word);
    if (!number || *number < 1 || *number > vertices) {
      builder_.refuse(where, format(_("\"%s\" is no vertex number from 1 to %lld"), excerpt(word).c_str(), vertices));
    }
    return static_cast<int>(*number);
  }

  void arc(const std::vector<std::string> &words, std::size_t count, long long vertices, const Where &where) {
    if (count < 2) builder_.refuse(where, _("an arc's line has fewer than two vertex numbers"));
    builder_.begin_arc(end(words[0], vertices, where), end(words[1], vertices, where), where);
    give_relation();  // first, so that a colour the line gives wins
    std::size_t i = 2;
    if (i < count && is_number(words[i])) builder_.arc_value("weight", Value::of_text(words[i++]));
    for (; i + 1 < count; i += 2) {
      const std::string_view key = arc_key(words[i]);
      if (key.empty()) {
        builder_.left_out(Domain::arc, words[i]);
      } else {
        builder_.arc_value(key, Value::of_text(words[i + 1]));
      }
    }
    if (i < count) builder_.refuse(where, format(_("the key \"%s\" has no value"), excerpt(words[i]).c_str()));
    builder_.end_arc();
  }

  // The kind of a line of arcs (true) or edges: a .graph file holds one.
  void kind(bool arcs, const Where &where) {
    const LineKind given = arcs ? LineKind::arcs : LineKind::edges;
    if (kind_ != LineKind::none && kind_ != given) {
      builder_.refuse(where, _("the file has both arcs and edges; a .graph file holds edges of one kind"));
    }
    kind_ = given;
  }

  // The relation a section header names (":3 \"hypernym pointers\"", as
  // Pajek writes a network of several), which its arcs keep as their
  // colour number; none (and colour 0) when it names none.
  void relation(std::string_view header, const Where &where) {
    relation_ = 0;
    std::vector<std::string> words;
    std::size_t count = 0;
    if (!split(header, words, count)) builder_.refuse(where, _("a quoted label is not closed"));
    if (count < 2 || words[1].empty() || words[1][0] != ':') return;
    const auto number = gfcli::parse_integer(std::string_view(words[1]).substr(1));
    if (!number || *number < INT_MIN || *number > INT_MAX) {
      builder_.refuse(where, format(_("the relation \"%s\" is not a number"), excerpt(words[1]).c_str()));
    }
    relation_ = static_cast<int>(*number);
    std::string shown = std::to_string(relation_);
    if (count >= 3) shown += " \"" + excerpt(words[2]) + "\"";
    if (std::find(relations_.begin(), relations_.end(), shown) == relations_.end()) relations_.push_back(shown);
  }

  void give_relation() {
    if (relation_ != 0) builder_.arc_value("color", Value::of_integer(relation_));
  }

  // A row of a *Matrix section: the arcs from vertex `row`, one to each
  // vertex whose entry is not 0, weighted by the entry.
  void matrix_row(const std::vector<std::string> &words, std::size_t count, long long vertices, long long row,
                  const Where &where) {
    if (row > vertices) builder_.refuse(where, format(_("the matrix has more rows than the %lld vertices"), vertices));
    if (static_cast<long long>(count) != vertices) {
      builder_.refuse(where,
                      format(_("the matrix's row has %zu entries, and the network %lld vertices"), count, vertices));
    }
    for (std::size_t i = 0; i < count; ++i) {
      const auto entry = gfcli::parse_real(words[i]);
      if (!entry) builder_.refuse(where, format(_("the entry \"%s\" is not a number"), excerpt(words[i]).c_str()));
      if (*entry == 0) continue;
      builder_.begin_arc(static_cast<int>(row), static_cast<int>(i + 1), where);
      builder_.arc_value("weight", Value::of_text(words[i]));
      give_relation();
      builder_.end_arc();
    }
  }

  enum class LineKind { none, arcs, edges };
  Scanner scanner_;
  Builder builder_;
  std::size_t line_limit_;
  long long line_ = 0;
  LineKind kind_ = LineKind::none;
  bool arc_sections_ = false, edge_sections_ = false;
  int relation_ = 0;
  std::vector<std::string> relations_;  // as the note shows them
};

void put_quoted(std::string &out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

}  // namespace

std::vector<std::string> write_pajek(const Graph &g, const WriteOptions &, Sink &sink) {
  check_names_utf8(g, "Pajek");
  for (const auto *names : {&g.node_name, &g.arc_name}) {
    for (const std::string &name : *names) {
      if (name.find('"') != std::string::npos) {
        throw Error(
            format(_("a Pajek file cannot hold the name \"%s\": it holds a double quote"), excerpt(name).c_str()));
      }
    }
  }
  Stream stream(sink);
  std::string &out = stream.text();
  out += "*Vertices ";
  put_int(out, g.node_count());
  out += "\r\n";
  for (std::size_t k = 0; k < g.node_name.size(); ++k) {
    put_int(out, static_cast<long long>(k + 1));
    out += ' ';
    put_quoted(out, g.node_name[k]);
    out += ' ';
    put_int(out, g.node_x[k]);
    out += ' ';
    put_int(out, g.node_y[k]);
    out += " ellipse\r\n";
    stream.flush_if_full();
  }
  out += g.directed != 0 ? "*Arcs\r\n" : "*Edges\r\n";
  bool non_finite = false;
  for (std::size_t k = 0; k < g.arc_name.size(); ++k) {
    put_int(out, g.tail[k]);
    out += ' ';
    put_int(out, g.head[k]);
    out += ' ';
    if (!put_finite_weight(out, g.weight[k])) non_finite = true;
    out += " l ";
    put_quoted(out, g.arc_name[k]);
    out += " w ";
    put_int(out, g.arc_width[k]);
    out += "\r\n";
    stream.flush_if_full();
  }
  stream.close();
  std::vector<std::string> notes;
  notes.push_back(
      _("a Pajek file holds the names, positions, the arcs' weights and widths and whether the "
        "graph is directed; the nodes' types, colours, sizes and demands, the arcs' colours, "
        "highlighted widths, font sizes, costs, capacities, lengths and q values, and the "
        "graph's defaults were left out"));
  if (non_finite) notes.push_back(_("weights that are not finite were written as 0"));
  return notes;
}

Imported read_pajek(Input &input, const ReadOptions &options) {
  return PajekReader(input, options).read();
}

}  // namespace gfformats
