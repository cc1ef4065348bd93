// The graph record: a graph's scalars and its parallel arrays, one element
// per arc or per node.  Nodes are numbered from 1: node k is element k - 1
// of every node array, and tail and head hold node numbers.
#ifndef GRAPHFILE_FORMAT_RECORD_H
#define GRAPHFILE_FORMAT_RECORD_H

namespace graphfile {

// The graph's five display defaults, in the order of the file's line 2.
struct Defaults {
  int node_diameter;
  int node_border;
  int arc_width;
  int hilited_arc_width;
  int font_size;
};

// What a reader puts in place of a default that the file leaves out or
// gives as 0.
inline constexpr Defaults fallback_defaults{20, 2, 1, 3, 12};

// A read-only view of a caller's graph, as the writer takes it: the arrays
// themselves, checked, where the call layer's gfclient::GraphView holds
// saveg_'s arguments as they are passed (the name arrays by address, any
// odd value allowed).
struct GraphRecord {
  int directed = 1;
  int node_count = 0;
  int arc_count = 0;
  Defaults defaults = fallback_defaults;

  const char *const *node_name = nullptr;
  const int *node_type = nullptr;
  const int *node_x = nullptr;
  const int *node_y = nullptr;
  const int *node_color = nullptr;
  const int *node_diameter = nullptr;
  const int *node_border = nullptr;
  const int *node_font_size = nullptr;
  const double *demand = nullptr;

  const char *const *arc_name = nullptr;
  const int *tail = nullptr;
  const int *head = nullptr;
  const int *arc_color = nullptr;
  const int *arc_width = nullptr;
  const int *arc_hiwidth = nullptr;
  const int *arc_font_size = nullptr;
  const double *cost = nullptr;
  const double *min_cap = nullptr;
  const double *max_cap = nullptr;
  const double *length = nullptr;
  const double *q_weight = nullptr;
  const double *q_origin = nullptr;
  const double *weight = nullptr;
};

// A string the caller passes as a buffer and a separate length; the library
// writes the terminating NUL at `length`.
struct CallerString {
  char *buffer;
  int length;
};

}  // namespace graphfile

#endif  // GRAPHFILE_FORMAT_RECORD_H
