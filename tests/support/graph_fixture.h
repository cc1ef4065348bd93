// Test support: builders for the call layer's graphs, its save and load as
// most tests use them, the worked example, and temporary directories.
#ifndef GRAPHFILE_TESTS_GRAPH_FIXTURE_H
#define GRAPHFILE_TESTS_GRAPH_FIXTURE_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "client/client.h"

namespace fixture {

// A node or an arc with every attribute, for tables of test graphs; the
// defaults are those a graph's defaults give.  fields() gives a node's or
// an arc's attributes as references, in the order of the members.
struct Node {
  std::string name;
  int type = 0;
  int x = 0, y = 0, color = 0, diameter = 20, border = 2, font_size = 12;
  double demand = 0;

  template <class Self>  // Node or const Node
  static auto fields(Self &n) {
    return std::tie(n.name, n.type, n.x, n.y, n.color, n.diameter, n.border, n.font_size, n.demand);
  }
};

struct Arc {
  std::string name;
  int tail = 1, head = 1;  // node numbers, from 1
  int color = 0, width = 1, hiwidth = 3, font_size = 12;
  double cost = 0, min_cap = 0, max_cap = 0, length = 0, q_weight = 0, q_origin = 0, weight = 0;

  template <class Self>  // Arc or const Arc
  static auto fields(Self &a) {
    return std::tie(a.name, a.tail, a.head, a.color, a.width, a.hiwidth, a.font_size, a.cost, a.min_cap, a.max_cap,
                    a.length, a.q_weight, a.q_origin, a.weight);
  }
};

namespace detail {
// Element i of a graph's vector (bounds-checked) or of a load's array.
template <class Array>
decltype(auto) element(Array &array, std::size_t i) {
  if constexpr (std::is_pointer_v<std::remove_cv_t<Array>>) {
    return (array[i]);
  } else {
    return (array.at(i));
  }
}
}  // namespace detail

// The attributes of node i and arc i (from 0) of `record`, as references in
// the order of Node's and Arc's fields(): into a gfclient::Graph's vectors
// or into a load's outputs (gfclient::LoadOutputs).
template <class Record>
auto node_fields(Record &record, std::size_t i) {
  using detail::element;
  return std::tie(element(record.node_name, i), element(record.node_type, i), element(record.node_x, i),
                  element(record.node_y, i), element(record.node_color, i), element(record.node_diameter, i),
                  element(record.node_border, i), element(record.node_font_size, i), element(record.demand, i));
}
template <class Record>
auto arc_fields(Record &record, std::size_t i) {
  using detail::element;
  return std::tie(element(record.arc_name, i), element(record.tail, i), element(record.head, i),
                  element(record.arc_color, i), element(record.arc_width, i), element(record.arc_hiwidth, i),
                  element(record.arc_font_size, i), element(record.cost, i), element(record.min_cap, i),
                  element(record.max_cap, i), element(record.length, i), element(record.q_weight, i),
                  element(record.q_origin, i), element(record.weight, i));
}

// Appends `node` or `arc` to `g`.
void add_node(gfclient::Graph &g, const Node &node);
void add_arc(gfclient::Graph &g, const Arc &arc);

// A graph of these nodes and arcs, with the usual defaults.
gfclient::Graph graph_of(const std::vector<Node> &nodes, const std::vector<Arc> &arcs = {});

// Node i and arc i of `g` (from 0), every attribute copied.
Node node(const gfclient::Graph &g, std::size_t i);
Arc arc(const gfclient::Graph &g, std::size_t i);

// Sets every attribute of node i and arc i of `g` (from 0).
void set_node(gfclient::Graph &g, std::size_t i, const Node &node);
void set_arc(gfclient::Graph &g, std::size_t i, const Arc &arc);

// Removes every arc of `g`.
void clear_arcs(gfclient::Graph &g);

// Test expectations that every field of `a` and `b` but the graph's name
// agrees: the integers and the names exactly, the reals as `same_real` says
// (by default exactly, by ==).
using SameReal = bool (*)(double, double);
void expect_same_graph(const gfclient::Graph &a, const gfclient::Graph &b, SameReal same_real = nullptr);

// Saves `g` through the call layer under `path` and `graph_name`, in
// buffers of exactly length + 1 bytes; returns them as the call left them.
gfclient::SaveBuffers save(const gfclient::Graph &g, const std::string &path, const std::string &graph_name = "g");

// Loads the file `path` names through the call layer: every integer output
// starts at gfclient::unset and every pointer at null, and the blocks are
// released (unit "test") when the result goes.
gfclient::Loaded load(const std::string &path);

// The directed worked example: nodes A (source at 100,200) and B (at
// 300,200, demand -0.5), arc AB from A to B.
gfclient::Graph worked_example();

// Its file text, directed or undirected.
std::string worked_example_text(bool directed = true);

// A deterministic graph of `nodes` nodes and `arcs` arcs with every
// attribute filled.
gfclient::Graph generated(int nodes, int arcs, unsigned seed = 1);

std::string read_file(const std::filesystem::path &path);
void write_file(const std::filesystem::path &path, const std::string &text);

// Sets the environment variable `name` to `value`, or removes it for null.
void set_environment(const char *name, const char *value);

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
