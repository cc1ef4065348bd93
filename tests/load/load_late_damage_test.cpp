// A damaged record after many good ones: the good ones go the quick way,
// some of them read ahead of the one being stored, and the damaged one is
// left to the line-by-line way, which reports it.  The report must be the
// one the same damage gives in the first record, naming the damaged line,
// and the outputs must hold every record before it whole and nothing after
// it, in a small file and past the first block of a large one.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "load_support.h"

namespace {

using loadtest::LoadCall;

// A saved file, and which of its lines hold which record; damage changes
// some lines or cuts the file short, and text() gives the file so changed.
class SavedFile {
 public:
  explicit SavedFile(const std::string &text) : text_(text) {
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) starts_.push_back(start);
    starts_.push_back(text.size());
    arcs = std::stoi(original(4));
    nodes = std::stoi(original(6));
  }
  // Line numbers, from 1, of line k of arc i and of node j.
  long long arc_line(int i, int k) const { return 12 + 2LL * i + k; }
  long long node_line(int j, int k) const { return 18 + 2LL * arcs + 3LL * j + k; }
  long long needed() const { return 17 + 2LL * arcs + 3LL * nodes; }

  // Line `number` as it is now, which may be changed.
  std::string &line(long long number) {
    const auto found = changed_.find(number);
    return found != changed_.end() ? found->second : changed_.emplace(number, original(number)).first->second;
  }
  // Ends the file after line `number`; without its line feed when `feed` is false.
  void cut_after(long long number, bool feed = true) {
    cut_ = number;
    last_line_feed_ = feed;
  }

  std::string text() const {
    std::string out;
    long long at = 1;  // the first line not yet copied
    for (const auto &[number, replacement] : changed_) {
      if (number > cut_) break;
      out.append(text_, starts_[static_cast<std::size_t>(at - 1)],
                 starts_[static_cast<std::size_t>(number - 1)] - starts_[static_cast<std::size_t>(at - 1)]);
      out += replacement + "\n";
      at = number + 1;
    }
    const long long end = std::min<long long>(cut_, static_cast<long long>(starts_.size()) - 1);
    if (at <= end) {
      out.append(text_, starts_[static_cast<std::size_t>(at - 1)],
                 starts_[static_cast<std::size_t>(end)] - starts_[static_cast<std::size_t>(at - 1)]);
    }
    if (!last_line_feed_) out.pop_back();
    return out;
  }

  int arcs = 0;
  int nodes = 0;

 private:
  std::string original(long long number) const {
    const std::size_t start = starts_[static_cast<std::size_t>(number - 1)];
    return text_.substr(start, starts_[static_cast<std::size_t>(number)] - start - 1);
  }

  const std::string &text_;
  std::vector<std::size_t> starts_;  // of each line, and the end of the text
  std::map<long long, std::string> changed_;
  long long cut_ = LLONG_MAX;
  bool last_line_feed_ = true;
};

// Replaces field `k` (from 0) of a line in the writer's form.
std::string with_field(const std::string &line, int k, const std::string &field) {
  std::size_t start = 0;
  for (int i = 0; i < k; ++i) start = line.find(' ', start) + 1;
  const std::size_t end = std::min(line.find(' ', start), line.size());
  return line.substr(0, start) + field + line.substr(end);
}

// The first `k` fields of a line in the writer's form.
std::string first_fields(const std::string &line, int k) {
  std::size_t end = 0;
  for (int i = 0; i < k; ++i) end = line.find(' ', end + (i > 0 ? 1 : 0));
  return k == 0 ? "" : line.substr(0, end);
}

enum class Section { arcs, nodes };

// Which record is damaged, and what its report may name.
struct Place {
  SavedFile &file;
  int record;
  long long line(int k) const {
    return section == Section::arcs ? file.arc_line(record, k) : file.node_line(record, k);
  }
  Section section;
};

