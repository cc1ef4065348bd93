// The C boundary of the graph exports: every argument arrives by address in
// the host's calling style and is translated into the core's own terms here.
// Nothing escapes this layer as an exception.
//
// The only exception the core throws is std::bad_alloc, when the run-time
// heap has no memory for what the core keeps there: a path, name or message
// text as a std::string, the line reader's block, the writer's text block,
// the node index, the writer's packed names.  It is reported as the host
// heap's failures are.
#include <new>

#include "format/record.h"
#include "host/services.h"
#include "include/graphfile.h"
#include "read/load.h"
#include "write/saveg.h"

extern "C" void saveg_(char *path, int *path_length, char *graph_name, int *name_length, int *directed, int *node_count,
                       int *tail, int *head, char ***node_name, int *node_type, int *node_x, int *node_y,
                       int *node_color, int *node_diameter, int *node_border, int *node_font_size, double *demand,
                       char ***arc_name, int *arc_color, int *arc_width, int *arc_hiwidth, int *arc_font_size,
                       double *length, double *cost, double *min_cap, double *max_cap, double *q_weight,
                       double *q_origin, double *weight, int *default_node_diameter, int *default_node_border,
                       int *default_arc_width, int *default_hilited_arc_width, int *default_font_size, int *arc_count) {
  graphfile::GraphRecord g;
  g.directed = *directed;
  g.node_count = *node_count;
  g.arc_count = *arc_count;
  g.defaults = {*default_node_diameter, *default_node_border, *default_arc_width, *default_hilited_arc_width,
                *default_font_size};
  g.node_name = node_name != nullptr ? *node_name : nullptr;
  g.node_type = node_type;
  g.node_x = node_x;
  g.node_y = node_y;
  g.node_color = node_color;
  g.node_diameter = node_diameter;
  g.node_border = node_border;
  g.node_font_size = node_font_size;
  g.demand = demand;
  g.arc_name = arc_name != nullptr ? *arc_name : nullptr;
  g.tail = tail;
  g.head = head;
  g.arc_color = arc_color;
  g.arc_width = arc_width;
  g.arc_hiwidth = arc_hiwidth;
  g.arc_font_size = arc_font_size;
  g.cost = cost;
  g.min_cap = min_cap;
  g.max_cap = max_cap;
  g.length = length;
  g.q_weight = q_weight;
  g.q_origin = q_origin;
  g.weight = weight;
  try {
    graphfile::save_graph({path, *path_length}, {graph_name, *name_length}, g);
  } catch (...) {
    graphfile::host::report_out_of_memory();  // std::bad_alloc: see above
  }
}

extern "C" void loadg_(char *path, int *path_length, char **graph_name, int *name_length, int *directed,
                       int *node_count, int **tail, int **head, char ***node_name, int **node_type, int **node_x,
                       int **node_y, int **node_color, int **node_diameter, int **node_border, int **node_font_size,
                       double **demand, char ***arc_name, int **arc_color, int **arc_width, int **arc_hiwidth,
                       int **arc_font_size, double **length, double **cost, double **min_cap, double **max_cap,
                       double **q_weight, double **q_origin, double **weight, int *default_node_diameter,
                       int *default_node_border, int *default_arc_width, int *default_hilited_arc_width,
                       int *default_font_size, int *node_count_copy, int *arc_count) {
  const graphfile::LoadTargets out{graph_name,
                                   name_length,
                                   directed,
                                   node_count,
                                   tail,
                                   head,
                                   node_name,
                                   node_type,
                                   node_x,
                                   node_y,
                                   node_color,
                                   node_diameter,
                                   node_border,
                                   node_font_size,
                                   demand,
                                   arc_name,
                                   arc_color,
                                   arc_width,
                                   arc_hiwidth,
                                   arc_font_size,
                                   length,
                                   cost,
                                   min_cap,
                                   max_cap,
                                   q_weight,
                                   q_origin,
                                   weight,
                                   default_node_diameter,
                                   default_node_border,
                                   default_arc_width,
                                   default_hilited_arc_width,
                                   default_font_size,
                                   node_count_copy,
                                   arc_count};
  try {
    graphfile::load_graph({path, *path_length}, out);
  } catch (...) {
    graphfile::host::report_out_of_memory();  // std::bad_alloc: see above
  }
}
