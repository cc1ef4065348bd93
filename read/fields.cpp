#include "read/fields.h"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "format/decimal.h"

namespace graphfile {
namespace {

bool starts_hex(const char *p, const char *end) {
  if (p < end && (*p == '+' || *p == '-')) ++p;
  return end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// The rare forms that std::from_chars does not take as strtod does
// (hexadecimal reals, and the size of a value out of range) go to strtod
// itself, in a C locale of their own so the process's locale plays no part.
FieldResult real_by_strtod(const char *&p, const char *end, double &out) {
  const std::string text(p, end);  // strtod needs a terminated string
  const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_locale == static_cast<locale_t>(nullptr)) return FieldResult::missing;
  char *stop = nullptr;
  errno = 0;
  const double value = ::strtod_l(text.c_str(), &stop, c_locale);
  const int error = errno;
  ::freelocale(c_locale);
  if (stop == text.c_str()) return FieldResult::missing;
  if (error == ERANGE && std::isinf(value)) return FieldResult::too_large;
  out = value;
  p += stop - text.c_str();
  return FieldResult::ok;
}

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The form the writer gives every finite real, "-d.dddddde+dd": seven
// significant digits and an exponent.  Its value is m * 10^k for a seven-digit
// integer m, which format::scale rounds once, correctly, while 10^|k| is
// exact: the same double std::from_chars gives, much sooner.  Any other
// text, or an exponent out of that range, returns false and goes the general
// way.  The loader's quick way reads whole records in the writer's forms;
// this one still pays for the writer's reals in records it leaves (a file
// with other blanks, or with a carriage return before each line feed),
// whose loads it makes about a sixth faster.
bool canonical_real(const char *&p, const char *end, double &out) {
  const char *q = p;
  const bool negative = q < end && *q == '-';
  if (negative) ++q;
  // d.dddddde+dd at least: 12 bytes.
  if (end - q < 12 || !is_digit(q[0]) || q[1] != '.' || q[8] != 'e' || (q[9] != '+' && q[9] != '-')) return false;
  int mantissa = q[0] - '0';
  for (int i = 2; i < 8; ++i) {
    if (!is_digit(q[i])) return false;
    mantissa = mantissa * 10 + (q[i] - '0');
  }
  int exponent = 0;
  const char *e = q + 10;
  const char *exponent_end = e;
  while (exponent_end < end && is_digit(*exponent_end) && exponent_end - e < 3) {
    exponent = exponent * 10 + (*exponent_end - '0');
    ++exponent_end;
  }
  if (exponent_end - e < 2 || (exponent_end < end && is_digit(*exponent_end))) return false;
  const int k = (q[9] == '-' ? -exponent : exponent) - 6;
  if (!format::is_exact_exponent(k)) return false;
  const double value = format::scale(mantissa, k);
  out = negative ? -value : value;
  p = exponent_end;
  return true;
}

}  // namespace

void Fields::skip_blanks() {
  while (p_ < end_ && is_blank(*p_)) ++p_;
}

bool Fields::token(std::string_view &out) {
  skip_blanks();
  const char *start = p_;
  while (p_ < end_ && !is_blank(*p_)) ++p_;
  out = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return p_ != start;
}

FieldResult Fields::integer(int &out) {
  skip_blanks();
  const char *start = p_;
  if (start < end_ && *start == '+') {  // from_chars takes only '-'
    ++start;
    if (start < end_ && (*start == '+' || *start == '-')) return FieldResult::missing;
  }
  int value = 0;
  const auto [stop, error] = std::from_chars(start, end_, value);
  if (error == std::errc::invalid_argument) return FieldResult::missing;
  if (error == std::errc::result_out_of_range) return FieldResult::too_large;
  out = value;
  p_ = stop;
  return FieldResult::ok;
}

FieldResult Fields::real(double &out) {
  skip_blanks();
  if (canonical_real(p_, end_, out)) return FieldResult::ok;
  if (starts_hex(p_, end_)) return real_by_strtod(p_, end_, out);
  const char *start = p_;
  if (start < end_ && *start == '+') {
    ++start;
    if (start < end_ && (*start == '+' || *start == '-')) return FieldResult::missing;
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(start, end_, value, std::chars_format::general);
  if (error == std::errc::invalid_argument) return FieldResult::missing;
  if (error == std::errc::result_out_of_range) return real_by_strtod(p_, end_, out);
  out = value;
  p_ = stop;
  return FieldResult::ok;
}

}  // namespace graphfile
