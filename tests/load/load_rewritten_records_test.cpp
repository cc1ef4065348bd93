// A record loads the same whichever way the loader reads it.  The writer's
// form of a node or an arc is read the quick way; any other form of the
// same values (other forms of its numbers, other blanks, dropped zeros, text
// after the last field, other line ends) sends that record the line-by-line
// way.  Files whose records are rewritten so, a few or many, at block edges,
// around a name longer than a block, first or last, must load as the file
// the writer gave, field for field and bit for bit, without a report.
#include <gtest/gtest.h>

#include <locale.h>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "graph_fixture.h"
#include "load_support.h"

namespace {

using loadtest::LoadCall;

constexpr std::size_t block = std::size_t{1} << 20;  // the reader's block

// Node names of 1 to 20 bytes, all distinct, some with UTF-8, DEL or a
// control byte (which the quick way leaves to the line-by-line way).
std::string node_name(int j) {
  const std::string id = std::to_string(j);
  const std::size_t size = 1 + static_cast<std::size_t>(j * 7 % 20);
  std::string name = id.size() >= size ? id : std::string(size - id.size(), 'q') + id;
  if (j % 23 == 5) name = "ü" + name;
  if (j % 29 == 6) name += "\x7f";
  if (j % 31 == 7) name = "c\x01" + name;
  return name;
}

// A generated graph with every attribute filled, names of many lengths,
// trailing zeros the line-by-line way may drop, and numbers the quick way
// leaves to it: ten digits, exponents out of its range, reals not finite.
gfclient::Graph varied_graph(int nodes, int arcs, unsigned seed) {
  gfclient::Graph g = fixture::generated(nodes, arcs, seed);
  for (int j = 0; j < nodes; ++j) {
    const auto k = static_cast<std::size_t>(j);
    g.node_name[k] = node_name(j);
    if (j % 5 == 0) g.node_font_size[k] = g.node_border[k] = 0;
    if (j % 10 == 0) g.node_diameter[k] = 0;
  }
  for (int i = 0; i < arcs; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (i % 4 == 0) g.arc_font_size[k] = 0;
    if (i % 8 == 0) g.arc_hiwidth[k] = 0;
    if (i % 16 == 0) g.arc_width[k] = g.arc_color[k] = 0;
  }
  // Records counted round the sections, so that a small graph takes them too.
  const std::size_t n = g.node_name.size(), a = g.arc_name.size();
  g.node_x.at(3 % n) = INT_MIN;
  g.node_y.at(3 % n) = INT_MAX;
  g.node_color.at(4 % n) = 999999999;
  g.node_diameter.at(4 % n) = -999999999;
  g.node_type.at(4 % n) = 2;
  g.demand.at(6 % n) = 1e-30;
  g.demand.at(7 % n) = -3.5e40;
  g.demand.at(8 % n) = -0.0;
  g.demand.at(9 % n) = std::numeric_limits<double>::infinity();
  g.demand.at(10 % n) = std::numeric_limits<double>::quiet_NaN();
  g.demand.at(11 % n) = 5e-324;
  g.demand.at(12 % n) = -1.2345678e-16;
  g.cost.at(3 % a) = 1e300;
  g.weight.at(3 % a) = -1e-300;
  g.arc_color.at(5 % a) = INT_MIN;
  g.arc_font_size.at(5 % a) = 1234567890;
  g.min_cap.at(6 % a) = -std::numeric_limits<double>::infinity();
  g.length.at(7 % a) = 9.999999e28;
  g.q_origin.at(7 % a) = -1e29;
  return g;
}

// The fields of a line in the writer's form, one space between them.
std::vector<std::string> split(const std::string &line) {
  std::vector<std::string> fields;
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t space = std::min(line.find(' ', start), line.size());
    fields.push_back(line.substr(start, space - start));
    start = space + 1;
  }
  return fields;
}

std::string joined(const std::vector<std::string> &fields) {
  std::string line;
  for (const std::string &field : fields) line += (line.empty() ? "" : " ") + field;
  return line;
}

