// Loading a graph: naming and opening the file, reading it into newly
// allocated arrays, and resolving the arcs' node names.
#ifndef GRAPHFILE_READ_LOAD_H
#define GRAPHFILE_READ_LOAD_H

#include "format/record.h"
#include "read/parallel_load.h"

namespace graphfile {

// The caller's variables that a load fills in.  Every array and name is a
// new host-heap block tagged "loadg", stored as soon as it is had; the graph
// name comes from the run-time heap.  Blocks stored before a failure stay
// with the caller.
struct LoadTargets {
  char **graph_name;
  int *name_length;
  int *directed;
  int *node_count;
  int **tail;
  int **head;
  char ***node_name;
  int **node_type;
  int **node_x;
  int **node_y;
  int **node_color;
  int **node_diameter;
  int **node_border;
  int **node_font_size;
  double **demand;
  char ***arc_name;
  int **arc_color;
  int **arc_width;
  int **arc_hiwidth;
  int **arc_font_size;
  double **length;
  double **cost;
  double **min_cap;
  double **max_cap;
  double **q_weight;
  double **q_origin;
  double **weight;
  int *default_node_diameter;
  int *default_node_border;
  int *default_arc_width;
  int *default_hilited_arc_width;
  int *default_font_size;
  int *node_count_copy;
  int *arc_count;
};

// Loads the file that `path` names (its directory, its file name less a
// trailing ".graph", then ".graph") as the exported loadg_ does.  Every
// failure is reported to the host once and ends the load.  `threads` says
// how many threads it may use; by default the environment's setting, read
// once per call.
void load_graph(CallerString path, const LoadTargets &out,
                const LoadThreads &threads = LoadThreads::from_environment());

}  // namespace graphfile

#endif  // GRAPHFILE_READ_LOAD_H
