// Taking the fields of one line apart, in place.
//
// White space is what the C locale's isspace calls so (blank, tab, carriage
// return, vertical tab, form feed); a run of it separates fields and it is
// skipped at the start of a line.  Numbers are read without the locale.
#ifndef GRAPHFILE_READ_FIELDS_H
#define GRAPHFILE_READ_FIELDS_H

#include <string_view>

namespace graphfile {

enum class FieldResult {
  ok,
  missing,    // the line has no (more) field that converts
  too_large,  // a number that does not fit its type
};

class Fields {
 public:
  explicit Fields(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}

  // A run of non-blank bytes.
  bool token(std::string_view &out);

  // A decimal integer with an optional sign.  The digits need not end the
  // field: "12x" gives 12 and leaves "x" for the next field, as scanf does.
  FieldResult integer(int &out);

  // A real in any form the C locale's strtod takes: decimal with or without
  // exponent (of any number of digits), hexadecimal, infinity and NaN.  A
  // real too large for a double does not fit; one too small reads as the
  // nearest double, as strtod gives it.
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
