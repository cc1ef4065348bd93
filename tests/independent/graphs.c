/* Graphs and export calls of the independent check (graphs.h). */
#include "graphs.h"

#include <graphfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Builds graphs as parallel heap arrays, passes them to saveg_ and collects what loadg_ hands
   back. graph_new allocates and fills a graph, graph_worked overwrites one with a small example,
   and graph_free releases the names and then the arrays. Both export calls take their texts from
   host_buffer as counted buffers. load_graph first marks the results, with the address of this
   variable for pointers, so that an untouched result can be told from a stored one; the
   loaded_array functions walk the 23 result arrays by index. */
char unset_marker;

static char *name_of(char prefix, int number) {
  char text[32];
  snprintf(text, sizeof text, "%c%d", prefix, number);
  char *name = malloc(strlen(text) + 1);
  if (name == NULL) abort();
  strcpy(name, text);
  return name;
}

static void *zeros(int count, size_t size) {
  /* A count of 0 still gets one element: calloc may answer a request of 0 bytes with NULL, which
     the next line would take for exhausted memory. */
  void *block = calloc((size_t)(count > 0 ? count : 1), size);
  if (block == NULL) abort();
  return block;
}

struct Graph graph_new(int n, int a) {
  struct Graph g;
  memset(&g, 0, sizeof g);
  g.directed = 1;
  g.n = n;
  g.a = a;
  g.node_name = zeros(n, sizeof(char *));
  g.node_type = zeros(n, sizeof(int));
  g.x = zeros(n, sizeof(int));
  g.y = zeros(n, sizeof(int));
  g.color = zeros(n, sizeof(int));
  g.diameter = zeros(n, sizeof(int));
  g.border = zeros(n, sizeof(int));
  g.font = zeros(n, sizeof(int));
  g.demand = zeros(n, sizeof(double));
  g.arc_name = zeros(a, sizeof(char *));
  g.tail = zeros(a, sizeof(int));
  g.head = zeros(a, sizeof(int));
  g.arc_color = zeros(a, sizeof(int));
  g.width = zeros(a, sizeof(int));
  g.hiwidth = zeros(a, sizeof(int));
  g.arc_font = zeros(a, sizeof(int));
  g.cost = zeros(a, sizeof(double));
  g.min_cap = zeros(a, sizeof(double));
  g.max_cap = zeros(a, sizeof(double));
  g.length = zeros(a, sizeof(double));
  g.q_weight = zeros(a, sizeof(double));
  g.q_origin = zeros(a, sizeof(double));
  g.weight = zeros(a, sizeof(double));
  for (int i = 0; i < n; ++i) g.node_name[i] = name_of('N', i + 1);
  for (int i = 0; i < a; ++i) {
    g.arc_name[i] = name_of('E', i + 1);
    /* Node numbers are 1-based and the arcs form a ring: with n = 3, arcs 0, 1 and 2 run 1 to 2, 2
       to 3 and 3 to 1. n must be at least 1 when there are arcs, because it is the divisor. */
    g.tail[i] = i % n + 1;
    g.head[i] = (i + 1) % n + 1;
  }
  return g;
}

/* The index i is 0-based. The old name is released before the new one is copied, so `name` must
   not point into the node's current name. */
void graph_set_node_name(struct Graph *g, int i, const char *name) {
  free(g->node_name[i]);
  g->node_name[i] = malloc(strlen(name) + 1);
  if (g->node_name[i] == NULL) abort();
  strcpy(g->node_name[i], name);
}

void graph_free(struct Graph *g) {
  /* The names go first, while the arrays that hold their pointers still exist; n and a must still
     be the counts given to graph_new. */
  for (int i = 0; i < g->n; ++i) free(g->node_name[i]);
  for (int i = 0; i < g->a; ++i) free(g->arc_name[i]);
  void *arrays[] = {g->node_name, g->node_type, g->x,        g->y,        g->color, g->diameter,
                    g->border,    g->font,      g->demand,   g->arc_name, g->tail,  g->head,
                    g->arc_color, g->width,     g->hiwidth,  g->arc_font, g->cost,  g->min_cap,
                    g->max_cap,   g->length,    g->q_weight, g->q_origin, g->weight};
  for (size_t i = 0; i < sizeof arrays / sizeof arrays[0]; ++i) free(arrays[i]);
}

struct Graph graph_worked(void) {
  struct Graph g = graph_new(2, 1);
  int defaults[5] = {20, 2, 1, 3, 12};
  memcpy(g.defaults, defaults, sizeof defaults);
  graph_set_node_name(&g, 0, "A");
  graph_set_node_name(&g, 1, "B");
  /* Releases the generated "E1" before its pointer is replaced. */
  free(g.arc_name[0]);
  g.arc_name[0] = malloc(3);
  strcpy(g.arc_name[0], "AB");
  g.node_type[0] = 2;
  g.x[0] = 100;
  g.y[0] = 200;
  g.x[1] = 300;
  g.y[1] = 200;
  for (int i = 0; i < 2; ++i) {
    g.diameter[i] = 20;
    g.border[i] = 2;
    g.font[i] = 12;
  }
  g.demand[1] = -0.5;
  /* Arc ends are node numbers, not array indexes: 1 is A at index 0, and 2 is B at index 1. */
  g.tail[0] = 1;
  g.head[0] = 2;
  g.width[0] = 1;
  g.hiwidth[0] = 3;
  g.arc_font[0] = 12;
  g.cost[0] = 1.5;
  g.max_cap[0] = 10;
  g.length[0] = 2;
  g.weight[0] = 1;
  return g;
}