struct Damage {
  const char *name;
  Section section;
  std::function<void(const Place &)> apply;
  std::function<std::string(const Place &)> report;
  bool header = false;  // found while the file's lines are counted: no array allocated
};

std::string bad(long long line, const std::string &what) {
  return "Bad graph file. Line " + std::to_string(line) + ": " + what;
}

std::vector<Damage> damages() {
  using P = const Place &;
  // Changes line k of the damaged record.
  const auto change_line = [](int k, const std::function<std::string(const std::string &)> &change) {
    return [k, change](P p) {
      std::string &line = p.file.line(p.line(k));
      line = change(line);
    };
  };
  const auto arc_name = [](P p) { return first_fields(p.file.line(p.line(0)), 1); };
  const auto not_found = [arc_name](const std::string &node) {
    return [arc_name, node](P p) {
      return "Bad graph file. Node \"" + node + "\" referenced by arc \"" + arc_name(p) + "\" not found (line " +
             std::to_string(p.line(0)) + ")";
    };
  };
  const auto at = [](int k, const std::string &what) { return [k, what](P p) { return bad(p.line(k), what); }; };
  const auto nul = [](const std::string &line, std::size_t at) { return line.substr(0, at) + '\0' + line.substr(at); };
  const auto missing = [](const char *column) {
    return std::string("the value of ") + column + " is missing or not a number";
  };
  const auto not_whole = [](const char *column, const std::string &field, const char *kind) {
    return std::string("the value of ") + column + ", \"" + field + "\", is not " + kind;
  };
  return {
      // An arc's first line.
      {"arc line without a name", Section::arcs, change_line(0, [](auto &) { return "\t"; }),
       at(0, "the arc name is missing")},
      {"arc line without a tail", Section::arcs, change_line(0, [](auto &l) { return first_fields(l, 1); }),
       at(0, "the tail node name is missing")},
      {"arc line without a head", Section::arcs, change_line(0, [](auto &l) { return first_fields(l, 2); }),
       at(0, "the head node name is missing")},
      {"NUL after the arc's name", Section::arcs, change_line(0, [nul](auto &l) { return nul(l, l.find(' ')); }),
       at(0, "the line holds a NUL byte")},
      {"NUL at the end of the arc's line", Section::arcs, change_line(0, [nul](auto &l) { return nul(l, l.size()); }),
       at(0, "the line holds a NUL byte")},
      {"colour too large", Section::arcs, change_line(0, [](auto &l) { return with_field(l, 3, "4294967296"); }),
       at(0, "the integer \"4294967296\" does not fit in 32 bits")},
      {"font size too large", Section::arcs, change_line(0, [](auto &l) { return with_field(l, 6, "-2147483649"); }),
       at(0, "the integer \"-2147483649\" does not fit in 32 bits")},
      {"two integers without a blank", Section::arcs, change_line(0, [](auto &l) { return with_field(l, 3, "2+4"); }),
       at(0, not_whole("COLOR", "2+4", "an integer"))},
      {"font size with a letter", Section::arcs, change_line(0, [](auto &l) { return with_field(l, 6, "12x"); }),
       at(0, not_whole("FONTSIZE", "12x", "an integer"))},
      {"head not a node", Section::arcs, change_line(0, [](auto &l) { return with_field(l, 2, "nowhere"); }),
       not_found("nowhere")},
      {"tail not a node", Section::arcs, change_line(0, [](auto &l) { return with_field(l, 1, "nowhere"); }),
       not_found("nowhere")},
      {"neither end a node", Section::arcs,
       change_line(0, [](auto &l) { return with_field(with_field(l, 1, "elsewhere"), 2, "nowhere"); }),
       not_found("nowhere")},
      {"head not a node, reals bad too", Section::arcs,
       [change_line](P p) {
         change_line(0, [](auto &l) { return with_field(l, 2, "nowhere"); })(p);
         change_line(1, [](auto &) { return "x"; })(p);
       },
       not_found("nowhere")},
      // An arc's reals.
      {"first real not a number", Section::arcs, change_line(1, [](auto &l) { return with_field(l, 0, "x"); }),
       at(1, missing("COST"))},
      {"fourth real not a number", Section::arcs, change_line(1, [](auto &l) { return with_field(l, 3, "-"); }),
       at(1, missing("LENGTH"))},
      {"two reals without a blank", Section::arcs,
       change_line(1,
                   [](auto &l) {
                     std::string out = l;
                     return out.erase(first_fields(l, 4).size(), 1);  // the blank before Q WEIGHT
                   }),
       [not_whole](P p) {
         const std::string line = p.file.line(p.line(1));
         const std::size_t start = first_fields(line, 3).size() + 1;
         return bad(p.line(1), not_whole("LENGTH", line.substr(start, line.find(' ', start) - start), "a number"));
       }},
      {"a real with letters after it", Section::arcs,
       change_line(1, [](auto &l) { return with_field(l, 6, "1.000000e+00zzz"); }),
       at(1, not_whole("WEIGHT", "1.000000e+00zzz", "a number"))},
      {"six reals", Section::arcs, change_line(1, [](auto &l) { return first_fields(l, 6); }),
       at(1, missing("WEIGHT"))},
      {"reals line empty", Section::arcs, change_line(1, [](auto &) { return ""; }), at(1, missing("COST"))},
      {"real too large", Section::arcs, change_line(1, [](auto &l) { return with_field(l, 6, "1e999"); }),
       at(1, "the real \"1e999\" is too large for a double")},
      {"hexadecimal real too large", Section::arcs,
       change_line(1, [](auto &l) { return with_field(l, 2, "-0x1p5000"); }),
       at(1, "the real \"-0x1p5000\" is too large for a double")},
      {"NUL inside a real", Section::arcs, change_line(1, [nul](auto &l) { return nul(l, 4); }),
       at(1, "the line holds a NUL byte")},
      {"NUL after the last real", Section::arcs, change_line(1, [nul](auto &l) { return nul(l, l.size()); }),
       at(1, "the line holds a NUL byte")},
      // A node's lines.
      {"node without a name", Section::nodes, change_line(0, [](auto &) { return ""; }),
       at(0, "the node name is missing")},
      {"NUL in a node's name", Section::nodes, change_line(0, [nul](auto &l) { return nul(l, 1); }),
       at(0, "the line holds a NUL byte")},
      {"node type too large", Section::nodes,
       change_line(0, [](auto &l) { return first_fields(l, 1) + " 99999999999"; }),
       at(0, "the integer \"99999999999\" does not fit in 32 bits")},
      {"node type with a letter", Section::nodes, change_line(0, [](auto &l) { return first_fields(l, 1) + " 2x"; }),
       at(0, not_whole("POSSIBLE TYPE", "2x", "an integer"))},
      {"node type a word", Section::nodes, change_line(0, [](auto &l) { return first_fields(l, 1) + " sink"; }),
       at(0, not_whole("POSSIBLE TYPE", "sink", "an integer"))},
      {"letters for digits", Section::nodes, change_line(1, [](auto &l) { return with_field(l, 1, "2OO"); }),
       at(1, not_whole("Y", "2OO", "an integer"))},
      {"display integer too large", Section::nodes,
       change_line(1, [](auto &l) { return with_field(l, 5, "12345678901"); }),
       at(1, "the integer \"12345678901\" does not fit in 32 bits")},
      {"NUL in the display line", Section::nodes, change_line(1, [nul](auto &l) { return nul(l, l.size()); }),
       at(1, "the line holds a NUL byte")},
      {"demand not a number", Section::nodes, change_line(2, [](auto &) { return "x"; }), at(2, missing("DEMAND"))},
      {"demand with letters after it", Section::nodes, change_line(2, [](auto &) { return "0.5zzz"; }),
       at(2, not_whole("DEMAND", "0.5zzz", "a number"))},
      {"demand line empty", Section::nodes, change_line(2, [](auto &) { return ""; }), at(2, missing("DEMAND"))},
      {"demand too large", Section::nodes, change_line(2, [](auto &) { return "-1e400"; }),
       at(2, "the real \"-1e400\" is too large for a double")},
      {"NUL after the demand", Section::nodes, change_line(2, [nul](auto &l) { return nul(l, l.size()); }),
       at(2, "the line holds a NUL byte")},
      // Files that end inside a record: found when the lines are counted.
      {"ends after an arc's first line", Section::arcs, [](P p) { p.file.cut_after(p.line(0)); },
       [](P p) {
         return bad(p.line(1), "the file ends, but its counts need " + std::to_string(p.file.needed()) + " lines");
       },
       true},
      {"ends inside an arc's reals, without a line feed", Section::arcs,
       [](P p) {
         p.file.line(p.line(1)).resize(20);
         p.file.cut_after(p.line(1), false);
       },
       [](P p) {
         return bad(p.line(1) + 1, "the file ends, but its counts need " + std::to_string(p.file.needed()) + " lines");
       },
       true},
      {"ends after a node's display line", Section::nodes, [](P p) { p.file.cut_after(p.line(1)); },
       [](P p) {
         return bad(p.line(2), "the file ends, but its counts need " + std::to_string(p.file.needed()) + " lines");
       },
       true},
  };
}

