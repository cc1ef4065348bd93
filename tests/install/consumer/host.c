/*
 * A host built against an installed graphfile, with the five services of
 * our C hosts (tests/c_host, built beside it).  It checks CheckGraphName and
 * saves an undirected graph of one node and no edges as
 * <DIRECTORY>/consumer.graph.  Exits 0 when nothing was reported and every
 * heap block was given back.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <graphfile.h>

#include "host_services.h"

int main(int argc, char **argv) {
  static const char file_name[] = "/consumer.graph";
  char node[] = "n";
  char *node_names[1];
  char **node_name = node_names;
  char *arc_names[1] = {NULL};
  char **arc_name = arc_names;
  int no_ints[1] = {0};
  double no_reals[1] = {0.0};
  char graph_name[] = "unused";
  int name_length = (int)strlen(graph_name);
  char *path;
  int path_length;
  int directed = 0, node_count = 1, arc_count = 0;
  int node_type[] = {1}, node_x[] = {-7}, node_y[] = {8}, node_color[] = {0};
  int node_diameter[] = {20}, node_border[] = {2}, node_font_size[] = {12};
  double demand[] = {2.5};
  int defaults[5] = {20, 2, 1, 3, 12};

  if (argc != 2) {
    fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  if (CheckGraphName() != 0) {
    fprintf(stderr, "CheckGraphName did not return 0\n");
    return 1;
  }
  node_names[0] = node;
  path_length = (int)(strlen(argv[1]) + strlen(file_name));
  path = malloc((size_t)path_length + 1);
  if (path == NULL) return 1;
  strcpy(path, argv[1]);
  strcat(path, file_name);

  /* No edges: the arc arrays are never read. */
  saveg_(path, &path_length, graph_name, &name_length, &directed, &node_count, no_ints, no_ints, &node_name, node_type,
         node_x, node_y, node_color, node_diameter, node_border, node_font_size, demand, &arc_name, no_ints, no_ints,
         no_ints, no_ints, no_reals, no_reals, no_reals, no_reals, no_reals, no_reals, no_reals, &defaults[0],
         &defaults[1], &defaults[2], &defaults[3], &defaults[4], &arc_count);
  free(path);
  if (host_reports != 0 || host_live_blocks != 0) {
    fprintf(stderr, "saveg_ reported %d time(s); %ld block(s) not given back\n", host_reports, host_live_blocks);
    return 1;
  }
  return 0;
}
