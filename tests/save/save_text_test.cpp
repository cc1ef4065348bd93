// The text that saveg_ writes: the worked example byte for byte, the forms
// of the numbers, the sections of a graph without arcs or nodes, and larger
// graphs against a reference built with printf.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"
#include "save_support.h"
#include "write/writer.h"
#include "writer_text.h"

namespace {

using savetest::count_lines;
using savetest::lines_of;
using savetest::reference_text;

class SaveText : public ::testing::Test {
 protected:
  // Saves `g` under a file path in the test's directory and returns the file.
  std::string saved_text(const gfclient::Graph &g) {
    const std::string file = (dir_ / "out.graph").string();
    minihost::Capture capture;
    savetest::save(g, file);
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(fixture::entries(dir_.path()), std::vector<std::string>{"out.graph"});
    return fixture::read_file(file);
  }

  // Saves `g` and expects `count` lines, each ended by its line feed, with
  // the texts of `wanted` at their lines (counted from 0).  Returns the text.
  std::string saved_lines(const gfclient::Graph &g, std::size_t count,
                          const std::vector<std::pair<std::size_t, std::string>> &wanted) {
    const std::string text = saved_text(g);
    const std::vector<std::string> lines = lines_of(text);
    EXPECT_EQ(count_lines(text), static_cast<long>(count));
    EXPECT_EQ(lines.size(), count);
    for (const auto &[k, line] : wanted) {
      EXPECT_EQ(k < lines.size() ? lines[k] : "(no such line)", line) << "line " << k;
    }
    return text;
  }

