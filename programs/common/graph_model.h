// A graph held in memory by our own programs (the command-line tool and the
// benchmark): one vector per field, as the graph exports take them, with
// calls that save and load it through the library's exports.
#ifndef GRAPHFILE_PROGRAMS_GRAPH_MODEL_H
#define GRAPHFILE_PROGRAMS_GRAPH_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

namespace gfprog {

struct Graph {
  std::string name;  // the graph's name (a loaded graph: the file's base name)
  int directed = 1;
  int default_node_diameter = 20, default_node_border = 2, default_arc_width = 1, default_hilited_arc_width = 3,
      default_font_size = 12;

  std::vector<std::string> node_name;
  std::vector<int> node_type, node_x, node_y, node_color, node_diameter, node_border, node_font_size;
  std::vector<double> demand;

  std::vector<std::string> arc_name;
  std::vector<int> tail, head;  // node numbers, from 1
  std::vector<int> arc_color, arc_width, arc_hiwidth, arc_font_size;
  std::vector<double> cost, min_cap, max_cap, length, q_weight, q_origin, weight;

  int node_count() const { return static_cast<int>(node_name.size()); }
  int arc_count() const { return static_cast<int>(arc_name.size()); }

  // Appends a node or an arc with every attribute given.
  void add_node(std::string name, int type, int x, int y, int color, int diameter, int border, int font_size,
                double demand);
  void add_arc(std::string name, int tail, int head, int color, int width, int hiwidth, int font_size, double cost,
               double min_cap, double max_cap, double length, double q_weight, double q_origin, double weight);
};

// The library returns nothing from its exports and tells of a failure only
// through the host's error functions.  These two calls run an export with
// the minimal host's messages captured and return them: empty means the
// call succeeded.

// Saves `graph` through saveg_ under `path` (a file path, a directory or a
// single blank, as saveg_ takes it).
std::vector<std::string> save(const Graph &graph, const std::string &path);

// Loads the file `path` names through loadg_ into `graph`.  After a failure
// `graph` is left as it was and the partial outputs are released.
std::vector<std::string> load(const std::string &path, Graph &graph);

struct GenerateOptions {
  int nodes = 10;
  int arcs = 20;
  std::uint64_t seed = 1;
  bool directed = true;
};

// A deterministic random graph with every attribute filled: the same options
// give the same graph on every platform.  Node names are "n1", "n2", ...;
// arc names "a1", "a2", ...; positions lie on a 1000 x 1000 canvas.
Graph generate(const GenerateOptions &options);

}  // namespace gfprog

#endif  // GRAPHFILE_PROGRAMS_GRAPH_MODEL_H
