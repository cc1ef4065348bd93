/*
 * An independent host's table of checks of the library: every export, every
 * line of the file, every report (the exact text asked of gettext and what
 * reaches cerro or Krelerror), the unit of every heap block and the outputs
 * after each failure.  It uses only the public headers and host services of
 * its own (host.c).
 *
 * Usage: graphfile_independent_checks WORK_DIR
 * Prints one line per check, "PASS", "FAIL" or "KEPT" (the library does the
 * sound thing where the plain reading of its contract would lose or corrupt
 * data; each such check says why), and exits 1 when a check fails.
 */
#define _XOPEN_SOURCE 700
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <graphfile.h>
#include <graphfile_host.h>
#include <math.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "graphs.h"
#include "host.h"

/* ---- The checks' bookkeeping ------------------------------------------ */

static FILE *report;
/* Holds the message of the first failed expectation of the check that is running; an empty string
   means the check has passed so far. main clears it before each check, and some loops stop early
   on it. A forked child has its own copy, so its verdict returns to the parent as an exit status. */
static char failure[512];

/* Records a message only when the condition is false and nothing is recorded yet, so the first
   failure of a check is the one shown and later ones cannot hide it. The check goes on running
   after a failure. The arguments are evaluated by the caller either way, so they must not
   dereference missing results, but a NULL for %s does no harm while the condition holds. */
static void expect(int condition, const char *format, ...) {
  if (condition || failure[0] != '\0') return;
  va_list args;
  va_start(args, format);
  vsnprintf(failure, sizeof failure, format, args);
  va_end(args);
}

/* ---- Files ------------------------------------------------------------ */

static char *read_text(const char *path) {
  /* A file that cannot be opened gives NULL, which callers use to tell a missing file from an
     empty one, which gives "". The caller frees the text. */
  FILE *file = fopen(path, "rb");
  if (file == NULL) return NULL;
  size_t size = 0, capacity = 4096;
  char *text = malloc(capacity);
  /* Each read leaves one byte of the buffer for the closing NUL. If an allocation fails, text
     becomes NULL, the loop ends and NULL is returned. */
  for (size_t got; text && (got = fread(text + size, 1, capacity - size - 1, file)) > 0;) {
    size += got;
    /* Grows when there is no room for one more byte and the NUL. With 4096 bytes the first read
       takes at most 4095; then 4096 - 4095 = 1 is below 2 and the buffer doubles to 8192. Without
       this the next fread would be asked for 0 bytes and the rest of the file would be lost. */
    if (capacity - size < 2) text = realloc(text, capacity *= 2);
  }
  fclose(file);
  if (text) text[size] = '\0';
  return text;
}

/* Replaces whatever the file held, since "wb" empties it. The text must not hold a NUL byte,
   because fputs stops there; load_bad_fields_reported writes its own file for that reason. The
   directory must exist, or the whole program aborts. */
static void write_text(const char *path, const char *text) {
  FILE *file = fopen(path, "wb");
  if (file == NULL) abort();
  fputs(text, file);
  fclose(file);
}

static int exists(const char *path) {
  return access(path, F_OK) == 0;
}

/* Counts line feeds, so text after the last line feed is not counted as a line. */
static int count_lines(const char *text) {
  int lines = 0;
  for (; *text; ++text) lines += *text == '\n';
  return lines;
}

/* Line `k` (from 1) of `text`, without its line feed, in `out`. */
static const char *line_of(const char *text, int k, char *out, size_t size) {
  /* Skips k - 1 line feeds. When the text has fewer, strchr gives NULL, the loop stops and the
     result is an empty string, the same as for an empty line. A NULL text is accepted too. */
  for (int line = 1; line < k && text; ++line) {
    text = strchr(text, '\n');
    if (text) ++text;
  }
  out[0] = '\0';
  if (text == NULL) return out;
  size_t length = strcspn(text, "\n");
  /* A line longer than the buffer is cut to size - 1 characters rather than refused, so callers
     that compare need a buffer larger than the line they expect. */
  if (length >= size) length = size - 1;
  memcpy(out, text, length);
  out[length] = '\0';
  return out;
}

/* The file that graph_worked must produce and that expect_worked describes field by field; a
   change to one needs a change to the others. It has 11 header lines, 2 per arc, 6 more before the
   nodes and 3 per node: 11 + 2 + 6 + 6 = 25 lines. The line numbers used throughout the checks
   follow from this layout. */
static const char *worked_text =
    "GRAPH TYPE (0 = UNDIRECTED, 1 = DIRECTED), DEFAULTS (NODE DIAMETER, NODE BORDER, ARC WIDTH, HILITED ARC WIDTH, "
    "FONTSIZE):\n"
    "1 20 2 1 3 12\n"
    "NUMBER OF ARCS:\n"
    "1\n"
    "NUMBER OF NODES:\n"
    "2\n"
    "****************************************\n"
    "DESCRIPTION OF ARCS:\n"
    "ARC NAME, TAIL NODE NAME, HEAD NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n"
    "COST, MIN CAP, MAX CAP, LENGTH, Q WEIGHT, Q ORIGIN, WEIGHT\n"
    "\n"
    "AB A B 0 1 3 12\n"
    "1.500000e+00 0.000000e+00 1.000000e+01 2.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00\n"
    "****************************************\n"
    "DESCRIPTION OF NODES:\n"
    "NODE NAME, POSSIBLE TYPE (1 = SINK, 2 = SOURCE)\n"
    "X, Y, COLOR, DIAMETER, BORDER, FONTSIZE\n"
    "DEMAND\n"
    "\n"
    "A 2\n"
    "100 200 0 20 2 12\n"
    "0.000000e+00\n"
    "B\n"
    "300 200 0 20 2 12\n"
    "-5.000000e-01\n";

static const char *node_section =
    "****************************************\n"
    "DESCRIPTION OF NODES:\n"
    "NODE NAME, POSSIBLE TYPE (1 = SINK, 2 = SOURCE)\n"
    "X, Y, COLOR, DIAMETER, BORDER, FONTSIZE\n"
    "DEMAND\n"
    "\n";

/* A graph file of the given line 2, arcs and nodes, with the header texts
 * of a directed graph. */
static char *graph_file(const char *line2, int arcs, int nodes, const char *arc_lines, const char *node_lines) {
  /* The worked text contains all the fixed header lines, so its length covers them, and the 64
     spare bytes cover the two counts and the NUL. */
  size_t size = strlen(worked_text) + strlen(line2) + strlen(arc_lines) + strlen(node_lines) + 64;
  char *text = malloc(size);
  /* The two counts are written as given and are not compared with the lines that follow, which
     lets a check build a file that is shorter than its counts. The caller frees the result. */
  snprintf(text, size,
           "GRAPH TYPE (0 = UNDIRECTED, 1 = DIRECTED), DEFAULTS (NODE DIAMETER, NODE BORDER, ARC WIDTH, HILITED ARC "
           "WIDTH, FONTSIZE):\n%s\nNUMBER OF ARCS:\n%d\nNUMBER OF NODES:\n%d\n"
           "****************************************\nDESCRIPTION OF ARCS:\n"
           "ARC NAME, TAIL NODE NAME, HEAD NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n"
           "COST, MIN CAP, MAX CAP, LENGTH, Q WEIGHT, Q ORIGIN, WEIGHT\n\n%s%s%s",
           line2, arcs, nodes, arc_lines, node_section, node_lines);
  return text;
}

/* Gives a printable string even when nothing was reported, because the messages of expect pass it
   as an argument whether or not they are shown. */
static const char *first_cerro(void) {
  return host.cerro_count ? host.cerro[0] : "(none)";
}

/* True when the text is the one and only report: a second call of cerro or a call of Krelerror
   makes it false, even if the text itself is right. */
static int one_report(const char *text) {
  return host.cerro_count == 1 && host.krelerror_count == 0 && strcmp(host.cerro[0], text) == 0;
}

/* Searches all the texts asked of gettext, so it finds the untranslated format with its %s still
   in place. This shows that the format is looked up before the names are filled in. */
static int asked_gettext(const char *msgid) {
  for (size_t i = 0; i < host.gettext_count; ++i)
    if (strcmp(host.gettext[i], msgid) == 0) return 1;
  return 0;
}

/* Declared here because paths_and_names uses it ahead of its definition among the loading checks. */
static void expect_worked(struct Loaded *o);

/* The graph name is released with plain free and not through the host's heap. UNSET is a marker
   and not a block, so it must not reach free; setting the field back to UNSET makes a second call
   harmless. The arrays and names of the graph are not released here. */
static void release_loaded(struct Loaded *o) {
  if (o->graph_name != UNSET) free(o->graph_name);
  o->graph_name = UNSET;
}

/* Saves the worked graph to a path that names a file, with `directed` passed on as it is, so
   values other than 0 and 1 can be tried. The graph name "worked" plays no part in the file's name
   here. */
static void save_worked_as(const char *path, int directed) {
  struct Graph g = graph_worked();
  g.directed = directed;
  save_graph(path, "worked", &g, NULL, NULL);
  graph_free(&g);
}

/* ---- Names -------------------------------------------------------------- */

static void names_basename_dirname(void) {
  /* A NULL directory means that the path has no separator, and no block may be requested; "" means
     that the separator is the first character. Only the last separator is dropped, so "a//b" gives
     "a/". A letter and colon are cut from the base name ("C:g.graph" gives "g.graph"), while
     "1:g.graph" stays whole. */
  static const struct {
    const char *path, *base, *dir;
  } rows[] = {
      {"dir/sub/g.graph", "g.graph", "dir/sub"},
      {"C:\\data\\g.graph", "g.graph", "C:\\data"},
      {"/g.graph", "g.graph", ""},
      {"dir/", "", "dir"},
      {"a//b", "b", "a/"},
      {"g.graph", "g.graph", NULL},
      {"C:g.graph", "g.graph", NULL},
      {"1:g.graph", "1:g.graph", NULL},
      {"", "", NULL},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    char path[64];
    strcpy(path, rows[i].path);
    char *base = my_basename(path);
    /* The result must lie inside the argument. The end itself is allowed: for "dir/" the base name
       is the empty string at path + 4, which is where the NUL stands. */
    expect(base && base >= path && base <= path + strlen(path) && strcmp(base, rows[i].base) == 0,
           "my_basename(\"%s\") gave \"%s\"", rows[i].path, base ? base : "(null)");
    host_reset(1);
    char *dir = my_dirname(path);
    if (rows[i].dir == NULL) {
      expect(dir == NULL && host.alloc_calls == 0, "my_dirname(\"%s\") gave a block", rows[i].path);
    } else {
      /* The block must have exactly the size of the text and its NUL: for "dir/sub" that is 8
         bytes. The length of the whole path would be too large and fails the check. */
      const struct HostBlock *block = dir ? host_block(dir) : NULL;
      expect(block && strcmp(dir, rows[i].dir) == 0 && block->size == strlen(rows[i].dir) + 1 &&
                 strcmp(block->unit, "files") == 0,
             "my_dirname(\"%s\") gave \"%s\"", rows[i].path, dir ? dir : "(null)");
      expect(strcmp(path, rows[i].path) == 0, "my_dirname wrote into its argument");
      if (dir) MyHeapFree(dir, "check", __LINE__);
    }
  }
  expect(my_basename(NULL) == NULL, "my_basename(NULL) is not NULL");
  /* Writing through the path after the call shows that no copy was made: the base name starts at
     index 4 of "dir/name", and the new 'N' must be visible through the earlier pointer. */
  char path[] = "dir/name";
  char *base = my_basename(path);
  path[4] = 'N';
  expect(base == path + 4 && base[0] == 'N', "my_basename does not point into its argument");
}

static void names_dirname_limit(void) {
  /* The separator at index 10 makes the expected directory 10 characters long, whatever the length
     of the rest. The path is then made one character longer, so the two calls differ only in 1024
     against 1025 characters. */
  char path[1100];
  memset(path, 'a', 1024);
  path[10] = '/';
  path[1024] = '\0';
  char *dir = my_dirname(path);
  expect(dir && strlen(dir) == 10, "a path of 1024 characters gave no directory");
  if (dir) MyHeapFree(dir, "check", __LINE__);
  path[1024] = 'a';
  path[1025] = '\0';
  dir = my_dirname(path);
  expect(dir == NULL, "a path of 1025 characters gave a directory");
  if (dir) MyHeapFree(dir, "check", __LINE__);
}

static void names_strip_graph(void) {
  /* The suffix goes once, only when something stands before it, and only in lower case. ".graph"
     stays, since nothing would be left; "..graph" gives "."; "a.graph.graph" gives "a.graph". */
  static const struct {
    const char *name, *result;
  } rows[] = {{"g.graph", "g"},
              {"g", "g"},
              {"", ""},
              {".graph", ".graph"},
              {"..graph", "."},
              {"a.b.graph", "a.b"},
              {"a.graph.graph", "a.graph"},
              {"a.graphs", "a.graphs"},
              {"a.GRAPH", "a.GRAPH"}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    char name[32];
    strcpy(name, rows[i].name);
    host_reset(1);
    char *result = StripGraph(name);
    const struct HostBlock *block = result ? host_block(result) : NULL;
    /* The block has the size of the given name even when the result is shorter: "g.graph" asks for
       8 bytes and holds "g". Exactly one request is allowed, also when there is nothing to strip. */
    expect(block && strcmp(result, rows[i].result) == 0 && block->size == strlen(rows[i].name) + 1 &&
               strcmp(block->unit, "files") == 0 && host.alloc_calls == 1,
           "StripGraph(\"%s\") gave \"%s\"", rows[i].name, result ? result : "(null)");
    expect(strcmp(name, rows[i].name) == 0, "StripGraph wrote into its argument");
    if (result) MyHeapFree(result, "check", __LINE__);
  }
}

static void names_check_graph_name(void) {
  expect(CheckGraphName() == 0, "CheckGraphName gave not 0");
}

/* ---- Saving ------------------------------------------------------------- */