// True when the record of `call` is the record of `g`, bit for bit.
bool same_node(const LoadCall &call, const gfclient::Graph &g, int j) {
  const fixture::Node n = fixture::node(g, static_cast<std::size_t>(j));
  return call.node_name[j] != nullptr && n.name == call.node_name[j] && n.type == call.node_type[j] &&
         n.x == call.node_x[j] && n.y == call.node_y[j] && n.color == call.node_color[j] &&
         n.diameter == call.node_diameter[j] && n.border == call.node_border[j] &&
         n.font_size == call.node_font_size[j] && loadtest::same_double(n.demand, call.demand[j]);
}
bool same_arc(const LoadCall &call, const gfclient::Graph &g, int i) {
  const fixture::Arc a = fixture::arc(g, static_cast<std::size_t>(i));
  const auto same = loadtest::same_double;
  return call.arc_name[i] != nullptr && a.name == call.arc_name[i] && a.tail == call.tail[i] &&
         a.head == call.head[i] && a.color == call.arc_color[i] && a.width == call.arc_width[i] &&
         a.hiwidth == call.arc_hiwidth[i] && a.font_size == call.arc_font_size[i] && same(a.cost, call.cost[i]) &&
         same(a.min_cap, call.min_cap[i]) && same(a.max_cap, call.max_cap[i]) && same(a.length, call.length[i]) &&
         same(a.q_weight, call.q_weight[i]) && same(a.q_origin, call.q_origin[i]) && same(a.weight, call.weight[i]);
}

