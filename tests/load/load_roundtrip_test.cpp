// Files that saveg_ writes load back field for field, and saving the loaded
// graph again gives the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graph_fixture.h"
#include "minihost.h"

namespace {

void expect_same(const gfclient::Graph &a, const gfclient::Graph &b) {
  EXPECT_EQ(a.directed, b.directed);
  EXPECT_EQ(a.default_node_diameter, b.default_node_diameter);
  EXPECT_EQ(a.default_node_border, b.default_node_border);
  EXPECT_EQ(a.default_arc_width, b.default_arc_width);
  EXPECT_EQ(a.default_hilited_arc_width, b.default_hilited_arc_width);
  EXPECT_EQ(a.default_font_size, b.default_font_size);
  ASSERT_EQ(a.node_name.size(), b.node_name.size());
  ASSERT_EQ(a.arc_name.size(), b.arc_name.size());
  // Reals keep seven significant digits on disk.
  const auto near = [](double x, double y) {
    if (std::isnan(x)) return std::isnan(y);
    if (std::isinf(x)) return x == y;
    return std::fabs(x - y) <= 5e-7 * std::fabs(x) + 1e-300;
  };
  for (std::size_t i = 0; i < a.node_name.size(); ++i) {
    const auto x = fixture::node(a, i);
    const auto y = fixture::node(b, i);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(std::tie(x.x, x.y, x.color, x.diameter, x.border, x.font_size),
              std::tie(y.x, y.y, y.color, y.diameter, y.border, y.font_size));
    EXPECT_TRUE(near(x.demand, y.demand)) << x.demand << " " << y.demand;
  }
  for (std::size_t i = 0; i < a.arc_name.size(); ++i) {
    const auto x = fixture::arc(a, i);
    const auto y = fixture::arc(b, i);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(std::tie(x.tail, x.head, x.color, x.width, x.hiwidth, x.font_size),
              std::tie(y.tail, y.head, y.color, y.width, y.hiwidth, y.font_size));
    for (auto [p, q] : {std::pair{x.cost, y.cost}, {x.min_cap, y.min_cap}, {x.max_cap, y.max_cap},
                        {x.length, y.length}, {x.q_weight, y.q_weight}, {x.q_origin, y.q_origin},
                        {x.weight, y.weight}}) {
      EXPECT_TRUE(near(p, q)) << p << " " << q;
    }
  }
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
    expect_same(c.graph, back);
    fixture::save(back, (dir / "again.graph").string());
    EXPECT_EQ(first, fixture::read_file(dir / "again.graph"));
  }
  EXPECT_EQ(minihost::live_total().blocks, before.blocks);
}

INSTANTIATE_TEST_SUITE_P(Graphs, RoundTrip, testing::Range(0, 7));

}  // namespace
