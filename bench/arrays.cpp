#include "arrays.h"

#include <cstring>
#include <utility>

namespace bench {

std::size_t output_bytes(const gfclient::LoadOutputs &a) {
  std::size_t bytes = 0;
  for (const gfclient::ArrayField &field : gfclient::array_fields()) {
    bytes += field.element_size * static_cast<std::size_t>(field.per_arc ? a.arc_count : a.node_count_copy);
  }
  for (const auto &[names, count] : {std::pair{a.node_name, a.node_count_copy}, std::pair{a.arc_name, a.arc_count}}) {
    for (int i = 0; i < count; ++i) {
      if (names[i] != nullptr) bytes += std::strlen(names[i]) + 1;
    }
  }
  return bytes;
}

namespace {

template <class T>
std::string compare_array(const char *field, const T *a, const T *b, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) {
      return std::string(field) + "[" + std::to_string(i) + "]: " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
    }
  }
  return {};
}

std::string compare_names(const char *field, char *const *a, char *const *b, int count) {
  for (int i = 0; i < count; ++i) {
    if (a[i] == nullptr || b[i] == nullptr || std::strcmp(a[i], b[i]) != 0) {
      return std::string(field) + "[" + std::to_string(i) + "]: \"" + (a[i] ? a[i] : "(null)") + "\" vs \"" +
             (b[i] ? b[i] : "(null)") + "\"";
    }
  }
  return {};
}

}  // namespace

std::string first_difference(const gfclient::LoadOutputs &a, const gfclient::LoadOutputs &b) {
  struct Scalar {
    const char *field;
    int x, y;
  };
  for (const Scalar &s :
       {Scalar{"directed", a.directed, b.directed}, Scalar{"node_count", a.node_count, b.node_count},
        Scalar{"node_count_copy", a.node_count_copy, b.node_count_copy}, Scalar{"arc_count", a.arc_count, b.arc_count},
        Scalar{"default_node_diameter", a.default_node_diameter, b.default_node_diameter},
        Scalar{"default_node_border", a.default_node_border, b.default_node_border},
        Scalar{"default_arc_width", a.default_arc_width, b.default_arc_width},
        Scalar{"default_hilited_arc_width", a.default_hilited_arc_width, b.default_hilited_arc_width},
        Scalar{"default_font_size", a.default_font_size, b.default_font_size}}) {
    if (s.x != s.y) return std::string(s.field) + ": " + std::to_string(s.x) + " vs " + std::to_string(s.y);
  }
  const int n = a.node_count;
  const int m = a.arc_count;
  std::string d;
  if (!(d = compare_names("node_name", a.node_name, b.node_name, n)).empty()) return d;
  struct IntArray {
    const char *field;
    const int *x, *y;
    int count;
  };
  for (const IntArray &i :
       {IntArray{"node_type", a.node_type, b.node_type, n}, IntArray{"node_x", a.node_x, b.node_x, n},
        IntArray{"node_y", a.node_y, b.node_y, n}, IntArray{"node_color", a.node_color, b.node_color, n},
        IntArray{"node_diameter", a.node_diameter, b.node_diameter, n},
        IntArray{"node_border", a.node_border, b.node_border, n},
        IntArray{"node_font_size", a.node_font_size, b.node_font_size, n}, IntArray{"tail", a.tail, b.tail, m},
        IntArray{"head", a.head, b.head, m}, IntArray{"arc_color", a.arc_color, b.arc_color, m},
        IntArray{"arc_width", a.arc_width, b.arc_width, m}, IntArray{"arc_hiwidth", a.arc_hiwidth, b.arc_hiwidth, m},
        IntArray{"arc_font_size", a.arc_font_size, b.arc_font_size, m}}) {
    if (!(d = compare_array(i.field, i.x, i.y, i.count)).empty()) return d;
  }
  if (!(d = compare_names("arc_name", a.arc_name, b.arc_name, m)).empty()) return d;
  struct RealArray {
    const char *field;
    const double *x, *y;
    int count;
  };
  for (const RealArray &r :
       {RealArray{"demand", a.demand, b.demand, n}, RealArray{"cost", a.cost, b.cost, m},
        RealArray{"min_cap", a.min_cap, b.min_cap, m}, RealArray{"max_cap", a.max_cap, b.max_cap, m},
        RealArray{"length", a.length, b.length, m}, RealArray{"q_weight", a.q_weight, b.q_weight, m},
        RealArray{"q_origin", a.q_origin, b.q_origin, m}, RealArray{"weight", a.weight, b.weight, m}}) {
    if (!(d = compare_array(r.field, r.x, r.y, r.count)).empty()) return d;
  }
  return {};
}

}  // namespace bench
