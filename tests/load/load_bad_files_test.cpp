// Files that are not what their counts say: each gets one report that names
// its line, the outputs hold only what was read before it, and nothing is
// read from a line that is not there.  Files that claim huge counts fail
// before anything is allocated for them, and damaged files never crash.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bad_files.h"
#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"

namespace loadtest {
namespace {

// The worked example's lines (from 1): 2 type and defaults, 4 arc count,
// 6 node count, 12 and 13 arc AB, 20 to 22 node A, 23 to 25 node B.
std::string example() {
  return fixture::worked_example_text();
}

// Joins the first `present` of seven values with single blanks, so 3 gives "1.5 0 10" and 0 gives
// an empty line. `present` must not pass 7, the length of the array.
std::string arc_reals(int present) {
  const char *values[] = {"1.5", "0", "10", "2", "0", "0", "1"};
  std::string line;
  for (int k = 0; k < present; ++k) line += std::string(k > 0 ? " " : "") + values[k];
  return line;
}

// Each row edits the worked example in one place and holds the exact report and the stage the load
// had reached. Reports of a short file follow one sum: 17 fixed lines, 2 for each arc and 3 for
// each node. One arc and two nodes need 17 + 2 + 6 = 25 lines, two arcs 27, three nodes 28. The 17
// stands alone when the file ends before its counts. A change to the example's counts or lines
// changes the numbers in these rows.
std::vector<BadFile> bad_file_rows() {
  // Every report that names a line starts with these words; a row adds the number and the rest.
  const std::string bad = "Bad graph file. Line ";
  std::vector<BadFile> rows = {
      // Fewer lines than the counts need: the report names the first line
      // that is not there.
      {"empty file", "", bad + "1: the file ends, but its counts need 17 lines", Stage::header},
      {"one line", loadtest::first_lines(example(), 1), bad + "2: the file ends, but its counts need 17 lines",
       Stage::header},
      {"ends inside the header, counts read", loadtest::first_lines(example(), 9),
       bad + "10: the file ends, but its counts need 25 lines", Stage::header},
      {"ends before the arcs", loadtest::first_lines(example(), 11),
       bad + "12: the file ends, but its counts need 25 lines", Stage::header},
      {"ends before the nodes", loadtest::first_lines(example(), 19),
       bad + "20: the file ends, but its counts need 25 lines", Stage::header},
      {"last line missing", loadtest::first_lines(example(), 24),
       bad + "25: the file ends, but its counts need 25 lines", Stage::header},
      {"an arc's second line missing",
       [] {
         std::vector<std::string> lines = loadtest::lines_of(example());
         lines.erase(lines.begin() + 12);
         return loadtest::join_lines(lines);
       }(),
       bad + "25: the file ends, but its counts need 25 lines", Stage::header},
      {"one arc more than the file holds", with_line(example(), 4, "2"),
       bad + "26: the file ends, but its counts need 27 lines", Stage::header},
      {"one node more than the file holds", with_line(example(), 6, "3"),
       bad + "26: the file ends, but its counts need 28 lines", Stage::header},

      // The graph type and the counts.
      {"line 2 empty", with_line(example(), 2, ""), bad + "2: the graph type is missing", Stage::header},
      {"line 2 blank", with_line(example(), 2, " \t\r"), bad + "2: the graph type is missing", Stage::header},
      {"line 2 not a number", with_line(example(), 2, "directed 20 2 1 3 12"), bad + "2: the graph type is missing",
       Stage::header},
      {"graph type too large", with_line(example(), 2, "-2147483649 20 2 1 3 12"),
       bad + "2: the integer \"-2147483649\" does not fit in 32 bits", Stage::header},
      {"a default too large", with_line(example(), 2, "1 20 2 1 3 2147483648"),
       bad + "2: the integer \"2147483648\" does not fit in 32 bits", Stage::header},
      {"arc count missing", with_line(example(), 4, ""), bad + "4: the number of arcs is missing", Stage::header},
      {"arc count not a number", with_line(example(), 4, "one"), bad + "4: the number of arcs is missing",
       Stage::header},
      {"node count missing", with_line(example(), 6, "\r"), bad + "6: the number of nodes is missing", Stage::header},
      {"arc count negative", with_line(example(), 4, "-1"), bad + "4: the number of arcs -1 is negative",
       Stage::header},
      {"node count negative", with_line(example(), 6, "-2147483648"),
       bad + "6: the number of nodes -2147483648 is negative", Stage::header},
      {"arc count too large", with_line(example(), 4, "2147483648"),
       bad + "4: the integer \"2147483648\" does not fit in 32 bits", Stage::header},
      {"node count too large", with_line(example(), 6, "99999999999999999999"),
       bad + "6: the integer \"99999999999999999999\" does not fit in 32 bits", Stage::header},

      // Nodes.
      {"first node without name", with_line(example(), 20, ""), bad + "20: the node name is missing", Stage::nodes},
      {"second node without name", with_line(example(), 23, "\t "), bad + "23: the node name is missing", Stage::nodes},
      {"node type too large", with_line(example(), 20, "A 4294967298"),
       bad + "20: the integer \"4294967298\" does not fit in 32 bits", Stage::nodes},
      {"node display integer too large", with_line(example(), 24, "300 200 0 20 2 12345678901"),
       bad + "24: the integer \"12345678901\" does not fit in 32 bits", Stage::nodes},
      {"demand missing", with_line(example(), 22, ""), bad + "22: the value of DEMAND is missing or not a number",
       Stage::nodes},
      {"demand not a number", with_line(example(), 25, "minus a half"),
       bad + "25: the value of DEMAND is missing or not a number", Stage::nodes},
      {"demand too large", with_line(example(), 25, "1e999"), bad + "25: the real \"1e999\" is too large for a double",
       Stage::nodes},
      {"demand too large, negative", with_line(example(), 22, "-1e999"),
       bad + "22: the real \"-1e999\" is too large for a double", Stage::nodes},

      // Arcs.
      {"arc without name", with_line(example(), 12, ""), bad + "12: the arc name is missing", Stage::arcs},
      {"arc without tail name", with_line(example(), 12, "AB"), bad + "12: the tail node name is missing", Stage::arcs},
      {"arc without head name", with_line(example(), 12, "AB A\r"), bad + "12: the head node name is missing",
       Stage::arcs},
      {"arc display integer too large", with_line(example(), 12, "AB A B 0 1 3 4294967296"),
       bad + "12: the integer \"4294967296\" does not fit in 32 bits", Stage::arcs},
      {"arc real too large", with_line(example(), 13, "1.5 0 10 1e400 0 0 1"),
       bad + "13: the real \"1e400\" is too large for a double", Stage::arcs},
      {"arc real too large, hexadecimal", with_line(example(), 13, "1.5 0 10 2 0 0x1p99999 1"),
       bad + "13: the real \"0x1p99999\" is too large for a double", Stage::arcs},
      {"arc real not a number", with_line(example(), 13, "1.5 0 ten 2 0 0 1"),
       bad + "13: the value of MAX CAP is missing or not a number", Stage::arcs},

      // NUL bytes and binary garbage.
      {"NUL in line 2", with_line(example(), 2, std::string("1 20\0 2 1 3 12", 14)),
       bad + "2: the line holds a NUL byte", Stage::header},
      {"NUL in a count", with_line(example(), 6, std::string("2\0", 2)), bad + "6: the line holds a NUL byte",
       Stage::header},
      {"NUL in a node name", with_line(example(), 23, std::string("B\0C", 3)), bad + "23: the line holds a NUL byte",
       Stage::nodes},
      {"NUL in an arc line", with_line(example(), 12, std::string("AB A B\0 0 1 3 12", 16)),
       bad + "12: the line holds a NUL byte", Stage::arcs},
      {"NUL alone on an arc's second line", with_line(example(), 13, std::string(1, '\0')),
       bad + "13: the line holds a NUL byte", Stage::arcs},
      {"an image file",
       std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0\x1f\x15\xc4\x89", 33),
       bad + "2: the graph type is missing", Stage::header},
      {"a compressed file",
       std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xcbH\xcd\xc9\xc9\x07\0\x86\xa6\x10\x36\x05\0\0\0", 25),
       bad + "2: the file ends, but its counts need 17 lines", Stage::header},
  };
  // A second arc (lines 14 and 15) after a whole first one.
  const auto two_arcs = [](const std::string &first, const std::string &second) {
    std::vector<std::string> lines = loadtest::lines_of(example());
    lines[3] = "2";
    lines.insert(lines.begin() + 13, {first, second});
    return loadtest::join_lines(lines);
  };
  // Seven good reals, for the rows whose damage is on the second arc's first line.
  const std::string reals = "1 2 3 4 5 6 7";
  rows.push_back(
      {"second arc without tail name", two_arcs("BA", reals), bad + "14: the tail node name is missing", Stage::arcs});
  // Six reals fill the columns up to Q ORIGIN, so the seventh, WEIGHT, is the one reported.
  rows.push_back({"second arc's real missing", two_arcs("BA B A", "1 2 3 4 5 6"),
                  bad + "15: the value of WEIGHT is missing or not a number", Stage::arcs});
  // The size limit holds for negative and hexadecimal reals too: 2 to the power 2000 is far past a
  // double, whose largest value is just under 2 to the power 1024.
  rows.push_back({"second arc's real too large", two_arcs("BA B A", "1 2 3 4 5 6 -0x1p2000"),
                  bad + "15: the real \"-0x1p2000\" is too large for a double", Stage::arcs});
  // The length is passed because a string built from the literal alone would stop at the NUL: 5
  // characters before it, the NUL itself and 8 after it make 14.
  rows.push_back({"NUL in the second arc's reals", two_arcs("BA B A", std::string("1 2 3\0 4 5 6 7", 14)),
                  bad + "15: the line holds a NUL byte", Stage::arcs});
  rows.push_back({"NUL in the second arc's first line", two_arcs(std::string("BA B A\0", 7), reals),
                  bad + "14: the line holds a NUL byte", Stage::arcs});
  // An arc's ends are resolved before its second line is read.
  rows.push_back({"missing head before a bad second line", two_arcs("BA B Q", "x"),
                  "Bad graph file. Node \"Q\" referenced by arc \"BA\" not found", Stage::arcs});
  rows.push_back({"missing tail before a NUL", two_arcs("BA Q A", std::string("\0", 1)),
                  "Bad graph file. Node \"Q\" referenced by arc \"BA\" not found", Stage::arcs});

  // Each of the seven reals of an arc's second line, missing in turn.
  const char *columns[] = {"COST", "MIN CAP", "MAX CAP", "LENGTH", "Q WEIGHT", "Q ORIGIN", "WEIGHT"};
  // With `present` reals on the line, columns[present] is the first one missing: 3 reals reach MAX
  // CAP, so LENGTH is reported. At 0 the line is empty and COST is reported.
  for (int present = 0; present < 7; ++present) {
    rows.push_back({columns[present], with_line(example(), 13, arc_reals(present)),
                    bad + "13: the value of " + columns[present] + " is missing or not a number", Stage::arcs});
  }
  return rows;
}

// Numbers that are not wholly numbers: each is reported with its line, its
// column and the field, and nothing of it is read as a number.  A field
// that must be there and does not begin as a number keeps its report of a
// missing field (the table above).
std::vector<BadFile> damaged_numbers() {
  const auto integer = [](int line, const char *column, const char *field) {
    return "Bad graph file. Line " + std::to_string(line) + ": the value of " + column + ", \"" + field +
           "\", is not an integer";
  };
  // The same for a real; only the last words differ. It quotes the field, which the report "is
  // missing or not a number" does not.
  const auto real = [](int line, const char *column, const char *field) {
    return "Bad graph file. Line " + std::to_string(line) + ": the value of " + column + ", \"" + field +
           "\", is not a number";
  };
  // The first three reals of an arc line with a blank at the end, so whatever is appended starts
  // in the fourth column, LENGTH. The two reals run together there are one field, reported whole.
  const std::string reals_head = "1.500000e+00 0.000000e+00 1.000000e+01 ";
  // Fields that may be left out, such as the node type or the defaults, are reported here even
  // when they are plain words ("sink", "twenty"). Required ones have to begin as a number to get
  // this report: "1x" as the arc count is in this table, while "one" is in the other as a missing
  // count.
  return {
      // Seen in files that loaded as something else.
      {"node type with a letter", with_line(example(), 20, "A 2x"), integer(20, "POSSIBLE TYPE", "2x"), Stage::nodes},
      {"letters for digits", with_line(example(), 24, "100 2OO 7 20 2 12"), integer(24, "Y", "2OO"), Stage::nodes},
      {"node type a word", with_line(example(), 23, "B sink"), integer(23, "POSSIBLE TYPE", "sink"), Stage::nodes},
      {"demand with letters after it", with_line(example(), 25, "0.5zzz"), real(25, "DEMAND", "0.5zzz"), Stage::nodes},
      {"two reals without a blank",
       with_line(example(), 13, reals_head + "2.420000e+02+5.000000e-01 0.000000e+00 1.000000e+00"),
       real(13, "LENGTH", "2.420000e+02+5.000000e-01"), Stage::arcs},
      {"two integers without a blank", with_line(example(), 12, "AB A B 2+4 3 12"), integer(12, "COLOR", "2+4"),
       Stage::arcs},
      // Every kind of field.
      {"graph type", with_line(example(), 2, "1x 20 2 1 3 12"), integer(2, "GRAPH TYPE", "1x"), Stage::header},
      {"a default a word", with_line(example(), 2, "1 twenty 2 1 3 12"), integer(2, "NODE DIAMETER", "twenty"),
       Stage::header},
      {"a default with a letter", with_line(example(), 2, "1 20 2 1 3x 12"), integer(2, "HILITED ARC WIDTH", "3x"),
       Stage::header},
      {"arc count", with_line(example(), 4, "1x"), integer(4, "NUMBER OF ARCS", "1x"), Stage::header},
      {"node count a real", with_line(example(), 6, "2.0"), integer(6, "NUMBER OF NODES", "2.0"), Stage::header},
      {"arc font size a real", with_line(example(), 12, "AB A B 0 1 3 12.5"), integer(12, "FONTSIZE", "12.5"),
       Stage::arcs},
      {"arc width a word", with_line(example(), 12, "AB A B 0 one 3 12"), integer(12, "WIDTH", "one"), Stage::arcs},
      {"node display integer with an exponent", with_line(example(), 21, "100 200 0 20 2 1e2"),
       integer(21, "FONTSIZE", "1e2"), Stage::nodes},
      {"node display line a sign alone", with_line(example(), 21, "100 200 -"), integer(21, "COLOR", "-"),
       Stage::nodes},
      {"a real with an exponent cut short", with_line(example(), 13, "1.5 0 10 2 0 0 1e"), real(13, "WEIGHT", "1e"),
       Stage::arcs},
      {"a hexadecimal real with a letter after it", with_line(example(), 13, "0x1p3q 0 10 2 0 0 1"),
       real(13, "COST", "0x1p3q"), Stage::arcs},
      {"a decimal comma", with_line(example(), 13, "1.5 0 10 2 0 0 2,5"), real(13, "WEIGHT", "2,5"), Stage::arcs},
      {"infinity with more letters", with_line(example(), 22, "infinityx"), real(22, "DEMAND", "infinityx"),
       Stage::nodes},
      // The form decides before the size: a field that is not a number is
      // not a number too large.
      {"an integer too large with a letter", with_line(example(), 12, "AB A B 0 1 3 4294967296x"),
       integer(12, "FONTSIZE", "4294967296x"), Stage::arcs},
      {"a real too large with a letter", with_line(example(), 13, "1.5 0 1e999x 2 0 0 1"),
       real(13, "MAX CAP", "1e999x"), Stage::arcs},
  };
}

// Expects `row`'s one report, and the outputs as far as its stage.
void expect_bad_file(const BadFile &row, const std::string &path) {
  // Names the row in each failure below, since one test runs a whole table through this function.
  SCOPED_TRACE(row.name);
  LoadCall call(path);
  call.run();
  // An ASSERT, because reports[0] is read next. It leaves only this function, so the caller's loop
  // still goes on to the next row.
  ASSERT_EQ(call.reports.size(), 1u) << ::testing::PrintToString(call.texts());
  EXPECT_EQ(call.reports[0].via, minihost::Report::Via::cerro);
  EXPECT_EQ(call.reports[0].text, row.report);
  // The graph name is expected at every stage, so even a file refused at its header has set it.
  // The text is fixed, so `path` has to end in "g".
  EXPECT_STREQ(call.graph_name, "g");
  // arrays() and array_names() run in the same order, so one index gives both the pointer and the
  // name for the message.
  const auto arrays = call.arrays();
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    const char *array = LoadCall::array_names()[k];
    if (row.stage == Stage::header) {
      EXPECT_TRUE(LoadCall::untouched(arrays[k])) << array << " should keep the caller's value";
    } else {
      // All arrays are stored before the first record is read: a load that fails in a node has
      // already handed out the arcs' arrays as well.
      EXPECT_TRUE(arrays[k] != nullptr && !LoadCall::untouched(arrays[k])) << array << " should be stored";
    }
  }
  if (row.stage == Stage::header) {
    // Only the file name and the mode were converted: no array, no name.
    EXPECT_EQ(call.requests, 2);
  }
  // Nodes are read before arcs although the arc lines come first in the file, so a bad node leaves
  // the arcs unread. Their entries must be null by then, not uninitialised, for a caller to tell
  // that no name is there.
  if (row.stage == Stage::nodes) {
    EXPECT_EQ(call.arc_name[0], nullptr);
  }
  if (row.stage == Stage::arcs) {
    ASSERT_NE(call.node_name[0], nullptr);
    ASSERT_NE(call.node_name[1], nullptr);
    EXPECT_STREQ(call.node_name[0], "A");
    EXPECT_STREQ(call.node_name[1], "B");
    // The last field of the last node. -0.5 is exact in binary, so comparing with == is sound.
    EXPECT_EQ(call.demand[1], -0.5);
  }
}

}  // namespace

