#include "graph_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "graphfile.h"
#include "graphfile_host.h"

namespace fixture {

Graph::Buffers Graph::save(const std::string &path, const std::string &graph_name) const {
  std::vector<char> path_buf(path.begin(), path.end());
  path_buf.push_back('X');
  std::vector<char> name_buf(graph_name.begin(), graph_name.end());
  name_buf.push_back('X');
  int path_length = static_cast<int>(path.size());
  int name_length = static_cast<int>(graph_name.size());

  std::vector<char *> node_name;
  std::vector<int> node_type, node_x, node_y, node_color, node_diameter, node_border, node_font_size;
  std::vector<double> demand;
  std::vector<std::string> names;
  names.reserve(nodes.size() + arcs.size());
  for (const Node &n : nodes) {
    names.push_back(n.name);
    node_name.push_back(names.back().data());
    node_type.push_back(n.type);
    node_x.push_back(n.x);
    node_y.push_back(n.y);
    node_color.push_back(n.color);
    node_diameter.push_back(n.diameter);
    node_border.push_back(n.border);
    node_font_size.push_back(n.font_size);
    demand.push_back(n.demand);
  }
  std::vector<char *> arc_name;
  std::vector<int> tail, head, arc_color, arc_width, arc_hiwidth, arc_font_size;
  std::vector<double> length, cost, min_cap, max_cap, q_weight, q_origin, weight;
  for (const Arc &a : arcs) {
    names.push_back(a.name);
    arc_name.push_back(names.back().data());
    tail.push_back(a.tail);
    head.push_back(a.head);
    arc_color.push_back(a.color);
    arc_width.push_back(a.width);
    arc_hiwidth.push_back(a.hiwidth);
    arc_font_size.push_back(a.font_size);
    length.push_back(a.length);
    cost.push_back(a.cost);
    min_cap.push_back(a.min_cap);
    max_cap.push_back(a.max_cap);
    q_weight.push_back(a.q_weight);
    q_origin.push_back(a.q_origin);
    weight.push_back(a.weight);
  }
  char **node_name_p = node_name.data();
  char **arc_name_p = arc_name.data();
  int d = directed, nc = static_cast<int>(nodes.size()), ac = static_cast<int>(arcs.size());
  int dnd = default_node_diameter, dnb = default_node_border, daw = default_arc_width, dhw = default_hilited_arc_width,
      dfs = default_font_size;
  saveg_(path_buf.data(), &path_length, name_buf.data(), &name_length, &d, &nc, tail.data(), head.data(), &node_name_p,
         node_type.data(), node_x.data(), node_y.data(), node_color.data(), node_diameter.data(), node_border.data(),
         node_font_size.data(), demand.data(), &arc_name_p, arc_color.data(), arc_width.data(), arc_hiwidth.data(),
         arc_font_size.data(), length.data(), cost.data(), min_cap.data(), max_cap.data(), q_weight.data(),
         q_origin.data(), weight.data(), &dnd, &dnb, &daw, &dhw, &dfs, &ac);
  return {std::string(path_buf.begin(), path_buf.end()), std::string(name_buf.begin(), name_buf.end())};
}

Graph worked_example() {
  Graph g;
  g.nodes = {
      {.name = "A", .type = 2, .x = 100, .y = 200, .demand = 0},
      {.name = "B", .type = 0, .x = 300, .y = 200, .demand = -0.5},
  };
  g.arcs = {{.name = "AB", .tail = 1, .head = 2, .cost = 1.5, .max_cap = 10, .length = 2, .weight = 1}};
  return g;
}

std::string worked_example_text(bool directed) {
  std::string text =
      "GRAPH TYPE (0 = UNDIRECTED, 1 = DIRECTED), DEFAULTS (NODE DIAMETER, NODE BORDER, ARC WIDTH, HILITED ARC "
      "WIDTH, FONTSIZE):\n";
  text += directed ? "1 20 2 1 3 12\nNUMBER OF ARCS:\n" : "0 20 2 1 3 12\nNUMBER OF EDGES:\n";
  text += "1\nNUMBER OF NODES:\n2\n****************************************\n";
  text += directed ? "DESCRIPTION OF ARCS:\nARC NAME, TAIL NODE NAME, HEAD NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n"
                   : "DESCRIPTION OF EDGES:\nEDGE NAME, NODE NAME, NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n";
  text +=
      "COST, MIN CAP, MAX CAP, LENGTH, Q WEIGHT, Q ORIGIN, WEIGHT\n"
      "\n"
      "AB A B 0 1 3 12\n"
      "1.500000e+00 0.000000e+00 1.000000e+01 2.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00\n"
      "****************************************\n"
      "DESCRIPTION OF NODES:\n"
      "NODE NAME, POSSIBLE TYPE (1 = SINK, 2 = SOURCE)\n"
      "X, Y, COLOR, DIAMETER, BORDER, FONTSIZE\n"
      "DEMAND\n"
      "\n"
      "A 2\n"
      "100 200 0 20 2 12\n"
      "0.000000e+00\n"
      "B\n"
      "300 200 0 20 2 12\n"
      "-5.000000e-01\n";
  return text;
}

Graph generated(int nodes, int arcs, unsigned seed) {
  std::mt19937 rng(seed);
  auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&] { return std::uniform_real_distribution<double>(-1e6, 1e6)(rng); };
  Graph g;
  g.directed = integer(0, 1);
  for (int i = 0; i < nodes; ++i) {
    g.nodes.push_back({.name = "n" + std::to_string(i) + "_" + std::to_string(integer(0, 999)),
                       .type = integer(0, 2),
                       .x = integer(-5000, 5000),
                       .y = integer(-5000, 5000),
                       .color = integer(0, 15),
                       .diameter = integer(1, 60),
                       .border = integer(0, 5),
                       .font_size = integer(6, 30),
                       .demand = real()});
  }
  for (int i = 0; i < arcs && nodes > 0; ++i) {
    g.arcs.push_back({.name = "a" + std::to_string(i),
                      .tail = integer(1, nodes),
                      .head = integer(1, nodes),
                      .color = integer(0, 15),
                      .width = integer(1, 5),
                      .hiwidth = integer(1, 9),
                      .font_size = integer(6, 30),
                      .cost = real(),
                      .min_cap = real(),
                      .max_cap = real(),
                      .length = real(),
                      .q_weight = real(),
                      .q_origin = real(),
                      .weight = real()});
  }
  return g;
}