static char *host_buffer(const char *text, int *length) {
  size_t size = strlen(text);
  /* Room for the text, eight '#' bytes and a terminator. "AB" gives a length of 2 in a block of 11
     bytes, with '#' at index 2, so code that looks for a terminator instead of using the length
     runs into the filler. */
  char *buffer = malloc(size + 9);
  if (buffer == NULL) abort();
  memcpy(buffer, text, size);
  memset(buffer + size, '#', 8);
  buffer[size + 8] = '\0';
  *length = (int)size;
  return buffer;
}

void save_graph(const char *path, const char *name, struct Graph *g, char *path_after, char *name_after) {
  int path_length, name_length;
  char *path_buffer = host_buffer(path, &path_length);
  char *name_buffer = host_buffer(name, &name_length);
  saveg_(path_buffer, &path_length, name_buffer, &name_length, &g->directed, &g->n, g->tail, g->head, &g->node_name,
         g->node_type, g->x, g->y, g->color, g->diameter, g->border, g->font, g->demand, &g->arc_name, g->arc_color,
         g->width, g->hiwidth, g->arc_font, g->length, g->cost, g->min_cap, g->max_cap, g->q_weight, g->q_origin,
         g->weight, &g->defaults[0], &g->defaults[1], &g->defaults[2], &g->defaults[3], &g->defaults[4], &g->a);
  /* The length was passed by address, so this index is its value after the call. The byte must be
     read before the buffer is released. */
  if (path_after) *path_after = path_buffer[path_length];
  if (name_after) *name_after = name_buffer[name_length];
  free(path_buffer);
  free(name_buffer);
}

void load_graph(const char *path, struct Loaded *o) {
  int path_length;
  char *path_buffer = host_buffer(path, &path_length);
  o->graph_name = UNSET;
  o->name_length = o->directed = o->node_count = o->node_count_copy = o->arc_count = UNTOUCHED;
  for (int i = 0; i < 5; ++i) o->defaults[i] = UNTOUCHED;
  /* Reaches each array pointer through loaded_array, so a new array in struct Loaded needs an
     entry there to be marked as well. */
  for (int k = 0; k < 23; ++k) *loaded_array(o, k) = UNSET;
  loadg_(path_buffer, &path_length, &o->graph_name, &o->name_length, &o->directed, &o->node_count, &o->tail, &o->head,
         &o->node_name, &o->node_type, &o->x, &o->y, &o->color, &o->diameter, &o->border, &o->font, &o->demand,
         &o->arc_name, &o->arc_color, &o->width, &o->hiwidth, &o->arc_font, &o->length, &o->cost, &o->min_cap,
         &o->max_cap, &o->q_weight, &o->q_origin, &o->weight, &o->defaults[0], &o->defaults[1], &o->defaults[2],
         &o->defaults[3], &o->defaults[4], &o->node_count_copy, &o->arc_count);
  o->path_after = path_buffer[path_length];
  free(path_buffer);
}

/* Indexes 0 to 8 are the node arrays and 9 to 22 the arc arrays, with head (10) before tail (11);
   k must stay in 0 to 22. The table is local, but the address returned is that of a field in `o`,
   so it is valid as long as `o` is. */
void **loaded_array(struct Loaded *o, int k) {
  void **arrays[23] = {(void **)&o->node_name, (void **)&o->node_type, (void **)&o->x,       (void **)&o->y,
                       (void **)&o->color,     (void **)&o->diameter,  (void **)&o->border,  (void **)&o->font,
                       (void **)&o->demand,    (void **)&o->arc_name,  (void **)&o->head,    (void **)&o->tail,
                       (void **)&o->arc_color, (void **)&o->width,     (void **)&o->hiwidth, (void **)&o->arc_font,
                       (void **)&o->length,    (void **)&o->cost,      (void **)&o->min_cap, (void **)&o->max_cap,
                       (void **)&o->q_weight,  (void **)&o->q_origin,  (void **)&o->weight};
  return arrays[k];
}

/* Must follow the order in loaded_array: 0 and 9 are the names, 8 is demand, and from 16 (length)
   on all are doubles; the rest are ints. */
size_t loaded_array_element(int k) {
  if (k == 0 || k == 9) return sizeof(char *);
  if (k == 8 || k >= 16) return sizeof(double);
  return sizeof(int);
}

int loaded_array_per_node(int k) {
  return k < 9;
}
