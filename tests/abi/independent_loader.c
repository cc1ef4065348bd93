/*
 * A host written from the public headers alone, with the five services of
 * our C hosts (tests/c_host), loads the worked example graph named on its
 * command line through loadg_, and checks every field it gets back, then
 * releases them all.
 *
 * Exits 0 when the load reported nothing, every field holds the worked
 * example's value, every block came from MyHeapAlloc tagged "loadg" (the
 * graph's name from malloc) and every block was given back; 1 otherwise.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "graphfile.h"
#include "host_services.h"

/* Loads one graph through loadg_, compares what comes back with literal values, then gives every
   block back. The expect helpers print a mismatch and set the shared flag below without stopping,
   so one run shows all wrong fields and main returns the flag as the exit status. The counters of
   the host services do the rest: reports and wrongly tagged requests are read after the load, live
   blocks after the last release. That order matters, since the comparisons read blocks that the
   end of main frees. */
static int failed;

static void expect_int(const char *what, int got, int want) {
  if (got != want) {
    fprintf(stderr, "%s: got %d, want %d\n", what, got, want);
    failed = 1;
  }
}

/* The comparison is exact on purpose: values such as -0.5, 1.5 and 10.0 have exact binary forms,
   so a correct read yields the very same double. A NaN compares unequal to everything and is
   therefore counted as a mismatch. */
static void expect_real(const char *what, double got, double want) {
  if (got != want) {
    fprintf(stderr, "%s: got %g, want %g\n", what, got, want);
    failed = 1;
  }
}

/* A NULL text is a mismatch, tested before strcmp, which must not be given one. */
static void expect_text(const char *what, const char *got, const char *want) {
  if (got == NULL || strcmp(got, want) != 0) {
    fprintf(stderr, "%s: got %s, want %s\n", what, got ? got : "(null)", want);
    failed = 1;
  }
}