  fixture::TempDir dir_;
};

TEST_F(SaveText, WorkedExampleIsWrittenByteForByte) {
  for (const bool directed : {true, false}) {
    SCOPED_TRACE(directed ? "directed" : "undirected");
    gfclient::Graph g = fixture::worked_example();
    g.directed = directed ? 1 : 0;
    EXPECT_EQ(saved_text(g), fixture::worked_example_text(directed));
  }
}

TEST_F(SaveText, ReferenceTextAgreesWithTheWorkedExample) {
  // The printf reference used below must itself give the worked example.
  EXPECT_EQ(reference_text(fixture::worked_example()), fixture::worked_example_text(true));
}

TEST_F(SaveText, AnyNonZeroGraphTypeIsWrittenAsHeldWithTheArcTexts) {
  for (const int directed : {7, -1, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(directed);
    gfclient::Graph g = fixture::worked_example();
    g.directed = directed;
    std::vector<std::string> expected = lines_of(fixture::worked_example_text(true));
    expected[1] = std::to_string(directed) + " 20 2 1 3 12";
    EXPECT_EQ(lines_of(saved_text(g)), expected);
  }
}

TEST_F(SaveText, DefaultsAreWrittenAsTheCallerHoldsThem) {
  // Nothing is filled in on writing: 0 stays 0 and negative values stay.
  gfclient::Graph g = fixture::worked_example();
  g.default_node_diameter = 0;
  g.default_node_border = -1;
  g.default_arc_width = 0;
  g.default_hilited_arc_width = 2147483647;
  g.default_font_size = -2147483647 - 1;
  EXPECT_EQ(lines_of(saved_text(g)).at(1), "1 0 -1 0 2147483647 -2147483648");
}

TEST_F(SaveText, NodeTypeZeroWritesTheNameAloneAndAnyOtherTypeAfterOneBlank) {
  gfclient::Graph g;
  for (const int type : {0, 1, 2, 5, -3}) {
    fixture::add_node(g, {.name = "t" + std::to_string(type < 0 ? 100 - type : type), .type = type});
  }
  saved_lines(g, 17 + 3 * 5, {{17, "t0"}, {20, "t1 1"}, {23, "t2 2"}, {26, "t5 5"}, {29, "t103 -3"}});
}

TEST_F(SaveText, NegativeIntegersKeepTheirMinusSign) {
  const gfclient::Graph g = fixture::graph_of(
      {{.name = "A", .x = -5, .y = -200, .color = -1, .diameter = -20, .border = -2, .font_size = -12, .demand = -3}},
      {{.name = "L",
        .tail = 1,
        .head = 1,
        .color = -5,
        .width = -1,
        .hiwidth = -3,
        .font_size = -2147483647 - 1,
        .cost = -1.5}});
  saved_lines(g, 17 + 2 + 3,
              {{11, "L A A -5 -1 -3 -2147483648"},
               {12, "-1.500000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00"},
               {19, "A"},
               {20, "-5 -200 -1 -20 -2 -12"},
               {21, "-3.000000e+00"}});
}

TEST_F(SaveText, GraphWithoutArcsGoesFromTheEmptyLineStraightToTheNodeSection) {
  gfclient::Graph g = fixture::worked_example();
  fixture::clear_arcs(g);
  const std::string text =
      saved_lines(g, 17 + 3 * 2, {{3, "0"}, {10, ""}, {11, std::string(40, '*')}, {12, "DESCRIPTION OF NODES:"}});
  EXPECT_EQ(text, reference_text(g));
}

TEST_F(SaveText, GraphWithoutArcsAcceptsNullArcArrays) {
  // With no arcs there is nothing to read from the arc arrays.
  gfclient::Graph g = fixture::worked_example();
  fixture::clear_arcs(g);
  savetest::SaveCall call(g, (dir_ / "null.graph").string());
  call.tail = call.head = call.arc_color = call.arc_width = call.arc_hiwidth = call.arc_font_size = nullptr;
  call.length = call.cost = call.min_cap = call.max_cap = call.q_weight = call.q_origin = call.weight = nullptr;
  call.arc_name = nullptr;
  minihost::Capture capture;
  savetest::guarded([&] { call.run(); });
  EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
  EXPECT_EQ(fixture::read_file(dir_ / "null.graph"), reference_text(g));
}

TEST_F(SaveText, GraphWithoutNodesOrArcsHasSeventeenLinesTheLastEmpty) {
  gfclient::Graph g;
  const std::string text = saved_text(g);
  EXPECT_EQ(text,
            "GRAPH TYPE (0 = UNDIRECTED, 1 = DIRECTED), DEFAULTS (NODE DIAMETER, NODE BORDER, ARC WIDTH, HILITED ARC "
            "WIDTH, FONTSIZE):\n"
            "1 20 2 1 3 12\n"
            "NUMBER OF ARCS:\n"
            "0\n"
            "NUMBER OF NODES:\n"
            "0\n"
            "****************************************\n"
            "DESCRIPTION OF ARCS:\n"
            "ARC NAME, TAIL NODE NAME, HEAD NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n"
            "COST, MIN CAP, MAX CAP, LENGTH, Q WEIGHT, Q ORIGIN, WEIGHT\n"
            "\n"
            "****************************************\n"
            "DESCRIPTION OF NODES:\n"
            "NODE NAME, POSSIBLE TYPE (1 = SINK, 2 = SOURCE)\n"
            "X, Y, COLOR, DIAMETER, BORDER, FONTSIZE\n"
            "DEMAND\n"
            "\n");
  EXPECT_EQ(count_lines(text), 17);
}

TEST_F(SaveText, GeneratedGraphsHaveTheirLineCountAndTheReferenceText) {
  struct Size {
    int nodes, arcs;
    unsigned seed;
  };
  for (const Size size : {Size{1, 0, 1}, Size{1, 3, 2}, Size{60, 150, 3}, Size{200, 1000, 4}, Size{500, 20, 5}}) {
    SCOPED_TRACE(::testing::Message() << size.nodes << " nodes, " << size.arcs << " arcs");
    const gfclient::Graph g = fixture::generated(size.nodes, size.arcs, size.seed);
    const std::string text = saved_text(g);
    const long a = static_cast<long>(g.arc_name.size());
    const long n = static_cast<long>(g.node_name.size());
    EXPECT_EQ(count_lines(text), 17 + 2 * a + 3 * n);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');

    // Spot checks that do not lean on the reference: each arc names its
    // nodes, each node starts its three lines with its name.
    const std::vector<std::string> lines = lines_of(text);
    for (long i = 0; i < a; i += 37) {
      const fixture::Arc arc = fixture::arc(g, static_cast<std::size_t>(i));
      const std::string expected_start = arc.name + " " + g.node_name[static_cast<std::size_t>(arc.tail - 1)] + " " +
                                         g.node_name[static_cast<std::size_t>(arc.head - 1)] + " ";
      EXPECT_EQ(lines[static_cast<std::size_t>(11 + 2 * i)].rfind(expected_start, 0), 0u) << "arc " << i;
    }
    for (long i = 0; i < n; i += 29) {
      const fixture::Node node = fixture::node(g, static_cast<std::size_t>(i));
      const std::string expected = node.type == 0 ? node.name : node.name + " " + std::to_string(node.type);
      EXPECT_EQ(lines[static_cast<std::size_t>(17 + 2 * a + 3 * i)], expected) << "node " << i;
    }
    EXPECT_EQ(text, reference_text(g));
  }
}

TEST_F(SaveText, RealsAreWrittenAsPrintfWritesThem) {
  // Rounding at the sixth digit (exact binary ties included), a carry into
  // the exponent, the ends of the range, signed zero and values that are
  // not finite.
  const std::vector<double> values = {
    1.0 / 3,
    2.0 / 3,
    1234567.5,
    1234568.5,
    9999999.5,
    0.125,
    -0.0,
    5e-324,
    DBL_MIN,
    DBL_MAX,
    -DBL_MAX,
    1e100,
    1e-100,
    123456789012.0,
    -2.5e-7,
    0.1,
    1e21,
    9.9999996e-5,
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
#if !defined(_WIN32)  // the reference's printf writes a negative NaN as "nan" there
    -std::numeric_limits<double>::quiet_NaN()
#endif
  };
  gfclient::Graph g;
  for (std::size_t i = 0; i < values.size(); ++i) {
    fixture::add_node(g, {.name = "v" + std::to_string(i), .demand = values[i]});
  }
  for (std::size_t i = 0; i + 7 <= values.size(); ++i) {
    fixture::add_arc(g, {.name = "r" + std::to_string(i),
                         .tail = 1,
                         .head = 2,
                         .cost = values[i],
                         .min_cap = values[i + 1],
                         .max_cap = values[i + 2],
                         .length = values[i + 3],
                         .q_weight = values[i + 4],
                         .q_origin = values[i + 5],
                         .weight = values[i + 6]});
  }
  EXPECT_EQ(saved_text(g), reference_text(g));
}

TEST_F(SaveText, ArcFromANodeToItselfNamesTheNodeTwice) {
  gfclient::Graph g = fixture::worked_example();
  fixture::add_arc(g, {.name = "BB", .tail = 2, .head = 2});
  EXPECT_EQ(lines_of(saved_text(g)).at(13), "BB B B 0 1 3 12");
}

TEST_F(SaveText, NamesLongerThanTheWritersBlockAreWrittenWhole) {
  // Names of any length go out whole, the longest larger than the block in
  // which the writer collects its text.
  gfclient::Graph g = fixture::worked_example();
  g.node_name[0] = std::string(300000, 'a');
  g.node_name[1] = std::string(1000, 'b');
  g.arc_name[0] = std::string(70000, 'c');
  fixture::add_arc(g, {.name = "d", .tail = 1, .head = 1});
  EXPECT_EQ(saved_text(g), reference_text(g));
}

TEST_F(SaveText, NodeNamesOfEveryLengthAroundTheWritersSlotAreWrittenWhole) {
  // The writer keeps the nodes' names for the arcs' ends in 16-byte slots
  // when every name fits one with its blank, packed end to end when not,
  // and where they are when packed they would pass 4 GiB.  Names of one
  // byte up to the longest, arcs to the last node (whose slot ends the
  // writer's block), every way the same text: the one saveg_ takes, and each
  // of the three forced.
  const std::pair<const char *, graphfile::NameForms> forms[] = {
      {"slots where the names fit", {}},
      {"packed", {.slotted = 0}},
      {"in place", {.slotted = 0, .packed = 0}},
  };
  for (const std::size_t longest : {1, 2, 13, 14, 15, 16, 40}) {
    SCOPED_TRACE(::testing::Message() << "longest node name " << longest);
    // Distinct names: one or two letters that tell the node, then dashes.
    gfclient::Graph g;
    const int nodes = longest == 1 ? 26 : 50;
    const std::size_t tag = std::min<std::size_t>(longest, 2);
    for (int i = 0; i < nodes; ++i) {
      std::string name = {static_cast<char>('a' + i % 26), static_cast<char>('a' + i / 26)};
      name.resize(tag);
      name.resize(tag + static_cast<std::size_t>(i) % (longest - tag + 1), '-');
      fixture::add_node(g, {.name = name});
    }
    g.node_name.back() = std::string(longest, 'z');
    for (int i = 0; i < 3 * nodes; ++i) {
      fixture::add_arc(g, {.name = "e" + std::to_string(i), .tail = 1 + (7 * i) % nodes, .head = nodes - i % 3});
    }
    const std::string want = reference_text(g);
    EXPECT_EQ(saved_text(g), want);
    for (const auto &[form, bounds] : forms) EXPECT_EQ(fixture::writer_text(g, bounds), want) << form;
  }
}

TEST_F(SaveText, NamesAreWrittenByteForByte) {
  gfclient::Graph g = fixture::worked_example();
  g.node_name[0] = "r\xc3\xa9seau";  // UTF-8
  g.node_name[1] = "\xff\x80\x01x";  // not UTF-8, control byte: written as given
  g.arc_name[0] = "\xe7\xbd\x91";
  EXPECT_EQ(saved_text(g), reference_text(g));
}

TEST_F(SaveText, AnExistingFileIsReplacedByExactlyTheNewText) {
  const std::string old_text(100000, 'o');
  fixture::write_file(dir_ / "out.graph", old_text);
  EXPECT_EQ(saved_text(fixture::worked_example()), fixture::worked_example_text(true));
}

}  // namespace
