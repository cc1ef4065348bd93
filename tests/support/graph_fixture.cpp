/*
 * Builds small graphs for tests, compares them, passes them through the client layer's save and
 * load, and gives each test a directory and environment of its own. Whole nodes and arcs move in
 * and out of a graph's parallel vectors by assigning one tuple of references to another, so the
 * member order in the two fields() functions must match node_fields() and arc_fields(). The two
 * directory classes do their work in the constructor and undo it in the destructor, where errors
 * are swallowed rather than thrown.
 */
#include "graph_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace fixture {

void add_node(gfclient::Graph &g, const Node &n) {
  g.add_node(n.name, n.type, n.x, n.y, n.color, n.diameter, n.border, n.font_size, n.demand);
}

void add_arc(gfclient::Graph &g, const Arc &a) {
  g.add_arc(a.name, a.tail, a.head, a.color, a.width, a.hiwidth, a.font_size, a.cost, a.min_cap, a.max_cap, a.length,
            a.q_weight, a.q_origin, a.weight);
}

// Tail and head are positions in `nodes` counted from 1, so {.tail = 1, .head = 2} joins the first
// two entries.
gfclient::Graph graph_of(const std::vector<Node> &nodes, const std::vector<Arc> &arcs) {
  gfclient::Graph g;
  for (const Node &n : nodes) add_node(g, n);
  for (const Arc &a : arcs) add_arc(g, a);
  return g;
}

Node node(const gfclient::Graph &g, std::size_t i) {
  Node n;
  // Both sides are tuples of references, so this assigns member by member into n. An index past
  // the end throws std::out_of_range, since element() uses at() for vectors.
  Node::fields(n) = node_fields(g, i);
  return n;
}

Arc arc(const gfclient::Graph &g, std::size_t i) {
  Arc a;
  Arc::fields(a) = arc_fields(g, i);
  return a;
}

void set_node(gfclient::Graph &g, std::size_t i, const Node &n) {
  // Here the left side refers into the graph's vectors and the right side into the const node, so
  // the values are copied into g; node i must already exist.
  node_fields(g, i) = Node::fields(n);
}

void set_arc(gfclient::Graph &g, std::size_t i, const Arc &a) {
  arc_fields(g, i) = Arc::fields(a);
}

void clear_arcs(gfclient::Graph &g) {
  // The vectors are grouped by element type because one braced list of pointers needs a single
  // type. Every arc vector has to be emptied, or their lengths would no longer agree.
  for (auto *v : {&g.tail, &g.head, &g.arc_color, &g.arc_width, &g.arc_hiwidth, &g.arc_font_size}) v->clear();
  for (auto *v : {&g.cost, &g.min_cap, &g.max_cap, &g.length, &g.q_weight, &g.q_origin, &g.weight}) v->clear();
  g.arc_name.clear();
}

