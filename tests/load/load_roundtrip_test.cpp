// Files that saveg_ writes load back field for field, and saving the loaded
// graph again gives the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graph_fixture.h"
#include "minihost.h"

namespace {

// Reals keep seven significant digits on disk.
bool near(double x, double y) {
  // NaN equals nothing, itself included, so it is handled first. Its sign is ignored.
  if (std::isnan(x)) return std::isnan(y);
  // Subtracting equal infinities gives NaN, which would fail the comparison below; == also checks
  // the sign.
  if (std::isinf(x)) return x == y;
  // Rounding to seven digits moves a value by at most 5e-7 of itself: 1.2345678 becomes 1.234568,
  // off by 2e-7 where about 6e-7 is allowed.
  return std::fabs(x - y) <= 5e-7 * std::fabs(x) + 1e-300;
}

gfclient::Graph with_long_names() {
  gfclient::Graph g = fixture::worked_example();
  g.node_name[0] = std::string(5000, 'n');
  g.arc_name[0] = std::string(100000, 'a');
  return g;
}

gfclient::Graph with_non_finite_reals() {
  gfclient::Graph g = fixture::worked_example();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  g.demand[0] = inf;
  g.demand[1] = -inf;
  g.cost[0] = nan;
  g.min_cap[0] = -nan;
  // Finite, but the smallest positive double, a subnormal.
  g.weight[0] = 4.9e-324;
  g.length[0] = -0.0;
  return g;
}

struct Case {
  const char *name;
  gfclient::Graph graph;
};

class RoundTrip : public testing::TestWithParam<int> {};

std::vector<Case> cases() {
  gfclient::Graph undirected = fixture::worked_example();
  undirected.directed = 0;
  gfclient::Graph no_arcs = fixture::worked_example();
  fixture::clear_arcs(no_arcs);
  gfclient::Graph empty;
  return {{"worked_example", fixture::worked_example()},
          {"undirected", undirected},
          {"no_arcs", no_arcs},
          {"no_nodes", empty},
          {"long_names", with_long_names()},
          {"non_finite", with_non_finite_reals()},
          {"generated", fixture::generated(700, 4000, 7)}};
}

TEST_P(RoundTrip, LoadsBackAndSavesTheSameBytes) {
  // The element is copied, so it outlives the temporary vector.
  const Case c = cases()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  fixture::TempDir dir;
  const auto before = minihost::live_total();
  fixture::save(c.graph, (dir / "g.graph").string());
  const std::string first = fixture::read_file(dir / "g.graph");
  {
    const gfclient::Loaded loaded = fixture::load((dir / "g").string());
    ASSERT_NE(loaded.graph_name, nullptr);
    EXPECT_STREQ(loaded.graph_name, "g");
    EXPECT_EQ(loaded.name_length, 1);
    EXPECT_EQ(loaded.node_count, c.graph.node_count());
    EXPECT_EQ(loaded.node_count_copy, c.graph.node_count());
    ASSERT_EQ(loaded.arc_count, c.graph.arc_count());
    const gfclient::Graph back = loaded.graph();
    fixture::expect_same_graph(c.graph, back, near);
    fixture::save(back, (dir / "again.graph").string());
    // Stricter than near, which takes -0.0 and 0.0 as equal: a value that changed its text on the
    // way through shows here.
    EXPECT_EQ(first, fixture::read_file(dir / "again.graph"));
  }
  // Counted after the inner scope has ended, when loaded is already destroyed.
  EXPECT_EQ(minihost::live_total().blocks, before.blocks);
}

// The end is exclusive, so this gives indexes 0 to 6 and must match the length of cases(): a
// larger end reads past the vector, a smaller one skips graphs.
INSTANTIATE_TEST_SUITE_P(Graphs, RoundTrip, testing::Range(0, 7));

}  // namespace
