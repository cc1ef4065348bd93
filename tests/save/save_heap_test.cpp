// The host-heap blocks that saveg_ takes: the sorted copy of the node names
// and the two wide strings, each released on every path, with the unit tag
// "saveg" on every call the library makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"
#include "save_support.h"

namespace {

namespace fs = std::filesystem;
using minihost::HeapEvent;

struct Expected {
  int sorted_copies;  // -1: not checked
  int wide_strings;   // -1: not checked
};

struct Case {
  const char *what;
  std::function<gfclient::Graph()> graph;
  std::string path;  // relative to the test's directory
  std::function<void()> arm;
  Expected expected;
};

gfclient::Graph with_duplicate() {
  gfclient::Graph g = fixture::worked_example();
  g.node_name[1] = "A";
  return g;
}

gfclient::Graph with_blank_name() {
  gfclient::Graph g = fixture::worked_example();
  g.node_name[1] = "B B";
  return g;
}

gfclient::Graph with_bad_head() {
  gfclient::Graph g = fixture::worked_example();
  g.head[0] = 3;
  return g;
}

gfclient::Graph one_node() {
  gfclient::Graph g;
  fixture::add_node(g, {.name = "only"});
  return g;
}

TEST(SaveHeap, EveryBlockIsReleasedWithTheUnitSaveg) {
  const Case cases[] = {
      {"saved, two nodes", fixture::worked_example, "ok.graph", [] {}, {1, 2}},
      {"saved, one node", one_node, "ok.graph", [] {}, {0, 2}},
      {"saved, no nodes", [] { return gfclient::Graph{}; }, "ok.graph", [] {}, {0, 2}},
      {"saved, many nodes", [] { return fixture::generated(300, 10); }, "ok.graph", [] {}, {1, 2}},
      {"duplicate", with_duplicate, "ok.graph", [] {}, {1, 0}},
      {"no memory for the sorted copy",
       fixture::worked_example,
       "ok.graph",
       [] { minihost::fail_nth_alloc(1); },
       {0, 0}},
      {"file-name conversion fails", fixture::worked_example, "ok.graph", [] { minihost::fail_nth_wide(1); }, {1, 1}},
      {"mode conversion fails", fixture::worked_example, "ok.graph", [] { minihost::fail_nth_wide(2); }, {1, 1}},
      {"directory missing", fixture::worked_example, "none/ok.graph", [] {}, {1, 2}},
      {"blank in a name", with_blank_name, "ok.graph", [] {}, {-1, 0}},
      {"head out of range", with_bad_head, "ok.graph", [] {}, {-1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir dir;
    const gfclient::Graph g = c.graph();
    const std::string path = (dir / c.path).string();
    const savetest::DisarmFailures disarm;
    minihost::Capture capture;  // keeps the reports of the failing cases quiet
    minihost::Recorder recorder;
    c.arm();
    savetest::save(g, path);

    // Every event the library caused carries the unit "saveg"; the wide
    // strings were allocated by the host under its own tag.
    std::map<const void *, const HeapEvent *> live;
    std::vector<const HeapEvent *> sorted, wide;
    bool sorted_freed_before_wide = true;
    for (const HeapEvent &e : recorder.events()) {
      if (e.kind == HeapEvent::Kind::alloc) {
        if (e.unit == "to_wide_string") {
          wide.push_back(&e);
          for (const auto &[block, event] : live) {
            if (event->unit == "saveg") sorted_freed_before_wide = false;
          }
        } else {
          EXPECT_EQ(e.unit, "saveg");
          sorted.push_back(&e);
        }
        EXPECT_TRUE(live.emplace(e.block, &e).second);
      } else {
        EXPECT_EQ(e.unit, "saveg") << "a block was released under another unit";
        const auto it = live.find(e.block);
        ASSERT_NE(it, live.end()) << "released a block it did not take here";
        EXPECT_EQ(e.alloc_unit, it->second->unit);
        live.erase(it);
      }
    }
    EXPECT_TRUE(live.empty()) << live.size() << " blocks left";
    EXPECT_TRUE(sorted_freed_before_wide) << "the sorted copy was still held when the file was opened";
    if (c.expected.sorted_copies >= 0) {
      EXPECT_EQ(static_cast<int>(sorted.size()), c.expected.sorted_copies);
    }
    if (c.expected.wide_strings >= 0) {
      EXPECT_EQ(static_cast<int>(wide.size()), c.expected.wide_strings);
    }
    for (const HeapEvent *e : sorted) EXPECT_EQ(e->size, g.node_name.size() * sizeof(char *)) << "sorted copy size";
    if (wide.size() == 2) {
      // The full file name first, then the mode "w", one wchar_t per
      // character of these ASCII names.
      EXPECT_EQ(wide[0]->size, (path.size() + 1) * sizeof(wchar_t));
      EXPECT_EQ(wide[1]->size, 2 * sizeof(wchar_t));
    }
  }
}

}  // namespace
