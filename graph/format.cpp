/*
 * Writes an integer or a real as text at `out` and returns the position after its last character;
 * no NUL is added, and the caller provides the room.
 */
#include "format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace graphfile::format {

char *put_int(char *out, int value) {
  return std::to_chars(out, out + max_int_chars, value).ptr;
}

char *put_real(char *out, double value) {
  if (!std::isfinite(value)) {
    if (std::signbit(value)) *out++ = '-';
    const char *text = std::isnan(value) ? "nan" : "inf";
    std::memcpy(out, text, 3);
    return out + 3;
  }
  // Six decimals and an exponent: 1.5 becomes 1.500000e+00.
  return std::to_chars(out, out + max_real_chars, value, std::chars_format::scientific, 6).ptr;
}

}  // namespace graphfile::format