class LoadLateDamage : public ::testing::Test {
 protected:
  std::string write(const std::string &text) {
    fixture::write_file(dir_ / "g.graph", text);
    return (dir_ / "g").string();
  }

  // Loads `saved` with `damage` at `record` and checks the report and what
  // the outputs hold.  Returns whether the damaged record's name was stored.
  bool expect_damage(const std::string &saved, const gfclient::Graph &reference, const Damage &damage, int record) {
    SCOPED_TRACE(std::string(damage.name) + ", record " + std::to_string(record));
    SavedFile file(saved);
    const Place place{file, record, damage.section};
    damage.apply(place);
    const std::string report = damage.report(place);
    LoadCall call(write(file.text()));
    call.run();
    EXPECT_EQ(call.located(), std::vector<std::string>{report});
    if (damage.header) {
      EXPECT_TRUE(LoadCall::untouched(call.node_name));
      EXPECT_TRUE(LoadCall::untouched(call.arc_name));
      return false;
    }
    const bool arcs = damage.section == Section::arcs;
    const int nodes_whole = arcs ? file.nodes : record;
    const int arcs_whole = arcs ? record : 0;
    for (int j = 0; j < nodes_whole; ++j) {
      if (!same_node(call, reference, j)) {
        ADD_FAILURE() << "node " << j << " differs from the file's";
        break;
      }
    }
    for (int i = 0; i < arcs_whole; ++i) {
      if (!same_arc(call, reference, i)) {
        ADD_FAILURE() << "arc " << i << " differs from the file's";
        break;
      }
    }
    // Nothing after the damaged record.
    char **const names = arcs ? call.arc_name : call.node_name;
    const int count = arcs ? file.arcs : file.nodes;
    for (int k = record + 1; k < count; ++k) {
      if (names[k] != nullptr) {
        ADD_FAILURE() << "record " << k << " after the damaged one has a name";
        break;
      }
    }
    if (!arcs) {
      EXPECT_EQ(call.arc_name[0], nullptr);
    }
    return names[record] != nullptr;
  }

