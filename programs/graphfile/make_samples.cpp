// Writes the sample graphs of samples/ into the directory it is given: a
// small transport network with sources and sinks, an undirected network with
// a parallel edge and a loop, and an empty graph.  They are made here, by
// hand, and written by our own writer, so that they are what the library
// writes.

#include <iostream>
#include <string>
#include <vector>

#include "graph_model.h"

namespace {

// Node types.
constexpr int plain = 0, sink = 1, source = 2;

gfprog::Graph transport() {
  gfprog::Graph g;
  g.name = "transport";
  g.directed = 1;
  // Two mills supply 70 units; three stores take them; two depots and a hub
  // lie between.  Sources have negative demand, sinks positive.
  //          name          type    x    y   colour diam border font  demand
  g.add_node("mill_north", source, 80, 120, 2, 30, 3, 12, -40);
  g.add_node("mill_south", source, 80, 380, 2, 30, 3, 12, -30);
  g.add_node("depot_west", plain, 320, 150, 1, 24, 2, 12, 0);
  g.add_node("depot_east", plain, 320, 350, 1, 24, 2, 12, 0);
  g.add_node("hub", plain, 540, 250, 5, 28, 2, 14, 0);
  g.add_node("store_a", sink, 780, 90, 4, 26, 2, 12, 20);
  g.add_node("store_b", sink, 780, 250, 4, 26, 2, 12, 25);
  g.add_node("store_c", sink, 780, 410, 4, 26, 2, 12, 25);
  struct Arc {
    const char *name;
    int tail, head, colour, width;
    double cost, min_cap, max_cap, length;
  };
  const std::vector<Arc> arcs = {
      {"north_west", 1, 3, 0, 2, 4, 0, 50, 242}, {"north_east", 1, 4, 0, 1, 6, 0, 30, 330},
      {"south_east", 2, 4, 0, 2, 3, 0, 40, 244}, {"south_west", 2, 3, 0, 1, 7, 0, 20, 340},
      {"west_hub", 3, 5, 1, 3, 2, 0, 60, 240},   {"east_hub", 4, 5, 1, 3, 2, 0, 60, 240},
      {"east_west", 4, 3, 8, 1, 1, 0, 15, 200},  {"west_a", 3, 6, 0, 1, 5, 0, 30, 467},
      {"hub_a", 5, 6, 0, 2, 3, 0, 40, 294},      {"hub_b", 5, 7, 0, 2, 3, 0, 40, 240},
      {"hub_c", 5, 8, 0, 2, 3, 0, 40, 294},      {"east_c", 4, 8, 0, 1, 4, 5, 25, 465},
  };
  for (const Arc &a : arcs) {
    g.add_arc(a.name, a.tail, a.head, a.colour, a.width, 4, 10, a.cost, a.min_cap, a.max_cap, a.length, 0.5, 0, 1);
  }
  return g;
}

gfprog::Graph campus() {
  gfprog::Graph g;
  g.name = "campus";
  g.directed = 0;
  g.default_node_diameter = 30;
  g.default_node_border = 2;
  g.default_arc_width = 2;
  g.default_hilited_arc_width = 4;
  g.default_font_size = 14;
  //          name       type   x    y  colour diam border font demand
  g.add_node("library", plain, 300, 80, 14, 36, 2, 14, 0);
  g.add_node("lab", plain, 520, 160, 11, 30, 2, 14, 0);
  g.add_node("dorm", plain, 100, 220, 10, 30, 2, 14, 0);
  g.add_node("gym", plain, 140, 420, 12, 30, 2, 14, 0);
  g.add_node("cafe", plain, 360, 330, 13, 30, 2, 14, 0);
  g.add_node("office", plain, 580, 420, 9, 30, 3, 14, 0);
  struct Edge {
    const char *name;
    int tail, head, colour, width;
    double cost, max_cap, length;
  };
  // Two edges join the library and the lab, and the office has a loop: both
  // are allowed and show in 'graphfile info'.
  const std::vector<Edge> edges = {
      {"fibre", 1, 2, 1, 3, 10, 1000, 240}, {"copper", 1, 2, 8, 1, 2, 100, 240},  {"walk", 1, 3, 0, 2, 1, 50, 250},
      {"path", 3, 4, 0, 2, 1, 50, 205},     {"square", 3, 5, 0, 2, 1, 80, 280},   {"lane", 4, 5, 0, 2, 1, 40, 235},
      {"yard", 5, 6, 0, 2, 1, 40, 235},     {"corridor", 2, 6, 0, 2, 1, 60, 265}, {"office_lan", 6, 6, 2, 1, 0, 10, 0},
  };
  for (const Edge &e : edges) {
    g.add_arc(e.name, e.tail, e.head, e.colour, e.width, 4, 12, e.cost, 0, e.max_cap, e.length, 0, 0, 1);
  }
  return g;
}

gfprog::Graph empty() {
  gfprog::Graph g;
  g.name = "empty";
  return g;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: graphfile_make_samples DIRECTORY\n";
    return 2;
  }
  const std::string directory = argv[1];
  int status = 0;
  for (const gfprog::Graph &g : {transport(), campus(), empty()}) {
    for (const std::string &report : gfprog::save(g, directory + "/" + g.name + ".graph")) {
      std::cerr << "graphfile_make_samples: " << g.name << ": " << report << '\n';
      status = 1;
    }
  }
  return status;
}
