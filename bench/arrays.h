// The fields of one graph as the graph exports pass them: scalars and one
// plain array per field.  The benchmark keeps both the library's outputs and
// the baseline's in this shape, so the two can be compared array by array.
#ifndef GRAPHFILE_BENCH_ARRAYS_H
#define GRAPHFILE_BENCH_ARRAYS_H

#include <cstddef>
#include <string>

namespace bench {

struct Arrays {
  int directed = 0;
  int node_count = 0;
  int arc_count = 0;
  int default_node_diameter = 0, default_node_border = 0, default_arc_width = 0, default_hilited_arc_width = 0,
      default_font_size = 0;

  char **node_name = nullptr;
  int *node_type = nullptr, *node_x = nullptr, *node_y = nullptr, *node_color = nullptr, *node_diameter = nullptr,
      *node_border = nullptr, *node_font_size = nullptr;
  double *demand = nullptr;

  char **arc_name = nullptr;
  int *tail = nullptr, *head = nullptr;
  int *arc_color = nullptr, *arc_width = nullptr, *arc_hiwidth = nullptr, *arc_font_size = nullptr;
  double *cost = nullptr, *min_cap = nullptr, *max_cap = nullptr, *length = nullptr, *q_weight = nullptr,
         *q_origin = nullptr, *weight = nullptr;
};

// Calls f(block) for every array of `a` (the two name arrays included) and
// g(name) for every name they hold, names first.
template <class Block, class Name>
void for_each_block(Arrays &a, Block f, Name g) {
  for (char **names : {a.node_name, a.arc_name}) {
    if (names == nullptr) continue;
    const int count = names == a.node_name ? a.node_count : a.arc_count;
    for (int i = 0; i < count; ++i) {
      if (names[i] != nullptr) g(names[i]);
    }
  }
  for (void *block :
       {static_cast<void *>(a.node_name), static_cast<void *>(a.node_type), static_cast<void *>(a.node_x),
        static_cast<void *>(a.node_y), static_cast<void *>(a.node_color), static_cast<void *>(a.node_diameter),
        static_cast<void *>(a.node_border), static_cast<void *>(a.node_font_size), static_cast<void *>(a.demand),
        static_cast<void *>(a.arc_name), static_cast<void *>(a.tail), static_cast<void *>(a.head),
        static_cast<void *>(a.arc_color), static_cast<void *>(a.arc_width), static_cast<void *>(a.arc_hiwidth),
        static_cast<void *>(a.arc_font_size), static_cast<void *>(a.cost), static_cast<void *>(a.min_cap),
        static_cast<void *>(a.max_cap), static_cast<void *>(a.length), static_cast<void *>(a.q_weight),
        static_cast<void *>(a.q_origin), static_cast<void *>(a.weight)}) {
    if (block != nullptr) f(block);
  }
}

// Bytes the arrays and names of `a` take as asked for: what a load hands
// to its caller.
std::size_t output_bytes(const Arrays &a);

// The first difference between `a` and `b` (every scalar, array element and
// name byte compared exactly), or an empty string when they are the same.
std::string first_difference(const Arrays &a, const Arrays &b);

}  // namespace bench

#endif  // GRAPHFILE_BENCH_ARRAYS_H
