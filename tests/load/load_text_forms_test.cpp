// The texts a loader must take besides the exact ones saveg_ writes: fields
// it does without, white space of every kind, line ends of two kinds, every
// form of a real that the C library reads, a decimal-comma locale, lines
// and names of any length, and a last line without its line feed.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"
#include "process_locale.h"

namespace {

using loadtest::LoadCall;
using loadtest::with_line;

// Varies the text of a known graph file and loads each variant, mostly to show that the graph read
// is unchanged or differs only in the fields the edit touched. A test edits the worked example by
// line number or takes what saveg_ wrote for a built graph, write() puts the text in a temporary
// directory, and a LoadCall reads it back. expect_loads_as joins these steps and compares whole
// graphs. Tests that need single fields or report texts drive LoadCall themselves, and must call
// run() before they look at its outputs.
class LoadTextForms : public ::testing::Test {
 protected:
  // The file on disk ends in ".graph" but the returned path does not, because the load is given
  // the path without that suffix. With the default name each call replaces the previous text, so a
  // text must be loaded before the next one is written.
  std::string write(const std::string &text, const std::string &name = "g") {
    fixture::write_file(dir_ / (name + ".graph"), text);
    return (dir_ / name).string();
  }
  // Loads `text` and expects it to give `expected`.
  void expect_loads_as(const std::string &text, const gfclient::Graph &expected) {
    // The call lives until this helper returns, so its arrays are still there for the comparison,
    // and its destructor has released them before the next text is loaded.
    LoadCall call(write(text));
    call.run();
    // A failed assertion returns from this helper only. That keeps the comparison away from
    // outputs the load may not have set, while the calling test goes on, so a loop still tries its
    // remaining cases.
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    loadtest::expect_same_graph(expected, call.graph());
  }
  fixture::TempDir dir_;
};

std::string example() { return fixture::worked_example_text(); }

// Applies (line, text) replacements to `text`.
std::string edited(std::string text, const std::vector<std::pair<int, std::string>> &edits) {
  // One line is swapped for one line, so numbers keep referring to the original text. This holds
  // as long as no replacement contains a line feed.
  for (const auto &[line, replacement] : edits) text = with_line(text, line, replacement);
  return text;
}

TEST_F(LoadTextForms, FieldsThatMayBeMissingTakeTheirFallbacks) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, std::string>> edits;  // on the worked example's lines
    std::function<void(gfclient::Graph &)> expect;     // on the worked example
  };
  const auto defaults = [](int d, int a, int b, int c, int e, int f) {
    return [=](gfclient::Graph &g) {
      g.directed = d;
      g.default_node_diameter = a;
      g.default_node_border = b;
      g.default_arc_width = c;
      g.default_hilited_arc_width = e;
      g.default_font_size = f;
    };
  };
  const Case cases[] = {
      {"line 2 of zeros", {{2, "0 0 0 0 0 0"}}, defaults(0, 20, 2, 1, 3, 12)},
      {"line 2 the type alone", {{2, "1"}}, defaults(1, 20, 2, 1, 3, 12)},
      {"line 2 with four numbers", {{2, "1 30 0 5"}}, defaults(1, 30, 2, 5, 3, 12)},
      {"line 2 of minus ones", {{2, "1 -1 -1 -1 -1 -1"}}, defaults(1, -1, -1, -1, -1, -1)},
      {"any other graph type", {{2, "7 20 2 1 3 12"}}, defaults(7, 20, 2, 1, 3, 12)},
      {"arc line without integers",
       {{12, "AB A B"}},
       [](gfclient::Graph &g) { g.arc_color[0] = g.arc_width[0] = g.arc_hiwidth[0] = g.arc_font_size[0] = 0; }},
      {"arc line with two integers",
       {{12, "AB A B 5 6"}},
       [](gfclient::Graph &g) {
         // Integers fill the fields from the left, so 5 and 6 are color and width. The last two
         // drop to 0 and do not take the graph's own defaults of 3 and 12.
         g.arc_color[0] = 5;
         g.arc_width[0] = 6;
         g.arc_hiwidth[0] = g.arc_font_size[0] = 0;
       }},
      {"node display line empty",
       {{21, ""}},
       [](gfclient::Graph &g) {
         g.node_x[0] = g.node_y[0] = g.node_color[0] = g.node_diameter[0] = g.node_border[0] = g.node_font_size[0] = 0;
       }},
      {"node display line with three integers",
       {{24, "1 2 3"}},
       [](gfclient::Graph &g) {
         g.node_x[1] = 1;
         g.node_y[1] = 2;
         g.node_color[1] = 3;
         g.node_diameter[1] = g.node_border[1] = g.node_font_size[1] = 0;
       }},
      {"node line with its name alone", {{20, "A"}}, [](gfclient::Graph &g) { g.node_type[0] = 0; }},
      {"node line with name, type and a word", {{23, "B 2 source"}}, [](gfclient::Graph &g) { g.node_type[1] = 2; }},
      {"text after the last field of each line",
       {{2, "1 20 2 1 3 12 99 and more"},
        {4, "1 arc"},
        {6, "2 nodes, see below"},
        {12, "AB A B 0 1 3 12 77 x"},
        {13, "1.5 0 10 2 0 0 1 8.5 extra"},
        {20, "A 2 1"},
        {21, "100 200 0 20 2 12 13 14"},
        {22, "0 demand"}},
       [](gfclient::Graph &) {}},
      {"header texts are not read",
       {{1, "anything"},
        {3, "NUMBER OF EDGES:"},
        {5, "12345"},
        {7, ""},
        {8, "1 2 3"},
        {9, "-"},
        {10, "ARC NAME"},
        {11, "not empty"},
        {14, "0"},
        {15, ""},
        {16, "A 2"},
        {17, "x"},
        {18, "DEMAND 99"},
        {19, "3"}},
       [](gfclient::Graph &) {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each case, so the changes of one case do not carry into the next.
    gfclient::Graph expected = fixture::worked_example();
    c.expect(expected);
    expect_loads_as(edited(example(), c.edits), expected);
  }
}

TEST_F(LoadTextForms, LinesAfterTheLastNodeAreNotRead) {
  std::string text = example();
  text += "C 1\n1 2 3 4 5 6\n7\n";
  // The length is given because the text holds a NUL, at which the plain constructor would stop: 8
  // bytes before it, the NUL itself, 5 after it and the line feed make 15.
  text += std::string("garbage \0 here\n", 15);
  text += "no line feed at the end";
  expect_loads_as(text, fixture::worked_example());
}

TEST_F(LoadTextForms, CarriageReturnLineFeedFilesLoadAsTheirLineFeedForm) {
  const auto crlf = [](const std::string &text) {
    std::string out;
    for (const char c : text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  };
  gfclient::Graph generated = fixture::generated(40, 120, 5);
  // Every real exact in the file.
  for (auto *reals : {&generated.demand, &generated.cost, &generated.min_cap, &generated.max_cap, &generated.length,
                      &generated.q_weight, &generated.q_origin, &generated.weight}) {
    // A saved real has seven significant digits, as in 1.500000e+00, so a fraction with more would
    // come back changed and fail the bit for bit comparison.
    for (double &r : *reals) r = std::round(r);
  }
  for (const bool directed : {true, false}) {
    SCOPED_TRACE(directed ? "directed" : "undirected");
    gfclient::Graph expected = fixture::worked_example();
    expected.directed = directed ? 1 : 0;
    expect_loads_as(crlf(fixture::worked_example_text(directed)), expected);
  }
  {
    SCOPED_TRACE("generated");
    expect_loads_as(crlf(loadtest::saved_text(generated)), generated);
  }
  {
    SCOPED_TRACE("some lines only");
    std::vector<std::string> lines = loadtest::lines_of(example());
    // Indices 0, 2, 4 and so on are the odd lines, so both kinds of line end alternate in one
    // file. The carriage return goes at the end of the bare line, and join_lines then puts the
    // line feed after it.
    for (std::size_t i = 0; i < lines.size(); i += 2) lines[i] += "\r";
    expect_loads_as(loadtest::join_lines(lines), fixture::worked_example());
  }
}

TEST_F(LoadTextForms, AnyRunOfWhiteSpaceSeparatesFields) {
  // Blanks, tabs, carriage returns, vertical tabs and form feeds, in runs,
  // before the first field and after the last.
  const std::vector<std::pair<int, std::string>> edits = {
      {2, "\t1   20\t\t2 \r1\v3\f12  "},
      {4, "  1\t"},
      {6, "\t\t2\r\r"},
      {12, "  AB\tA \t B   0\t1\t3\t12\t"},
      {13, "\t1.500000e+00  0.000000e+00\t1.000000e+01 \t2.000000e+00\r0.000000e+00\v0.000000e+00\f1.000000e+00 "},
      {20, "   A\t\t2"},
      {21, "100\t200  0\t 20 2\t12"},
      {22, "\t\t0.000000e+00\t"},
      {23, "\tB\t"},
      {25, "    -5.000000e-01"},
  };
  expect_loads_as(edited(example(), edits), fixture::worked_example());
}

TEST_F(LoadTextForms, RealsReadInEveryFormTheCLibraryReads) {
  const char *forms[] = {
      "1.5",     "1.5E+000",  "1.500000e+000", "1.500000e+00", "+2",       ".5",          "5.",
      "-.25e1",  "0x1.8p1",   "0X1P-2",        "-0x.8p+1",     "+0x10",    "inf",         "-Infinity",
      "INF",     "+inf",      "nan",           "-nan",         "NaN",      "nan(123)",    "1e-400",
      "-1e-400", "4.9e-324",  "1e-310",        "0x1p-1074",    "-0",       "0.0e0",       "1e308",
      "1.7976931348623157e308", "007.50",      "1E5",          "12345678901234567890.5",
  };
  for (const char *form : forms) {
    SCOPED_TRACE(form);
    // The C library sets the expected value, so forms that overflow no table here, such as 1e-400
    // becoming 0 or 0x1.8p1 being 1.5 times 2, need no hand-written result.
    const double expected = loadtest::c_strtod(form);
    const std::string f = form;
    const std::string seven = f + " " + f + " " + f + " " + f + " " + f + " " + f + " " + f;
    LoadCall call(write(edited(example(), {{13, seven}, {22, f}, {25, "\t" + f}})));
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    for (const double value : {call.cost[0], call.min_cap[0], call.max_cap[0], call.length[0], call.q_weight[0],
                               call.q_origin[0], call.weight[0], call.demand[0], call.demand[1]}) {
      // Plain equality would fail for a NaN that was read correctly and would let -0 pass for 0.
      EXPECT_PRED2(loadtest::same_double, expected, value);
    }
  }
}

TEST_F(LoadTextForms, IntegersWithSignsAndLeadingZeros) {
  LoadCall call(write(edited(example(), {{2, "+1 +20 -0 02 3 12"},
                                         {4, "+1"},
                                         {6, "002"},
                                         {12, "AB A B -0 +1 0003 -2147483648"},
                                         {20, "A +2"},
                                         {21, "+5 -0 007 -2147483648 2147483647 +0"}})));
  call.run();
  ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
  EXPECT_EQ(call.directed, 1);
  EXPECT_EQ(call.default_node_diameter, 20);
  EXPECT_EQ(call.default_node_border, 2);  // -0 is 0, which takes the fallback
  EXPECT_EQ(call.default_arc_width, 2);
  EXPECT_EQ(call.arc_count, 1);
  EXPECT_EQ(call.node_count, 2);
  EXPECT_EQ(std::vector<int>({call.arc_color[0], call.arc_width[0], call.arc_hiwidth[0], call.arc_font_size[0]}),
            std::vector<int>({0, 1, 3, std::numeric_limits<int>::min()}));
  EXPECT_EQ(call.node_type[0], 2);
  EXPECT_EQ(std::vector<int>({call.node_x[0], call.node_y[0], call.node_color[0], call.node_diameter[0],
                              call.node_border[0], call.node_font_size[0]}),
            std::vector<int>({5, 0, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0}));
}

TEST_F(LoadTextForms, ADecimalCommaLocaleDoesNotChangeWhatIsRead) {
  const gfclient::Graph g = fixture::generated(30, 60, 9);
  // Saved before the locale changes, so these bytes are the reference with decimal points.
  const std::string generated_text = loadtest::saved_text(g);
  const std::string forms = "0x1.8p1 1e-400 1e-310 -inf 1.5E+000 7 2.5";

#if defined(_WIN32)
  fixture::ProcessLocale german("German_Germany.1252");
  ASSERT_TRUE(german.ok()) << "the system has no German locale";
#else
  // The build makes the locale in the test tree; the tests find it there.
  ::setenv("LOCPATH", GRAPHFILE_TEST_LOCALE_DIR, 0);
  // LOCPATH has to be set before this, as the C library looks there for the locale. The last
  // argument of 0 keeps a value already in the environment.
  fixture::ProcessLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.ok()) << "the test locale de_DE.UTF-8 is missing under " GRAPHFILE_TEST_LOCALE_DIR;
#endif
  // Without a comma as the decimal point in force, the rest of the test would pass and prove
  // nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");

  expect_loads_as(example(), fixture::worked_example());
  {
    SCOPED_TRACE("generated");
    LoadCall call(write(generated_text));
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    // Saved and loaded under the C locale's rules: saving again gives the
    // same bytes.
    fixture::save(call.graph(), (dir_ / "again.graph").string());
    // The second save also ran under the comma locale, so equal bytes show that neither loading
    // nor saving followed it.
    EXPECT_EQ(fixture::read_file(dir_ / "again.graph"), generated_text);
  }
  {
    SCOPED_TRACE("forms that need the C library");
    LoadCall call(write(edited(example(), {{13, forms}, {22, "0x1p-3"}})));
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    EXPECT_EQ(call.cost[0], 3.0);
    EXPECT_EQ(call.min_cap[0], 0.0);
    // This value is below the normal range of a double but can still be held as a subnormal, so it
    // must not become 0 as 1e-400 does.
    EXPECT_EQ(call.max_cap[0], 1e-310);
    EXPECT_EQ(call.length[0], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(call.q_weight[0], 1.5);
    EXPECT_EQ(call.q_origin[0], 7.0);
    EXPECT_EQ(call.weight[0], 2.5);
    EXPECT_EQ(call.demand[0], 0.125);
  }
  {
    SCOPED_TRACE("a comma is no decimal point");
    // In this locale the C library's own strtod would take "-1,5" as -1.5, so a loader that relied
    // on it directly would accept the line.
    LoadCall call(write(edited(example(), {{25, "-1,5"}})));
    call.run();
    EXPECT_EQ(call.texts(),
              std::vector<std::string>{"Bad graph file. Line 25: the value of DEMAND, \"-1,5\", is not a number"});
  }
}

TEST_F(LoadTextForms, LongLinesAndLongNamesAreTakenWhole) {
  const std::string pad(1000, ' ');
  const std::string tabs(600, '\t');
  {
    SCOPED_TRACE("padded lines");
    const std::vector<std::pair<int, std::string>> edits = {
        {1, std::string(5000, '*')},
        {2, "1" + pad + "20 2 1 3" + tabs + "12"},
        {12, "AB" + pad + "A" + pad + "B" + pad + "0 1 3 12" + pad},
        {13, "1.5" + pad + "0 10 2 0 0 1" + tabs},
        {21, pad + "100 200 0 20 2 12"},
        {25, tabs + "-0.5" + pad},
    };
    expect_loads_as(edited(example(), edits), fixture::worked_example());
  }
  {
    SCOPED_TRACE("names of 100 KB and of 3 MB");
    gfclient::Graph g = fixture::worked_example();
    g.node_name[0] = std::string(100 * 1024, 'A');
    // Both names have the same length and differ in their last byte only. Arc lines give their end
    // nodes by name, so a name cut short or compared in part would join the arc to the wrong node.
    g.node_name[1] = std::string(100 * 1024 - 1, 'A') + "B";
    fixture::add_node(g, {.name = std::string(3 << 20, 'C'), .demand = 3});
    g.arc_name[0] = std::string(100 * 1024, 'x');
    fixture::add_arc(g, {.name = "c", .tail = 3, .head = 3});
    fixture::add_arc(g, {.name = std::string(3 << 20, 'y'), .tail = 2, .head = 3, .weight = 5});
    fixture::add_arc(g, {.name = "d", .tail = 1, .head = 3, .cost = 7});
    const std::string text = loadtest::saved_text(g);
    expect_loads_as(text, g);
    // The second line of arc "c" 2 MB long: blanks between its reals.
    std::vector<std::string> lines = loadtest::lines_of(text);
    std::string &reals = lines.at(14);
    ASSERT_EQ(reals.find(' '), 12u);
    // A first real such as 0.000000e+00 is 12 characters long, so the blanks go between it and the
    // second one and split no number.
    reals.insert(12, std::string(2 << 20, ' '));
    expect_loads_as(loadtest::join_lines(lines), g);
  }
}

TEST_F(LoadTextForms, ArcLinesMeetingTheEdgesOfTheReadersBlocksAreReadWhole) {
  // More than a block of arcs, each pair of lines the same length; the first
  // arc's name grows byte by byte through a whole pair's length, so the edge
  // of a block falls at every place of a pair, line feeds included.
  gfclient::Graph g;
  for (int i = 0; i < 10; ++i)
    fixture::add_node(g, {.name = "n" + std::to_string(i), .demand = static_cast<double>(i)});
  for (int i = 0; i < 11000; ++i) {
    // Names run from a100000 to a110999, all of seven characters, and the varying numbers have one
    // digit before the point, so the lines of all arcs stay equally long.
    fixture::add_arc(g, {.name = "a" + std::to_string(100000 + i), .tail = i % 10 + 1, .head = (i * 3) % 10 + 1,
                         .cost = 1.5, .min_cap = static_cast<double>(i % 7), .weight = -2});
  }
  const std::string base = loadtest::saved_text(g);
  const std::vector<std::string> lines = loadtest::lines_of(base);
  // The 2 counts the two line feeds, which lines_of removes.
  const std::size_t pair = lines.at(11).size() + lines.at(12).size() + 2;
  ASSERT_EQ(lines.at(13).size() + lines.at(14).size() + 2, pair);
  // The text has to run well past 1 MiB, or no arc line would lie across that offset.
  ASSERT_GT(base.size(), (std::size_t{1} << 20) + 10 * pair);
  // Each step moves all later bytes by one. After a whole pair's length the pattern repeats, so
  // these shifts cover each place in a pair.
  for (std::size_t extra = 0; extra <= pair; ++extra) {
    SCOPED_TRACE(extra);
    gfclient::Graph h = g;
    h.arc_name[0] += std::string(extra, 'x');
    std::string text = base;
    // Lengthening the name in the text itself gives the same file as saving h, without writing
    // 11000 arcs again in each round.
    text.insert(text.find(' ', text.find("a100000 ")), extra, 'x');
    LoadCall call(write(text));
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    // Checked in bulk: a field per arc would be a million checks.
    bool same = call.arc_count == h.arc_count();
    for (std::size_t i = 0; same && i < h.arc_name.size(); ++i) {
      same = h.arc_name[i] == call.arc_name[i] && call.tail[i] == h.tail[i] && call.head[i] == h.head[i] &&
             call.cost[i] == 1.5 && call.min_cap[i] == h.min_cap[i] && call.weight[i] == -2 &&
             call.arc_font_size[i] == 12;
      if (!same) ADD_FAILURE() << "arc " << i << " differs";
    }
  }
}

TEST_F(LoadTextForms, LinesMeetingTheEdgesOfTheReadersBlocksAreReadWhole) {
  // The first node line, where the first pass goes back to after counting
  // the lines, begins at offsets around powers of two, so it falls just
  // before, at and just after the end of a block of the file.
  const gfclient::Graph base = fixture::worked_example();
  const std::string plain = loadtest::saved_text(base);
  const std::size_t first_node = plain.find("A 2\n");
  ASSERT_NE(first_node, std::string::npos);
  for (const std::size_t boundary : {std::size_t{4096}, std::size_t{65536}, std::size_t{1} << 20}) {
    for (int delta = -2; delta <= 2; ++delta) {
      SCOPED_TRACE(std::to_string(boundary) + " " + std::to_string(delta));
      gfclient::Graph g = base;
      // The arc's name grows the text before the first node line by as many bytes.
      const std::size_t target = boundary + static_cast<std::size_t>(static_cast<long>(delta));
      // The 2 is the length of the old name "AB", which the new name replaces. A name of target -
      // first_node + 2 bytes thus moves the node line by exactly target - first_node.
      g.arc_name[0] = std::string(target - first_node + 2, 'n');
      const std::string text = loadtest::saved_text(g);
      // Confirms the placement, since a change in the saved layout would otherwise move the line
      // off the boundary unnoticed.
      ASSERT_EQ(text.find("A 2\n"), target);
      expect_loads_as(text, g);
      // The same, cut just after the last demand's digits.
      expect_loads_as(text.substr(0, text.size() - 1), g);
    }
  }
}

TEST_F(LoadTextForms, ALastLineWithoutItsLineFeedIsALine) {
  std::string text = example();
  text.pop_back();
  expect_loads_as(text, fixture::worked_example());
  gfclient::Graph no_nodes;
  // A graph without nodes ends with an empty line: without its line feed
  // that line is not there.
  std::string empty = loadtest::saved_text(no_nodes);
  expect_loads_as(empty, no_nodes);
  empty.pop_back();
  LoadCall call(write(empty));
  call.run();
  EXPECT_EQ(call.texts(),
            std::vector<std::string>{"Bad graph file. Line 17: the file ends, but its counts need 17 lines"});
}

}  // namespace