// Outside the unnamed namespace, so other test sources can run the same table; damaged_numbers()
// stays private to this one.
std::vector<BadFile> bad_files() {
  return bad_file_rows();
}

}  // namespace loadtest

namespace {

using loadtest::BadFile;
using loadtest::damaged_numbers;
using loadtest::expect_bad_file;
using loadtest::LoadCall;
using loadtest::Stage;
using loadtest::with_line;

// Lets the tests use the short name. The call has to be qualified, or the function would call
// itself without end.
std::vector<BadFile> bad_files() {
  return loadtest::bad_files();
}
std::string example() {
  return fixture::worked_example_text();
}

class LoadBadFiles : public ::testing::Test {
 protected:
  // Returns the path without ".graph", which the loader adds, so the graph name comes out as "g".
  // Every call writes the same file: load it before writing the next text.
  std::string write(const std::string &text) {
    fixture::write_file(dir_ / "g.graph", text);
    return (dir_ / "g").string();
  }
  // GoogleTest builds a new fixture object for each test, so no test sees a file of another.
  fixture::TempDir dir_;
};

TEST_F(LoadBadFiles, EachGetsOneReportNamingItsLine) {
  for (const BadFile &row : bad_files()) expect_bad_file(row, write(row.text));
}

TEST_F(LoadBadFiles, ANumberIsItsWholeFieldOrReported) {
  for (const BadFile &row : damaged_numbers()) expect_bad_file(row, write(row.text));
}

TEST_F(LoadBadFiles, WhatABadFileLeavesIsWhatWasReadBeforeIt) {
  {
    SCOPED_TRACE("graph type missing: the defaults hold their presets, nothing else is set");
    // 30 4 5 6 7 are good defaults that differ from the presets 20 2 1 3 12. Finding the presets
    // afterwards shows that nothing behind the bad graph type was taken.
    LoadCall call(write(with_line(example(), 2, "x 30 4 5 6 7")));
    call.run();
    EXPECT_EQ(call.directed, LoadCall::unset);
    EXPECT_EQ(std::vector<int>({call.default_node_diameter, call.default_node_border, call.default_arc_width,
                                call.default_hilited_arc_width, call.default_font_size}),
              std::vector<int>({20, 2, 1, 3, 12}));
    EXPECT_EQ(call.arc_count, LoadCall::unset);
    EXPECT_EQ(call.node_count, LoadCall::unset);
    EXPECT_EQ(call.node_count_copy, LoadCall::unset);
  }
  {
    SCOPED_TRACE("negative node count: line 2 and the arc count are set, the node counts are not");
    LoadCall call(write(with_line(with_line(example(), 2, "0 30 4 5 6 7"), 6, "-2")));
    call.run();
    EXPECT_EQ(call.directed, 0);
    EXPECT_EQ(std::vector<int>({call.default_node_diameter, call.default_node_border, call.default_arc_width,
                                call.default_hilited_arc_width, call.default_font_size}),
              std::vector<int>({30, 4, 5, 6, 7}));
    EXPECT_EQ(call.arc_count, 1);
    // The node count is checked before it is stored: the caller never sees -2.
    EXPECT_EQ(call.node_count, LoadCall::unset);
    EXPECT_EQ(call.node_count_copy, LoadCall::unset);
  }
  {
    SCOPED_TRACE("file too short: the header is set and no array");
    // 22 lines hold the header, the whole arc and the first node, but the counts ask for 25. Both
    // counts are therefore set, while no array is, not even for the records that are there.
    LoadCall call(write(loadtest::first_lines(example(), 22)));
    call.run();
    EXPECT_EQ(call.directed, 1);
    EXPECT_EQ(call.arc_count, 1);
    EXPECT_EQ(call.node_count, 2);
    EXPECT_EQ(call.node_count_copy, 2);
    EXPECT_TRUE(LoadCall::untouched(call.node_name));
  }
  {
    SCOPED_TRACE("second node's demand bad: the first node whole, the second up to its demand");
    LoadCall call(write(with_line(example(), 25, "-")));
    call.run();
    EXPECT_STREQ(call.node_name[0], "A");
    EXPECT_EQ(call.node_type[0], 2);
    EXPECT_EQ(call.node_x[0], 100);
    EXPECT_EQ(call.demand[0], 0.0);
    EXPECT_STREQ(call.node_name[1], "B");
    EXPECT_EQ(call.node_type[1], 0);
    EXPECT_EQ(call.node_x[1], 300);
    EXPECT_EQ(call.node_font_size[1], 12);
    EXPECT_EQ(call.arc_name[0], nullptr);
  }
  {
    SCOPED_TRACE("second arc without head name: the first arc whole");
    std::vector<std::string> lines = loadtest::lines_of(example());
    lines[3] = "2";
    lines.insert(lines.begin() + 13, {"BA B", "1 2 3 4 5 6 7"});
    LoadCall call(write(loadtest::join_lines(lines)));
    call.run();
    EXPECT_EQ(call.texts(), std::vector<std::string>{"Bad graph file. Line 14: the head node name is missing"});
    EXPECT_STREQ(call.arc_name[0], "AB");
    // Arc ends are node numbers counted from 1, while the arrays are indexed from 0: A is
    // node_name[0] but number 1.
    EXPECT_EQ(call.tail[0], 1);
    EXPECT_EQ(call.head[0], 2);
    EXPECT_EQ(call.arc_hiwidth[0], 3);
    EXPECT_EQ(call.cost[0], 1.5);
    EXPECT_EQ(call.max_cap[0], 10.0);
    EXPECT_EQ(call.length[0], 2.0);
    EXPECT_EQ(call.weight[0], 1.0);
    // "BA" itself is readable, yet its entry stays null: the name is not stored when a later name
    // on the line is missing.
    EXPECT_EQ(call.arc_name[1], nullptr);
  }
}

// The lines needed are 17 + 2 * arcs + 3 * nodes, and in each case the sum passes 32 bits. For the
// most arcs and 2 nodes it is 4294967317; cut to 32 bits that would be 21, fewer than the 25 lines
// present, and the file would pass. The sum therefore has to be made in a wider type.
TEST_F(LoadBadFiles, HugeCountsInASmallFileFailBeforeAnythingIsAllocated) {
  struct Case {
    const char *name;
    const char *arcs;
    const char *nodes;
    const char *report;
  };
  const Case cases[] = {
      {"two thousand million nodes", "1", "2000000000",
       "Bad graph file. Line 26: the file ends, but its counts need 6000000019 lines"},
      {"the most arcs", "2147483647", "2",
       "Bad graph file. Line 26: the file ends, but its counts need 4294967317 lines"},
      {"the most of both", "2147483647", "2147483647",
       "Bad graph file. Line 26: the file ends, but its counts need 10737418252 lines"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = with_line(with_line(example(), 4, c.arcs), 6, c.nodes);
    ASSERT_LT(text.size(), 1024u);
    LoadCall call(write(text));
    call.run();
    EXPECT_EQ(call.texts(), std::vector<std::string>{c.report});
    EXPECT_EQ(call.requests, 2) << "only the file name and the mode may be converted";
    // 4 << 20 is 4194304 bytes. A single int for each of 2000000000 nodes would already take
    // 8000000000.
    for (const auto &e : call.events) EXPECT_LT(e.size, std::size_t{4} << 20) << "a request of " << e.size << " bytes";
    EXPECT_TRUE(LoadCall::untouched(call.node_name));
  }
}

TEST_F(LoadBadFiles, FilesWithTooFewBytesForTheirCountsFailBeforeAnythingIsAllocated) {
  // Enough lines, but not the bytes their records need at the least: 20 an
  // arc, 5 a node.  The densest readable file of the same counts loads.
  const auto header = [](long long arcs, long long nodes) {
    return with_line(with_line(loadtest::first_lines(example(), 11), 4, std::to_string(arcs)), 6,
                     std::to_string(nodes));
  };
  // `count` empty lines, each a single byte.
  const auto feeds = [](long long count) { return std::string(static_cast<std::size_t>(count), '\n'); };
  // Builds the smallest file that loads. An arc is "a b b" and seven zeros, 6 + 14 = 20 bytes with
  // line feeds; a node is a one-letter name, an empty display line and "0", 5 bytes. Six empty
  // lines stand between them. Both ends of each arc are "b", the first node, so arcs need at least
  // one node; names run up from "b", so the node count must stay small.
  const auto densest = [&](int arcs, int nodes, bool last_feed) {
    std::string text = header(arcs, nodes);
    for (int i = 0; i < arcs; ++i) text += "a b b\n0 0 0 0 0 0 0\n";
    text += feeds(6);
    for (int j = 0; j < nodes; ++j) text += std::string(1, static_cast<char>('b' + j)) + "\n\n0\n";
    if (!last_feed) text.pop_back();
    return text;
  };
  struct Case {
    const char *name;
    std::string text;
    std::string report;  // empty: loads
  };
  // `lines` is how many lines the text has; the report names the next one. One byte is taken off
  // when there are nodes, because the last demand may end without a line feed. For 3 arcs and 2
  // nodes that makes 60 + 6 + 10 - 1 = 75 bytes after the header.
  const auto too_small = [&](long long lines, long long arcs, long long nodes) {
    const auto header_bytes = static_cast<long long>(header(arcs, nodes).size());
    return "Bad graph file. Line " + std::to_string(lines + 1) + ": the file ends, but its counts need at least " +
           std::to_string(header_bytes + 20 * arcs + 6 + 5 * nodes - (nodes > 0 ? 1 : 0)) + " bytes";
  };
  // A byte less in the records of the densest file: the first arc's name.
  const std::string a_byte_short = densest(3, 2, false).erase(header(3, 2).size(), 1);
  // The first two texts have exactly the lines they need: 11 + 2006 for a thousand arcs, 11 + 3006
  // for a thousand nodes. Their records fall far short in bytes: 2006 against 20006, and 3006
  // against 5005.
  const Case cases[] = {
      {"line feeds for a thousand arcs", header(1000, 0) + feeds(2000 + 6), too_small(11 + 2006, 1000, 0)},
      {"line feeds for a thousand nodes", header(0, 1000) + feeds(6 + 3000), too_small(11 + 3006, 0, 1000)},
      {"a byte short", a_byte_short, too_small(17 + 6 + 6, 3, 2)},
      {"the densest file", densest(3, 2, true), ""},
      {"the densest file without its last line feed", densest(3, 2, false), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.text.size(), std::size_t{8192});
    LoadCall call(write(c.text));
    call.run();
    if (c.report.empty()) {
      EXPECT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
      continue;
    }
    EXPECT_EQ(call.texts(), std::vector<std::string>{c.report});
    EXPECT_EQ(call.requests, 2) << "only the file name and the mode may be converted";
    // A thousand doubles take 8000 bytes, so an array made for the claimed counts would pass this
    // limit. In the case with 3 arcs the arrays would be small, and the request count above is
    // what shows that none was made.
    for (const minihost::HeapEvent &e : call.events) {
      EXPECT_LT(e.size, std::size_t{4096}) << "a request of " << e.size << " bytes";
    }
    EXPECT_TRUE(LoadCall::untouched(call.node_name));
  }
}

TEST_F(LoadBadFiles, DamagedFilesLoadOrFailWithOneReportAndNeverCrash) {
  // Small damage at random places of a real file: a changed byte, a byte
  // dropped, a line feed or a NUL added.  Whatever the loader makes of it,
  // it says so at most once and hands out only whole blocks; a file it
  // accepts must be a consistent graph.
  const std::string original = loadtest::saved_text(fixture::generated(6, 9, 3));
  const char pool_bytes[] = "0123456789 \t\r\n\0-+.eExX9ABn_";
  // The length is given so that the NUL in the middle stays in the pool; the 1 taken off is the
  // literal's own terminator.
  const std::string pool(pool_bytes, sizeof pool_bytes - 1);
  // A fixed seed, used with % and not with a library distribution, gives the same damage on every
  // run, so a round named in a failure can be repeated.
  std::mt19937 rng(20240601);
  int accepted = 0;
  for (int round = 0; round < 400; ++round) {
    std::string text = original;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      // The text is never empty here, which % needs: at most 4 edits are made, and each takes out
      // one byte at the most.
      const std::size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0:
          text[at] = pool[rng() % pool.size()];
          break;
        case 1:
          text.erase(at, 1);
          break;
        case 2:
          text.insert(at, 1, pool[rng() % pool.size()]);
          break;
        default:
          // Any of the 256 values, so bytes outside ASCII and control characters turn up as well
          // as those in the pool.
          text[at] = static_cast<char>(rng() % 256);
          break;
      }
    }
    SCOPED_TRACE("round " + std::to_string(round));
    LoadCall call(write(text));
    call.run();
    ASSERT_LE(call.reports.size(), 1u) << ::testing::PrintToString(call.texts());
    // A refused file has met its one condition, at most one report; the checks below are for
    // graphs the loader handed out.
    if (!call.loaded()) continue;
    ++accepted;
    // ASSERT, since both counts bound the loops that index the arrays. They may differ from 6 and
    // 9: damage to a count line can leave a file that still loads.
    ASSERT_GE(call.node_count_copy, 0);
    ASSERT_GE(call.arc_count, 0);
    for (int i = 0; i < call.node_count_copy; ++i) {
      ASSERT_NE(call.node_name[i], nullptr);
      EXPECT_GT(std::string(call.node_name[i]).size(), 0u);
    }
    for (int i = 0; i < call.arc_count; ++i) {
      ASSERT_NE(call.arc_name[i], nullptr);
      // Ends are node numbers from 1 to the node count. A 0 or a larger number would send a caller
      // outside the node arrays.
      EXPECT_GE(call.tail[i], 1);
      EXPECT_LE(call.tail[i], call.node_count_copy);
      EXPECT_GE(call.head[i], 1);
      EXPECT_LE(call.head[i], call.node_count_copy);
    }
  }
  // Most damage to the text of a header line or to a number's digits still
  // loads; make sure both outcomes were tried.
  EXPECT_GT(accepted, 0);
  // 400 is the number of rounds above; change the two together.
  EXPECT_LT(accepted, 400);
}

}  // namespace