// Other texts of the same values, and other blanks around them.
class Rewriter {
 public:
  explicit Rewriter(unsigned seed) : random_(seed) {}
  Rewriter(const Rewriter &) = delete;
  Rewriter &operator=(const Rewriter &) = delete;

  bool chance(int one_in) { return random_() % static_cast<unsigned>(one_in) == 0; }
  std::size_t below(std::size_t n) { return random_() % n; }

  // A real that reads as the double `text` (in the writer's form) reads as.
  std::string real(const std::string &text) {
    const double value = loadtest::c_strtod(text);
    if (!std::isfinite(value)) {
      std::string upper = text;
      for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return text[0] == '-' || chance(2) ? upper : "+" + text;
    }
    const bool negative = text[0] == '-';
    const std::string sign = negative ? "-" : "";
    const std::string digits = text.substr(negative ? 1 : 0);  // d.dddddde+dd
    const int exponent = std::stoi(digits.substr(9));
    char out[64];
    switch (below(8)) {
      case 0:
        (void)std::snprintf(out, sizeof out, "%.17g", value);
        return out;
      case 1:
        (void)std::snprintf(out, sizeof out, "%a", value);
        return out;
      case 2:
        return negative ? "-00" + digits : "+" + text;
      case 3:  // three exponent digits
        return sign + digits.substr(0, 10) + "0" + digits.substr(10);
      case 4:
        return sign + digits.substr(0, 8) + "E" + digits.substr(9);
      case 5:  // the seven digits as an integer
        return sign + digits.substr(0, 1) + digits.substr(2, 6) + "e" + std::to_string(exponent - 6);
      case 6: {  // the mantissa without its trailing zeros
        std::string mantissa = digits.substr(0, 8);
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
        return sign + mantissa + "e" + digits.substr(9);
      }
      default:  // zeros before the first digit
        return sign + "00" + digits;
    }
  }

  // An integer that reads as `text` does.
  std::string integer(const std::string &text) {
    const bool negative = text[0] == '-';
    const std::string digits = text.substr(negative ? 1 : 0);
    switch (below(3)) {
      case 0:
        return negative ? "-0" + digits : "+" + digits;
      case 1:  // more digits than the quick way takes
        return (negative ? "-" : "") + std::string(10, '0') + digits;
      default:
        return (negative ? "-" : "+") + std::string(3, '0') + digits;
    }
  }

  std::string blanks() {
    static const char *const runs[] = {"  ", "\t", " \t ", "\v", "\f", "\r ", "    ", "\t\t"};
    return runs[below(std::size(runs))];
  }

  // `line`, whose first `names` fields are names and the rest numbers
  // (reals or optional integers), rewritten: some numbers in other forms,
  // trailing zero integers dropped, other blanks, text after the last
  // field, a carriage return.  Never the same text.
  std::string line(const std::string &line, int names, bool reals) {
    std::vector<std::string> fields = split(line);
    for (std::size_t k = static_cast<std::size_t>(names); k < fields.size(); ++k) {
      if (chance(2)) fields[k] = reals ? real(fields[k]) : integer(fields[k]);
    }
    // Text may follow a line's last field, not stand where a field is left
    // off (a plain node's type, or dropped zeros): there it is a damaged field.
    bool whole = fields.size() > static_cast<std::size_t>(names);
    if (!reals && chance(3)) {
      while (fields.size() > static_cast<std::size_t>(names) && fields.back() == "0") {
        fields.pop_back();
        whole = false;
      }
    }
    std::string out;
    if (chance(6)) out = chance(2) ? " " : "\t";
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (k > 0) out += chance(3) ? blanks() : " ";
      out += fields[k];
    }
    if (whole && chance(5)) out += std::vector<std::string>{" x", " and more", " #7", "\tz 1 2"}[below(4)];
    if (chance(6)) out += chance(2) ? " " : "\t";
    if (out == line || chance(6)) out += "\r";
    return out;
  }

 private:
  std::mt19937 random_;
};