static void save_worked_example(void) {
  /* These receive the byte found at the length of the path and of the graph name after the call.
     The library ends both strings there with a NUL; save_duplicates shows the other case, where
     the byte is still '#'. */
  char path_after = 'x', name_after = 'x';
  struct Graph g = graph_worked();
  /* A path of one blank stands for the current directory, and the file takes the graph's name:
     "worked" becomes worked.graph. */
  save_graph(" ", "worked", &g, &path_after, &name_after);
  graph_free(&g);
  char *text = read_text("worked.graph");
  expect(text && strcmp(text, worked_text) == 0, "worked.graph is not the example's text");
  expect(host.cerro_count == 0 && host.krelerror_count == 0, "a report: %s", first_cerro());
  expect(path_after == '\0' && name_after == '\0', "no NUL at the lengths of path and graph name");
  free(text);
}

static void save_directed_and_undirected(void) {
  save_worked_as("undirected.graph", 0);
  save_worked_as("directed7.graph", 7);
  char *undirected = read_text("undirected.graph"), *seven = read_text("directed7.graph");
  expect(undirected && seven, "a file is missing");
  if (!undirected || !seven) return;
  char a[512], b[512];
  /* The four lines in which an undirected file differs from the worked text. They must stay in
     ascending order, because the loop below compares with one entry at a time and moves on only
     after meeting its line. */
  static const struct {
    int line;
    const char *text;
  } edges[] = {{2, "0 20 2 1 3 12"},
               {3, "NUMBER OF EDGES:"},
               {8, "DESCRIPTION OF EDGES:"},
               {9, "EDGE NAME, NODE NAME, NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE"}};
  expect(count_lines(undirected) == 25, "the undirected file has %d lines", count_lines(undirected));
  /* Compares both files with the worked text line by line; e is the next entry of the table above.
     A line that the table does not name must be identical, so an unexpected difference anywhere is
     found. */
  for (int k = 1, e = 0; k <= 25; ++k) {
    line_of(undirected, k, a, sizeof a);
    line_of(worked_text, k, b, sizeof b);
    if (e < 4 && edges[e].line == k) {
      expect(strcmp(a, edges[e].text) == 0, "undirected line %d is \"%s\"", k, a);
      ++e;
    } else {
      expect(strcmp(a, b) == 0, "undirected line %d is \"%s\"", k, a);
    }
    line_of(seven, k, a, sizeof a);
    if (k == 2)
      expect(strcmp(a, "7 20 2 1 3 12") == 0, "directed 7 gives line 2 \"%s\"", a);
    else
      expect(strcmp(a, b) == 0, "directed 7 gives line %d \"%s\"", k, a);
  }
  free(undirected);
  free(seven);
}

static void save_without_arcs_or_nodes(void) {
  struct Graph empty = graph_new(0, 0);
  save_graph(" ", "empty", &empty, NULL, NULL);
  graph_free(&empty);
  char *text = read_text("empty.graph");
  /* A graph with no arcs and no nodes still gets all its header texts: 11 lines and the 6 lines
     ahead of the nodes, 17 in all. */
  char *expected = graph_file("1 0 0 0 0 0", 0, 0, "", "");
  expect(text && strcmp(text, expected) == 0 && count_lines(text) == 17, "the empty graph's file differs");
  free(text);
  free(expected);
  struct Graph nodes = graph_new(3, 0);
  save_graph(" ", "noarcs", &nodes, NULL, NULL);
  graph_free(&nodes);
  text = read_text("noarcs.graph");
  char line[128];
  /* Each node takes three lines, so three nodes add 9 to the 17 header lines. When the file is
     missing this expectation fails first, so the next one cannot print the unset line buffer. */
  expect(text && count_lines(text) == 17 + 9, "a graph of 3 nodes and no arcs does not have 26 lines");
  expect(text && strcmp(line_of(text, 12, line, sizeof line), "****************************************") == 0,
         "line 12 of a graph without arcs is \"%s\"", line);
  free(text);
}

static void save_number_forms(void) {
  struct Graph g = graph_new(3, 1);
  g.node_type[0] = 0;
  g.node_type[1] = 5;
  g.node_type[2] = -1;
  g.x[0] = -5;
  g.demand[0] = 2.0 / 3.0;
  g.cost[0] = -1e-300;
  g.max_cap[0] = 1e300;
  /* Both ends on node 2 make a loop. The ends are numbers from 1, so they are written as the name
     N2. */
  g.tail[0] = g.head[0] = 2;
  /* A save writes the defaults as they are held, zero and negative included. Zeros do not come
     back from a load as zeros; load_line2_defaults shows what replaces them. */
  int defaults[5] = {0, -1, 0, 7, 0};
  memcpy(g.defaults, defaults, sizeof defaults);
  save_graph(" ", "forms", &g, NULL, NULL);
  graph_free(&g);
  char *text = read_text("forms.graph");
  static const struct {
    int line;
    const char *text;
  } rows[] = {{2, "1 0 -1 0 7 0"},
              {12, "E1 N2 N2 0 0 0 0"},
              {13, "-1.000000e-300 0.000000e+00 1.000000e+300 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00"},
              {20, "N1"},
              {21, "-5 0 0 0 0 0"},
              {22, "6.666667e-01"},
              {23, "N2 5"},
              {26, "N3 -1"}};
  char line[256];
  expect(text != NULL, "forms.graph is missing");
  for (size_t i = 0; text && i < sizeof rows / sizeof rows[0]; ++i)
    expect(strcmp(line_of(text, rows[i].line, line, sizeof line), rows[i].text) == 0, "line %d is \"%s\"", rows[i].line,
           line);
  free(text);
}

static void save_duplicates(void) {
  /* Static because its address is used in the initialiser of a static table. Static storage is
     zeroed, so the byte after the 300 letters is the closing NUL. */
  static char long_name[301];
  memset(long_name, 'L', 300);
  /* When several names are duplicated, the smallest one in byte order is reported, not the first
     one met: "b", "b", "a", "a" reports "a". A shorter name sorts ahead of a longer one that
     begins with it, so "ab" wins over "abc". Upper and lower case are different names. */
  static const struct {
    int n;
    const char *names[4];
    const char *reported; /* NULL: the names are distinct */
  } rows[] = {{3, {"a", "b", "a"}, "a"},
              {4, {"b", "b", "a", "a"}, "a"},
              {4, {"c", "c", "a", "a"}, "a"},
              {3, {"b", "a", "b"}, "b"},
              /* Bytes compare as unsigned: 233 sorts after 'z'. */
              {4, {"\xe9", "\xe9", "z", "z"}, "z"},
              {4, {"ab", "abc", "ab", "abc"}, "ab"},
              /* The message is shown as it is, never read as a format. */
              {2, {"%s%n%d", "%s%n%d"}, "%s%n%d"},
              {2, {long_name, long_name}, long_name},
              {2, {"A", "a"}, NULL}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    /* Removes the file that the last row may have written, so that its absence after the save
       means something. */
    unlink("dup.graph");
    struct Graph g = graph_new(rows[i].n, 0);
    for (int k = 0; k < rows[i].n; ++k) graph_set_node_name(&g, k, rows[i].names[k]);
    /* The pointers are kept to show that any sorting is done on a copy: a sort in place would move
       them and the caller's names would no longer match the other node arrays. A row has at most
       four names. */
    char *before[4];
    memcpy(before, g.node_name, sizeof(char *) * (size_t)rows[i].n);
    char path_after = 'x', name_after = 'x', expected[512];
    save_graph(" ", "dup", &g, &path_after, &name_after);
    expect(memcmp(before, g.node_name, sizeof(char *) * (size_t)rows[i].n) == 0, "the node names were reordered");
    /* A refused save must give back everything it asked for, just like one that works. */
    expect(host_live() == 0 && host.bad_frees == 0, "%zu blocks not released", host_live());
    /* Blocks that come from the conversion of names are left out, as they are not requested by the
       save's own unit. They occur in the last row, whose names are distinct and whose file is
       written. */
    for (size_t b = 0; b < host.block_count; ++b)
      expect(host.blocks[b].from_wide || strcmp(host.blocks[b].unit, "saveg") == 0, "a block of unit %s",
             host.blocks[b].unit);
    for (size_t f = 0; f < host.free_unit_count; ++f)
      expect(strcmp(host.free_units[f], "saveg") == 0, "a release of unit %s", host.free_units[f]);
    graph_free(&g);
    if (rows[i].reported == NULL) {
      expect(host.cerro_count == 0 && exists("dup.graph"), "row %zu reported \"%s\"", i, first_cerro());
      continue;
    }
    snprintf(expected, sizeof expected, "Bad graph file. Node \"%s\" is duplicated", rows[i].reported);
    /* The 300-letter name is cut to 100 characters in the message so that it does not fill the
       failure buffer. */
    expect(one_report(expected), "row %zu reported \"%.100s\"", i, first_cerro());
    expect(asked_gettext("Bad graph file. Node \"%s\" is duplicated"), "gettext was not asked the format");
    expect(!exists("dup.graph"), "a file was written");
    /* The node names are checked before the path and graph name are touched, so the bytes at their
       lengths must still be as they were before the call. */
    expect(path_after == '#' && name_after == '#', "the buffers got a NUL");
  }
}

static void save_one_node_allocates_nothing(void) {
  struct Graph g = graph_new(1, 1);
  save_graph(" ", "one", &g, NULL, NULL);
  graph_free(&g);
  /* One node cannot have a duplicate, so no sorted copy is needed. The file is still written in
     full, as the next expectation shows; the arc of this graph costs no request either. */
  expect(host.alloc_calls == 0, "%ld heap requests for one node", host.alloc_calls);
  expect(exists("one.graph") && host.cerro_count == 0, "one.graph not written: %s", first_cerro());
}

static void save_out_of_memory(void) {
  struct Graph g = graph_new(2, 0);
  /* The first heap request of a save with two nodes is the one for the sorted copy of the names.
     Refusing it must stop the save before the path is terminated and before a file is made. */
  host.fail_alloc_at = 1;
  char path_after = 'x';
  save_graph(" ", "oom", &g, &path_after, NULL);
  graph_free(&g);
  expect(one_report("Running out of memory"), "reported \"%s\"", first_cerro());
  expect(asked_gettext("Running out of memory"), "gettext was not asked");
  expect(!exists("oom.graph") && path_after == '#', "the save went on");
}

