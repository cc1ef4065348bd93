/*
 * Measures and compares the outputs of graph loads. Both public functions walk the field table
 * from gfclient::array_fields(), whose per_arc flag selects the count that bounds each array. The
 * comparison settles the scalars first and relies on equal counts when it then walks both sides'
 * arrays together.
 */
#include "arrays.h"

#include <cstring>
#include <utility>

namespace bench {

std::size_t output_bytes(const gfclient::LoadOutputs &a) {
  std::size_t bytes = 0;
  for (const gfclient::ArrayField &field : gfclient::array_fields()) {
    bytes += field.element_size * static_cast<std::size_t>(field.per_arc ? a.arc_count : a.node_count_copy);
  }
  // Name text is added on top of the arrays, terminator included: "a" and "bc" add 2 + 3 = 5
  // bytes. A null name adds nothing.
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
    // Bytes are compared, not values: 0.0 and -0.0 differ, while two NaNs with the same bits
    // match. std::to_string prints six decimals, so a reported pair of reals can look alike.
    if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) {
      return std::string(field) + "[" + std::to_string(i) + "]: " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
    }
  }
  return {};
}

std::string compare_names(const char *field, char *const *a, char *const *b, int count) {
  for (int i = 0; i < count; ++i) {
    // A null on either side counts as a difference, even when both are null, and the test keeps
    // strcmp from reading through it.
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
  // The arrays in the order loadg_ takes them: names by their bytes, the
  // others element by element.
  const auto &fields = gfclient::array_fields();
  // x[k] and y[k] must belong to fields[k], since the casts below trust f.element for the pointer
  // type.
  const auto x = gfclient::arrays(a);
  const auto y = gfclient::arrays(b);
  std::string d;
  for (std::size_t k = 0; k < fields.size() && d.empty(); ++k) {
    const gfclient::ArrayField &f = fields[k];
    // Taking the count from `a` alone is enough, because unequal counts have already returned
    // above.
    const int count = f.per_arc ? a.arc_count : a.node_count;
    switch (f.element) {
      case gfclient::Element::name:
        d = compare_names(f.name, static_cast<char *const *>(x[k]), static_cast<char *const *>(y[k]), count);
        break;
      case gfclient::Element::integer:
        d = compare_array(f.name, static_cast<const int *>(x[k]), static_cast<const int *>(y[k]), count);
        break;
      case gfclient::Element::real:
        d = compare_array(f.name, static_cast<const double *>(x[k]), static_cast<const double *>(y[k]), count);
        break;
    }
  }
  return d;
}

}  // namespace bench
