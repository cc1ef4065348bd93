// What a failed load reports and leaves in the caller's variables: a
// duplicated node, an arc naming a node that does not exist, a file that
// cannot be opened, a current directory that cannot be read, and the host
// heap or the wide conversion running out at every request the load makes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"

namespace {

namespace fs = std::filesystem;
using loadtest::LoadCall;

constexpr const char *out_of_memory = "Running out of memory";

// Every output that a load sets from the file's header and counts.
void expect_header(const LoadCall &call, const gfclient::Graph &g) {
  EXPECT_EQ(call.directed, g.directed);
  EXPECT_EQ(call.default_node_diameter, g.default_node_diameter);
  EXPECT_EQ(call.default_node_border, g.default_node_border);
  EXPECT_EQ(call.default_arc_width, g.default_arc_width);
  EXPECT_EQ(call.default_hilited_arc_width, g.default_hilited_arc_width);
  EXPECT_EQ(call.default_font_size, g.default_font_size);
  EXPECT_EQ(call.arc_count, g.arc_count());
  EXPECT_EQ(call.node_count, g.node_count());
  EXPECT_EQ(call.node_count_copy, g.node_count());
}

// Node i or arc i of the load, every attribute, against `n` or `a`.
void expect_node(const LoadCall &call, int i, const fixture::Node &n) {
  SCOPED_TRACE("node " + std::to_string(i));
  ASSERT_NE(call.node_name[i], nullptr);
  EXPECT_EQ(fixture::node_fields(call, static_cast<std::size_t>(i)), fixture::Node::fields(n));
}

void expect_arc(const LoadCall &call, int i, const fixture::Arc &a) {
  SCOPED_TRACE("arc " + std::to_string(i));
  ASSERT_NE(call.arc_name[i], nullptr);
  EXPECT_EQ(fixture::arc_fields(call, static_cast<std::size_t>(i)), fixture::Arc::fields(a));
}

// Every output untouched but the ones a test names.
void expect_untouched_arrays(const LoadCall &call) {
  const auto arrays = call.arrays();
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    EXPECT_TRUE(LoadCall::untouched(arrays[k])) << LoadCall::array_names()[k];
  }
}

void expect_all_arrays_stored(const LoadCall &call) {
  const auto arrays = call.arrays();
  for (std::size_t k = 0; k < arrays.size(); ++k) {
    EXPECT_TRUE(arrays[k] != nullptr && !LoadCall::untouched(arrays[k])) << LoadCall::array_names()[k];
  }
}

// A graph whose values all differ from the loader's presets and from each
// other, and whose reals are exact in seven digits.
gfclient::Graph three_nodes_two_arcs() {
  gfclient::Graph g = fixture::graph_of(
      {{.name = "A", .type = 2, .x = 1, .y = 2, .color = 3, .diameter = 4, .border = 5, .font_size = 6, .demand = 1.5},
       {.name = "B",
        .type = 1,
        .x = -7,
        .y = 8,
        .color = 9,
        .diameter = 10,
        .border = 11,
        .font_size = 12,
        .demand = -2.25},
       {.name = "C",
        .type = 0,
        .x = 13,
        .y = -14,
        .color = 15,
        .diameter = 16,
        .border = 17,
        .font_size = 18,
        .demand = 0}},
      {{.name = "a0",
        .tail = 1,
        .head = 2,
        .color = 1,
        .width = 2,
        .hiwidth = 3,
        .font_size = 4,
        .cost = 1.25,
        .min_cap = 2,
        .max_cap = 30,
        .length = 4.5,
        .q_weight = 5,
        .q_origin = 6,
        .weight = 7},
       {.name = "a1",
        .tail = 3,
        .head = 1,
        .color = 8,
        .width = 9,
        .hiwidth = 10,
        .font_size = 11,
        .cost = -1,
        .min_cap = 0.5,
        .max_cap = 8,
        .length = 0.125,
        .q_weight = -3,
        .q_origin = 2,
        .weight = 1e10}});
  g.directed = 1;
  g.default_node_diameter = 21;
  g.default_node_border = 3;
  g.default_arc_width = 4;
  g.default_hilited_arc_width = 5;
  g.default_font_size = 9;
  return g;
}

