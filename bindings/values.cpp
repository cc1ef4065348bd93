/*
 * Tests whether a double converts to int without loss, and searches for the fewest digits that
 * print it exactly.
 */
#include "bindings/values.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace gfbind {

std::optional<int> integer_of(double value) {
  // NaN is unequal to its own floor; the infinities equal theirs but fall outside the range.
  if (!(value == std::floor(value)) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string number_text(double value) {
  if (std::isnan(value)) return "NaN";
  char text[32];
  // 0.1 stops at one digit, 1.5 at two; 17 digits suffice for any double.
  for (int digits = 1; digits < 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) return text;
  }
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace gfbind