  // Each damage (of `only`, when given) at the first record, then at each
  // of the later records: the same report for its own line, and the
  // damaged record stored as far.
  void expect_damages(const gfclient::Graph &g, const std::vector<int> &later_arcs, const std::vector<int> &later_nodes,
                      const std::set<std::string> &only = {}) {
    const std::string saved = loadtest::saved_text(g);
    gfclient::Graph reference;
    {
      LoadCall call(write(saved));
      call.run();
      ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
      reference = call.graph();
    }
    for (const Damage &damage : damages()) {
      if (!only.empty() && only.count(damage.name) == 0) continue;
      const bool first_named = expect_damage(saved, reference, damage, 0);
      for (const int record : damage.section == Section::arcs ? later_arcs : later_nodes) {
        EXPECT_EQ(expect_damage(saved, reference, damage, record), first_named)
            << damage.name << ", record " << record << ": its name stored unlike the first record's";
      }
    }
  }

  fixture::TempDir dir_;
};

TEST_F(LoadLateDamage, ReportsAfterManyQuickRecordsAreThoseOfTheFirstRecord) {
  // Records 5 and 9 fall inside and just past the first records read ahead.
  const gfclient::Graph g = fixture::generated(300, 1500, 17);
  expect_damages(g, {5, 9, 777, 1499}, {5, 9, 150, 299});
}

TEST_F(LoadLateDamage, ReportsPastTheFirstBlockNameTheirLines) {
  // Both sections longer than the reader's block, in long records (a
  // load's time goes with its records), and a damage of each kind.
  gfclient::Graph g = fixture::generated(5000, 4000, 19);
  for (std::size_t j = 0; j < g.node_name.size(); ++j) {
    if (j % 4 != 0) g.node_name[j] += std::string(200, 'n');
    const int wide = 100000000 + static_cast<int>(j) * 7919;
    g.node_x[j] = g.node_font_size[j] = -wide;
    g.node_y[j] = g.node_color[j] = g.node_diameter[j] = g.node_border[j] = wide;
  }
  for (std::string &name : g.arc_name) name += std::string(150, 'a');
  const std::string saved = loadtest::saved_text(g);
  const std::size_t nodes_start = saved.find("DEMAND\n\n");
  ASSERT_GT(nodes_start, std::size_t{1} << 20) << "the arcs should fill more than a block";
  ASSERT_GT(saved.size() - nodes_start, std::size_t{1} << 20) << "the nodes should fill more than a block";
  expect_damages(g, {3999}, {4999},
                 {"NUL after the arc's name", "head not a node", "fourth real not a number", "real too large",
                  "ends inside an arc's reals, without a line feed", "node type too large", "NUL in the display line",
                  "demand not a number", "ends after a node's display line"});
}

}  // namespace