int main(int argc, char **argv) {
  char *path, *graph_name = NULL;
  /* The -1 start values differ from every value expected below, so an output that loadg_ leaves
     unset shows up as a mismatch instead of passing by chance. */
  int path_length, name_length = -1, directed = -1, node_count = -1, node_count_copy = -1, arc_count = -1;
  int *tail = NULL, *head = NULL, *node_type = NULL, *node_x = NULL, *node_y = NULL, *node_color = NULL;
  int *node_diameter = NULL, *node_border = NULL, *node_font_size = NULL;
  int *arc_color = NULL, *arc_width = NULL, *arc_hiwidth = NULL, *arc_font_size = NULL;
  double *demand = NULL, *length = NULL, *cost = NULL, *min_cap = NULL, *max_cap = NULL;
  double *q_weight = NULL, *q_origin = NULL, *weight = NULL;
  char **node_name = NULL, **arc_name = NULL;
  int default_node_diameter = -1, default_node_border = -1, default_arc_width = -1;
  int default_hilited_arc_width = -1, default_font_size = -1;
  void *arrays[21];
  int i;

  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE.graph\n", argv[0]);
    return 2;
  }
  path_length = (int)strlen(argv[1]);
  path = malloc((size_t)path_length + 1);
  if (path == NULL) return 1;
  memcpy(path, argv[1], (size_t)path_length);
  /* The path is handed over without its end: the length tells where it stops, and the check after
     the call finds whether a NUL replaced this byte. */
  path[path_length] = '#';

  /* Set just around the call, so that MyHeapAlloc compares the unit of the requests made during
     the load and of no others. */
  host_expected_unit = "loadg";
  loadg_(path, &path_length, &graph_name, &name_length, &directed, &node_count, &tail, &head, &node_name, &node_type,
         &node_x, &node_y, &node_color, &node_diameter, &node_border, &node_font_size, &demand, &arc_name, &arc_color,
         &arc_width, &arc_hiwidth, &arc_font_size, &length, &cost, &min_cap, &max_cap, &q_weight, &q_origin, &weight,
         &default_node_diameter, &default_node_border, &default_arc_width, &default_hilited_arc_width,
         &default_font_size, &node_count_copy, &arc_count);
  host_expected_unit = NULL;
  /* Return at once here: after a failed load the array pointers may still be NULL, and the
     comparisons below index them without a check. */
  if (host_reports != 0 || path[path_length] != '\0') {
    fprintf(stderr, "loadg_ reported %d time(s) or left the path without its NUL\n", host_reports);
    return 1;
  }

  expect_text("graph_name", graph_name, "worked_example");
  expect_int("name_length", name_length, 14);
  expect_int("directed", directed, 1);
  expect_int("node_count", node_count, 2);
  expect_int("node_count_copy", node_count_copy, 2);
  expect_int("arc_count", arc_count, 1);
  expect_int("default_node_diameter", default_node_diameter, 20);
  expect_int("default_node_border", default_node_border, 2);
  expect_int("default_arc_width", default_arc_width, 1);
  expect_int("default_hilited_arc_width", default_hilited_arc_width, 3);
  expect_int("default_font_size", default_font_size, 12);
  expect_text("node_name[0]", node_name[0], "A");
  expect_text("node_name[1]", node_name[1], "B");
  expect_int("node_type[0]", node_type[0], 2);
  expect_int("node_type[1]", node_type[1], 0);
  expect_int("node_x[0]", node_x[0], 100);
  expect_int("node_x[1]", node_x[1], 300);
  expect_int("node_y[0]", node_y[0], 200);
  expect_int("node_y[1]", node_y[1], 200);
  for (i = 0; i < 2; ++i) {
    expect_int("node_color", node_color[i], 0);
    expect_int("node_diameter", node_diameter[i], 20);
    expect_int("node_border", node_border[i], 2);
    expect_int("node_font_size", node_font_size[i], 12);
  }
  expect_real("demand[0]", demand[0], 0.0);
  expect_real("demand[1]", demand[1], -0.5);
  expect_text("arc_name[0]", arc_name[0], "AB");
  /* Arc ends count nodes from 1, while the arrays count from 0: tail 1 is node_name[0], "A", and
     head 2 is node_name[1], "B". */
  expect_int("tail[0]", tail[0], 1);
  expect_int("head[0]", head[0], 2);
  expect_int("arc_color[0]", arc_color[0], 0);
  expect_int("arc_width[0]", arc_width[0], 1);
  expect_int("arc_hiwidth[0]", arc_hiwidth[0], 3);
  expect_int("arc_font_size[0]", arc_font_size[0], 12);
  expect_real("cost[0]", cost[0], 1.5);
  expect_real("min_cap[0]", min_cap[0], 0.0);
  expect_real("max_cap[0]", max_cap[0], 10.0);
  expect_real("length[0]", length[0], 2.0);
  expect_real("q_weight[0]", q_weight[0], 0.0);
  expect_real("q_origin[0]", q_origin[0], 0.0);
  expect_real("weight[0]", weight[0], 1.0);
  if (host_wrong_units != 0) {
    fprintf(stderr, "%d block(s) not tagged \"loadg\"\n", host_wrong_units);
    failed = 1;
  }

  /* The names go before the arrays that hold their pointers; once arrays[0] and arrays[1] are
     freed, the names could no longer be reached. */
  for (i = 0; i < node_count_copy; ++i) MyHeapFree(node_name[i], "host", __LINE__);
  for (i = 0; i < arc_count; ++i) MyHeapFree(arc_name[i], "host", __LINE__);
  arrays[0] = node_name, arrays[1] = arc_name, arrays[2] = tail, arrays[3] = head, arrays[4] = node_type;
  arrays[5] = node_x, arrays[6] = node_y, arrays[7] = node_color, arrays[8] = node_diameter;
  arrays[9] = node_border, arrays[10] = node_font_size, arrays[11] = demand, arrays[12] = arc_color;
  arrays[13] = arc_width, arrays[14] = arc_hiwidth, arrays[15] = arc_font_size, arrays[16] = length;
  arrays[17] = cost, arrays[18] = min_cap, arrays[19] = max_cap, arrays[20] = q_weight;
  for (i = 0; i < 21; ++i) MyHeapFree(arrays[i], "host", __LINE__);
  MyHeapFree(q_origin, "host", __LINE__);
  MyHeapFree(weight, "host", __LINE__);
  free(graph_name); /* from malloc, not the host heap */
  free(path);
  /* The graph's name and the path came from malloc directly and are not in this count, so zero
     means that each counted block was released. */
  if (host_live_blocks != 0) {
    fprintf(stderr, "%ld heap block(s) left\n", host_live_blocks);
    failed = 1;
  }
  return failed;
}