// The lines of a saved file and which of them hold which record.
struct SavedFile {
  explicit SavedFile(const std::string &text) : lines(loadtest::lines_of(text)) {
    arcs = std::stoi(lines.at(3));
    nodes = std::stoi(lines.at(5));
  }
  // Indexes into `lines` of an arc's two lines, of a node's three.
  std::size_t arc_line(int i, int k) const { return 11 + 2 * static_cast<std::size_t>(i) + k; }
  std::size_t node_line(int j, int k) const {
    return 11 + 2 * static_cast<std::size_t>(arcs) + 6 + 3 * static_cast<std::size_t>(j) + k;
  }

  void rewrite_arc(Rewriter &r, int i) {
    std::string &first = lines[arc_line(i, 0)];
    std::string &second = lines[arc_line(i, 1)];
    first = r.line(first, 3, false);
    second = r.line(second, 0, true);
  }
  void rewrite_node(Rewriter &r, int j) {
    for (int k = 0; k < 3; ++k) {
      std::string &line = lines[node_line(j, k)];
      line = r.line(line, k == 0 ? 1 : 0, k == 2);
    }
  }
  // Rewrites the arcs for which `arc` holds and the nodes for which `node` does.
  void rewrite(Rewriter &r, const std::function<bool(int)> &arc, const std::function<bool(int)> &node) {
    for (int i = 0; i < arcs; ++i) {
      if (arc(i)) rewrite_arc(r, i);
    }
    for (int j = 0; j < nodes; ++j) {
      if (node(j)) rewrite_node(r, j);
    }
  }
  std::string text(bool last_line_feed = true) const {
    std::string out = loadtest::join_lines(lines);
    if (!last_line_feed) out.pop_back();
    return out;
  }

  std::vector<std::string> lines;
  int arcs = 0;
  int nodes = 0;
};

bool same_graph(const gfclient::Graph &a, const gfclient::Graph &b) {
  const auto same = loadtest::same_double;
  if (std::tie(a.directed, a.default_node_diameter, a.default_node_border, a.default_arc_width,
               a.default_hilited_arc_width, a.default_font_size) !=
          std::tie(b.directed, b.default_node_diameter, b.default_node_border, b.default_arc_width,
                   b.default_hilited_arc_width, b.default_font_size) ||
      a.node_name.size() != b.node_name.size() || a.arc_name.size() != b.arc_name.size()) {
    return false;
  }
  for (std::size_t j = 0; j < a.node_name.size(); ++j) {
    const fixture::Node x = fixture::node(a, j);
    const fixture::Node y = fixture::node(b, j);
    if (x.name != y.name ||
        std::tie(x.type, x.x, x.y, x.color, x.diameter, x.border, x.font_size) !=
            std::tie(y.type, y.x, y.y, y.color, y.diameter, y.border, y.font_size) ||
        !same(x.demand, y.demand)) {
      return false;
    }
  }
  for (std::size_t i = 0; i < a.arc_name.size(); ++i) {
    const fixture::Arc x = fixture::arc(a, i);
    const fixture::Arc y = fixture::arc(b, i);
    if (x.name != y.name ||
        std::tie(x.tail, x.head, x.color, x.width, x.hiwidth, x.font_size) !=
            std::tie(y.tail, y.head, y.color, y.width, y.hiwidth, y.font_size) ||
        !same(x.cost, y.cost) || !same(x.min_cap, y.min_cap) || !same(x.max_cap, y.max_cap) ||
        !same(x.length, y.length) || !same(x.q_weight, y.q_weight) || !same(x.q_origin, y.q_origin) ||
        !same(x.weight, y.weight)) {
      return false;
    }
  }
  return true;
}

class LoadRewritten : public ::testing::Test {
 protected:
  std::string write(const std::string &text) {
    fixture::write_file(dir_ / "g.graph", text);
    return (dir_ / "g").string();
  }
  // The graph that `text`, as the writer gave it, loads as.
  gfclient::Graph reference(const std::string &text) {
    LoadCall call(write(text));
    call.run();
    EXPECT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    return call.graph();
  }
  void expect_loads_as(const std::string &text, const gfclient::Graph &expected) {
    LoadCall call(write(text));
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    EXPECT_EQ(call.arc_count, expected.arc_count());
    EXPECT_EQ(call.node_count, expected.node_count());
    EXPECT_EQ(call.node_count_copy, expected.node_count());
    const gfclient::Graph loaded = call.graph();
    // Compared at once; field by field, with a trace per record, only to
    // tell what differs.
    if (!same_graph(expected, loaded)) loadtest::expect_same_graph(expected, loaded);
  }
  fixture::TempDir dir_;
};

