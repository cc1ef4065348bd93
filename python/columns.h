// The arrays of a graph as the Python module names them (the call layer's
// names), with where each lives in a load's outputs, in a save's view and
// in an owned Graph: the one table the module and the generator of the
// package's vocabulary (make_vocabulary.cpp) share.
#ifndef GRAPHFILE_PYTHON_COLUMNS_H
#define GRAPHFILE_PYTHON_COLUMNS_H

#include <vector>

#include "client/client.h"

namespace gfpy {

template <class T>
struct Column {
  const char *name;
  T *gfclient::LoadOutputs::*loaded;
  T *gfclient::GraphView::*saved;
  std::vector<T> gfclient::Graph::*owned;
  bool per_arc;
};

using gfclient::Graph;
using gfclient::GraphView;
using gfclient::LoadOutputs;

inline constexpr Column<int> int_columns[] = {
    {"tail", &LoadOutputs::tail, &GraphView::tail, &Graph::tail, true},
    {"head", &LoadOutputs::head, &GraphView::head, &Graph::head, true},
    {"node_type", &LoadOutputs::node_type, &GraphView::node_type, &Graph::node_type, false},
    {"node_x", &LoadOutputs::node_x, &GraphView::node_x, &Graph::node_x, false},
    {"node_y", &LoadOutputs::node_y, &GraphView::node_y, &Graph::node_y, false},
    {"node_color", &LoadOutputs::node_color, &GraphView::node_color, &Graph::node_color, false},
    {"node_diameter", &LoadOutputs::node_diameter, &GraphView::node_diameter, &Graph::node_diameter, false},
    {"node_border", &LoadOutputs::node_border, &GraphView::node_border, &Graph::node_border, false},
    {"node_font_size", &LoadOutputs::node_font_size, &GraphView::node_font_size, &Graph::node_font_size, false},
    {"arc_color", &LoadOutputs::arc_color, &GraphView::arc_color, &Graph::arc_color, true},
    {"arc_width", &LoadOutputs::arc_width, &GraphView::arc_width, &Graph::arc_width, true},
    {"arc_hiwidth", &LoadOutputs::arc_hiwidth, &GraphView::arc_hiwidth, &Graph::arc_hiwidth, true},
    {"arc_font_size", &LoadOutputs::arc_font_size, &GraphView::arc_font_size, &Graph::arc_font_size, true},
};

inline constexpr Column<double> real_columns[] = {
    {"demand", &LoadOutputs::demand, &GraphView::demand, &Graph::demand, false},
    {"cost", &LoadOutputs::cost, &GraphView::cost, &Graph::cost, true},
    {"min_cap", &LoadOutputs::min_cap, &GraphView::min_cap, &Graph::min_cap, true},
    {"max_cap", &LoadOutputs::max_cap, &GraphView::max_cap, &Graph::max_cap, true},
    {"length", &LoadOutputs::length, &GraphView::length, &Graph::length, true},
    {"q_weight", &LoadOutputs::q_weight, &GraphView::q_weight, &Graph::q_weight, true},
    {"q_origin", &LoadOutputs::q_origin, &GraphView::q_origin, &Graph::q_origin, true},
    {"weight", &LoadOutputs::weight, &GraphView::weight, &Graph::weight, true},
};

// The graph's integers: its type, then the five defaults in the order the
// module hands them over.
struct Scalar {
  const char *name;
  int Graph::*owned;
};
inline constexpr Scalar graph_type_field = {"directed", &Graph::directed};
inline constexpr Scalar default_fields[] = {
    {"default_node_diameter", &Graph::default_node_diameter},
    {"default_node_border", &Graph::default_node_border},
    {"default_arc_width", &Graph::default_arc_width},
    {"default_hilited_arc_width", &Graph::default_hilited_arc_width},
    {"default_font_size", &Graph::default_font_size},
};

}  // namespace gfpy

#endif  // GRAPHFILE_PYTHON_COLUMNS_H
