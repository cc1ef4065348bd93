// The call layer's ownership of a load's outputs: what each preset leaves
// in an output the call never reached, blocks taken out staying the
// caller's, and a moved owner releasing once.  (What the library hands out
// is checked by the load tests; this is about the owner.)
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "../load/load_support.h"
#include "client/client.h"
#include "graph_fixture.h"
#include "graphfile_host.h"
#include "minihost.h"

namespace {

class ClientLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::save(fixture::worked_example(), (dir_ / "g.graph").string());
    live_before_ = minihost::live_total().blocks;
    bad_frees_before_ = minihost::bad_frees();
  }
  // Expects the host heap as it was before the test, with no bad release.
  void expect_heap_as_before() const {
    EXPECT_EQ(minihost::live_total().blocks, live_before_);
    EXPECT_EQ(minihost::bad_frees(), bad_frees_before_);
  }
  std::string path() const { return (dir_ / "g").string(); }

  fixture::TempDir dir_;
  std::size_t live_before_ = 0, bad_frees_before_ = 0;
};

TEST_F(ClientLoad, EachPresetStaysInTheOutputsACallNeverReaches) {
  struct Case {
    gfclient::Preset preset;
    int integer;
    const void *pointer;
  };
  for (const Case &c :
       {Case{gfclient::Preset::zeroed, 0, nullptr}, Case{gfclient::Preset::sentinel, gfclient::unset, nullptr},
        Case{gfclient::Preset::marked, gfclient::unset, gfclient::marker()}}) {
    SCOPED_TRACE(static_cast<int>(c.preset));
    minihost::Capture capture;
    const gfclient::Loaded loaded = gfclient::load((dir_ / "missing").string(), {.preset = c.preset});
    EXPECT_EQ(capture.reports().size(), 1u);
    ASSERT_FALSE(gfclient::no_block(loaded.graph_name)) << "the graph name is set before the file is opened";
    EXPECT_STREQ(loaded.graph_name, "missing");
    for (const int value : {loaded.directed, loaded.node_count, loaded.node_count_copy, loaded.arc_count,
                            loaded.default_node_diameter, loaded.default_font_size}) {
      EXPECT_EQ(value, c.integer);
    }
    for (const void *array : gfclient::arrays(loaded)) EXPECT_EQ(array, c.pointer);
  }
  expect_heap_as_before();
}

TEST_F(ClientLoad, ABlockTakenOutIsTheCallersAndTheRestIsReleased) {
  int *tail = nullptr;
  char **node_name = nullptr;
  {
    gfclient::Loaded loaded = gfclient::load(path());
    ASSERT_EQ(loaded.node_count_copy, 2);
    tail = loaded.take(&gfclient::LoadOutputs::tail);
    node_name = loaded.take(&gfclient::LoadOutputs::node_name);
    EXPECT_EQ(loaded.tail, nullptr);
    EXPECT_EQ(loaded.node_name, nullptr);
  }
  // The arc's tail, and the node-name array with its two names.
  EXPECT_EQ(minihost::live_total().blocks, live_before_ + 4);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail[0], 1);
  EXPECT_STREQ(node_name[1], "B");
  MyHeapFree(tail, "test", __LINE__);
  for (int i = 0; i < 2; ++i) MyHeapFree(node_name[i], "test", __LINE__);
  MyHeapFree(node_name, "test", __LINE__);
  expect_heap_as_before();
}

TEST_F(ClientLoad, AMovedOwnerReleasesOnceAndReleaseLeavesNothingHeld) {
  {
    gfclient::Loaded first = gfclient::load(path());
    gfclient::Loaded second = std::move(first);
    EXPECT_EQ(first.tail, nullptr);
    ASSERT_NE(second.tail, nullptr);
    gfclient::Loaded third = gfclient::load(path());
    third = std::move(second);  // third's own outputs go first
    EXPECT_EQ(third.graph().node_name, (std::vector<std::string>{"A", "B"}));
    third.release();
    for (const void *array : gfclient::arrays(third)) EXPECT_EQ(array, nullptr);
    EXPECT_EQ(third.graph_name, nullptr);
  }
  expect_heap_as_before();
}

// The line of a name report, found in the file after the load: a name that
// is also an arc's name or end, an arc name given to several arcs, names
// holding a quote or a percent sign, line ends of two bytes, and reports
// that are not about names.
TEST(ReportLine, FindsTheLineANameReportIsAbout) {
  // Arcs on lines 12, 14 and 16 (the arc named B goes from B to C); nodes
  // A, B, C and D on lines 24, 27, 30 and 33.
  const gfclient::Graph g = fixture::graph_of(
      {{.name = "A"}, {.name = "B"}, {.name = "C"}, {.name = "D"}},
      {{.name = "x", .tail = 1, .head = 2}, {.name = "B", .tail = 2, .head = 3}, {.name = "x", .tail = 3, .head = 4}});
  const std::string text = loadtest::saved_text(g);
  struct Case {
    const char *name;
    std::vector<std::pair<int, std::string>> changes;  // lines replaced
    std::string report;
    std::optional<long long> line;
  };
  const Case cases[] = {
      {"second entry of a node", {{33, "B"}}, "Bad graph file. Node \"B\" is duplicated", 33},
      {"third entry is not the second", {{30, "A"}, {33, "A"}}, "Bad graph file. Node \"A\" is duplicated", 30},
      {"head of the second arc of a name",
       {{16, "x C Q 0 1 3 12"}},
       "Bad graph file. Node \"Q\" referenced by arc \"x\" not found",
       16},
      {"tail", {{14, "B Q C 0 1 3 12"}}, "Bad graph file. Node \"Q\" referenced by arc \"B\" not found", 14},
      {"quote and percent in the names",
       {{14, "%s\"q\" \"%d C 0 1 3 12"}},
       "Bad graph file. Node \"\"%d\" referenced by arc \"%s\"q\"\" not found",
       14},
      {"a line of the report's own", {{14, ""}}, "Bad graph file. Line 14: the arc name is missing", std::nullopt},
      {"a name the file no longer repeats", {}, "Bad graph file. Node \"B\" is duplicated", std::nullopt},
      {"an arc the file no longer has",
       {},
       "Bad graph file. Node \"Q\" referenced by arc \"x\" not found",
       std::nullopt},
      {"another report", {}, "Running out of memory", std::nullopt},
  };
  fixture::TempDir dir;
  const std::string file = (dir / "g.graph").string();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = text;
    for (const auto &[line, replacement] : c.changes) changed = loadtest::with_line(changed, line, replacement);
    for (const bool crlf : {false, true}) {
      std::string written;
      for (const char ch : changed) written += ch == '\n' && crlf ? std::string("\r\n") : std::string(1, ch);
      fixture::write_file(file, written);
      EXPECT_EQ(gfclient::report_line(file, c.report), c.line) << (crlf ? "CRLF" : "LF");
    }
  }
  EXPECT_EQ(gfclient::report_line((dir / "none.graph").string(), "Bad graph file. Node \"B\" is duplicated"),
            std::nullopt);
}

}  // namespace
