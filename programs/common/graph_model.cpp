#include "graph_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "graphfile.h"
#include "graphfile_host.h"
#include "minihost.h"

namespace gfprog {

void Graph::add_node(std::string name, int type, int x, int y, int color, int diameter, int border, int font_size,
                     double demand_value) {
  node_name.push_back(std::move(name));
  node_type.push_back(type);
  node_x.push_back(x);
  node_y.push_back(y);
  node_color.push_back(color);
  node_diameter.push_back(diameter);
  node_border.push_back(border);
  node_font_size.push_back(font_size);
  demand.push_back(demand_value);
}

void Graph::add_arc(std::string name, int tail_node, int head_node, int color, int width, int hiwidth, int font_size,
                    double cost_value, double min_cap_value, double max_cap_value, double length_value,
                    double q_weight_value, double q_origin_value, double weight_value) {
  arc_name.push_back(std::move(name));
  tail.push_back(tail_node);
  head.push_back(head_node);
  arc_color.push_back(color);
  arc_width.push_back(width);
  arc_hiwidth.push_back(hiwidth);
  arc_font_size.push_back(font_size);
  cost.push_back(cost_value);
  min_cap.push_back(min_cap_value);
  max_cap.push_back(max_cap_value);
  length.push_back(length_value);
  q_weight.push_back(q_weight_value);
  q_origin.push_back(q_origin_value);
  weight.push_back(weight_value);
}

std::vector<std::string> save(const Graph &g, const std::string &path) {
  const minihost::Capture capture;
  std::string path_buffer = path;  // saveg_ writes a NUL at the length
  std::string name_buffer = g.name;
  int path_length = static_cast<int>(path.size());
  int name_length = static_cast<int>(g.name.size());
  std::vector<char *> node_names;
  node_names.reserve(g.node_name.size());
  for (const std::string &s : g.node_name) node_names.push_back(const_cast<char *>(s.c_str()));
  std::vector<char *> arc_names;
  arc_names.reserve(g.arc_name.size());
  for (const std::string &s : g.arc_name) arc_names.push_back(const_cast<char *>(s.c_str()));
  char **node_name_array = node_names.data();
  char **arc_name_array = arc_names.data();
  int directed = g.directed, node_count = g.node_count(), arc_count = g.arc_count();
  int dnd = g.default_node_diameter, dnb = g.default_node_border, daw = g.default_arc_width,
      dhw = g.default_hilited_arc_width, dfs = g.default_font_size;
  // saveg_ takes non-const arrays in the host's style but only reads them.
  auto ints = [](const std::vector<int> &v) { return const_cast<int *>(v.data()); };
  auto reals = [](const std::vector<double> &v) { return const_cast<double *>(v.data()); };
  saveg_(path_buffer.data(), &path_length, name_buffer.data(), &name_length, &directed, &node_count, ints(g.tail),
         ints(g.head), &node_name_array, ints(g.node_type), ints(g.node_x), ints(g.node_y), ints(g.node_color),
         ints(g.node_diameter), ints(g.node_border), ints(g.node_font_size), reals(g.demand), &arc_name_array,
         ints(g.arc_color), ints(g.arc_width), ints(g.arc_hiwidth), ints(g.arc_font_size), reals(g.length),
         reals(g.cost), reals(g.min_cap), reals(g.max_cap), reals(g.q_weight), reals(g.q_origin), reals(g.weight), &dnd,
         &dnb, &daw, &dhw, &dfs, &arc_count);
  return capture.texts();
}

namespace {

// The outputs of one loadg_ call, released when it goes.
struct LoadOutputs {
  char *graph_name = nullptr;
  int name_length = 0, directed = 0, node_count = 0, node_count_copy = -1, arc_count = -1;
  int *tail = nullptr, *head = nullptr;
  char **node_name = nullptr;
  int *node_type = nullptr, *node_x = nullptr, *node_y = nullptr, *node_color = nullptr, *node_diameter = nullptr,
      *node_border = nullptr, *node_font_size = nullptr;
  double *demand = nullptr;
  char **arc_name = nullptr;
  int *arc_color = nullptr, *arc_width = nullptr, *arc_hiwidth = nullptr, *arc_font_size = nullptr;
  double *length = nullptr, *cost = nullptr, *min_cap = nullptr, *max_cap = nullptr, *q_weight = nullptr,
         *q_origin = nullptr, *weight = nullptr;
  int default_node_diameter = 0, default_node_border = 0, default_arc_width = 0, default_hilited_arc_width = 0,
      default_font_size = 0;

