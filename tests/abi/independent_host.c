/*
 * A host written from the public headers alone: it supplies its own five
 * services and writes the worked example graph, a directed graph of two
 * nodes and one arc, through saveg_ into the directory named on its command
 * line, as worked_example.graph.
 *
 * Exits 0 when the save reported nothing, wrote the terminating NULs into
 * both buffers, and gave back every heap block it took; 1 otherwise.
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "graphfile.h"
#include "graphfile_host.h"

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
  if (block == NULL) {
    fprintf(stderr, "MyHeapFree given NULL (%s:%d)\n", unit, line);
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

/* Decodes strict UTF-8; returns NULL for a text that is not. */
wchar_t *to_wide_string(const char *text) {
  const unsigned char *p = (const unsigned char *)text;
  size_t count = 0;
  wchar_t *wide;
  if (text == NULL) return NULL;
  /* A wide character per byte is always enough room. */
  wide = MyHeapAlloc((strlen(text) + 1) * sizeof(wchar_t), "host", __LINE__);
  if (wide == NULL) return NULL;
  while (*p != 0) {
    uint32_t c = *p++;
    int more = 0;
    uint32_t least = 0;
    if (c >= 0xF0 && c <= 0xF4) {
      more = 3, least = 0x10000, c &= 0x07;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, least = 0x800, c &= 0x0F;
    } else if (c >= 0xC2 && c <= 0xDF) {
      more = 1, least = 0x80, c &= 0x1F;
    } else if (c >= 0x80) {
      MyHeapFree(wide, "host", __LINE__);
      return NULL;
    }
    for (; more > 0; --more) {
      if ((*p & 0xC0) != 0x80) {
        MyHeapFree(wide, "host", __LINE__);
        return NULL;
      }
      c = (c << 6) | (*p++ & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      MyHeapFree(wide, "host", __LINE__);
      return NULL;
    }
    wide[count++] = (wchar_t)c;
  }
  wide[count] = L'\0';
  return wide;
}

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

  saveg_(path, &path_length, graph_name, &name_length, &directed, &node_count, tail, head, &node_name,
         node_type, node_x, node_y, node_color, node_diameter, node_border, node_font_size, demand,
         &arc_name, arc_color, arc_width, arc_hiwidth, arc_font_size, length, cost, min_cap, max_cap,
         q_weight, q_origin, weight, &default_node_diameter, &default_node_border, &default_arc_width,
         &default_hilited_arc_width, &default_font_size, &arc_count);

  if (path[path_length] != '\0' || graph_name[name_length] != '\0') {
    fprintf(stderr, "saveg_ did not end the path and the graph name with a NUL\n");
    failed = 1;
  }
  if (reports != 0) {
    fprintf(stderr, "saveg_ reported %d time(s)\n", reports);
    failed = 1;
  }
  if (live_blocks != 0) {
    fprintf(stderr, "%ld heap block(s) not given back\n", live_blocks);
    failed = 1;
  }
  free(path);
  return failed;
}
