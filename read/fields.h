// Taking the fields of one line apart, in place.
//
// White space is what the C locale's isspace calls so (blank, tab, carriage
// return, vertical tab, form feed); a run of it separates fields and it is
// skipped at the start of a line.  Numbers are read without the locale.
#ifndef GRAPHFILE_READ_FIELDS_H
#define GRAPHFILE_READ_FIELDS_H

#include <string_view>

namespace graphfile {

// A number ends at white space or at the end of the line: a field that
// begins as a number and goes on ("12x", "2+4") is not read in part.
enum class FieldResult {
  ok,
  missing,     // the line has no (more) field
  not_number,  // the next field does not begin as a number
  not_whole,   // the next field begins as a number but does not end with it
  too_large,   // a number, the whole field, that does not fit its type
};

class Fields {
 public:
  explicit Fields(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

  // A run of non-blank bytes.
  bool token(std::string_view &out);

  // A decimal integer with an optional sign, the whole field.  On anything
  // but ok, `out` and the position are left as they were.
  FieldResult integer(int &out);

  // A real in any form the C locale's strtod takes, the whole field:
  // decimal with or without exponent (of any number of digits), hexadecimal,
  // infinity and NaN.  A real too large for a double does not fit; one too
  // small reads as the nearest double, as strtod gives it.  On anything but
  // ok, `out` and the position are left as they were.
  FieldResult real(double &out);

  // The text where the next field would begin, for messages.
  std::string_view rest() const { return {p_, static_cast<std::size_t>(end_ - p_)}; }

 private:
  void skip_blanks();

  const char *p_;
  const char *end_;
};

// True when `c` separates fields.
constexpr bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace graphfile

#endif  // GRAPHFILE_READ_FIELDS_H