  LoadOutputs() = default;
  LoadOutputs(const LoadOutputs &) = delete;
  LoadOutputs &operator=(const LoadOutputs &) = delete;
  ~LoadOutputs() {
    const auto release_names = [](char **names, int count) {
      if (names == nullptr) return;
      for (int i = 0; i < count; ++i) {
        if (names[i] != nullptr) MyHeapFree(names[i], "gfprog", __LINE__);
      }
      MyHeapFree(names, "gfprog", __LINE__);
    };
    release_names(node_name, node_count_copy);
    release_names(arc_name, arc_count);
    for (void *block :
         {static_cast<void *>(tail),          static_cast<void *>(head),          static_cast<void *>(node_type),
          static_cast<void *>(node_x),        static_cast<void *>(node_y),        static_cast<void *>(node_color),
          static_cast<void *>(node_diameter), static_cast<void *>(node_border),   static_cast<void *>(node_font_size),
          static_cast<void *>(demand),        static_cast<void *>(arc_color),     static_cast<void *>(arc_width),
          static_cast<void *>(arc_hiwidth),   static_cast<void *>(arc_font_size), static_cast<void *>(length),
          static_cast<void *>(cost),          static_cast<void *>(min_cap),       static_cast<void *>(max_cap),
          static_cast<void *>(q_weight),      static_cast<void *>(q_origin),      static_cast<void *>(weight)}) {
      if (block != nullptr) MyHeapFree(block, "gfprog", __LINE__);
    }
    std::free(graph_name);
  }
};

}  // namespace

std::vector<std::string> load(const std::string &path, Graph &g) {
  const minihost::Capture capture;
  std::string path_buffer = path;
  int path_length = static_cast<int>(path.size());
  LoadOutputs o;
  loadg_(path_buffer.data(), &path_length, &o.graph_name, &o.name_length, &o.directed, &o.node_count, &o.tail, &o.head,
         &o.node_name, &o.node_type, &o.node_x, &o.node_y, &o.node_color, &o.node_diameter, &o.node_border,
         &o.node_font_size, &o.demand, &o.arc_name, &o.arc_color, &o.arc_width, &o.arc_hiwidth, &o.arc_font_size,
         &o.length, &o.cost, &o.min_cap, &o.max_cap, &o.q_weight, &o.q_origin, &o.weight, &o.default_node_diameter,
         &o.default_node_border, &o.default_arc_width, &o.default_hilited_arc_width, &o.default_font_size,
         &o.node_count_copy, &o.arc_count);
  if (!capture.reports().empty()) return capture.texts();

  Graph loaded;
  loaded.name.assign(o.graph_name, static_cast<std::size_t>(o.name_length));
  loaded.directed = o.directed;
  loaded.default_node_diameter = o.default_node_diameter;
  loaded.default_node_border = o.default_node_border;
  loaded.default_arc_width = o.default_arc_width;
  loaded.default_hilited_arc_width = o.default_hilited_arc_width;
  loaded.default_font_size = o.default_font_size;
  const auto n = static_cast<std::size_t>(o.node_count_copy);
  const auto a = static_cast<std::size_t>(o.arc_count);
  loaded.node_name.assign(o.node_name, o.node_name + n);
  loaded.node_type.assign(o.node_type, o.node_type + n);
  loaded.node_x.assign(o.node_x, o.node_x + n);
  loaded.node_y.assign(o.node_y, o.node_y + n);
  loaded.node_color.assign(o.node_color, o.node_color + n);
  loaded.node_diameter.assign(o.node_diameter, o.node_diameter + n);
  loaded.node_border.assign(o.node_border, o.node_border + n);
  loaded.node_font_size.assign(o.node_font_size, o.node_font_size + n);
  loaded.demand.assign(o.demand, o.demand + n);
  loaded.arc_name.assign(o.arc_name, o.arc_name + a);
  loaded.tail.assign(o.tail, o.tail + a);
  loaded.head.assign(o.head, o.head + a);
  loaded.arc_color.assign(o.arc_color, o.arc_color + a);
  loaded.arc_width.assign(o.arc_width, o.arc_width + a);
  loaded.arc_hiwidth.assign(o.arc_hiwidth, o.arc_hiwidth + a);
  loaded.arc_font_size.assign(o.arc_font_size, o.arc_font_size + a);
  loaded.cost.assign(o.cost, o.cost + a);
  loaded.min_cap.assign(o.min_cap, o.min_cap + a);
  loaded.max_cap.assign(o.max_cap, o.max_cap + a);
  loaded.length.assign(o.length, o.length + a);
  loaded.q_weight.assign(o.q_weight, o.q_weight + a);
  loaded.q_origin.assign(o.q_origin, o.q_origin + a);
  loaded.weight.assign(o.weight, o.weight + a);
  g = std::move(loaded);
  return {};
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