TEST_F(LoadRewritten, RandomRecordsInOtherFormsLoadAsTheWritersForm) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::string saved = loadtest::saved_text(varied_graph(500, 3000, seed));
    const gfclient::Graph expected = reference(saved);
    Rewriter r(seed);
    // From a few records to most of them.
    const int one_in = std::vector<int>{50, 10, 3, 2, 1, 7}[seed - 1];
    SavedFile file(saved);
    file.rewrite(
        r, [&](int) { return r.chance(one_in); }, [&](int) { return r.chance(one_in); });
    expect_loads_as(file.text(seed % 2 == 0), expected);
  }
}

TEST_F(LoadRewritten, EachFormAloneInEveryRecord) {
  // One kind of change throughout, so that none hides behind another.
  const std::string saved = loadtest::saved_text(varied_graph(300, 1000, 11));
  const gfclient::Graph expected = reference(saved);
  struct Form {
    const char *name;
    std::function<std::string(const std::string &, int, bool)> change;  // line, its names, reals or not
  };
  const auto each_number = [](const std::function<std::string(const std::string &, bool)> &change) {
    return [change](const std::string &line, int names, bool reals) {
      std::vector<std::string> fields = split(line);
      for (std::size_t k = static_cast<std::size_t>(names); k < fields.size(); ++k)
        fields[k] = change(fields[k], reals);
      return joined(fields);
    };
  };
  Rewriter r(12);
  const Form forms[] = {
      {"reals in other forms, integers with signs and zeros",
       each_number([&r](const std::string &f, bool reals) { return reals ? r.real(f) : r.integer(f); })},
      {"integers of more than nine digits", each_number([](const std::string &f, bool reals) {
         return reals || f[0] == '-' ? f : std::string(10, '0') + f;
       })},
      {"tabs between fields",
       [](const std::string &line, int, bool) {
         std::string out = line;
         for (char &c : out) c = c == ' ' ? '\t' : c;
         return out;
       }},
      {"two spaces between fields",
       [](const std::string &line, int, bool) {
         std::string out;
         for (const char c : line) out += c == ' ' ? std::string("  ") : std::string(1, c);
         return out;
       }},
      {"a blank before the first field", [](const std::string &line, int, bool) { return " " + line; }},
      {"a blank after the last field", [](const std::string &line, int, bool) { return line + " "; }},
      {"carriage return line feed", [](const std::string &line, int, bool) { return line + "\r"; }},
      {"trailing zero integers dropped",
       [](const std::string &line, int names, bool reals) {
         std::vector<std::string> fields = split(line);
         while (!reals && fields.size() > static_cast<std::size_t>(names) && fields.back() == "0") fields.pop_back();
         return joined(fields);
       }},
      // A plain node's line gets its type first: a word in its place would be
      // a damaged type.
      {"text after the last field",
       [](const std::string &line, int names, bool) {
         return line + (split(line).size() == static_cast<std::size_t>(names) ? " 0" : "") + " x y 3";
       }},
  };
  for (const Form &form : forms) {
    SCOPED_TRACE(form.name);
    SavedFile file(saved);
    for (int i = 0; i < file.arcs; ++i) {
      std::string &first = file.lines[file.arc_line(i, 0)];
      std::string &second = file.lines[file.arc_line(i, 1)];
      first = form.change(first, 3, false);
      second = form.change(second, 0, true);
    }
    for (int j = 0; j < file.nodes; ++j) {
      for (int k = 0; k < 3; ++k) {
        std::string &line = file.lines[file.node_line(j, k)];
        line = form.change(line, k == 0 ? 1 : 0, k == 2);
      }
    }
    expect_loads_as(file.text(), expected);
    expect_loads_as(file.text(false), expected);
  }
}

