// The forms of a ".graph" file's numbers, as the writer gives them: printf's
// "%d" and "%e" in the C locale, without printf.
#ifndef GRAPHFILE_FORMAT_NUMBERS_H
#define GRAPHFILE_FORMAT_NUMBERS_H

#include <cstddef>

namespace graphfile::format {

// Room that put_int and put_real need at most.
inline constexpr std::size_t max_int_chars = 11;   // -2147483648
inline constexpr std::size_t max_real_chars = 16;  // -1.234567e+308, -nan

// Writes `value` as printf's "%d" does; returns the end of the text.
char *put_int(char *out, int value);

// Writes `value` as printf's "%e" does in the C locale (one digit, a point,
// six digits, e, sign, at least two exponent digits; "inf", "-inf", "nan",
// "-nan" for values that are not finite); returns the end of the text.
char *put_real(char *out, double value);

// True when the text put_real writes for `value` reads back as `value`: a
// ".graph" file keeps it as it is (every value that is not finite counts as
// kept, its text being read back as the same kind).
bool kept_by_text(double value);

}  // namespace graphfile::format

#endif  // GRAPHFILE_FORMAT_NUMBERS_H
