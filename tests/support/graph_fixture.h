// Test support: a graph that owns its fields in the form saveg_ takes them,
// the worked example, and temporary directories.
#ifndef GRAPHFILE_TESTS_GRAPH_FIXTURE_H
#define GRAPHFILE_TESTS_GRAPH_FIXTURE_H

#include <filesystem>
#include <string>
#include <vector>

namespace fixture {

struct Node {
  std::string name;
  int type = 0;
  int x = 0, y = 0, color = 0, diameter = 20, border = 2, font_size = 12;
  double demand = 0;
};

struct Arc {
  std::string name;
  int tail = 1, head = 1;  // node numbers, from 1
  int color = 0, width = 1, hiwidth = 3, font_size = 12;
  double cost = 0, min_cap = 0, max_cap = 0, length = 0, q_weight = 0, q_origin = 0, weight = 0;
};

struct Graph {
  int directed = 1;
  int default_node_diameter = 20, default_node_border = 2, default_arc_width = 1, default_hilited_arc_width = 3,
      default_font_size = 12;
  std::vector<Node> nodes;
  std::vector<Arc> arcs;

  // Calls saveg_ with this graph, `path` and `graph_name` in buffers of
  // exactly length + 1 bytes (the NUL slot filled with 'X' so a missing NUL
  // shows).  Returns the two buffers as the call left them.
  struct Buffers {
    std::string path, graph_name;
  };
  Buffers save(const std::string &path, const std::string &graph_name = "g") const;
};

// The directed worked example: nodes A (source at 100,200) and B (at
// 300,200, demand -0.5), arc AB from A to B.
Graph worked_example();

// Its file text, directed or undirected.
std::string worked_example_text(bool directed = true);

// A deterministic graph of `nodes` nodes and `arcs` arcs with every
// attribute filled.
Graph generated(int nodes, int arcs, unsigned seed = 1);

// The graph that the outputs of a loadg_ call describe: `o` is any record
// with the 36 outputs under their own names.  A null name reads "(null)".
template <class Outputs>
Graph graph_of(const Outputs &o) {
  const auto text = [](const char *name) { return std::string(name != nullptr ? name : "(null)"); };
  Graph g;
  g.directed = o.directed;
  g.default_node_diameter = o.default_node_diameter;
  g.default_node_border = o.default_node_border;
  g.default_arc_width = o.default_arc_width;
  g.default_hilited_arc_width = o.default_hilited_arc_width;
  g.default_font_size = o.default_font_size;
  for (int i = 0; i < o.node_count_copy; ++i) {
    g.nodes.push_back({.name = text(o.node_name[i]),
                       .type = o.node_type[i],
                       .x = o.node_x[i],
                       .y = o.node_y[i],
                       .color = o.node_color[i],
                       .diameter = o.node_diameter[i],
                       .border = o.node_border[i],
                       .font_size = o.node_font_size[i],
                       .demand = o.demand[i]});
  }
  for (int i = 0; i < o.arc_count; ++i) {
    g.arcs.push_back({.name = text(o.arc_name[i]),
                      .tail = o.tail[i],
                      .head = o.head[i],
                      .color = o.arc_color[i],
                      .width = o.arc_width[i],
                      .hiwidth = o.arc_hiwidth[i],
                      .font_size = o.arc_font_size[i],
                      .cost = o.cost[i],
                      .min_cap = o.min_cap[i],
                      .max_cap = o.max_cap[i],
                      .length = o.length[i],
                      .q_weight = o.q_weight[i],
                      .q_origin = o.q_origin[i],
                      .weight = o.weight[i]});
  }
  return g;
}

// The outputs of one loadg_ call, owned: every array and name is released
// when the object goes (names up to the first null entry of each array).
// Variables the load did not set keep the sentinel values they start with.
struct Loaded {
  static constexpr int unset = -7777;

  char *graph_name = nullptr;
  int name_length = unset, directed = unset, node_count = unset;
  int *tail = nullptr, *head = nullptr;
  char **node_name = nullptr;
  int *node_type = nullptr, *node_x = nullptr, *node_y = nullptr, *node_color = nullptr, *node_diameter = nullptr,
      *node_border = nullptr, *node_font_size = nullptr;
  double *demand = nullptr;
  char **arc_name = nullptr;
  int *arc_color = nullptr, *arc_width = nullptr, *arc_hiwidth = nullptr, *arc_font_size = nullptr;
  double *length = nullptr, *cost = nullptr, *min_cap = nullptr, *max_cap = nullptr, *q_weight = nullptr,
         *q_origin = nullptr, *weight = nullptr;
  int default_node_diameter = unset, default_node_border = unset, default_arc_width = unset,
      default_hilited_arc_width = unset, default_font_size = unset;
  int node_count_copy = unset, arc_count = unset;

  // Calls loadg_ with `path` in a buffer of exactly length + 1 bytes.
  explicit Loaded(const std::string &path);
  ~Loaded();
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;

  // The loaded graph as a Graph; only meaningful after a load that succeeded.
  Graph graph() const;

  // The path buffer as the call left it.
  std::string path_buffer;
};

std::string read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const std::string &text);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::filesystem::path &path() const { return path_; }
  std::string str() const { return path_.string(); }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Makes `dir` the current directory for the object's life.
class CurrentDir {
 public:
  explicit CurrentDir(const std::filesystem::path &dir);
  ~CurrentDir();
  CurrentDir(const CurrentDir &) = delete;
  CurrentDir &operator=(const CurrentDir &) = delete;

 private:
  std::filesystem::path previous_;
};

// Names of the entries of `dir`, sorted.
std::vector<std::string> entries(const std::filesystem::path &dir);

}  // namespace fixture

#endif  // GRAPHFILE_TESTS_GRAPH_FIXTURE_H