// Line numbers of a graph's first arc line and first node line, from 1.
int arc_line(int i) {
  return 12 + 2 * i;
}
int node_line(const gfclient::Graph &g, int i) {
  return 18 + 2 * g.arc_count() + 3 * i;
}

class LoadFailures : public ::testing::Test {
 protected:
  std::string write(const std::string &text, const std::string &name = "g") {
    fixture::write_file(dir_ / (name + ".graph"), text);
    return (dir_ / name).string();
  }
  fixture::TempDir dir_;
  loadtest::DisarmFailures disarm_;
};

TEST_F(LoadFailures, DuplicateNodesReportTheSmallestAndKeepEverythingReadSoFar) {
  // Nodes C B C A B: both C and B occur twice; B is the smaller name.
  gfclient::Graph g = three_nodes_two_arcs();
  fixture::add_node(g, {.name = "A", .x = 100, .demand = 4});
  fixture::add_node(g, {.name = "B", .type = 2, .y = 200, .demand = -4});
  g.node_name[0] = "C";
  g.node_name[1] = "B";
  g.node_name[2] = "C";
  g.node_name[3] = "A";
  gfclient::Graph unique = g;
  unique.node_name[2] = "X";
  unique.node_name[4] = "Y";
  std::string text = loadtest::saved_text(unique);
  text = loadtest::with_line(text, node_line(g, 2), "C");
  text = loadtest::with_line(text, node_line(g, 4), "B 2");

  LoadCall call(write(text));
  call.run();
  ASSERT_EQ(call.reports.size(), 1u);
  EXPECT_EQ(call.reports[0].via, minihost::Report::Via::cerro);
  // The report is the library's text alone; B's second entry, node 5, is
  // the line the call layer finds for it.
  EXPECT_EQ(call.reports[0].text, "Bad graph file. Node \"B\" is duplicated");
  EXPECT_EQ(call.located(), std::vector<std::string>{"Bad graph file. Node \"B\" is duplicated (line " +
                                                     std::to_string(node_line(g, 4)) + ")"});
  expect_header(call, g);
  expect_all_arrays_stored(call);
  for (int i = 0; i < 5; ++i) expect_node(call, i, fixture::node(g, static_cast<std::size_t>(i)));
  // The arcs were not read: their names are not there.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(call.arc_name[i], nullptr) << i;
}

TEST_F(LoadFailures, ADuplicateIsReportedAtTheLineOfItsSecondEntry) {
  // The name is the smallest duplicate, as a save reports it; the line is
  // the one that repeats it first, whichever way its records were read.
  struct Case {
    std::vector<std::string> names;
    const char *reported;
    int second;  // the node of its second entry, from 0
  };
  const Case cases[] = {
      {{"b", "a", "b"}, "b", 2},
      {{"c", "c", "a", "a"}, "a", 3},
      {{"a", "b", "a", "a", "b"}, "a", 2},
      {{"x", "a", "y", "x", "b", "a"}, "a", 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reported + std::string(" at node ") + std::to_string(c.second));
    gfclient::Graph g;
    for (std::size_t i = 0; i < c.names.size(); ++i) fixture::add_node(g, {.name = "u" + std::to_string(i)});
    std::string text = loadtest::saved_text(g);
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      text = loadtest::with_line(text, node_line(g, static_cast<int>(i)), c.names[i]);
    }
    for (const bool doubled : {false, true}) {
      // With every blank doubled, no record goes the quick way.
      std::string spread = text;
      if (doubled) {
        spread.clear();
        for (const char ch : text) spread += ch == ' ' ? std::string("  ") : std::string(1, ch);
      }
      LoadCall call(write(spread));
      call.run();
      EXPECT_EQ(call.located(),
                std::vector<std::string>{"Bad graph file. Node \"" + std::string(c.reported) +
                                         "\" is duplicated (line " + std::to_string(node_line(g, c.second)) + ")"});
    }
  }
}

