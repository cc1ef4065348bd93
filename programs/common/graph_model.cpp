#include "graph_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "minihost.h"

namespace gfprog {

std::vector<std::string> save(const Graph &g, const std::string &path) {
  const minihost::Capture capture;
  gfclient::save(g, path, g.name);
  return capture.texts();
}

std::vector<std::string> load(const std::string &path, Graph &g) {
  const minihost::Capture capture;
  const gfclient::Loaded loaded = gfclient::load(path, {.unit = "gfprog"});
  if (!capture.reports().empty()) return capture.texts();
  g = loaded.graph();
  return {};
}

CheckReports check(const std::string &path) {
  const minihost::Capture capture;
  const gfclient::Loaded loaded = gfclient::load(path, {.unit = "gfprog"});
  if (!capture.reports().empty()) return {capture.texts(), {}};
  // saveg_ checks the graph before it looks at the path.  A graph that
  // passes gets the NUL written into the path's buffer, and an empty path
  // is then refused without any file touched; a refused graph leaves the
  // buffer as it was.  So the NUL in the path's slot says that the one
  // report is the empty path's, and the writer would save the graph.
  const minihost::Capture writer;
  const gfclient::Text no_path("");
  const gfclient::SaveBuffers left =
      gfclient::save(gfclient::view_of(loaded), no_path, std::string(loaded.graph_name, loaded.name_length));
  if (left.path[no_path.offset()] == '\0' && writer.reports().size() == 1) return {};
  return {{}, writer.texts()};
}

namespace {

// SplitMix64: a small generator whose sequence is the same everywhere, so a
// seed names one graph on every platform and standard library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // An integer in [lo, hi].
  int between(int lo, int hi) {
    return lo + static_cast<int>(next() % static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1));
  }
  // A real with two decimals in [lo, hi).
  double real(int lo, int hi) { return between(lo * 100, hi * 100 - 1) / 100.0; }

 private:
  std::uint64_t state_;
};

}  // namespace

Graph generate(const GenerateOptions &options) {
  Random random(options.seed);
  Graph g;
  g.name = "generated";
  g.directed = options.directed ? 1 : 0;
  const auto n = static_cast<std::size_t>(options.nodes);
  const auto a = static_cast<std::size_t>(options.nodes > 0 ? options.arcs : 0);
  for (auto *v :
       {&g.node_type, &g.node_x, &g.node_y, &g.node_color, &g.node_diameter, &g.node_border, &g.node_font_size}) {
    v->reserve(n);
  }
  g.node_name.reserve(n);
  g.demand.reserve(n);
  // The canvas is 1000 x 1000 up to 200 nodes and grows beyond with the
  // square root of their number, about 70 units a node a side, so that a
  // large graph is as spread out as a small one.
  const int canvas = std::max(1000, static_cast<int>(std::lround(70.0 * std::sqrt(static_cast<double>(n)))));
  for (std::size_t i = 0; i < n; ++i) {
    const int type = random.between(0, 9) == 0 ? random.between(1, 2) : 0;  // a few sinks and sources
    const double demand = type == 0 ? 0.0 : (type == 1 ? 1.0 : -1.0) * random.real(1, 100);
    g.add_node("n" + std::to_string(i + 1), type, random.between(0, canvas), random.between(0, canvas),
               random.between(0, 15), random.between(10, 30), random.between(1, 3), random.between(8, 16), demand);
  }
  for (auto *v : {&g.tail, &g.head, &g.arc_color, &g.arc_width, &g.arc_hiwidth, &g.arc_font_size}) v->reserve(a);
  for (auto *v : {&g.cost, &g.min_cap, &g.max_cap, &g.length, &g.q_weight, &g.q_origin, &g.weight}) v->reserve(a);
  g.arc_name.reserve(a);
  for (std::size_t i = 0; i < a; ++i) {
    const int tail = random.between(1, options.nodes);
    const int head = random.between(1, options.nodes);
    const double min_cap = random.real(0, 10);
    g.add_arc("a" + std::to_string(i + 1), tail, head, random.between(0, 15), random.between(1, 3),
              random.between(3, 6), random.between(8, 16), random.real(0, 1000), min_cap,
              min_cap + random.real(0, 1000), random.real(1, 5000), random.real(0, 1), random.real(0, 1),
              random.real(0, 100));
  }
  return g;
}

}  // namespace gfprog