Loaded::Loaded(const std::string &path) {
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back('X');
  int path_length = static_cast<int>(path.size());
  loadg_(buf.data(), &path_length, &graph_name, &name_length, &directed, &node_count, &tail, &head, &node_name,
         &node_type, &node_x, &node_y, &node_color, &node_diameter, &node_border, &node_font_size, &demand, &arc_name,
         &arc_color, &arc_width, &arc_hiwidth, &arc_font_size, &length, &cost, &min_cap, &max_cap, &q_weight, &q_origin,
         &weight, &default_node_diameter, &default_node_border, &default_arc_width, &default_hilited_arc_width,
         &default_font_size, &node_count_copy, &arc_count);
  path_buffer.assign(buf.begin(), buf.end());
}

Loaded::~Loaded() {
  const auto release_names = [](char **names, int count) {
    if (names == nullptr) return;
    for (int i = 0; i < count; ++i) {
      if (names[i] != nullptr) MyHeapFree(names[i], "test", __LINE__);
    }
    MyHeapFree(names, "test", __LINE__);
  };
  release_names(node_name, node_count_copy == unset ? 0 : node_count_copy);
  release_names(arc_name, arc_count == unset ? 0 : arc_count);
  for (void *block :
       {static_cast<void *>(tail),          static_cast<void *>(head),          static_cast<void *>(node_type),
        static_cast<void *>(node_x),        static_cast<void *>(node_y),        static_cast<void *>(node_color),
        static_cast<void *>(node_diameter), static_cast<void *>(node_border),   static_cast<void *>(node_font_size),
        static_cast<void *>(demand),        static_cast<void *>(arc_color),     static_cast<void *>(arc_width),
        static_cast<void *>(arc_hiwidth),   static_cast<void *>(arc_font_size), static_cast<void *>(length),
        static_cast<void *>(cost),          static_cast<void *>(min_cap),       static_cast<void *>(max_cap),
        static_cast<void *>(q_weight),      static_cast<void *>(q_origin),      static_cast<void *>(weight)}) {
    if (block != nullptr) MyHeapFree(block, "test", __LINE__);
  }
  std::free(graph_name);
}

Graph Loaded::graph() const {
  return graph_of(*this);
}

std::string read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::filesystem::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "graphfile-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again, whatever a test did to the permissions.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

CurrentDir::CurrentDir(const std::filesystem::path &dir) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(dir);
}
CurrentDir::~CurrentDir() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::vector<std::string> entries(const std::filesystem::path &dir) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fixture