TEST_F(LoadRewritten, RecordsAcrossTheEdgesOfTheReadersBlocks) {
  // Both sections longer than a block, every third record rewritten, so
  // that records of both ways meet every block edge and straddle some.
  gfclient::Graph g = varied_graph(12500, 9000, 21);
  for (std::size_t j = 20; j < g.node_name.size(); ++j) {
    // Nine digits each, which the quick way still takes: longer node records.
    const int wide = 100000000 + static_cast<int>(j) * 7919;
    g.node_x[j] = -wide;
    g.node_y[j] = wide;
    g.node_color[j] = wide + 1;
    g.node_diameter[j] = -wide - 2;
    g.node_border[j] = wide + 3;
    if (g.node_font_size[j] != 0) g.node_font_size[j] = -wide - 4;
  }
  const std::string saved = loadtest::saved_text(g);
  SavedFile probe(saved);
  std::size_t arcs_bytes = 0;
  std::size_t nodes_bytes = 0;
  for (int i = 0; i < probe.arcs; ++i) {
    for (int k = 0; k < 2; ++k) arcs_bytes += probe.lines[probe.arc_line(i, k)].size() + 1;
  }
  for (int j = 0; j < probe.nodes; ++j) {
    for (int k = 0; k < 3; ++k) nodes_bytes += probe.lines[probe.node_line(j, k)].size() + 1;
  }
  ASSERT_GT(arcs_bytes, block) << "the arcs should fill more than a block";
  ASSERT_GT(nodes_bytes, block) << "the nodes should fill more than a block";
  const gfclient::Graph expected = reference(saved);
  for (int phase = 0; phase < 3; ++phase) {
    SCOPED_TRACE("phase " + std::to_string(phase));
    Rewriter r(30 + static_cast<unsigned>(phase));
    SavedFile file(saved);
    file.rewrite(
        r, [phase](int i) { return i % 3 == phase; }, [phase](int j) { return j % 3 == phase; });
    expect_loads_as(file.text(phase != 1), expected);
  }
}

TEST_F(LoadRewritten, NamesLongerThanABlockAmongRecordsOfBothWays) {
  // The reader's buffer grows for a line longer than itself, with records
  // of both ways before and after.
  gfclient::Graph g = varied_graph(200, 600, 41);
  g.node_name[100] = std::string(block + block / 2, 'N');
  g.arc_name[300] = std::string(block + 7, 'A');
  g.tail[301] = 101;  // the long node name twice on one line
  g.head[301] = 101;
  g.head[302] = 101;
  const std::string saved = loadtest::saved_text(g);
  const gfclient::Graph expected = reference(saved);
  for (int phase = 0; phase < 2; ++phase) {
    SCOPED_TRACE("phase " + std::to_string(phase));
    Rewriter r(50 + static_cast<unsigned>(phase));
    SavedFile file(saved);
    file.rewrite(
        r, [phase](int i) { return (i + phase) % 2 == 0; }, [phase](int j) { return (j + phase) % 2 == 0; });
    expect_loads_as(file.text(), expected);
  }
}

TEST_F(LoadRewritten, FirstRecordsOneWayTheRestTheOther) {
  // Nodes entered into the index one way are looked up by arcs read the
  // other way, and names of every length meet both.
  const std::string saved = loadtest::saved_text(varied_graph(600, 2000, 61));
  const gfclient::Graph expected = reference(saved);
  for (const bool first_half : {true, false}) {
    SCOPED_TRACE(first_half ? "first halves rewritten" : "second halves rewritten");
    Rewriter r(first_half ? 62 : 63);
    SavedFile file(saved);
    file.rewrite(
        r, [&](int i) { return (i < file.arcs / 2) == first_half; },
        [&](int j) { return (j < file.nodes / 2) != first_half; });
    expect_loads_as(file.text(), expected);
    SavedFile same(saved);
    same.rewrite(
        r, [&](int i) { return (i < same.arcs / 2) == first_half; },
        [&](int j) { return (j < same.nodes / 2) == first_half; });
    expect_loads_as(same.text(), expected);
  }
}

}  // namespace
