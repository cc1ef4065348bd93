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
 * the process's current directory is never changed.  Host services are
 * called only from the thread that called the export, and every message
 * passes through gettext in the host's current text domain (a translation
 * whose printf conversions differ from the original's is not used); each
 * call makes at most one report.
 *
 * Threads.  A large file is loaded and saved on threads of the library's
 * own, started by the call and ended before it returns (no pool; a host may
 * fork between calls).  They block every signal and call no host service:
 * the outputs, the heap requests (number, order, sizes, units) and the
 * reports are those of a call on one thread.  GRAPHFILE_THREADS, read once
 * a call, sets how many: unset or anything but a number from 1 to 256, one
 * below 4 MiB of text, else one per MiB up to 8 and the processors the
 * process may run on (sched_getaffinity), one when that would be fewer than
 * 2; "1", the caller's alone; "N", N for a file of any size, but never more
 * than the processors the process may run on.  When the system will not
 * start a thread the call goes on with those it has.  After a failed load,
 * array elements past the record that failed may hold values read
 * meanwhile.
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
 * nothing is written; so are, after the NULs are written into the caller's
 * buffers, an empty path, and a graph name that would name the file (a
 * blank path or a directory) but is empty, "." or "..", or holds a slash or
 * a backslash.
 *
 * What a save promises:
 *  - nothing is written before every check has passed;
 *  - the text goes to a temporary file beside the target, created with mode
 *    0600, flushed to disk, given the target's permission bits and owner (a
 *    new file: 0666 less the umask; the owner where the process may set
 *    it), and renamed over the target; then the directory is flushed, so a
 *    save that returns without a report survives a power failure, name and
 *    text.  A failed flush of the directory is reported although the new
 *    file is in place; a directory the process may not read, or a file
 *    system that cannot flush one, is saved without that flush;
 *  - a save that fails at any point leaves the earlier file as it was and
 *    removes its temporary; one killed before its rename leaves the
 *    temporary, ".<name>.graph.<16 hex digits>.tmp", which may be deleted
 *    (the library catches no signal);
 *  - a symbolic link at any component of the path is followed (the file a
 *    link leads to is replaced; the link stays one), but in a sticky
 *    directory that everyone may write, such as /tmp, only a link of the
 *    directory's owner or of the saving user, as the kernel's
 *    fs.protected_symlinks rule has it, whether or not that is on; any
 *    other link is refused and nothing written;
 *  - a target that is a directory, not a regular file, or not writable by
 *    the process is refused, as opening it for writing would be; a file
 *    with other hard links gets a new file of its own under the saved
 *    name. */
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
 * report naming its line ("Bad graph file. Line 14: the head node name is
 * missing"), and never a partial read that looks whole; the two reports of
 * names, "Bad graph file. Node "%s" is duplicated" and "Bad graph file.
 * Node "%s" referenced by arc "%s" not found", are these texts alone, the
 * line being the host's to find.  A file with fewer lines or bytes than its
 * counts need fails before anything is allocated for them, so no file
 * makes the outputs take more than about nine times its size.  Only regular
 * files are loaded: a directory, a device or a pipe is reported as a file
 * that cannot be opened.  A file whose size or modification time changed
 * while it was read is reported as changed, whatever else its text shows; a
 * file replaced by a rename is read whole as it was opened. */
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
