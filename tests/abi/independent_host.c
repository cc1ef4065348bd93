/*
 * A host written from the public headers alone, with the five services of
 * our C hosts (tests/c_host), writes the worked example graph, a directed
 * graph of two nodes and one arc, through saveg_ into the directory named on
 * its command line, as worked_example.graph.
 *
 * Exits 0 when the save reported nothing, wrote the terminating NULs into
 * both buffers, and gave back every heap block it took; 1 otherwise.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "graphfile.h"
#include "host_services.h"

int main(int argc, char **argv) {
  char name_a[] = "A", name_b[] = "B", name_ab[] = "AB";
  char *node_names[2];
  char *arc_names[1];
  char **node_name = node_names;
  char **arc_name = arc_names;
  char graph_name[] = "worked_example#"; /* '#' stands where the NUL goes */
  int name_length = (int)strlen(graph_name) - 1;
  char *path;
  int path_length;
  int directed = 1, node_count = 2, arc_count = 1;
  int tail[] = {1}, head[] = {2};
  int node_type[] = {2, 0}, node_x[] = {100, 300}, node_y[] = {200, 200};
  int node_color[] = {0, 0}, node_diameter[] = {20, 20}, node_border[] = {2, 2};
  int node_font_size[] = {12, 12};
  double demand[] = {0.0, -0.5};
  int arc_color[] = {0}, arc_width[] = {1}, arc_hiwidth[] = {3}, arc_font_size[] = {12};
  double length[] = {2.0}, cost[] = {1.5}, min_cap[] = {0.0}, max_cap[] = {10.0};
  double q_weight[] = {0.0}, q_origin[] = {0.0}, weight[] = {1.0};
  int default_node_diameter = 20, default_node_border = 2, default_arc_width = 1;
  int default_hilited_arc_width = 3, default_font_size = 12;
  int failed = 0;

  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  node_names[0] = name_a;
  node_names[1] = name_b;
  arc_names[0] = name_ab;

  path_length = (int)strlen(argv[1]);
  path = malloc((size_t)path_length + 1);
  if (path == NULL) return 1;
  memcpy(path, argv[1], (size_t)path_length);
  path[path_length] = '#';

  if (CheckGraphName() != 0) {
    fprintf(stderr, "CheckGraphName did not return 0\n");
    failed = 1;
  }

  saveg_(path, &path_length, graph_name, &name_length, &directed, &node_count, tail, head, &node_name, node_type,
         node_x, node_y, node_color, node_diameter, node_border, node_font_size, demand, &arc_name, arc_color,
         arc_width, arc_hiwidth, arc_font_size, length, cost, min_cap, max_cap, q_weight, q_origin, weight,
         &default_node_diameter, &default_node_border, &default_arc_width, &default_hilited_arc_width,
         &default_font_size, &arc_count);

  if (path[path_length] != '\0' || graph_name[name_length] != '\0') {
    fprintf(stderr, "saveg_ did not end the path and the graph name with a NUL\n");
    failed = 1;
  }
  if (host_reports != 0) {
    fprintf(stderr, "saveg_ reported %d time(s)\n", host_reports);
    failed = 1;
  }
  if (host_live_blocks != 0) {
    fprintf(stderr, "%ld heap block(s) not given back\n", host_live_blocks);
    failed = 1;
  }
  free(path);
  return failed;
}
