// Files exchanged between the Linux and the Windows build: one program,
// built for both, that saves the same graphs and prints what it loads in a
// form that does not depend on the system, so that a script can compare
// the two builds' files byte for byte and each build's reading of the
// other's (tests/exchange/compare.cmake).
//
//   graphfile_exchange save DIR     saves every graph of the set into DIR
//   graphfile_exchange dump FILE... loads each file and prints its fields,
//                                   reals as their bits
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"

namespace {

struct Named {
  const char *name;
  gfclient::Graph graph;
};

// Reals at the edges of what the text holds: rounding, signed zero,
// subnormals, the ends of the range and values that are not finite.
gfclient::Graph special_reals() {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {1.0 / 3,
                           -0.0,
                           5e-324,
                           2.2250738585072014e-308,
                           1.7976931348623157e308,
                           -inf,
                           inf,
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           9999999.5,
                           1e21,
                           -2.5e-7};
  gfclient::Graph g;
  int i = 0;
  for (const double v : values) {
    fixture::add_node(g, {.name = "n" + std::to_string(i++), .type = i % 3, .x = -i, .demand = v});
  }
  for (int a = 0; a + 7 <= i; ++a) {
    fixture::add_arc(g, {.name = "a" + std::to_string(a),
                         .tail = a + 1,
                         .head = i - a,
                         .cost = values[a],
                         .min_cap = values[a + 1],
                         .max_cap = values[a + 2],
                         .length = values[a + 3],
                         .q_weight = values[a + 4],
                         .q_origin = values[a + 5],
                         .weight = values[a + 6]});
  }
  return g;
}

std::vector<Named> graphs() {
  std::vector<Named> set;
  set.push_back({"worked_example", fixture::worked_example()});
  gfclient::Graph undirected = fixture::generated(40, 90, 3);
  undirected.directed = 0;
  set.push_back({"undirected", std::move(undirected)});
  set.push_back({"special_reals", special_reals()});
  set.push_back({"names", fixture::graph_of({{.name = "gr\xC3\xBC\xC3\x9F"
                                                      "e"},
                                             {.name = "\xE5\x9B\xBE"},
                                             {.name = "\xF0\x9F\x98\x80"}},
                                            {{.name = "e\xCC\x81", .tail = 1, .head = 3}})});
  // Large enough for the load and the save to use several threads.
  set.push_back({"large", fixture::generated(30000, 90000, 11)});
  return set;
}

std::uint64_t bits(double value) {
  std::uint64_t out = 0;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

void dump(const std::string &path) {
  minihost::Capture capture;
  const gfclient::Loaded loaded = fixture::load(path);
  for (const std::string &text : capture.texts()) std::printf("report %s\n", text.c_str());
  if (!capture.texts().empty()) return;
  const gfclient::Graph g = loaded.graph();
  std::printf("graph %s directed %d nodes %zu arcs %zu defaults %d %d %d %d %d\n", loaded.graph_name, g.directed,
              g.node_name.size(), g.arc_name.size(), g.default_node_diameter, g.default_node_border,
              g.default_arc_width, g.default_hilited_arc_width, g.default_font_size);
  for (std::size_t i = 0; i < g.node_name.size(); ++i) {
    const fixture::Node n = fixture::node(g, i);
    std::printf("node %s %d %d %d %d %d %d %d %016" PRIx64 "\n", n.name.c_str(), n.type, n.x, n.y, n.color, n.diameter,
                n.border, n.font_size, bits(n.demand));
  }
  for (std::size_t i = 0; i < g.arc_name.size(); ++i) {
    const fixture::Arc a = fixture::arc(g, i);
    std::printf("arc %s %d %d %d %d %d %d", a.name.c_str(), a.tail, a.head, a.color, a.width, a.hiwidth, a.font_size);
    for (const double v : {a.cost, a.min_cap, a.max_cap, a.length, a.q_weight, a.q_origin, a.weight}) {
      std::printf(" %016" PRIx64, bits(v));
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char **argv) {
#if defined(_WIN32)
  // The dump's lines end in a line feed alone, as on Linux.
  (void)::_setmode(::_fileno(stdout), _O_BINARY);
#endif
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "save" && argc == 3) {
    minihost::Capture capture;
    for (const Named &n : graphs()) fixture::save(n.graph, std::string(argv[2]) + "/" + n.name, n.name);
    for (const std::string &text : capture.texts()) std::fprintf(stderr, "%s\n", text.c_str());
    return capture.texts().empty() ? 0 : 1;
  }
  if (command == "dump" && argc > 2) {
    for (int i = 2; i < argc; ++i) dump(argv[i]);
    return 0;
  }
  std::fprintf(stderr, "usage: graphfile_exchange save DIR | dump FILE...\n");
  return 2;
}