TEST_F(LoadFailures, AnArcNamingAMissingNodeEndsTheLoadAtThatArcAndNamesTheHeadFirst) {
  const gfclient::Graph g = three_nodes_two_arcs();
  struct Case {
    const char *name;
    const char *arc_line;
    const char *report;
    bool head_set;
  };
  const Case cases[] = {
      {"head missing", "a1 C Z 8 9 10 11", "Bad graph file. Node \"Z\" referenced by arc \"a1\" not found", false},
      {"tail missing", "a1 Z A 8 9 10 11", "Bad graph file. Node \"Z\" referenced by arc \"a1\" not found", true},
      {"both missing", "a1 Y Z 8 9 10 11", "Bad graph file. Node \"Z\" referenced by arc \"a1\" not found", false},
      // Names match whole and byte for byte: a prefix or another case is
      // another name.
      {"prefix of a name", "a1 C A\xC3 8 9 10 11", "Bad graph file. Node \"A\xC3\" referenced by arc \"a1\" not found",
       false},
      {"other case", "a1 c A 8 9 10 11", "Bad graph file. Node \"c\" referenced by arc \"a1\" not found", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = loadtest::with_line(loadtest::saved_text(g), arc_line(1), c.arc_line);
    LoadCall call(write(text));
    call.run();
    EXPECT_EQ(call.texts(), std::vector<std::string>{c.report});
    EXPECT_EQ(call.located(), std::vector<std::string>{c.report + std::string(" (line 14)")});
    expect_header(call, g);
    expect_all_arrays_stored(call);
    for (int i = 0; i < 3; ++i) expect_node(call, i, fixture::node(g, static_cast<std::size_t>(i)));
    expect_arc(call, 0, fixture::arc(g, 0));
    // Of the failing arc: its name and its four integers, and the head when
    // only the tail is missing.
    ASSERT_NE(call.arc_name[1], nullptr);
    EXPECT_STREQ(call.arc_name[1], "a1");
    EXPECT_EQ(call.arc_color[1], 8);
    EXPECT_EQ(call.arc_width[1], 9);
    EXPECT_EQ(call.arc_hiwidth[1], 10);
    EXPECT_EQ(call.arc_font_size[1], 11);
    if (c.head_set) {
      EXPECT_EQ(call.head[1], 1);
    }
  }
}

TEST_F(LoadFailures, AnArcInAGraphWithoutNodesNamesAMissingNode) {
  // The worked example's arc, its node count 0 and its node lines gone.
  const std::string text = loadtest::first_lines(loadtest::with_line(fixture::worked_example_text(), 6, "0"), 19);
  LoadCall call(write(text));
  call.run();
  EXPECT_EQ(call.located(),
            std::vector<std::string>{"Bad graph file. Node \"B\" referenced by arc \"AB\" not found (line 12)"});
  EXPECT_EQ(call.node_count_copy, 0);
  EXPECT_EQ(call.arc_count, 1);
  expect_all_arrays_stored(call);
  ASSERT_NE(call.arc_name[0], nullptr);
  EXPECT_STREQ(call.arc_name[0], "AB");
}

TEST_F(LoadFailures, AFileThatCannotBeOpenedSetsTheGraphNameAndNothingElse) {
  fs::create_directory(dir_ / "x.graph");
  write(fixture::worked_example_text(), "g");
  struct Case {
    const char *name;
    std::string path;
    std::string graph_name;
    long fail_wide;  // the wide conversion to fail, or 0
  };
  const Case cases[] = {
    {"no such file", (dir_ / "nothere").string(), "nothere", 0},
    {"no such directory", (dir_ / "nodir" / "g.graph").string(), "g", 0},
    {"a directory named x.graph", (dir_ / "x").string(), "x", 0},
    {"the same, named in full", (dir_ / "x.graph").string(), "x", 0},
#if !defined(_WIN32)  // where a narrow path is the ANSI code page's, it is made valid
    // The host's conversion refuses bytes that are not UTF-8.
    {"a name the host cannot convert", (dir_ / "bad\xff").string(), "bad\xff", 0},
#endif
    {"conversion of the name fails", (dir_ / "g").string(), "g", 1},
    {"conversion of the mode fails", (dir_ / "g").string(), "g", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    loadtest::DisarmFailures disarm;
    minihost::fail_nth_wide(c.fail_wide);
    LoadCall call(c.path);
    call.run();
    const std::string directory = fs::path(c.path).parent_path().string();
    EXPECT_EQ(call.texts(),
              std::vector<std::string>{"Unable to open file \"" + directory + "/" + c.graph_name + ".graph\""});
    ASSERT_FALSE(LoadCall::untouched(call.graph_name));
    ASSERT_NE(call.graph_name, nullptr);
    EXPECT_EQ(call.graph_name, c.graph_name);
    EXPECT_EQ(call.name_length, static_cast<int>(c.graph_name.size()));
    EXPECT_EQ(call.directed, LoadCall::unset);
    EXPECT_EQ(call.node_count, LoadCall::unset);
    EXPECT_EQ(call.node_count_copy, LoadCall::unset);
    EXPECT_EQ(call.arc_count, LoadCall::unset);
    EXPECT_EQ(call.default_node_diameter, LoadCall::unset);
    EXPECT_EQ(call.default_font_size, LoadCall::unset);
    expect_untouched_arrays(call);
    EXPECT_TRUE(call.handed_out.empty());
  }
}

TEST_F(LoadFailures, ACurrentDirectoryThatCannotBeReadGoesToKrelerrorWithNothingSet) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows lets no one remove a process's current directory";
#endif
  const fs::path gone = dir_ / "gone";
  fs::create_directory(gone);
  fixture::CurrentDir inside(gone);
  fs::remove(gone);
  LoadCall call("g");
  call.run();
  ASSERT_EQ(call.reports.size(), 1u);
  EXPECT_EQ(call.reports[0].via, minihost::Report::Via::krelerror);
  EXPECT_EQ(call.reports[0].number, 999);
  EXPECT_EQ(call.reports[0].text,
            std::string("Could not get current working directory: ") + std::strerror(ENOENT) + "\n");
  EXPECT_TRUE(LoadCall::untouched(call.graph_name));
  EXPECT_EQ(call.name_length, LoadCall::unset);
  EXPECT_EQ(call.directed, LoadCall::unset);
  expect_untouched_arrays(call);
  EXPECT_EQ(call.path_storage, LoadCall::guarded("g", '\0'));
}

TEST_F(LoadFailures, EveryArrayIsAskedForInItsOrderWithItsSize) {
  // Counts whose arrays all differ in size from those of the other kind.
  gfclient::Graph g = fixture::generated(3, 5, 11);
  struct Case {
    const char *name;
    gfclient::Graph graph;
  };
  gfclient::Graph no_arcs = g;
  fixture::clear_arcs(no_arcs);
  const Case cases[] = {{"3 nodes, 5 arcs", g}, {"no arcs", no_arcs}, {"empty", gfclient::Graph{}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LoadCall call(write(loadtest::saved_text(c.graph)));
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    const std::size_t n = c.graph.node_name.size(), a = c.graph.arc_name.size();
    std::vector<std::size_t> expected = {n * sizeof(char *)};
    expected.insert(expected.end(), 7, n * sizeof(int));
    expected.push_back(n * sizeof(double));
    expected.push_back(a * sizeof(char *));
    expected.insert(expected.end(), 6, a * sizeof(int));
    expected.insert(expected.end(), 7, a * sizeof(double));
    std::vector<std::size_t> asked;
    for (const auto &e : call.events) {
      if (e.kind == minihost::HeapEvent::Kind::alloc && e.unit == "loadg" && asked.size() < 23) asked.push_back(e.size);
    }
    EXPECT_EQ(asked, expected);
    // Blocks for 0 elements are still blocks: none of the 23 outputs is null.
    expect_all_arrays_stored(call);
  }
}

TEST_F(LoadFailures, NoMemoryForAnArrayStoresNullThereKeepsEarlierArraysAndLeavesLaterOnesAlone) {
  const gfclient::Graph g = three_nodes_two_arcs();
  const std::string path = write(loadtest::saved_text(g));
  // The load converts the file name and the mode before it allocates: the
  // arrays are requests 3 to 25.
  for (int k = 0; k < 23; ++k) {
    SCOPED_TRACE(LoadCall::array_names()[static_cast<std::size_t>(k)]);
    loadtest::DisarmFailures disarm;
    minihost::fail_nth_alloc(3 + k);
    LoadCall call(path);
    call.run();
    EXPECT_EQ(call.texts(), std::vector<std::string>{out_of_memory});
    expect_header(call, g);
    EXPECT_EQ(call.requests, 3 + k);
    const auto arrays = call.arrays();
    for (int j = 0; j < 23; ++j) {
      const void *p = arrays[static_cast<std::size_t>(j)];
      const char *name = LoadCall::array_names()[static_cast<std::size_t>(j)];
      if (j < k) {
        EXPECT_TRUE(p != nullptr && !LoadCall::untouched(p)) << name << " should be stored";
      } else if (j == k) {
        EXPECT_EQ(p, nullptr) << name << " should hold null";
      } else {
        EXPECT_TRUE(LoadCall::untouched(p)) << name << " should keep the caller's value";
      }
    }
    // A name array the caller now owns holds no name yet, so releasing what
    // it was given is safe.
    if (k > 0) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(call.node_name[i], nullptr) << "node_name[" << i << "]";
    }
    if (k > 9) {
      for (int i = 0; i < 2; ++i) EXPECT_EQ(call.arc_name[i], nullptr) << "arc_name[" << i << "]";
    }
  }
}

TEST_F(LoadFailures, NoMemoryForANameCopyLeavesThatEntryNull) {
  const gfclient::Graph g = three_nodes_two_arcs();
  const std::string path = write(loadtest::saved_text(g));
  // After the two conversions and the 23 arrays: the three node names, the
  // name check's sorted copy, then the two arc names.
  struct Case {
    const char *name;
    long request;
    int nodes_named;  // node names stored before the failure
    int arcs_named;   // arc names stored before the failure
  };
  const Case cases[] = {
      {"first node name", 26, 0, 0}, {"last node name", 28, 2, 0}, {"the name check", 29, 3, 0},
      {"first arc name", 30, 3, 0},  {"last arc name", 31, 3, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    loadtest::DisarmFailures disarm;
    minihost::fail_nth_alloc(c.request);
    LoadCall call(path);
    call.run();
    EXPECT_EQ(call.texts(), std::vector<std::string>{out_of_memory});
    EXPECT_EQ(call.requests, c.request);
    expect_header(call, g);
    expect_all_arrays_stored(call);
    for (int i = 0; i < 3; ++i) {
      if (i < c.nodes_named) {
        expect_node(call, i, fixture::node(g, static_cast<std::size_t>(i)));
      } else {
        EXPECT_EQ(call.node_name[i], nullptr) << "node_name[" << i << "]";
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (i < c.arcs_named) {
        expect_arc(call, i, fixture::arc(g, static_cast<std::size_t>(i)));
      } else {
        EXPECT_EQ(call.arc_name[i], nullptr) << "arc_name[" << i << "]";
      }
    }
  }
}

}  // namespace