static void save_paths(void) {
  /* These directories are also used by checks that run later in the table, such as
     save_unwritable. The results are ignored because an existing directory serves as well. */
  mkdir("sdir", 0777);
  mkdir("sdir/sub", 0777);
  /* `written` is the file to be found afterwards; `wide` is how the name handed to the conversion
     must end. An existing directory, with or without its slash, gets the graph's name, and "sdir/"
     keeps its slash and so gives a double one. Other paths name the file themselves. Two blanks
     are not the one-blank path and give a file named "  .graph". */
  static const struct {
    const char *path, *written, *wide;
  } rows[] = {
      {"sdir", "sdir/g.graph", "sdir/g.graph"},
      {"sdir/", "sdir/g.graph", "sdir//g.graph"},
      {"sdir/h.graph", "sdir/h.graph", "sdir/h.graph"},
      {"sdir/sub/k", "sdir/sub/k.graph", "sdir/sub/k.graph"},
      {"plain.graph", "plain.graph", "/plain.graph"},
      {"  ", "  .graph", "/  .graph"},
      {"sdir/.graph", "sdir/.graph.graph", "sdir/.graph.graph"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    unlink(rows[i].written);
    struct Graph g = graph_worked();
    char path_after = 'x', name_after = 'x';
    save_graph(rows[i].path, "g", &g, &path_after, &name_after);
    graph_free(&g);
    char *text = read_text(rows[i].written);
    expect(text && strcmp(text, worked_text) == 0, "path \"%s\" did not write %s: %s", rows[i].path, rows[i].written,
           first_cerro());
    free(text);
    size_t wl = host.wide_count ? strlen(host.wide[0]) : 0, el = strlen(rows[i].wide);
    /* A path without a directory is put behind the current directory, so only the end of the
       converted name is compared. The length test has to come first, or wl - el would wrap around
       when the name is shorter. The second conversion is the open mode. */
    expect(host.wide_count == 2 && wl >= el && strcmp(host.wide[0] + wl - el, rows[i].wide) == 0 &&
               strcmp(host.wide[1], "w") == 0,
           "path \"%s\" converted \"%s\"", rows[i].path, host.wide_count ? host.wide[0] : "(nothing)");
    expect(host_live() == 0 && host.bad_frees == 0, "path \"%s\" left %zu blocks", rows[i].path, host_live());
    for (size_t f = 0; f < host.free_unit_count; ++f)
      expect(strcmp(host.free_units[f], "saveg") == 0 || strcmp(host.free_units[f], "files") == 0,
             "a release of unit %s", host.free_units[f]);
    expect(path_after == '\0' && name_after == '\0', "no NUL at the lengths");
    for (size_t b = 0; b < host.block_count; ++b)
      expect(host.blocks[b].from_wide || strcmp(host.blocks[b].unit, "saveg") == 0 ||
                 strcmp(host.blocks[b].unit, "files") == 0,
             "a block of unit %s", host.blocks[b].unit);
  }
  /* The name "g" may be used only for the rows that name a directory. This counts on no earlier
     check leaving a g.graph in the work directory; long_path_names_its_file makes one and
     therefore has to run later. */
  expect(!exists("g.graph"), "a file path used the graph's name");
}

static void save_replaces_file(void) {
  write_text("replaced.graph",
             "old text that is much longer than the new one would be, if it were kept\n"
             "and more lines\n");
  struct Graph g = graph_worked();
  save_graph("replaced", "x", &g, NULL, NULL);
  graph_free(&g);
  char *text = read_text("replaced.graph");
  expect(text && strcmp(text, worked_text) == 0, "the old file was not replaced");
  free(text);
  /* A replaced file keeps its permissions; a link to it stays a link, and
   * the file it leads to gets the text. */
  chmod("replaced.graph", 0640);
  /* Changing the owner needs root's rights. When it is not possible, `owned` stays 0 and the owner
     is not judged below. */
  int owned = geteuid() == 0 && chown("replaced.graph", 65534, 65534) == 0;
  write_text("target.graph", "old\n");
  /* symlink fails when the name exists, so a link from before is removed first. */
  unlink("link.graph");
  expect(symlink("target.graph", "link.graph") == 0, "no symbolic link");
  g = graph_worked();
  save_graph("replaced", "x", &g, NULL, NULL);
  /* The path names the link, so the text has to arrive in target.graph while link.graph itself
     stays a link. A save that put a new file under the link's name would pass the content test of
     link.graph but not these two. */
  save_graph("link.graph", "x", &g, NULL, NULL);
  graph_free(&g);
  struct stat st;
  /* Creating a new file under the old name would give it fresh permissions, so 0640 has to be
     carried over on purpose. */
  expect(stat("replaced.graph", &st) == 0 && (st.st_mode & 0777) == 0640, "the permissions became %o",
         (unsigned)(st.st_mode & 0777));
  expect(!owned || (st.st_uid == 65534 && st.st_gid == 65534), "the owner became %u", (unsigned)st.st_uid);
  /* lstat looks at the link itself, where stat would describe the file behind it and could not
     tell whether the link survived. */
  expect(lstat("link.graph", &st) == 0 && S_ISLNK(st.st_mode), "the link is no longer a link");
  text = read_text("target.graph");
  expect(text && strcmp(text, worked_text) == 0, "the link's file was not written");
  free(text);
}

/* Emptying the file and writing it again would lose the earlier graph when
 * a write fails midway.  The new text goes to a file of its own that then
 * takes the name, so another hard link to the earlier file keeps the
 * earlier text. */
static void save_replaces_by_new_file(void) {
  /* Both names lead to one file at first. Writing into that file would change what hard2.graph
     shows, so "old\n" there proves that the new text went to a separate file which then took over
     the name. */
  write_text("hard.graph", "old\n");
  unlink("hard2.graph");
  expect(link("hard.graph", "hard2.graph") == 0, "no hard link");
  struct Graph g = graph_worked();
  save_graph("hard", "x", &g, NULL, NULL);
  graph_free(&g);
  char *text = read_text("hard.graph"), *other = read_text("hard2.graph");
  expect(text && strcmp(text, worked_text) == 0, "the file was not written");
  expect(other && strcmp(other, "old\n") == 0, "the other link holds the new text");
  free(text);
  free(other);
}

static void save_unwritable(void) {
  /* fail_wide picks the name conversion that the host refuses: 1 is the file's name and 2 the open
     mode. Both are reported like a directory that cannot be written. "nodir/" is no existing
     directory, so it is split as a file path and reported without its slash. */
  static const struct {
    const char *path, *report;
    long fail_wide;
  } rows[] = {
      {"nodir/sub/g.graph", "Unable to write file in directory nodir/sub, check access", 0},
      {"nodir/", "Unable to write file in directory nodir, check access", 0},
      /* The directory part ends at the last backslash and the file name is
       * joined with a slash: here no directory "sdir\sub" exists. */
      {"sdir\\sub\\m.graph", "Unable to write file in directory sdir\\sub, check access", 0},
      {"sdir/wide1", "Unable to write file in directory sdir, check access", 1},
      {"sdir/wide2", "Unable to write file in directory sdir, check access", 2},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    host.fail_wide_at = rows[i].fail_wide;
    char path_after = 'x', name_after = 'x';
    struct Graph g = graph_worked();
    save_graph(rows[i].path, "g", &g, &path_after, &name_after);
    graph_free(&g);
    expect(one_report(rows[i].report), "path \"%s\" reported \"%s\"", rows[i].path, first_cerro());
    expect(asked_gettext("Unable to write file in directory %s, check access"), "gettext was not asked");
    /* Ending the two strings happens before the file is opened, so the NULs are there even though
       the save failed. */
    expect(path_after == '\0' && name_after == '\0', "no NUL at the lengths after a failed open");
    expect(host_live() == 0 && host.bad_frees == 0, "%zu blocks not released", host_live());
  }
  expect(!exists("sdir/wide1.graph") && !exists("sdir/wide2.graph"), "a file was written without its name");
}

/* Runs `body` in a child whose current directory has been removed, so that
 * it cannot be read; the child's verdict comes back as its exit status. */
static void in_removed_directory(void (*body)(void)) {
  /* Output still waiting in the stream's buffer would be copied by fork and then printed by both
     processes. */
  fflush(report);
  pid_t child = fork();
  if (child == 0) {
    char here[4096];
    /* Exit status 3 marks a child that could not set up its surroundings, as against 1 for a
       failed expectation. _exit is used so that the child does not flush the streams it inherited
       from the parent. */
    if (!getcwd(here, sizeof here)) _exit(3);
    mkdir("gone", 0777);
    if (chdir("gone") != 0) _exit(3);
    char gone[4200];
    /* The directory is removed by its full path, because a relative "gone" would be looked up
       inside the directory itself. The buffer has room for the 4096 bytes of `here` and the added
       name. */
    snprintf(gone, sizeof gone, "%s/gone", here);
    rmdir(gone);
    host_reset(1);
    body();
    /* The message has to be printed here, since the child's failure buffer is lost with the child;
       the parent learns only the exit status. */
    if (failure[0]) fprintf(report, "  (child) %s\n", failure);
    fflush(report);
    _exit(failure[0] ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  /* WIFEXITED comes first so that a child killed by a signal counts as a failure too. The number
     shown is the raw wait status, in which an exit status of 1 appears as 256 on Linux. */
  expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the child ended with status %d", status);
}

static void cwd_report(void) {
  /* In a removed directory getcwd fails with ENOENT. The line feed belongs to the text asked of
     gettext, so it has to be part of the expected report as well. */
  char expected[256];
  snprintf(expected, sizeof expected, "Could not get current working directory: %s\n", strerror(ENOENT));
  /* This failure goes to Krelerror with the number 999 and must not be sent to cerro in addition. */
  expect(host.krelerror_count == 1 && host.cerro_count == 0, "%zu Krelerror and %zu cerro reports",
         host.krelerror_count, host.cerro_count);
  expect(host.krelerror_count && host.krelerror_number[0] == 999 && strcmp(host.krelerror[0], expected) == 0,
         "Krelerror got \"%s\"", host.krelerror_count ? host.krelerror[0] : "");
  expect(asked_gettext("Could not get current working directory: %s\n"), "gettext was not asked");
}

static void save_in_removed_directory(void) {
  struct Graph g = graph_worked();
  char path_after = 'x';
  save_graph(" ", "g", &g, &path_after, NULL);
  cwd_report();
  /* The path is terminated before the current directory is asked for, so the NUL is there although
     the save got no further. */
  expect(path_after == '\0', "no NUL in the path");
  /* The node names are checked before anything else. */
  host_reset(1);
  /* Giving the second node the name "A" makes two reasons to fail. The duplicate must win, which
     shows that the names are checked before the current directory. */
  graph_set_node_name(&g, 1, "A");
  save_graph(" ", "g", &g, NULL, NULL);
  expect(one_report("Bad graph file. Node \"A\" is duplicated"), "a duplicate reported \"%s\"", first_cerro());
  /* The translated format is what Krelerror fills in. */
  host_reset(1);
  host.translate = 1;
  /* The second node gets its own name back; otherwise the duplicate would be reported again and
     the directory failure not reached. */
  graph_set_node_name(&g, 1, "B");
  save_graph(" ", "g", &g, NULL, NULL);
  graph_free(&g);
  char expected[256];
  snprintf(expected, sizeof expected, "DE<Could not get current working directory: %s\n>", strerror(ENOENT));
  expect(host.krelerror_count == 1 && strcmp(host.krelerror[0], expected) == 0, "Krelerror got \"%s\"",
         host.krelerror_count ? host.krelerror[0] : "");
}

static void load_in_removed_directory(void) {
  struct Loaded o;
  load_graph("g", &o);
  cwd_report();
  expect(o.path_after == '\0', "no NUL in the path");
  /* A load that does not know its directory stops before it sets the graph name. This differs from
     a file that cannot be opened, where the name is already set; see load_open_failures. */
  expect(o.graph_name == UNSET && o.directed == UNTOUCHED && o.node_name == UNSET, "outputs were set");
  release_loaded(&o);
}

static void save_cwd_unreadable(void) {
  in_removed_directory(save_in_removed_directory);
}
static void load_cwd_unreadable(void) {
  in_removed_directory(load_in_removed_directory);
}

static void reports_translated(void) {
  /* With this switch the host's gettext answers with its text wrapped in DE<...>. A report has to
     show the wrapping once around the filled-in text. The switch is set again after each reset
     below, because a reset is expected to put the host back to its plain state. */
  host.translate = 1;
  struct Graph g = graph_new(2, 0);
  graph_set_node_name(&g, 1, "N1");
  save_graph(" ", "t", &g, NULL, NULL);
  graph_free(&g);
  expect(one_report("DE<Bad graph file. Node \"N1\" is duplicated>"), "save reported \"%s\"", first_cerro());
  host_reset(1);
  host.translate = 1;
  /* The file has both a duplicated node A and an arc whose head Q does not exist. The duplicate
     has to be reported, since node names are checked before arc ends are looked up. */
  char *file = graph_file("1", 1, 2, "E1 A Q 0 0 0 0\n0 0 0 0 0 0 0\n", "A\n0 0 0 0 0 0\n0\nA\n0 0 0 0 0 0\n0\n");
  write_text("tdup.graph", file);
  free(file);
  struct Loaded o;
  load_graph("tdup", &o);
  expect(one_report("DE<Bad graph file. Node \"A\" is duplicated>"), "load reported \"%s\"", first_cerro());
  release_loaded(&o);
  host_reset(1);
  host.translate = 1;
  file = graph_file("1", 1, 1, "E1 A Q 0 0 0 0\n0 0 0 0 0 0 0\n", "A\n0 0 0 0 0 0\n0\n");
  write_text("tmiss.graph", file);
  free(file);
  load_graph("tmiss", &o);
  expect(one_report("DE<Bad graph file. Node \"Q\" referenced by arc \"E1\" not found>"), "load reported \"%s\"",
         first_cerro());
  release_loaded(&o);
  host_reset(1);
  host.translate = 1;
  load_graph("sdir/absent", &o);
  expect(one_report("DE<Unable to open file \"sdir/absent.graph\">"), "load reported \"%s\"", first_cerro());
  release_loaded(&o);
  host_reset(1);
  host.translate = 1;
  g = graph_worked();
  save_graph("nodir/g", "g", &g, NULL, NULL);
  expect(one_report("DE<Unable to write file in directory nodir, check access>"), "save reported \"%s\"",
         first_cerro());
  host_reset(1);
  host.translate = 1;
  /* The first request of this save is the sorted copy of the two node names, so the save fails
     there and the file that it would write is not made. */
  host.fail_alloc_at = 1;
  save_graph(" ", "g", &g, NULL, NULL);
  graph_free(&g);
  expect(one_report("DE<Running out of memory>"), "save reported \"%s\"", first_cerro());
}

/* Runs `body` in a child; its verdict comes back as its exit status. */
static void in_child(void (*body)(void)) {
  /* Used for bodies that change their process for good, such as giving up root or lowering a
     limit, so that the checks that follow are not affected. The flush keeps waiting output from
     being printed twice. */
  fflush(report);
  pid_t child = fork();
  if (child == 0) {
    host_reset(1);
    body();
    if (failure[0]) fprintf(report, "  (child) %s\n", failure);
    fflush(report);
    _exit(failure[0] ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the child ended with status %d", status);
}

static void unwritable_as_other_user(void) {
  mkdir("ro", 0777);
  write_text("ro/kept.graph", "kept\n");
  /* The modes are set with chmod after the entries are made, because the process's umask may cut
     the mode given to mkdir. The file inside "ro" has to be written before the directory loses its
     write permission. */
  chmod("ro/kept.graph", 0444);
  chmod("ro", 0555);
  mkdir("rw", 0777);
  chmod("rw", 0777);
  write_text("rw/kept.graph", "kept\n");
  chmod("rw/kept.graph", 0444);
  mkdir("nxwork", 0777);
  chmod("nxwork", 0777);
  mkdir("nxwork/nx", 0777);
  chmod("nxwork/nx", 0666);
  /* Root passes over permission bits, so the child gives up root first. The group has to go before
     the user, since after setuid the process may no longer change its group. A run by another user
     needs no change, as the modes bind the owner too. */
  if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
  /* A directory that the process cannot enter is not taken as the target's
   * directory: the path names a file. */
  struct Graph nx = graph_worked();
  /* Mode 0666 lacks the execute bit, so the directory "nx" exists but cannot be entered. The save
     must then write nxwork/nx.graph beside it, which the 0777 of nxwork allows. */
  save_graph("nxwork/nx", "x", &nx, NULL, NULL);
  graph_free(&nx);
  expect(host.cerro_count == 0 && exists("nxwork/nx.graph"), "nxwork/nx.graph not written: %s", first_cerro());
  /* An existing directory is reported as given, so "ro/" keeps its slash, unlike the missing
     "nodir/" of save_unwritable. In the last row the directory may be written but the file may
     not: putting a new file in its place would succeed, and must still be refused. */
  static const struct {
    const char *path, *report, *kept;
  } rows[] = {{"ro/new", "Unable to write file in directory ro, check access", "ro/new.graph"},
              /* A directory path is the directory, as given. */
              {"ro", "Unable to write file in directory ro, check access", "ro/x.graph"},
              {"ro/", "Unable to write file in directory ro/, check access", "ro/x.graph"},
              {"ro/kept", "Unable to write file in directory ro, check access", "ro/kept.graph"},
              {"rw/kept.graph", "Unable to write file in directory rw, check access", "rw/kept.graph"}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    struct Graph g = graph_worked();
    save_graph(rows[i].path, "x", &g, NULL, NULL);
    graph_free(&g);
    expect(one_report(rows[i].report), "path \"%s\" reported \"%s\"", rows[i].path, first_cerro());
    char *text = read_text(rows[i].kept);
    /* The name in `kept` decides what is expected: one that contains "kept" must still hold its
       old line, and the others must not have come into being. */
    expect(strstr(rows[i].kept, "kept") ? text && strcmp(text, "kept\n") == 0 : text == NULL, "%s was changed",
           rows[i].kept);
    free(text);
  }
}

static void save_unwritable_for_user(void) {
  in_child(unwritable_as_other_user);
}

static void write_fails_at_size_limit(void) {
  /* The earlier file has to be saved before the limit is set; at the end it must still hold the
     worked text. */
  save_worked_as("limited.graph", 1);
  /* Passing the size limit raises SIGXFSZ, which would end the process. Ignored, it lets the write
     fail with EFBIG, the error whose text is expected in the report. */
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {65536, 65536};
  setrlimit(RLIMIT_FSIZE, &limit);
  host_reset(1);
  /* Large enough to pass the limit of 65536 bytes: the line of seven reals takes 91 bytes for each
     arc, and 4000 of them make 364000 bytes. */
  struct Graph g = graph_new(2000, 4000);
  save_graph("limited", "x", &g, NULL, NULL);
  graph_free(&g);
  char cwd[4096], expected[4400];
  if (!getcwd(cwd, sizeof cwd)) _exit(3);
  /* The path "limited" has no directory part, so the report names the file with the current
     directory in front. It also carries the system's error text, unlike the report for a file that
     cannot be opened. */
  snprintf(expected, sizeof expected, "Unable to write file \"%s/limited.graph\": %s", cwd, strerror(EFBIG));
  expect(one_report(expected), "reported \"%s\"", first_cerro());
  char *text = read_text("limited.graph");
  expect(text && strcmp(text, worked_text) == 0, "the earlier file was not kept");
  free(text);
}

/* A write that fails (here at the process's file-size limit) would leave a
 * cut file in place of the earlier one, and the save would seem to have
 * worked.  It is reported, and the earlier file is kept. */
static void save_write_failure_reported(void) {
  in_child(write_fails_at_size_limit);
}

/* Where a name goes: the file written for a path and a graph name, and the
 * file read and the graph name given for a path. */
static void paths_and_names(void) {
  mkdir("pdir", 0777);
  /* The suffix is taken from a path but not from a graph name: saving to " " as "h.graph" gives
     h.graph.graph. The drive prefix of "C:cg" is dropped, and ".graph" as a base name has nothing
     to strip. */
  static const struct {
    const char *path, *name, *written;
  } saves[] = {{" ", "h.graph", "h.graph.graph"}, {"C:cg", "x", "cg.graph"}, {"pdir/.graph", "x", "pdir/.graph.graph"}};
  for (size_t i = 0; i < sizeof saves / sizeof saves[0]; ++i) {
    host_reset(1);
    struct Graph g = graph_worked();
    save_graph(saves[i].path, saves[i].name, &g, NULL, NULL);
    graph_free(&g);
    char *text = read_text(saves[i].written);
    expect(text && strcmp(text, worked_text) == 0, "saving to \"%s\" as \"%s\" did not write %s: %s", saves[i].path,
           saves[i].name, saves[i].written, first_cerro());
    free(text);
  }
  /* "pdir/" has an empty base name, which reads pdir/.graph and gives the graph name "". The other
     files needed by the first four loads were written by the saves above, so the two halves of
     this check belong together. */
  write_text("pdir/.graph", worked_text);
  write_text("dotted.graph.graph", worked_text);
  /* The suffix is stripped once and then added again to find the file: "h.graph.graph" gives the
     name "h.graph" and reads h.graph.graph, while "dotted.graph" gives "dotted" and looks for
     dotted.graph, not for dotted.graph.graph. */
  static const struct {
    const char *path, *name;
  } loads[] = {{"pdir/", ""},
               {"C:cg", "cg"},
               {"pdir/.graph", ".graph"},
               {"h.graph.graph", "h.graph"},
               {"dotted.graph", "dotted"}};
  for (size_t i = 0; i < sizeof loads / sizeof loads[0]; ++i) {
    host_reset(1);
    struct Loaded o;
    load_graph(loads[i].path, &o);
    int named = o.graph_name != UNSET && o.graph_name && strcmp(o.graph_name, loads[i].name) == 0 &&
                o.name_length == (int)strlen(loads[i].name);
    expect(named, "loading \"%s\" gave the name \"%s\"", loads[i].path, o.graph_name != UNSET ? o.graph_name : "");
    /* The first four paths load the worked example. The last one must fail to open its file, yet
       the graph name and its length are set by then and have been checked above for all five. */
    if (i < 4) {
      expect(host.cerro_count == 0, "loading \"%s\" reported \"%s\"", loads[i].path, first_cerro());
      if (host.cerro_count == 0) expect_worked(&o);
    } else {
      /* "dotted.graph" names dotted.graph, which does not exist. */
      char cwd[4096], expected[4200];
      if (getcwd(cwd, sizeof cwd)) snprintf(expected, sizeof expected, "Unable to open file \"%s/dotted.graph\"", cwd);
      expect(one_report(expected), "loading \"%s\" reported \"%s\"", loads[i].path, first_cerro());
    }
    release_loaded(&o);
  }
}

/* Where the library does the sound thing. */

/* An empty path names no file: writing "<cwd>/.graph", a hidden file named
 * after nothing, and reporting success would leave the caller's graph
 * where no one looks for it.  It is refused with a report of its own. */
static void save_empty_path_refused(void) {
  /* Clears the file that a save with an empty path would make, so that its absence below can be
     judged. */
  unlink(".graph");
  struct Graph g = graph_worked();
  save_graph("", "g", &g, NULL, NULL);
  graph_free(&g);
  expect(one_report("Unable to save graph. The path is empty"), "reported \"%s\"", first_cerro());
  expect(!exists(".graph") && !exists("g.graph"), "a file was written");
}

/* A name with white space, or an arc end outside the nodes, makes a file
 * that no reader takes back as the graph (a name is one token; an end is a
 * node's name).  Such a graph is refused before anything is written. */
static void save_unreadable_graph_refused(void) {
  /* `what` selects the one fault that is put into an otherwise good graph of nodes N1 and N2 and
     arc E1. Ends are numbers from 1, so with two nodes 0 is too small and 3 too large. */
  static const struct {
    int what;
    const char *report;
  } rows[] = {{0, "Unable to save graph. Node \"N 1\" has white space in its name"},
              {1, "Unable to save graph. Arc \"E1\" has tail node 0, not between 1 and 2"},
              {2, "Unable to save graph. Arc \"E1\" has head node 3, not between 1 and 2"},
              {3, "Unable to save graph. The number of nodes -1 is negative"},
              {4, "Unable to save graph. The path length -1 is negative"},
              {5, "Unable to save graph. Arc 1 has no name"}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    struct Graph g = graph_new(2, 1);
    if (rows[i].what == 0) graph_set_node_name(&g, 0, "N 1");
    if (rows[i].what == 1) g.tail[0] = 0;
    if (rows[i].what == 2) g.head[0] = 3;
    if (rows[i].what == 3) g.n = -1;
    if (rows[i].what == 5) g.arc_name[0][0] = '\0';
    if (rows[i].what == 4) {
      /* A negative length would put the NUL before the caller's buffer. */
      char path[] = " ", name[] = "refused";
      int path_length = -1, name_length = 7;
      /* saveg_ is called directly here because the length itself has to be wrong, while the path
         and the name are good strings. */
      saveg_(path, &path_length, name, &name_length, &g.directed, &g.n, g.tail, g.head, &g.node_name, g.node_type, g.x,
             g.y, g.color, g.diameter, g.border, g.font, g.demand, &g.arc_name, g.arc_color, g.width, g.hiwidth,
             g.arc_font, g.length, g.cost, g.min_cap, g.max_cap, g.q_weight, g.q_origin, g.weight, &g.defaults[0],
             &g.defaults[1], &g.defaults[2], &g.defaults[3], &g.defaults[4], &g.a);
    } else {
      save_graph(" ", "refused", &g, NULL, NULL);
    }
    /* The count is put back before graph_free, so that the graph is released with the number of
       nodes it was made with. */
    if (rows[i].what == 3) g.n = 2;
    graph_free(&g);
    expect(one_report(rows[i].report), "reported \"%s\"", first_cerro());
    expect(!exists("refused.graph"), "a file was written");
  }
}

/* ---- Loading ------------------------------------------------------------ */

static void expect_worked(struct Loaded *o) {
  /* Compares a loaded graph with every field of the worked example. Most callers come here only
     after a load without a report, since the arrays are set only then; the test of the two name
     arrays below stops the comparison when they are missing. Reals are compared exactly, which
     works because 0.5, 1.5 and the whole numbers have exact binary forms. */
  expect(o->directed == 1 && o->node_count == 2 && o->node_count_copy == 2 && o->arc_count == 1, "header %d %d %d %d",
         o->directed, o->node_count, o->node_count_copy, o->arc_count);
  int defaults[5] = {20, 2, 1, 3, 12};
  expect(memcmp(o->defaults, defaults, sizeof defaults) == 0, "defaults differ");
  if (o->node_name == UNSET || o->node_name == NULL || o->arc_name == UNSET || o->arc_name == NULL) {
    expect(0, "no names: %s", first_cerro());
    return;
  }
  expect(strcmp(o->node_name[0], "A") == 0 && strcmp(o->node_name[1], "B") == 0, "node names differ");
  expect(o->node_type[0] == 2 && o->node_type[1] == 0, "node types differ");
  expect(o->x[0] == 100 && o->y[0] == 200 && o->x[1] == 300 && o->y[1] == 200, "positions differ");
  for (int i = 0; i < 2; ++i)
    expect(o->color[i] == 0 && o->diameter[i] == 20 && o->border[i] == 2 && o->font[i] == 12, "node %d differs", i);
  /* The comparison with 0 accepts a negative zero as well, so a file may write "-0" for a zero, as
     one of the texts of load_other_forms does. */
  expect(o->demand[0] == 0 && o->demand[1] == -0.5, "demands differ");
  expect(strcmp(o->arc_name[0], "AB") == 0 && o->tail[0] == 1 && o->head[0] == 2, "arc ends differ");
  expect(o->arc_color[0] == 0 && o->width[0] == 1 && o->hiwidth[0] == 3 && o->arc_font[0] == 12, "arc integers differ");
  expect(o->cost[0] == 1.5 && o->min_cap[0] == 0 && o->max_cap[0] == 10 && o->length[0] == 2 && o->q_weight[0] == 0 &&
             o->q_origin[0] == 0 && o->weight[0] == 1,
         "arc reals differ");
}

static void load_worked_example(void) {
  write_text("lworked.graph", worked_text);
  struct Loaded o;
  load_graph("lworked", &o);
  expect(host.cerro_count == 0 && host.krelerror_count == 0, "a report: %s", first_cerro());
  expect_worked(&o);
  /* The graph name comes from the path without directory and suffix, and its length does not count
     the NUL: "lworked" gives 7. */
  expect(o.graph_name != UNSET && o.graph_name && strcmp(o.graph_name, "lworked") == 0 && o.name_length == 7,
         "graph name or its length differs");
  expect(o.path_after == '\0', "no NUL at the path's length");
  /* Every block handed out is the caller's, tagged loadg: 23 arrays and
   * three names; everything else was released. */
  expect(host_live() == 26 && host_live_unit("loadg") == 26 && host.bad_frees == 0, "%zu live blocks (%zu loadg)",
         host_live(), host_live_unit("loadg"));
  size_t wl = host.wide_count ? strlen(host.wide[0]) : 0, el = strlen("/lworked.graph");
  /* The path has no directory part, so the name to open must be absolute and end in
     /lworked.graph. The second conversion is the mode "r". */
  expect(host.wide_count == 2 && wl > el && host.wide[0][0] == '/' &&
             strcmp(host.wide[0] + wl - el, "/lworked.graph") == 0 && strcmp(host.wide[1], "r") == 0,
         "converted \"%s\"", host.wide_count ? host.wide[0] : "");
  for (size_t f = 0; f < host.free_unit_count; ++f)
    expect(strcmp(host.free_units[f], "loadg") == 0 || strcmp(host.free_units[f], "files") == 0, "a release of unit %s",
           host.free_units[f]);
  for (size_t b = 0; b < host.block_count; ++b) expect(host.blocks[b].line > 0, "a request without its line");
  if (host.cerro_count == 0 && o.node_name != UNSET && o.arc_name != UNSET) {
    const char *names[] = {o.node_name[0], o.node_name[1], o.arc_name[0]};
    for (int k = 0; k < 3; ++k) {
      /* Each name is a block of its own, sized to the text and its NUL: 2 bytes for "A" and 3 for
         "AB". */
      const struct HostBlock *block = host_block(names[k]);
      expect(block && block->size == strlen(names[k]) + 1, "the name \"%s\" is not a block of its size", names[k]);
    }
  }
  /* Walks through the host's list of blocks next to the 23 arrays, passing over the blocks made by
     name conversions. Array k has to be the next heap block each time, so the order of requests
     must match the order of loaded_array. */
  size_t next_heap_block = 0;
  for (int k = 0; k < 23; ++k) {
    void *array = *loaded_array(&o, k);
    while (next_heap_block < host.block_count && host.blocks[next_heap_block].from_wide) ++next_heap_block;
    const struct HostBlock *block = array != UNSET && array ? host_block(array) : NULL;
    /* The arrays for nodes have two elements and those for arcs one, as in the worked example; the
       size of each block is that count times the size of one element. */
    size_t count = loaded_array_per_node(k) ? 2 : 1;
    expect(block && block->size == count * loaded_array_element(k) && strcmp(block->unit, "loadg") == 0,
           "array %d is not a block of %zu bytes", k, count * loaded_array_element(k));
    /* The arrays come in this order, before any name. */
    expect(next_heap_block < host.block_count && host.blocks[next_heap_block++].ptr == array,
           "array %d was not the heap's %d-th block", k, k + 1);
  }
  release_loaded(&o);
}

static void load_line2_defaults(void) {
  /* A default that is 0 or missing is replaced by 20, 2, 1, 3 or 12 according to its place, while
     a negative one is kept. In "1 30 0 5" the 30 and the 5 stay, the 0 becomes 2, and the two
     missing values become 3 and 12. The graph type has no such default and stays 0. */
  static const struct {
    const char *line2;
    int values[6];
  } rows[] = {{"0 0 0 0 0 0", {0, 20, 2, 1, 3, 12}},
              {"1", {1, 20, 2, 1, 3, 12}},
              {"1 30 0 5", {1, 30, 2, 5, 3, 12}},
              {"7 -1 -2 -3 -4 -5", {7, -1, -2, -3, -4, -5}},
              {"  0\t9  8\r", {0, 9, 8, 1, 3, 12}}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    char *file = graph_file(rows[i].line2, 0, 0, "", "");
    write_text("line2.graph", file);
    free(file);
    struct Loaded o;
    load_graph("line2", &o);
    int got[6] = {o.directed, o.defaults[0], o.defaults[1], o.defaults[2], o.defaults[3], o.defaults[4]};
    expect(memcmp(got, rows[i].values, sizeof got) == 0 && host.cerro_count == 0,
           "line 2 \"%s\" gave %d %d %d %d %d %d (%s)", rows[i].line2, got[0], got[1], got[2], got[3], got[4], got[5],
           first_cerro());
    release_loaded(&o);
  }
}

static void load_optional_fields(void) {
  /* Node A has only its x, node C has an empty line of integers, and the arc has none at all.
     "extra" after node B's type is past the last field of that line and must not disturb the load. */
  char *file =
      graph_file("1 20 2 1 3 12", 1, 3, "E1 A B\n1 2 3 4 5 6 7\n", "A\n100\n1\nB 2 extra\n1 2 3 4 5 6\n2\nC 1\n\n3\n");
  write_text("optional.graph", file);
  free(file);
  struct Loaded o;
  load_graph("optional", &o);
  expect(host.cerro_count == 0, "a report: %s", first_cerro());
  if (host.cerro_count == 0) {
    expect(o.node_type[0] == 0 && o.node_type[1] == 2 && o.node_type[2] == 1, "node types differ");
    expect(o.x[0] == 100 && o.y[0] == 0 && o.font[0] == 0 && o.x[2] == 0 && o.font[1] == 6, "positions differ");
    expect(o.arc_color[0] == 0 && o.width[0] == 0 && o.hiwidth[0] == 0 && o.arc_font[0] == 0, "arc integers differ");
    expect(o.cost[0] == 1 && o.length[0] == 4 && o.weight[0] == 7 && o.demand[2] == 3, "reals differ");
  }
  release_loaded(&o);
}

/* The header texts, white space and number forms that a reader takes. */
static void load_other_forms(void) {
  /* The reader must go by the number of a line and not by its words, so the header lines hold
     other text or nothing. Each text describes the worked example, with tabs, carriage returns,
     extra fields and numbers such as 15e-1 for 1.5, so that expect_worked can judge them all. */
  static const char *files[] = {
      "any text\n1 20 2 1 3 12\nwhatever\n1\n\n2\n\n\n\n\n\nAB A B 0 1 3 12\n"
      "1.500000e+00 0.000000e+00 1.000000e+01 2.000000e+00 0.000000e+00 0.000000e+00 1.000000e+00\n"
      "x\nx\nx\nx\nx\nx\nA 2\n100 200 0 20 2 12\n0.000000e+00\nB\n300 200 0 20 2 12\n-5.000000e-01\n",
      "GRAPH\r\n1 20 2 1 3 12\r\nARCS\r\n1\r\nNODES\r\n2\r\n*\r\n\r\n\r\n\r\n\r\n"
      "  AB\tA   B 0 1\t3 12 \r\n 1.5 0 10 2 0 0 1\r\n*\r\n\r\n\r\n\r\n\r\n\r\n"
      "\tA  2\r\n100 200   0 20 2 12\r\n0\r\nB\r\n300 200 0 20 2 12\r\n-5.000000e-001\r\n",
      "h\n1 20 2 1 3 12\nh\n1\nh\n2\nh\nh\nh\nh\nh\nAB A B 0 1 3 12 99\n"
      "15e-1 0.0 1e1 2.000000e+000 -0 0 1.0 9\nh\nh\nh\nh\nh\nh\nA 2 7\n100 200 0 20 2 12 13\n0 5\n"
      "B\n300 200 0 20 2 12\n-.5\nlines after the last node\nare not read\n",
      NULL, /* the worked example without its last line feed */
  };
  for (size_t i = 0; i < sizeof files / sizeof files[0]; ++i) {
    host_reset(1);
    if (files[i]) {
      write_text("forms.graph", files[i]);
    } else {
      char *text = malloc(strlen(worked_text) + 1);
      strcpy(text, worked_text);
      /* Cuts the final line feed, so the last demand ends at the end of the file and must still be
         read as a whole line. */
      text[strlen(text) - 1] = '\0';
      write_text("forms.graph", text);
      free(text);
    }
    struct Loaded o;
    load_graph("forms", &o);
    expect(host.cerro_count == 0, "file %zu reported \"%s\"", i, first_cerro());
    if (host.cerro_count == 0) expect_worked(&o);
    if (failure[0]) {
      char detail[600];
      snprintf(detail, sizeof detail, "file %zu: %s", i, failure);
      strcpy(failure, detail);
    }
    release_loaded(&o);
  }
}

static void load_directed_and_undirected(void) {
  save_worked_as("ud0.graph", 0);
  struct Loaded o;
  load_graph("ud0", &o);
  expect(host.cerro_count == 0 && o.directed == 0, "undirected gave %d: %s", o.directed, first_cerro());
  /* Only the type was expected to differ. Setting it to 1 lets expect_worked compare the rest of
     the graph. */
  o.directed = 1;
  if (host.cerro_count == 0) expect_worked(&o);
  release_loaded(&o);
}

static void load_paths(void) {
  mkdir("ldir", 0777);
  write_text("ldir/g.graph", worked_text);
  /* All three must open ldir/g.graph. The backslash form works because the directory is split off
     and joined again with a slash; this reaches one level only, as the row with "sdir\\sub" in
     save_unwritable shows. */
  static const char *paths[] = {"ldir/g", "ldir/g.graph", "ldir\\g"};
  for (size_t i = 0; i < sizeof paths / sizeof paths[0]; ++i) {
    host_reset(1);
    struct Loaded o;
    load_graph(paths[i], &o);
    expect(host.cerro_count == 0, "path \"%s\" reported \"%s\"", paths[i], first_cerro());
    expect(o.graph_name != UNSET && o.graph_name && strcmp(o.graph_name, "g") == 0 && o.name_length == 1,
           "path \"%s\" gave the graph name \"%s\"", paths[i], o.graph_name != UNSET ? o.graph_name : "");
    expect(host.wide_count >= 1 && strcmp(host.wide[0], "ldir/g.graph") == 0, "path \"%s\" converted \"%s\"", paths[i],
           host.wide_count ? host.wide[0] : "");
    if (host.cerro_count == 0) expect_worked(&o);
    release_loaded(&o);
  }
}

static void load_without_arcs(void) {
  char *file = graph_file("1", 0, 2, "", "A\n0 0 0 0 0 0\n1\nB\n0 0 0 0 0 0\n2\n");
  write_text("noarcs.graph", file);
  free(file);
  struct Loaded o;
  load_graph("noarcs", &o);
  size_t zero = 0;
  /* Counts the requests of 0 bytes. The 14 arc arrays, numbers 9 to 22, are requested even when
     there are no arcs, and the caller must get a block for each and not NULL. */
  for (size_t b = 0; b < host.block_count; ++b) zero += host.blocks[b].size == 0;
  expect(host.cerro_count == 0 && o.arc_count == 0 && o.node_count == 2 && o.demand[1] == 2, "the load failed: %s",
         first_cerro());
  expect(zero == 14, "%zu requests of 0 bytes", zero);
  for (int k = 9; k < 23; ++k) expect(*loaded_array(&o, k) != NULL, "arc array %d is NULL", k);
  release_loaded(&o);
  host_reset(1);
  /* A heap may answer a request of 0 bytes with NULL. The load takes that for a lack of memory and
     stops at the first arc array, arc_name, which becomes NULL. The node arrays before it are set
     and `head` after it is untouched. */
  host.fail_zero_size = 1;
  load_graph("noarcs", &o);
  expect(one_report("Running out of memory"), "a heap without 0-byte blocks gave \"%s\"", first_cerro());
  expect(o.arc_name == NULL && o.node_name != UNSET && o.head == UNSET, "the outputs differ");
  release_loaded(&o);
}

static void load_duplicate_node(void) {
  char *file = graph_file("1 0 0 0 0 0", 1, 3, "E1 A B 1 2 3 4\n1 2 3 4 5 6 7\n",
                          "B\n1 2 3 4 5 6\n1.5\nA 1\n0 0 0 0 0 0\n0\nB 2\n7 7 7 7 7 7\n2.5\n");
  write_text("ldup.graph", file);
  free(file);
  struct Loaded o;
  load_graph("ldup", &o);
  expect(one_report("Bad graph file. Node \"B\" is duplicated"), "reported \"%s\"", first_cerro());
  expect(asked_gettext("Bad graph file. Node \"%s\" is duplicated"), "gettext was not asked the format");
  /* A failed load still hands over what it has: the header, every node and the allocated arc
     arrays. The duplicate is looked for after all nodes are read and before the first arc is
     stored. */
  expect(o.directed == 1 && o.node_count == 3 && o.arc_count == 1 && o.defaults[0] == 20, "the header differs");
  if (o.node_name != UNSET && o.node_name && o.node_name[2]) {
    expect(strcmp(o.node_name[2], "B") == 0 && o.node_type[2] == 2 && o.font[2] == 7 && o.demand[2] == 2.5,
           "the nodes were not all read");
  } else {
    expect(0, "the node names are missing");
  }
  for (int k = 9; k < 23; ++k)
    expect(*loaded_array(&o, k) != UNSET && *loaded_array(&o, k) != NULL, "arc array %d not allocated", k);
  expect(o.arc_name != UNSET && o.arc_name && o.arc_name[0] == NULL, "the arc's name entry is not NULL");
  /* Nothing handed out is released: 23 arrays and three node names. */
  expect(host_live() == 26 && host.bad_frees == 0, "%zu blocks live", host_live());
  for (size_t f = 0; f < host.free_unit_count; ++f)
    expect(strcmp(host.free_units[f], "loadg") == 0 || strcmp(host.free_units[f], "files") == 0, "a release of unit %s",
           host.free_units[f]);
  release_loaded(&o);
}

static void load_missing_node(void) {
  /* The head of an arc is looked up before its tail. With both missing, Z, the head, is reported;
     with only the tail missing, the head is already stored as node 2, which head_stored asks for. */
  static const struct {
    const char *arcs, *report;
    int head_stored;
  } rows[] = {
      {"E1 A B 1 2 3 4\n1 2 3 4 5 6 7\nE2 A Z 5 6 7 8\n1 1 1 1 1 1 1\n",
       "Bad graph file. Node \"Z\" referenced by arc \"E2\" not found", 0},
      {"E1 A B 1 2 3 4\n1 2 3 4 5 6 7\nE2 Y B 5 6 7 8\n1 1 1 1 1 1 1\n",
       "Bad graph file. Node \"Y\" referenced by arc \"E2\" not found", 1},
      {"E1 A B 1 2 3 4\n1 2 3 4 5 6 7\nE2 Y Z 5 6 7 8\n1 1 1 1 1 1 1\n",
       "Bad graph file. Node \"Z\" referenced by arc \"E2\" not found", 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    char arcs[256];
    /* A good third arc follows in each row. Its name has to stay NULL, which shows that the load
       stopped at E2. */
    snprintf(arcs, sizeof arcs, "%sE3 A B 0 0 0 0\n0 0 0 0 0 0 0\n", rows[i].arcs);
    char *file = graph_file("1", 3, 2, arcs, "A\n0 0 0 0 0 0\n0\nB\n0 0 0 0 0 0\n0\n");
    write_text("lmiss.graph", file);
    free(file);
    struct Loaded o;
    load_graph("lmiss", &o);
    expect(one_report(rows[i].report), "row %zu reported \"%s\"", i, first_cerro());
    expect(asked_gettext("Bad graph file. Node \"%s\" referenced by arc \"%s\" not found"),
           "gettext was not asked the format");
    if (o.arc_name != UNSET && o.arc_name && o.arc_name[0] && o.arc_name[1]) {
      expect(strcmp(o.arc_name[0], "E1") == 0 && o.tail[0] == 1 && o.head[0] == 2 && o.weight[0] == 7,
             "the first arc is not complete");
      expect(strcmp(o.arc_name[1], "E2") == 0 && o.arc_color[1] == 5 && o.width[1] == 6 && o.hiwidth[1] == 7 &&
                 o.arc_font[1] == 8,
             "the failing arc's name and integers differ");
      expect(!rows[i].head_stored || o.head[1] == 2, "the head of the failing arc is not stored");
      expect(o.arc_name[2] == NULL, "the name of an arc not reached is not NULL");
    } else {
      expect(0, "the arc names are missing");
    }
    /* The live blocks are the 23 arrays, the names of the two nodes and the names of E1 and E2;
       the failing arc's name is stored before its ends are looked up. */
    expect(host_live() == 23 + 2 + 2 && host.bad_frees == 0, "%zu blocks live", host_live());
    release_loaded(&o);
  }
}

static void load_open_failures(void) {
  /* Needs the directory ldir made by load_paths, which stands earlier in the table; without it
     write_text would abort the program. */
  write_text("ldir/w.graph", worked_text);
  /* The report joins directory and name with a slash even when the path used backslashes, as in
     "C:\\data/g.graph". fail_wide refuses the conversion of the file's name (1) or of the mode
     (2), and both look like a file that cannot be opened. */
  static const struct {
    const char *path, *report, *name;
    long fail_wide;
  } rows[] = {{"nodir/g", "Unable to open file \"nodir/g.graph\"", "g", 0},
              {"ldir/w", "Unable to open file \"ldir/w.graph\"", "w", 1},
              {"ldir/w.graph", "Unable to open file \"ldir/w.graph\"", "w", 2},
              {"C:\\data\\g", "Unable to open file \"C:\\data/g.graph\"", "g", 0},
              /* The directory part of "/x" is empty. */
              {"/no-such-graph-here", "Unable to open file \"/no-such-graph-here.graph\"", "no-such-graph-here", 0},
              /* A directory of that name opens for reading but has no lines. */
              {"ldir/d", "Unable to open file \"ldir/d.graph\"", "d", 0}};
  mkdir("ldir/d.graph", 0777);
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    host.fail_wide_at = rows[i].fail_wide;
    struct Loaded o;
    load_graph(rows[i].path, &o);
    expect(one_report(rows[i].report), "path \"%s\" reported \"%s\"", rows[i].path, first_cerro());
    /* The format has two places, one for the directory and one for the name without its suffix, so
       the joining and the ".graph" are part of the text to be translated. */
    expect(asked_gettext("Unable to open file \"%s/%s.graph\""), "gettext was not asked the format");
    expect(o.graph_name != UNSET && o.graph_name && strcmp(o.graph_name, rows[i].name) == 0 &&
               o.name_length == (int)strlen(rows[i].name),
           "the graph name is not set");
    /* The graph name and its length are set before the file is opened; everything read from the
       file must be left as it was. */
    expect(o.directed == UNTOUCHED && o.node_name == UNSET && o.weight == UNSET, "other outputs were set");
    expect(host_live() == 0 && host.bad_frees == 0, "%zu blocks live", host_live());
    release_loaded(&o);
  }
}

static void load_out_of_memory(void) {
  write_text("loom.graph", worked_text);
  /* The request that fails: an array (1 to 23) or a name (24 on). */
  static const long fail_at[] = {1, 2, 9, 10, 11, 23, 24, 25, 26, 27};
  for (size_t i = 0; i < sizeof fail_at / sizeof fail_at[0]; ++i) {
    host_reset(1);
    host.fail_alloc_at = fail_at[i];
    struct Loaded o;
    load_graph("loom", &o);
    expect(one_report("Running out of memory"), "failing request %ld reported \"%s\"", fail_at[i], first_cerro());
    expect(o.graph_name != UNSET && strcmp(o.graph_name, "loom") == 0 && o.directed == 1 && o.arc_count == 1,
           "failing request %ld: the header is not set", fail_at[i]);
    /* Turns the number of the refused request, counted from 1, into an index from 0: 0 to 22 are
       the arrays and 23 onwards the requests after them. */
    int failed = (int)fail_at[i] - 1;
    for (int k = 0; k < 23 && failed < 23; ++k) {
      void *array = *loaded_array(&o, k);
      /* The outputs show how far the load came: arrays before the refused one are stored, that one
         is NULL and the later ones are untouched. A caller can therefore tell which blocks it has
         to release. */
      if (k < failed)
        expect(array != UNSET && array != NULL, "failing request %ld: array %d not stored", fail_at[i], k);
      if (k == failed) expect(array == NULL, "failing request %ld: array %d not NULL", fail_at[i], k);
      if (k > failed) expect(array == UNSET, "failing request %ld: array %d changed", fail_at[i], k);
    }
    if (failed >= 23) {
      /* After the arrays: the node names A and B, the name check's sorted
       * copy (26), then the arc's name. */
      expect(failed != 23 || (o.node_name[0] == NULL), "the failed name is not NULL");
      expect(failed != 24 || (o.node_name[0] && strcmp(o.node_name[0], "A") == 0 && o.node_name[1] == NULL),
             "the second name is not NULL");
      expect(failed != 26 || (o.node_name[1] && o.arc_name[0] == NULL), "the arc's name is not NULL");
    }
    /* Blocks of the unit loadg belong to the caller even after a failure; working blocks of other
       units must be gone. */
    expect(host.bad_frees == 0 && host_live() == host_live_unit("loadg"), "blocks of other units left");
    release_loaded(&o);
  }
}

/* A file shorter than its counts would otherwise load as a graph whose last
 * records repeat the last line read, with no report: data that is not in the
 * file, handed over as a whole graph.  It is reported, naming the line. */
static void load_short_file_reported(void) {
  char *file = graph_file("1", 0, 2, "", "A\n0 0 0 0 0 0\n1\nB\n");
  write_text("short.graph", file);
  free(file);
  struct Loaded o;
  load_graph("short", &o);
  expect(host.cerro_count == 1 && strncmp(host.cerro[0], "Bad graph file. Line ", 21) == 0,
         "a short file reported \"%s\"", first_cerro());
  release_loaded(&o);
}

/* A line longer than 398 characters would otherwise be taken as two lines,
 * and every later field read from the wrong line.  It is read whole. */
static void load_long_line_read_whole(void) {
  char node[700];
  snprintf(node, sizeof node, "A 2 %0600d\n100 200 0 20 2 12\n0\nB\n300 200 0 20 2 12\n-0.5\n", 0);
  char *file = graph_file("1 20 2 1 3 12", 1, 2, "AB A B 0 1 3 12\n1.5 0 10 2 0 0 1\n", node);
  write_text("long.graph", file);
  free(file);
  struct Loaded o;
  load_graph("long", &o);
  expect(host.cerro_count == 0, "reported \"%s\"", first_cerro());
  if (host.cerro_count == 0) expect_worked(&o);
  release_loaded(&o);
}

/* A directory of more than 1024 characters: five levels of 240 under the
 * work directory, made and entered relative to it. */
static const char *deep_directory(void) {
  static char deep[1300];
  /* The path is built once and kept, and later calls return it without making anything. It is
     relative, so it must be used from the work directory. */
  if (deep[0]) return deep;
  char level[241];
  memset(level, 'd', 240);
  level[240] = '\0';
  size_t used = 0;
  for (int i = 0; i < 5; ++i) {
    /* Each pass adds one level and makes it while the levels above exist. Five levels of 240 and
       four slashes come to 1204 characters; a single level stays below the usual limit of 255 for
       one name. */
    used += (size_t)snprintf(deep + used, sizeof deep - used, "%s%s", i ? "/" : "", level);
    mkdir(deep, 0777);
  }
  return deep;
}

/* A path of more than 1024 characters has no directory part for
 * my_dirname, and a graph export that took that to mean the current
 * directory would read or write another file than the one named (here
 * "g.graph" of the current directory).  The graph exports split such a
 * path in full. */
static void long_path_names_its_file(void) {
  char path[1400];
  snprintf(path, sizeof path, "%s/g", deep_directory());
  /* A decoy: a load that lost the directory part would read this text, and a save would overwrite
     it, which the end of the check looks for. */
  write_text("g.graph", "not the file asked for\n");
  struct Graph g = graph_worked();
  save_graph(path, "x", &g, NULL, NULL);
  graph_free(&g);
  char file[1500];
  snprintf(file, sizeof file, "%s.graph", path);
  char *text = read_text(file);
  expect(host.cerro_count == 0 && text && strcmp(text, worked_text) == 0, "the save did not write %s: %s", "it",
         first_cerro());
  free(text);
  host_reset(1);
  struct Loaded o;
  load_graph(path, &o);
  expect(host.cerro_count == 0, "the load reported \"%.80s\"", first_cerro());
  if (host.cerro_count == 0) expect_worked(&o);
  release_loaded(&o);
  text = read_text("g.graph");
  expect(text && strcmp(text, "not the file asked for\n") == 0, "g.graph of the current directory was changed");
  free(text);
}

/* A current directory of 1024 bytes or more: the limit was that of a fixed
 * buffer, and a host working in a deep directory can save and load there. */
static void deep_current_directory(void) {
  fflush(report);
  pid_t child = fork();
  if (child == 0) {
    /* Only the child enters the deep directory, so the parent and the checks after this one stay
       in the work directory. */
    if (chdir(deep_directory()) != 0) _exit(3);
    host_reset(1);
    struct Graph g = graph_worked();
    save_graph(" ", "deep", &g, NULL, NULL);
    graph_free(&g);
    expect(host.cerro_count == 0 && host.krelerror_count == 0 && exists("deep.graph"), "the save failed");
    host_reset(1);
    struct Loaded o;
    load_graph("deep", &o);
    expect(host.cerro_count == 0 && host.krelerror_count == 0, "the load failed");
    if (host.cerro_count == 0) expect_worked(&o);
    release_loaded(&o);
    if (failure[0]) fprintf(report, "  (child) %s\n", failure);
    fflush(report);
    _exit(failure[0] ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  expect(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the child ended with status %d", status);
}

/* A graph name that is empty, "." or "..", or holds a separator, would put
 * a file named after the graph somewhere else than a file of that name in
 * the directory (a hidden ".graph", or another directory).  It is refused. */
static void save_graph_name_refused(void) {
  /* These names are used with the blank path, where the file is named after the graph. Without the
     refusal "" would give .graph, "." would give ..graph and ".." would give ...graph, the files
     whose absence is checked at the end. */
  static const struct {
    const char *name, *report;
  } rows[] = {{"", "Unable to save graph. The graph name is empty"},
              {".",
               "Unable to save graph. The graph name \"."
               "\" names a directory"},
              {"..", "Unable to save graph. The graph name \"..\" names a directory"},
              {"../up", "Unable to save graph. The graph name \"../up\" holds a path separator"},
              {"a\\b", "Unable to save graph. The graph name \"a\\b\" holds a path separator"}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    struct Graph g = graph_worked();
    save_graph(" ", rows[i].name, &g, NULL, NULL);
    graph_free(&g);
    expect(one_report(rows[i].report), "the name \"%s\" reported \"%s\"", rows[i].name, first_cerro());
  }
  expect(!exists(".graph") && !exists("..graph") && !exists("...graph") && !exists("../up.graph"),
         "a file was written");
}

/* A field that a line must hold (the type, a count, a name, a real) that
 * is missing, or a number followed by other text, or a word where an
 * optional integer stands: read field by field, the rest of the line would
 * silently keep earlier values or 0, and the graph would be handed over as
 * whole.  Each is reported with its line. */
static void load_negative_path_length(void) {
  char path[] = "g";
  int path_length = -1;
  struct Loaded o;
  /* Zeroed outputs and an UNSET graph name give a known state before the call. loadg_ is called
     directly because the length itself has to be negative. */
  memset(&o, 0, sizeof o);
  o.graph_name = UNSET;
  loadg_(path, &path_length, &o.graph_name, &o.name_length, &o.directed, &o.node_count, &o.tail, &o.head, &o.node_name,
         &o.node_type, &o.x, &o.y, &o.color, &o.diameter, &o.border, &o.font, &o.demand, &o.arc_name, &o.arc_color,
         &o.width, &o.hiwidth, &o.arc_font, &o.length, &o.cost, &o.min_cap, &o.max_cap, &o.q_weight, &o.q_origin,
         &o.weight, &o.defaults[0], &o.defaults[1], &o.defaults[2], &o.defaults[3], &o.defaults[4], &o.node_count_copy,
         &o.arc_count);
  expect(one_report("Unable to load graph. The path length -1 is negative"), "reported \"%s\"", first_cerro());
  /* The refusal has to come before any heap request and before the graph name is set. */
  expect(o.graph_name == UNSET && host.block_count == 0, "outputs were set");
}

static void load_bad_fields_reported(void) {
  static const struct {
    const char *line2, *arcs, *nodes, *report;
  } rows[] = {
      {"", "", "A\n0 0 0 0 0 0\n0\n", "Bad graph file. Line 2: the graph type is missing"},
      {"1", "", "A\n0 0 0 0 0 0\n\n", "Bad graph file. Line 20: the value of DEMAND is missing or not a number"},
      {"1", "E1 A A 0 0 0 0\n1 2 3\n", "A\n0 0 0 0 0 0\n0\n", "Bad graph file. Line 13: the value of"},
      {"1", "E1 A\n1 2 3 4 5 6 7\n", "A\n0 0 0 0 0 0\n0\n", "Bad graph file. Line 12: the head node name is missing"},
      {"1", "", "A sink\n0 0 0 0 0 0\n0\n", "Bad graph file. Line 18: the value of"},
      {"1", "", "A\n12x 0 0 0 0 0\n0\n", "Bad graph file. Line 19: the value of"},
      {"1", "", "A\n0 0 0 0 0 0\n0.5zzz\n", "Bad graph file. Line 20: the value of"},
      /* '@' stands for a NUL byte, which would end the line's text early. */
      {"1", "", "A@B 2\n0 0 0 0 0 0\n0\n", "Bad graph file. Line 18: the line holds a NUL byte"},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    host_reset(1);
    char *file = graph_file(rows[i].line2, rows[i].arcs[0] ? 1 : 0, 1, rows[i].arcs, rows[i].nodes);
    /* The length is taken before the '@' signs become NUL bytes, since strlen would stop at the
       first of them afterwards. For the same reason the file is written with fwrite and not with
       write_text. */
    size_t file_size = strlen(file);
    for (char *at = strchr(file, '@'); at; at = strchr(at, '@')) *at = '\0';
    FILE *out = fopen("fields.graph", "wb");
    fwrite(file, 1, file_size, out);
    fclose(out);
    free(file);
    struct Loaded o;
    load_graph("fields", &o);
    expect(host.cerro_count == 1 && strncmp(host.cerro[0], rows[i].report, strlen(rows[i].report)) == 0,
           "row %zu reported \"%s\"", i, first_cerro());
    release_loaded(&o);
  }
}

/* ---- Names in the node index -------------------------------------------- */

/* Names of every length up to 40 that differ only in their first, a middle
 * or their last byte, or in a byte above 127: each arc finds its own node,
 * and a name given twice is found at every length, the smallest first. */
static void node_names_of_every_length(void) {
  enum { lengths = 40, variants = 4, nodes = lengths * variants };
  char names[nodes][48];
  for (int length = 1; length <= lengths; ++length) {
    for (int v = 0; v < variants; ++v) {
      /* The four variants of a length are all k, an m at the end, a j at the start and the byte
         0xe9 in the middle. They differ even for length 1, where each variant changes the same
         single byte: k, m, j and 0xe9. */
      char *name = names[(length - 1) * variants + v];
      memset(name, 'k', (size_t)length);
      name[length] = '\0';
      if (v == 1) name[length - 1] = 'm';
      if (v == 2) name[0] = 'j';
      if (v == 3) name[length / 2] = (char)0xe9;
    }
  }
  size_t size = (size_t)nodes * 220 + 64;
  char *arcs = malloc(size), *node_lines = malloc(size);
  size_t a_used = 0, n_used = 0;
  for (int i = 0; i < nodes; ++i) {
    /* The tail of arc i is node i and its head node (7i + 3) mod 160, so the first arc leads from
       node 1 to node 4. As 7 and 160 have no common factor, every node is a head exactly once and
       every name is looked up in both roles. */
    a_used += (size_t)snprintf(arcs + a_used, size - a_used, "E%d %s %s 0 0 0 0\n0 0 0 0 0 0 0\n", i + 1, names[i],
                               names[(i * 7 + 3) % nodes]);
    n_used += (size_t)snprintf(node_lines + n_used, size - n_used, "%s\n%d 0 0 0 0 0\n0\n", names[i], i);
  }
  char *file = graph_file("1", nodes, nodes, arcs, node_lines);
  write_text("lengths.graph", file);
  free(file);
  struct Loaded o;
  load_graph("lengths", &o);
  expect(host.cerro_count == 0, "reported \"%s\"", first_cerro());
  for (int i = 0; host.cerro_count == 0 && i < nodes; ++i)
    expect(o.tail[i] == i + 1 && o.head[i] == (i * 7 + 3) % nodes + 1 && strcmp(o.node_name[i], names[i]) == 0,
           "arc %d has ends %d and %d", i + 1, o.tail[i], o.head[i]);
  release_loaded(&o);
  /* Each length with a name given twice, and a smaller one given twice
   * later in the file: the smaller is reported, by a load and by a save. */
  for (int length = 1; length <= lengths && !failure[0]; ++length) {
    host_reset(1);
    char twice[48], smaller[48];
    memset(twice, 'q', (size_t)length);
    twice[length] = '\0';
    strcpy(smaller, twice);
    /* Differs from the other name in the last byte only, so it sorts first, and for longer names
       only the last byte decides. */
    smaller[length - 1] = 'p';
    n_used = 0;
    /* The larger name is duplicated first in the file and the smaller one later. Reporting the
       first duplicate met would therefore give the wrong name. */
    const char *order[] = {twice, names[0], twice, smaller, names[1], smaller};
    for (int k = 0; k < 6; ++k) n_used += (size_t)snprintf(node_lines + n_used, size - n_used, "%s\n\n0\n", order[k]);
    file = graph_file("1", 0, 6, "", node_lines);
    write_text("twice.graph", file);
    free(file);
    load_graph("twice", &o);
    char expected[128];
    snprintf(expected, sizeof expected, "Bad graph file. Node \"%s\" is duplicated", smaller);
    expect(one_report(expected), "length %d: the load reported \"%s\"", length, first_cerro());
    release_loaded(&o);
    host_reset(1);
    struct Graph g = graph_new(6, 0);
    for (int k = 0; k < 6; ++k) graph_set_node_name(&g, k, order[k]);
    save_graph(" ", "twice", &g, NULL, NULL);
    graph_free(&g);
    expect(one_report(expected), "length %d: the save reported \"%s\"", length, first_cerro());
  }
  free(arcs);
  free(node_lines);
}

/* ---- Numbers ------------------------------------------------------------ */

static unsigned long long next_random(unsigned long long *state) {
  *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
  /* The result is mixed from a copy, so the state moves only by the step above. The mixing matters
     for test_real, which takes a sign from the lowest bit: in the state itself that bit simply
     alternates, since multiplier and increment are odd. The same seed gives the same numbers on
     every run. */
  unsigned long long x = *state;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  return x ^ (x >> 33);
}

/* Reals of every magnitude, the values whose seven digits round up to a
 * new power of ten, ties, subnormals and both zeros. */
static double test_real(int i, unsigned long long *state) {
  static const double edges[] = {0.0,
                                 -0.0,
                                 2.0 / 3.0,
                                 9.9999995,
                                 9.99999949999,
                                 0.5,
                                 1.0000005,
                                 1.0000015,
                                 123456.75,
                                 5e-324,
                                 2.2250738585072014e-308,
                                 1.7976931348623157e308,
                                 1e22,
                                 1e23,
                                 9.999999e-5,
                                 1234567.5,
                                 -1e-300};
  /* The first 17 nodes get the fixed values; later ones are made from random bits. */
  if (i < (int)(sizeof edges / sizeof edges[0])) return edges[i];
  unsigned long long bits = next_random(state);
  double value;
  /* Every third value is a random pattern of 64 bits taken as a double, which reaches all
     magnitudes. Patterns that are infinite or not a number become 1.0, so every demand is finite. */
  if (i % 3 == 0) {
    memcpy(&value, &bits, sizeof value);
    if (!isfinite(value)) value = 1.0;
    return value;
  }
  /* A seven-digit decimal times a power of ten, as a file holds. */
  char text[64];
  snprintf(text, sizeof text, "%s%d.%06de%d", bits & 1 ? "-" : "", (int)(bits >> 1) % 9 + 1,
           (int)((bits >> 8) % 1000000), (int)((bits >> 32) % 600) - 300);
  return strtod(text, NULL);
}

/* Every real is written as the host's own "%e" writes it, every integer as
 * "%d" does, and each reads back as strtod and strtol read the text. */
static void numbers_round_trip(void) {
  enum { nodes = 30000 };
  struct Graph g = graph_new(nodes, 0);
  unsigned long long state = 12345;
  /* The smallest int is written as a difference because 2147483648 does not fit in an int, so its
     negation would not be an int constant where int has 32 bits. */
  static const int integers[] = {0, -1, 1, 2147483647, -2147483647 - 1, 1000000000, -999999999, 42};
  for (int i = 0; i < nodes; ++i) {
    g.demand[i] = test_real(i, &state);
    g.x[i] = integers[i % 8];
    g.y[i] = (int)(unsigned)next_random(&state);
    /* Three nodes in four have type 0, whose line must hold the name alone; the others get a
       random type. The expected first line below follows the same rule. */
    g.node_type[i] = i % 4 == 0 ? (int)(unsigned)next_random(&state) : 0;
  }
  save_graph(" ", "numbers", &g, NULL, NULL);
  char *text = read_text("numbers.graph");
  expect(text != NULL, "numbers.graph was not written: %s", first_cerro());
  const char *line = text;
  /* Moves past the 17 header lines of a file without arcs, to the first node. */
  for (int k = 1; line && k < 18; ++k) line = strchr(line, '\n') + 1;
  for (int i = 0; line && i < nodes && !failure[0]; ++i) {
    char expected[3][128];
    if (g.node_type[i])
      snprintf(expected[0], sizeof expected[0], "N%d %d", i + 1, g.node_type[i]);
    else
      snprintf(expected[0], sizeof expected[0], "N%d", i + 1);
    snprintf(expected[1], sizeof expected[1], "%d %d 0 0 0 0", g.x[i], g.y[i]);
    snprintf(expected[2], sizeof expected[2], "%e", g.demand[i]);
    for (int k = 0; k < 3; ++k) {
      size_t length = strcspn(line, "\n");
      /* The line is part of the whole text and has no NUL of its own, so it is compared by length
         and bytes. The lengths are compared first, which keeps memcmp within both. */
      expect(length == strlen(expected[k]) && memcmp(line, expected[k], length) == 0, "node %d: \"%.*s\", not \"%s\"",
             i + 1, (int)length, line, expected[k]);
      line += length + 1;
    }
  }
  host_reset(1);
  struct Loaded o;
  load_graph("numbers", &o);
  expect(host.cerro_count == 0, "the load reported \"%s\"", first_cerro());
  for (int i = 0; host.cerro_count == 0 && i < nodes && !failure[0]; ++i) {
    char written[64];
    snprintf(written, sizeof written, "%e", g.demand[i]);
    /* The value expected is that of the written text and not the demand itself, since %e keeps
       seven digits: 123456.75 is written as 1.234568e+05 and comes back as 123456.8. The bytes are
       compared so that -0 and 0 count as different. */
    double read_back = strtod(written, NULL);
    expect(memcmp(&o.demand[i], &read_back, sizeof read_back) == 0, "node %d: %s read as %.17g", i + 1, written,
           o.demand[i]);
    expect(o.x[i] == g.x[i] && o.y[i] == g.y[i] && o.node_type[i] == g.node_type[i], "node %d's integers differ",
           i + 1);
  }
  release_loaded(&o);
  free(text);
  graph_free(&g);
}

/* Reals and integers in forms that a file from elsewhere may hold. */
static void numbers_other_forms(void) {
  static const char *reals[] = {"1",
                                "-0",
                                "+2.5",
                                "1e5",
                                "1E5",
                                ".5",
                                "5.",
                                "0x1.8p1",
                                "1.500000e+000",
                                "1e-320",
                                "123456789012345678901234567890",
                                "4.9406564584124654e-324",
                                "0.1",
                                "3.14159265358979323846",
                                "-1.7976931348623157e308",
                                "2.4703282292062328e-324",
                                "7.2057594037927933e16",
                                "9007199254740993",
                                "1.00000000000000011102230246251565404236316680908203125"};
  enum { count = sizeof reals / sizeof reals[0] };
  size_t size = 4096;
  /* Every node needs its real and at most 64 more bytes for its name, type and integers, on top of
     a spare 4096. */
  for (int i = 0; i < count; ++i) size += strlen(reals[i]) + 64;
  char *nodes = malloc(size);
  size_t used = 0;
  for (int i = 0; i < count; ++i)
    used +=
        (size_t)snprintf(nodes + used, size - used, "N%d +%d\n007 -0 +0 00 -010 %d\n%s\n", i + 1, i % 3, i, reals[i]);
  char *file = graph_file("1", 0, count, "", nodes);
  free(nodes);
  write_text("nforms.graph", file);
  free(file);
  struct Loaded o;
  load_graph("nforms", &o);
  expect(host.cerro_count == 0, "reported \"%s\"", first_cerro());
  for (int i = 0; host.cerro_count == 0 && i < count; ++i) {
    /* strtod is the measure and the bytes must agree, so a reader that is off by the last bit
       fails. The table holds values halfway between two doubles, such as 9007199254740993, where
       careless rounding shows. */
    double expected = strtod(reals[i], NULL);
    expect(memcmp(&o.demand[i], &expected, sizeof expected) == 0, "\"%s\" read as %.17g", reals[i], o.demand[i]);
    /* Leading zeros do not make a number octal: "-010" is -10 and "007" is 7. A plus sign is
       accepted, and "-0" is 0. */
    expect(o.node_type[i] == i % 3 && o.x[i] == 7 && o.y[i] == 0 && o.border[i] == -10 && o.font[i] == i,
           "the integers of node %d differ", i + 1);
  }
  release_loaded(&o);
}

/* ---- Threads ------------------------------------------------------------ */

/* A graph large enough for a team of threads: every host service is still
 * called from the caller's thread, also for a report. */
/* The first field of `o` that differs from `g`, or NULL. */
static const char *loaded_differs(const struct Loaded *o, const struct Graph *g) {
  /* The counts are compared first because the loops below index both graphs by the counts of g.
     The loaded graph must have come from a load without a report, as its names and arrays are read
     without a test. */
  if (o->node_count != g->n || o->arc_count != g->a || o->directed != g->directed) return "the header";
  for (int i = 0; i < g->n; ++i) {
    if (strcmp(o->node_name[i], g->node_name[i]) != 0 || o->node_type[i] != g->node_type[i]) return "a node's name";
    if (o->x[i] != g->x[i] || o->y[i] != g->y[i] || o->color[i] != g->color[i] || o->font[i] != g->font[i] ||
        o->diameter[i] != g->diameter[i] || o->border[i] != g->border[i] || o->demand[i] != g->demand[i])
      return "a node's values";
  }
  for (int i = 0; i < g->a; ++i) {
    if (strcmp(o->arc_name[i], g->arc_name[i]) != 0 || o->tail[i] != g->tail[i] || o->head[i] != g->head[i])
      return "an arc's ends";
    if (o->arc_color[i] != g->arc_color[i] || o->width[i] != g->width[i] || o->hiwidth[i] != g->hiwidth[i] ||
        o->arc_font[i] != g->arc_font[i] || o->cost[i] != g->cost[i] || o->min_cap[i] != g->min_cap[i] ||
        o->max_cap[i] != g->max_cap[i] || o->length[i] != g->length[i] || o->q_weight[i] != g->q_weight[i] ||
        o->q_origin[i] != g->q_origin[i] || o->weight[i] != g->weight[i])
      return "an arc's values";
  }
  return NULL;
}

/* `text` with every 997th line after the header led by a tab and its blanks
 * doubled, and every 1009th ended by a carriage return. */
static char *respaced(const char *text) {
  /* One character can become three at most: a blank or a line feed that starts a marked line gets
     a tab and one further character. Three times the length therefore holds the result. */
  char *out = malloc(3 * strlen(text) + 1), *to = out;
  int line = 1;
  for (const char *at = text; *at; ++at) {
    int odd = line > 11 && line % 997 == 0;
    /* A character starts a line when it is the first of the text or follows a line feed in the
       source, not in the output. */
    if (odd && (at == text || at[-1] == '\n')) *to++ = '\t';
    if (*at == ' ' && odd) *to++ = ' ';
    if (*at == '\n') {
      /* The carriage return goes in before the line feed is copied, so the line ends in CR LF. */
      if (line > 11 && line % 1009 == 0) *to++ = '\r';
      ++line;
    }
    *to++ = *at;
  }
  *to = '\0';
  return out;
}

/* Renames the node whose first line begins with `from` to `to`, a name of
 * the same length. */
static void rename_node_line(char *text, const char *from, const char *to) {
  size_t length = strlen(from);
  for (char *line = text; *line;) {
    /* The name must be followed by a blank or the end of the line; otherwise "N2" would match the
       line of N20000. Arc lines cannot match, since in these files they begin with E. */
    if (strncmp(line, from, length) == 0 && (line[length] == ' ' || line[length] == '\n')) {
      /* The name is overwritten in place, so a name of another length would damage the line. The
         arcs that mention the old name are left as they are and now refer to a missing node. */
      memcpy(line, to, length);
      return;
    }
    while (*line && *line != '\n') ++line;
    if (*line) ++line;
  }
}

static void threads_use_caller_thread(void) {
  /* Asks the library for four threads. The variable is removed at the end, so that checks added
     after this one run without it. */
  setenv("GRAPHFILE_THREADS", "4", 1);
  enum { nodes = 60000, arcs = 240000 };
  struct Graph g = graph_new(nodes, arcs);
  for (int i = 0; i < nodes; ++i) {
    g.node_type[i] = i % 3;
    g.x[i] = i;
    g.y[i] = -i;
    g.color[i] = i % 11;
    g.font[i] = 12;
    g.demand[i] = i * 0.25;
  }
  for (int i = 0; i < arcs; ++i) {
    g.arc_color[i] = i % 7;
    g.width[i] = 1;
    g.cost[i] = i + 0.5;
    g.weight[i] = -i;
  }
  save_graph(" ", "big", &g, NULL, NULL);
  /* foreign_calls counts host services called from a thread other than the one that main
     registered. It has to be 0 on every path: good and failed saves, and good and failed loads. */
  expect(host.cerro_count == 0 && host.foreign_calls == 0, "save: %zu calls from other threads (%s)",
         host.foreign_calls, first_cerro());
  host_reset(1);
  struct Loaded o;
  load_graph("big", &o);
  expect(host.cerro_count == 0 && o.arc_count == arcs && o.node_count == nodes, "load failed: %s", first_cerro());
  const char *differs = host.cerro_count == 0 ? loaded_differs(&o, &g) : NULL;
  /* When the graphs agree, `differs` is NULL and is passed for %s, but expect does not format the
     message then. */
  expect(differs == NULL, "the large graph read back differs in %s", differs);
  expect(host.foreign_calls == 0, "load: %zu calls from other threads", host.foreign_calls);
  release_loaded(&o);
  /* The same graph with some records in other forms among the writer's. */
  host_reset(1);
  char *clean = read_text("big.graph");
  char *other = clean ? respaced(clean) : NULL;
  if (other) write_text("bigforms.graph", other);
  free(clean);
  free(other);
  load_graph("bigforms", &o);
  expect(host.cerro_count == 0, "the respaced load reported \"%s\"", first_cerro());
  differs = host.cerro_count == 0 ? loaded_differs(&o, &g) : NULL;
  expect(differs == NULL, "the respaced graph read back differs in %s", differs);
  release_loaded(&o);
  host_reset(1);
  /* Makes two duplicates: N1 at the first and last node, and N50000 at nodes 30001 and 50000. N1
     is the smaller name, and its two places are as far apart as they can be, so parts of the work
     done by different threads have to be brought together. */
  graph_set_node_name(&g, nodes - 1, "N1");
  graph_set_node_name(&g, 30000, "N50000");
  save_graph(" ", "bigdup", &g, NULL, NULL);
  expect(one_report("Bad graph file. Node \"N1\" is duplicated"), "save reported \"%s\"", first_cerro());
  expect(host.foreign_calls == 0, "failed save: %zu calls from other threads", host.foreign_calls);
  host_reset(1);
  char *text = read_text("big.graph");
  if (text) {
    /* Two duplicates far apart, the larger first. */
    char *copy = malloc(strlen(text) + 1);
    strcpy(copy, text);
    /* N50000 is now at nodes 20000 and 50000, and N10002 at 10002 and 59990. The renamed nodes are
       also missing for any arc that names them, but duplicates are reported before arc ends. */
    rename_node_line(copy, "N20000", "N50000");
    rename_node_line(copy, "N59990", "N10002");
    write_text("bigdup.graph", copy);
    free(copy);
    load_graph("bigdup", &o);
    expect(one_report("Bad graph file. Node \"N10002\" is duplicated"), "load reported \"%s\"", first_cerro());
    expect(host.foreign_calls == 0, "load of a duplicate: %zu calls from other threads", host.foreign_calls);
    release_loaded(&o);
    host_reset(1);
    /* Nodes missing for arcs far apart: the first arc in the file is named. */
    rename_node_line(text, "N60000", "Q60000");
    /* The copy above left this text unchanged, so these two renamed nodes are its only faults. The
       report has to name E1, the first arc in the file, whichever thread finds a missing node
       first. */
    rename_node_line(text, "N2", "Q2");
    write_text("bigmiss.graph", text);
    free(text);
  }
  load_graph("bigmiss", &o);
  expect(one_report("Bad graph file. Node \"N2\" referenced by arc \"E1\" not found"), "load reported \"%s\"",
         first_cerro());
  expect(host.foreign_calls == 0, "failed load: %zu calls from other threads", host.foreign_calls);
  release_loaded(&o);
  graph_free(&g);
  unsetenv("GRAPHFILE_THREADS");
}

/* ---- The table ---------------------------------------------------------- */

enum Kind { AS_DOCUMENTED, KEPT_SOUND };

/* The checks run from top to bottom in one work directory and some use what others left:
   save_paths makes sdir and load_paths makes the ldir that load_open_failures needs, while the
   checks that expect no g.graph must come before long_path_names_its_file. Keep this in mind when
   moving a row. `kind` chooses between PASS and KEPT for a check that succeeds. */
static const struct {
  const char *id;
  enum Kind kind;
  void (*run)(void);
  const char *what;
} checks[] = {
    {"N1", AS_DOCUMENTED, names_basename_dirname, "my_basename and my_dirname of the path table"},
    {"N2", AS_DOCUMENTED, names_dirname_limit, "my_dirname of 1024 and 1025 characters"},
    {"N3", AS_DOCUMENTED, names_strip_graph, "StripGraph of the name table, one block of the name's size"},
    {"N4", AS_DOCUMENTED, names_check_graph_name, "CheckGraphName answers 0"},
    {"S1", AS_DOCUMENTED, save_worked_example, "save: the worked example byte for byte, NULs at the lengths"},
    {"S2", AS_DOCUMENTED, save_directed_and_undirected, "save: undirected and directed 7 differ in their lines only"},
    {"S3", AS_DOCUMENTED, save_without_arcs_or_nodes, "save: no nodes (17 lines), no arcs (17 + 3n)"},
    {"S4", AS_DOCUMENTED, save_number_forms, "save: types, negative integers, %e reals, defaults as held"},
    {"S5", AS_DOCUMENTED, save_duplicates, "save: the smallest duplicate reported, nothing changed"},
    {"S6", AS_DOCUMENTED, save_one_node_allocates_nothing, "save: one node asks the heap for nothing"},
    {"S7", AS_DOCUMENTED, save_out_of_memory, "save: no block for the sorted copy"},
    {"S8", AS_DOCUMENTED, save_paths, "save: directory, file path and blank paths, names converted"},
    {"S9", AS_DOCUMENTED, save_replaces_file, "save: an existing file is replaced, its mode kept, a link followed"},
    {"S10", AS_DOCUMENTED, save_unwritable, "save: no directory, failed conversions"},
    {"S11", AS_DOCUMENTED, save_cwd_unreadable, "save: current directory unreadable, Krelerror 999"},
    {"S12", KEPT_SOUND, save_empty_path_refused, "save: an empty path is refused"},
    {"S13", KEPT_SOUND, save_unreadable_graph_refused,
     "save: white space, no name, an end out of range, a negative count or length"},
    {"S14", KEPT_SOUND, save_graph_name_refused, "save: a graph name that is not one file name is refused"},
    {"S15", AS_DOCUMENTED, save_unwritable_for_user, "save: a directory or file the user may not write or enter"},
    {"S16", KEPT_SOUND, save_write_failure_reported, "save: a failed write is reported, the old file kept"},
    {"S17", KEPT_SOUND, save_replaces_by_new_file, "save: the new text takes the name; a hard link keeps the old"},
    {"L1", AS_DOCUMENTED, load_worked_example, "load: the worked example, every field, block and unit"},
    {"L2", AS_DOCUMENTED, load_line2_defaults, "load: line 2 and the five defaults"},
    {"L3", AS_DOCUMENTED, load_optional_fields, "load: missing integers read as 0, fields after the last ignored"},
    {"L4", AS_DOCUMENTED, load_other_forms, "load: other header texts, CR LF, blank runs, number forms"},
    {"L5", AS_DOCUMENTED, load_directed_and_undirected, "load: an undirected file gives the same arcs"},
    {"L6", AS_DOCUMENTED, load_paths, "load: dir/g, dir/g.graph and dir\\g"},
    {"L7", AS_DOCUMENTED, load_without_arcs, "load: no arcs, 14 requests of 0 bytes"},
    {"L8", AS_DOCUMENTED, load_duplicate_node, "load: a duplicated node, the outputs after it"},
    {"L9", AS_DOCUMENTED, load_missing_node, "load: an arc's missing head, tail or both"},
    {"L10", AS_DOCUMENTED, load_open_failures, "load: no file, failed conversions"},
    {"L11", AS_DOCUMENTED, load_out_of_memory, "load: each array's and a name's request refused"},
    {"L12", AS_DOCUMENTED, load_cwd_unreadable, "load: current directory unreadable, Krelerror 999"},
    {"L13", KEPT_SOUND, load_short_file_reported, "load: a file shorter than its counts is reported"},
    {"L14", KEPT_SOUND, load_long_line_read_whole, "load: a line of over 398 characters is one line"},
    {"L15", KEPT_SOUND, load_bad_fields_reported, "load: missing and partly numeric fields are reported"},
    {"L16", KEPT_SOUND, load_negative_path_length, "load: a negative path length is refused"},
    {"P1", KEPT_SOUND, long_path_names_its_file, "paths of over 1024 characters name their own file"},
    {"P2", KEPT_SOUND, deep_current_directory, "a current directory of over 1024 bytes"},
    {"P3", AS_DOCUMENTED, paths_and_names, "paths: a name with .graph, a drive prefix, an empty base name"},
    {"I1", AS_DOCUMENTED, node_names_of_every_length, "names of every length to 40: ends found, duplicates"},
    {"R1", AS_DOCUMENTED, numbers_round_trip, "numbers: %e and %d text of 30,000 nodes, read back exactly"},
    {"R2", AS_DOCUMENTED, numbers_other_forms, "numbers: signs, leading zeros, hexadecimal, long and tiny reals"},
    {"H1", AS_DOCUMENTED, reports_translated, "reports: the translation reaches cerro, nothing added"},
    {"H2", AS_DOCUMENTED, threads_use_caller_thread, "threads: every service on the caller's thread"},
};

/* Called by nftw for each entry. A result other than 0 ends the walk, so clearing stops at the
   first entry that cannot be removed. */
static int remove_entry(const char *path, const struct stat *st, int type, struct FTW *ftw) {
  (void)st, (void)type, (void)ftw;
  return remove(path);
}

/* Exits with 2 for wrong usage or a work directory that cannot be entered, 1 when a check failed
   and 0 otherwise. All that the given directory holds is deleted first, so it must be one kept for
   this purpose. */
int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s WORK_DIR\n", argv[0]);
    return 2;
  }
  /* Every run starts in an empty directory. */
  nftw(argv[1], remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  /* The walk above visits contents before their directory, so the directory itself is gone by now
     and is made anew. It does not follow symbolic links, so a link is removed and not what it
     leads to. On a first run there is nothing to remove and the walk's failure is ignored. */
  mkdir(argv[1], 0777);
  if (chdir(argv[1]) != 0) {
    perror(argv[1]);
    return 2;
  }
  /* The checks' own lines go to a copy of stdout; the process's stdout and
   * stderr go to a file that must stay empty: the library prints nothing. */
  report = fdopen(dup(1), "w");
  /* Line buffering brings out each verdict as soon as it is complete, so a crash in a later check
     does not lose the earlier lines. */
  setvbuf(report, NULL, _IOLBF, 0);
  int saved_err = dup(2);
  /* Opened in the work directory after it was emptied. Children inherit the redirected
     descriptors, so what the library prints there is caught in the same file. */
  int quiet = open("library-output", O_CREAT | O_TRUNC | O_WRONLY, 0666);
  dup2(quiet, 1);
  dup2(quiet, 2);
  /* Has to come before the first check, since calls from other threads are told apart by
     comparison with this one. */
  host_set_caller_thread();
  int failed = 0;
  size_t bad_frees = 0, foreign = 0;
  for (size_t i = 0; i < sizeof checks / sizeof checks[0]; ++i) {
    host_reset(1);
    failure[0] = '\0';
    checks[i].run();
    /* The counts are added up before the next pass resets the host. They feed the lines X2 and X3
       below, even for checks that do not look at these counts themselves. */
    bad_frees += host.bad_frees;
    foreign += host.foreign_calls;
    /* A failure outweighs the kind, so a KEPT check that fails is shown and counted as FAIL. */
    const char *verdict = failure[0] ? "FAIL" : checks[i].kind == KEPT_SOUND ? "KEPT" : "PASS";
    fprintf(report, "%-4s %-4s %s%s%s\n", verdict, checks[i].id, checks[i].what, failure[0] ? ": " : "", failure);
    failed += failure[0] != '\0';
  }
  host_reset(1);
  /* Text printed to stdout may still be in its buffer; it has to reach the file before the file's
     size is read. */
  fflush(stdout);
  struct stat quiet_stat;
  fstat(quiet, &quiet_stat);
  dup2(saved_err, 2);
  int printed = quiet_stat.st_size != 0;
  fprintf(report, "%-4s X1   the library wrote nothing to stdout or stderr%s\n", printed ? "FAIL" : "PASS",
          printed ? " (see library-output)" : "");
  fprintf(report, "%-4s X2   every release was of a live block, none NULL (%zu bad)\n", bad_frees ? "FAIL" : "PASS",
          bad_frees);
  fprintf(report, "%-4s X3   no service called from another thread (%zu)\n", foreign ? "FAIL" : "PASS", foreign);
  /* The three closing lines count as one failure each, however many bad releases or foreign calls
     there were. */
  failed += printed + (bad_frees != 0) + (foreign != 0);
  fprintf(report, "%d failed\n", failed);
  return failed ? 1 : 0;
}