void expect_same_graph(const gfclient::Graph &a, const gfclient::Graph &b, SameReal same_real) {
  // With no same_real the test is plain ==, under which 0.0 equals -0.0 and a NaN differs even
  // from itself.
  const auto reals_alike = [same_real](double x, double y) { return same_real != nullptr ? same_real(x, y) : x == y; };
  EXPECT_EQ(std::tie(a.directed, a.default_node_diameter, a.default_node_border, a.default_arc_width,
                     a.default_hilited_arc_width, a.default_font_size),
            std::tie(b.directed, b.default_node_diameter, b.default_node_border, b.default_arc_width,
                     b.default_hilited_arc_width, b.default_font_size));
  // Fatal, unlike the other checks: unequal counts end this function before the loops index b by
  // a's sizes. The calling test still goes on.
  ASSERT_EQ(a.node_count(), b.node_count());
  ASSERT_EQ(a.arc_count(), b.arc_count());
  for (std::size_t i = 0; i < a.node_name.size(); ++i) {
    const Node x = node(a, i);
    const Node y = node(b, i);
    EXPECT_EQ(std::tie(x.name, x.type, x.x, x.y, x.color, x.diameter, x.border, x.font_size),
              std::tie(y.name, y.type, y.x, y.y, y.color, y.diameter, y.border, y.font_size))
        << "node " << i;
    EXPECT_TRUE(reals_alike(x.demand, y.demand)) << "node " << i << ": " << x.demand << " " << y.demand;
  }
  for (std::size_t i = 0; i < a.arc_name.size(); ++i) {
    const Arc x = arc(a, i);
    const Arc y = arc(b, i);
    EXPECT_EQ(std::tie(x.name, x.tail, x.head, x.color, x.width, x.hiwidth, x.font_size),
              std::tie(y.name, y.tail, y.head, y.color, y.width, y.hiwidth, y.font_size))
        << "arc " << i;
    // The first pair spells out its type so that the braced ones after it can be deduced to the
    // same one.
    for (const auto &[p, q] : {std::pair{x.cost, y.cost},
                               {x.min_cap, y.min_cap},
                               {x.max_cap, y.max_cap},
                               {x.length, y.length},
                               {x.q_weight, y.q_weight},
                               {x.q_origin, y.q_origin},
                               {x.weight, y.weight}}) {
      EXPECT_TRUE(reals_alike(p, q)) << "arc " << i << ": " << p << " " << q;
    }
  }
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
  // The direction flag comes first, then the five defaults in the heading's order: node diameter
  // 20, node border 2, arc width 1, highlighted arc width 3, font size 12.
  text += directed ? "1 20 2 1 3 12\nNUMBER OF ARCS:\n" : "0 20 2 1 3 12\nNUMBER OF EDGES:\n";
  text += "1\nNUMBER OF NODES:\n2\n****************************************\n";
  text += directed ? "DESCRIPTION OF ARCS:\nARC NAME, TAIL NODE NAME, HEAD NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n"
                   : "DESCRIPTION OF EDGES:\nEDGE NAME, NODE NAME, NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n";
  // The records are the same for both kinds of graph. Arc ends appear as node names, so tail 1 and
  // head 2 become A and B, and a node of type 0 has no type after its name: "A 2", but just "B".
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

// The order of the draws is part of the result: braced initialisers are evaluated left to right,
// so adding or moving a draw changes every value after it for the same seed. The standard fixes
// the engine's sequence but not the distributions', so another standard library may give another
// graph.
gfclient::Graph generated(int nodes, int arcs, unsigned seed) {
  std::mt19937 rng(seed);
  auto integer = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto real = [&] { return std::uniform_real_distribution<double>(-1e6, 1e6)(rng); };
  gfclient::Graph g;
  g.directed = integer(0, 1);
  for (int i = 0; i < nodes; ++i) {
    // The index keeps names distinct whatever number is drawn after the underscore.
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
  // Without nodes there is no valid end to draw, as integer(1, 0) would break the distribution's
  // requirement that lo <= hi; the graph then has no arcs, whatever `arcs` says. Loops and
  // parallel arcs can occur.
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

// Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
// empty string, just like an empty one.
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

void set_environment(const char *name, const char *value) {
#if defined(_WIN32)
  ::_putenv_s(name, value != nullptr ? value : "");
#else
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

TempDir::TempDir() {
#if defined(_WIN32)
  // No mkdtemp: a random name, taken only when it is new.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("graphfile-test-" + std::to_string(random()));
    // create_directory returns false when the directory already exists, so path_ stays empty and
    // the loop tries another name.
    if (std::filesystem::create_directory(candidate)) path_ = candidate;
  }
  if (path_.empty()) throw std::runtime_error("no temporary directory");
#else
  std::string pattern = (std::filesystem::temp_directory_path() / "graphfile-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer, which
  // afterwards holds the name of the directory it made.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again, whatever a test did to the permissions.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links and so does permissions, so without the symlink test a link to a
    // directory would have its target's permissions changed, perhaps outside path_.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      // This must come before the iterator's next increment, which is what opens the directory to
      // descend into it.
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
  }
  // The walk yields only what lies below path_, so path_ itself is handled here.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

// The old directory is recorded before the change. If `dir` cannot be entered this throws, and the
// current directory stays as it was. Declared after a TempDir, the object is destroyed first and
// so leaves that directory before it is removed.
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
  // directory_iterator gives no particular order, so sorting lets tests compare against a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fixture
