/* Graphs of the independent check, and calls of the two graph exports with
 * every argument as a host passes it. */
#ifndef INDEPENDENT_GRAPHS_H
#define INDEPENDENT_GRAPHS_H

#include <stddef.h>

/* A graph as a host holds it, one array per field. */
struct Graph {
  int directed, n, a;
  int defaults[5]; /* diameter, border, arc width, hilited arc width, font size */
  char **node_name;
  int *node_type, *x, *y, *color, *diameter, *border, *font;
  double *demand;
  char **arc_name;
  int *tail, *head, *arc_color, *width, *hiwidth, *arc_font;
  double *cost, *min_cap, *max_cap, *length, *q_weight, *q_origin, *weight;
};

/* Nodes "N1".."Nn" and arcs "E1".."Ea" from node i % n + 1 to (i + 1) % n
 * + 1, every other field 0.  Names are the graph's own blocks. */
struct Graph graph_new(int n, int a);
void graph_free(struct Graph *g);
void graph_set_node_name(struct Graph *g, int i, const char *name);

/* The worked example: A (a source at 100 200) and B, and the arc AB. */
struct Graph graph_worked(void);

/* Calls saveg_ with the path and graph name given as a host's buffers: each
 * buffer holds the text and then '#' bytes, its length argument counts the
 * text.  When not NULL, `path_after` and `name_after` receive the buffers'
 * bytes at the length after the call. */
void save_graph(const char *path, const char *name, struct Graph *g, char *path_after, char *name_after);

/* Everything loadg_ hands back.  Before the call every integer holds
 * UNTOUCHED and every pointer UNSET. */
#define UNTOUCHED (-7777)
extern char unset_marker;
#define UNSET ((void *)&unset_marker)

struct Loaded {
  char *graph_name;
  int name_length, directed, node_count, node_count_copy, arc_count;
  int defaults[5];
  int *tail, *head;
  char **node_name;
  int *node_type, *x, *y, *color, *diameter, *border, *font;
  double *demand;
  char **arc_name;
  int *arc_color, *width, *hiwidth, *arc_font;
  double *length, *cost, *min_cap, *max_cap, *q_weight, *q_origin, *weight;
  char path_after; /* the path buffer's byte at path_length after the call */
};

void load_graph(const char *path, struct Loaded *out);

/* The 23 arrays in the order they are allocated, and their element sizes. */
void **loaded_array(struct Loaded *out, int k);
size_t loaded_array_element(int k);
int loaded_array_per_node(int k);

#endif
