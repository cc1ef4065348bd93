#include "graph_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fixture {

void add_node(gfclient::Graph &g, const Node &n) {
  g.add_node(n.name, n.type, n.x, n.y, n.color, n.diameter, n.border, n.font_size, n.demand);
}

void add_arc(gfclient::Graph &g, const Arc &a) {
  g.add_arc(a.name, a.tail, a.head, a.color, a.width, a.hiwidth, a.font_size, a.cost, a.min_cap, a.max_cap, a.length,
            a.q_weight, a.q_origin, a.weight);
}

gfclient::Graph graph_of(const std::vector<Node> &nodes, const std::vector<Arc> &arcs) {
  gfclient::Graph g;
  for (const Node &n : nodes) add_node(g, n);
  for (const Arc &a : arcs) add_arc(g, a);
  return g;
}

Node node(const gfclient::Graph &g, std::size_t i) {
  return {.name = g.node_name.at(i),
          .type = g.node_type.at(i),
          .x = g.node_x.at(i),
          .y = g.node_y.at(i),
          .color = g.node_color.at(i),
          .diameter = g.node_diameter.at(i),
          .border = g.node_border.at(i),
          .font_size = g.node_font_size.at(i),
          .demand = g.demand.at(i)};
}

Arc arc(const gfclient::Graph &g, std::size_t i) {
  return {.name = g.arc_name.at(i),
          .tail = g.tail.at(i),
          .head = g.head.at(i),
          .color = g.arc_color.at(i),
          .width = g.arc_width.at(i),
          .hiwidth = g.arc_hiwidth.at(i),
          .font_size = g.arc_font_size.at(i),
          .cost = g.cost.at(i),
          .min_cap = g.min_cap.at(i),
          .max_cap = g.max_cap.at(i),
          .length = g.length.at(i),
          .q_weight = g.q_weight.at(i),
          .q_origin = g.q_origin.at(i),
          .weight = g.weight.at(i)};
}

void set_node(gfclient::Graph &g, std::size_t i, const Node &n) {
  g.node_name.at(i) = n.name;
  g.node_type.at(i) = n.type;
  g.node_x.at(i) = n.x;
  g.node_y.at(i) = n.y;
  g.node_color.at(i) = n.color;
  g.node_diameter.at(i) = n.diameter;
  g.node_border.at(i) = n.border;
  g.node_font_size.at(i) = n.font_size;
  g.demand.at(i) = n.demand;
}

void set_arc(gfclient::Graph &g, std::size_t i, const Arc &a) {
  g.arc_name.at(i) = a.name;
  g.tail.at(i) = a.tail;
  g.head.at(i) = a.head;
  g.arc_color.at(i) = a.color;
  g.arc_width.at(i) = a.width;
  g.arc_hiwidth.at(i) = a.hiwidth;
  g.arc_font_size.at(i) = a.font_size;
  g.cost.at(i) = a.cost;
  g.min_cap.at(i) = a.min_cap;
  g.max_cap.at(i) = a.max_cap;
  g.length.at(i) = a.length;
  g.q_weight.at(i) = a.q_weight;
  g.q_origin.at(i) = a.q_origin;
  g.weight.at(i) = a.weight;
}

void clear_arcs(gfclient::Graph &g) {
  for (auto *v : {&g.tail, &g.head, &g.arc_color, &g.arc_width, &g.arc_hiwidth, &g.arc_font_size}) v->clear();
  for (auto *v : {&g.cost, &g.min_cap, &g.max_cap, &g.length, &g.q_weight, &g.q_origin, &g.weight}) v->clear();
  g.arc_name.clear();
}

gfclient::SaveBuffers save(const gfclient::Graph &g, const std::string &path, const std::string &graph_name) {
  return gfclient::save(g, path, graph_name);
}

gfclient::Loaded load(const std::string &path) {
  return gfclient::load(path, {.preset = gfclient::Preset::sentinel, .unit = "test"});
}

gfclient::Graph worked_example() {
  return graph_of(
      {
          {.name = "A", .type = 2, .x = 100, .y = 200, .demand = 0},
          {.name = "B", .type = 0, .x = 300, .y = 200, .demand = -0.5},
      },
      {{.name = "AB", .tail = 1, .head = 2, .cost = 1.5, .max_cap = 10, .length = 2, .weight = 1}});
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

gfclient::Graph generated(int nodes, int arcs, unsigned seed) {
  std::mt19937 rng(seed);
  auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&] { return std::uniform_real_distribution<double>(-1e6, 1e6)(rng); };
  gfclient::Graph g;
  g.directed = integer(0, 1);
  for (int i = 0; i < nodes; ++i) {
    add_node(g, {.name = "n" + std::to_string(i) + "_" + std::to_string(integer(0, 999)),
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
    add_arc(g, {.name = "a" + std::to_string(i),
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
