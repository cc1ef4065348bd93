/*
 * A host built against an installed graphfile.  It supplies the five host
 * services, checks CheckGraphName, and saves an undirected graph of one node
 * and no edges as <DIRECTORY>/consumer.graph.  Exits 0 when nothing was
 * reported and every heap block was given back.
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <graphfile.h>
#include <graphfile_host.h>

static long live_blocks;
static int reports;

void *MyHeapAlloc(size_t size, const char *unit, int line) {
  void *block = malloc(size > 0 ? size : 1);
  (void)unit;
  (void)line;
  if (block != NULL) ++live_blocks;
  return block;
}

void MyHeapFree(void *block, const char *unit, int line) {
  (void)unit;
  (void)line;
  if (block == NULL) {
    ++reports;
    return;
  }
  --live_blocks;
  free(block);
}

int Krelerror(int number, const char *format, ...) {
  va_list args;
  fprintf(stderr, "error %d: ", number);
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  ++reports;
  return 0;
}

int cerro(const char *message) {
  fprintf(stderr, "%s\n", message);
  ++reports;
  return 0;
}

/* The file names here are ASCII; anything else is refused. */
wchar_t *to_wide_string(const char *text) {
  size_t n = strlen(text), i;
  wchar_t *wide = MyHeapAlloc((n + 1) * sizeof(wchar_t), "host", __LINE__);
  if (wide == NULL) return NULL;
  for (i = 0; i <= n; ++i) {
    if ((unsigned char)text[i] > 0x7F) {
      MyHeapFree(wide, "host", __LINE__);
      return NULL;
    }
    wide[i] = (wchar_t)text[i];
  }
  return wide;
}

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
  saveg_(path, &path_length, graph_name, &name_length, &directed, &node_count, no_ints, no_ints, &node_name,
         node_type, node_x, node_y, node_color, node_diameter, node_border, node_font_size, demand,
         &arc_name, no_ints, no_ints, no_ints, no_ints, no_reals, no_reals, no_reals, no_reals, no_reals,
         no_reals, no_reals, &defaults[0], &defaults[1], &defaults[2], &defaults[3], &defaults[4],
         &arc_count);
  free(path);
  if (reports != 0 || live_blocks != 0) {
    fprintf(stderr, "saveg_ reported %d time(s); %ld block(s) not given back\n", reports, live_blocks);
    return 1;
  }
  return 0;
}
