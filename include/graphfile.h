/*
 * graphfile - store network graphs in line-oriented ".graph" text files.
 *
 * A host application loads this library and calls its exports from its own
 * graph functions.  A graph crosses the boundary field by field: the graph
 * exports take the address of every scalar and every array, in the host's
 * by-address calling style, and return nothing.  Everything the library has
 * to say (a duplicated node, a file that cannot be opened or read, a lack of
 * memory) goes to the host's error functions; the library never prints,
 * exits or aborts on its own.
 *
 * The host supplies five services that the library calls and does not
 * define: MyHeapAlloc and MyHeapFree (its heap), Krelerror and cerro (its
 * error output) and to_wide_string (the conversion of file names).  Their
 * declarations are in graphfile_host.h, installed beside this header.
 *
 * Conventions of the graph exports:
 *  - integers are 32-bit signed, reals IEEE 754 doubles, names NUL-terminated
 *    byte strings without white space;
 *  - nodes are numbered from 1: node k is element k - 1 of every node array,
 *    and tail[i], head[i] hold node numbers;
 *  - a string from the caller is a character buffer plus a separate length;
 *    the library writes the terminating NUL into the buffer at that length,
 *    so the buffer must hold length + 1 bytes;
 *  - the file is always <directory>/<base name>.graph.
 *
 * The library keeps no state between calls and no mutable state at all:
 * several threads may save and load different graphs at the same time, and
 * the process's current directory is never changed.
 */
#ifndef GRAPHFILE_H
#define GRAPHFILE_H

#if defined(__GNUC__) || defined(__clang__)
#define GRAPHFILE_API __attribute__((visibility("default")))
#else
#define GRAPHFILE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * Version
 * ------------------------------------------------------------------------- */

#define GRAPHFILE_VERSION_MAJOR 1
#define GRAPHFILE_VERSION_MINOR 0
#define GRAPHFILE_VERSION_PATCH 0

/* ---------------------------------------------------------------------------
 * Saving a graph
 * ------------------------------------------------------------------------- */

/* Writes the graph to a ".graph" file.  `path` is one blank (the current
 * directory, file named after `graph_name`), a directory (that directory,
 * file named after `graph_name`) or a file path (its directory and its file
 * name less a trailing ".graph").  Node names must be unique and, like arc
 * names, non-empty and free of white space; every tail and head must lie in
 * 1..*node_count.  A graph that breaks these is refused with a report and
 * nothing is written.  The file is written beside its target and renamed
 * over it, so a failed save leaves any earlier file as it was. */
GRAPHFILE_API void saveg_(char *path, int *path_length, char *graph_name, int *name_length, int *directed,
                          int *node_count, int *tail, int *head, char ***node_name, int *node_type, int *node_x,
                          int *node_y, int *node_color, int *node_diameter, int *node_border, int *node_font_size,
                          double *demand, char ***arc_name, int *arc_color, int *arc_width, int *arc_hiwidth,
                          int *arc_font_size, double *length, double *cost, double *min_cap, double *max_cap,
                          double *q_weight, double *q_origin, double *weight, int *default_node_diameter,
                          int *default_node_border, int *default_arc_width, int *default_hilited_arc_width,
                          int *default_font_size, int *arc_count);

/* ---------------------------------------------------------------------------
 * Loading a graph
 * ------------------------------------------------------------------------- */

/* Reads the file that `path` names (its directory part, or the current
 * directory, then its file name less a trailing ".graph", then ".graph")
 * into newly allocated arrays, and resolves each arc's node names into node
 * numbers.  Every array and name is a new host-heap block tagged "loadg";
 * `*graph_name` (the file's base name) comes from malloc and is released
 * with free.  The caller owns all of them, also those stored before a
 * failure; name entries not reached hold NULL.  Defaults that the file
 * leaves out or gives as 0 read as 20, 2, 1, 3 and 12.  A bad file gets one
 * report naming its line, and never a partial read that looks whole. */
GRAPHFILE_API void loadg_(char *path, int *path_length, char **graph_name, int *name_length, int *directed,
                          int *node_count, int **tail, int **head, char ***node_name, int **node_type, int **node_x,
                          int **node_y, int **node_color, int **node_diameter, int **node_border, int **node_font_size,
                          double **demand, char ***arc_name, int **arc_color, int **arc_width, int **arc_hiwidth,
                          int **arc_font_size, double **length, double **cost, double **min_cap, double **max_cap,
                          double **q_weight, double **q_origin, double **weight, int *default_node_diameter,
                          int *default_node_border, int *default_arc_width, int *default_hilited_arc_width,
                          int *default_font_size, int *node_count_copy, int *arc_count);

/* ---------------------------------------------------------------------------
 * Names and paths
 * ------------------------------------------------------------------------- */

/* Returns the file-name part of `path`, a pointer into `path`: what follows
 * its last slash or backslash, else what follows a drive prefix such as
 * "C:", else the whole path.  Returns NULL for a NULL path. */
GRAPHFILE_API char *my_basename(char *path);

/* Returns the directory part of `path` (everything before its last slash or
 * backslash) as a new host-heap block of exactly its length plus one, tagged
 * "files"; the caller releases it with MyHeapFree.  Returns NULL when the
 * path has no separator or is longer than 1024 characters.  `path` must not
 * be NULL. */
GRAPHFILE_API char *my_dirname(char *path);

/* Returns a new host-heap copy of `name` without a trailing ".graph", in a
 * block of strlen(name) + 1 bytes tagged "files"; a name that is only
 * ".graph" is kept whole.  `name` must not be NULL. */
GRAPHFILE_API char *StripGraph(char *name);

/* Reads no argument and returns 0. */
GRAPHFILE_API int CheckGraphName();

#ifdef __cplusplus
}
#endif

#endif /* GRAPHFILE_H */
