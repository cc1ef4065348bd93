#include "read/fields.h"

#include <locale.h>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

#include "format/decimal.h"

#if defined(_WIN32)
// MinGW's own strtod (C99: hexadecimal reals, infinities, NaNs).
extern "C" double __mingw_strtod(const char *text, char **stop);
#endif

namespace graphfile {
namespace {

bool starts_hex(const char *p, const char *end) {
  if (p < end && (*p == '+' || *p == '-')) ++p;
  return end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// True when a number that stops at `stop` is its whole field.
bool ends_field(const char *stop, const char *end) {
  return stop == end || is_blank(*stop);
}

// A real read from the start of a field, before it is known to be the whole
// field: ok, not_number or too_large, its value and where it stops.
struct Parsed {
  FieldResult result;
  double value = 0;
  const char *stop = nullptr;
};

// The rare forms that std::from_chars does not take as strtod does
// (hexadecimal reals, and the size of a value out of range) go to strtod
// itself, in a C locale of their own so the process's locale plays no part.
// strtod stops at white space, so the field alone is handed over.
Parsed real_by_strtod(const char *p, const char *end) {
  const char *field_end = p;
  while (field_end < end && !is_blank(*field_end)) ++field_end;
  const std::string text(p, field_end);  // strtod needs a terminated string
#if defined(_WIN32)
  // msvcrt's strtod reads no hexadecimal reals; MinGW's reads every form,
  // but with the decimal point of the thread's locale: the field's point
  // is handed over as that one, and the field is cut where the locale's
  // point would have been read, as a C locale's strtod would stop there.
  std::string local = text;
  const std::string point = std::localeconv()->decimal_point;
  std::size_t at_point = std::string::npos;
  if (point != "." && !point.empty()) {
    const std::size_t foreign = local.find_first_of(point);
    if (foreign != std::string::npos) local.resize(foreign);
    at_point = local.find('.');
    if (at_point != std::string::npos) local.replace(at_point, 1, point);
  }
  char *local_stop = nullptr;
  errno = 0;
  const double value = ::__mingw_strtod(local.c_str(), &local_stop);
  const int error = errno;
  auto used = static_cast<std::size_t>(local_stop - local.c_str());
  if (at_point != std::string::npos && used > at_point) used -= point.size() - 1;
  char *stop = const_cast<char *>(text.c_str()) + used;
#else
  const locale_t c_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  if (c_locale == static_cast<locale_t>(nullptr)) return {FieldResult::not_number};
  char *stop = nullptr;
  errno = 0;
  const double value = ::strtod_l(text.c_str(), &stop, c_locale);
  const int error = errno;
  ::freelocale(c_locale);
#endif
  if (stop == text.c_str()) return {FieldResult::not_number};
  const bool too_large = error == ERANGE && std::isinf(value);
  return {too_large ? FieldResult::too_large : FieldResult::ok, value, p + (stop - text.c_str())};
}

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The form the writer gives every finite real, "-d.dddddde+dd": seven
// significant digits and an exponent.  Its value is m * 10^k for a seven-digit
// integer m, which format::scale rounds once, correctly, while 10^|k| is
// exact: the same double std::from_chars gives, much sooner.  Any other
// text, or an exponent out of that range, returns null and goes the general
// way; else it returns where the real stops.  The loader's quick way reads
// whole records in the writer's forms; this one still pays for the writer's
// reals in records it leaves (a file with other blanks, or with a carriage
// return before each line feed), whose loads it makes about a sixth faster.
const char *canonical_real(const char *p, const char *end, double &out) {
  const char *q = p;
  const bool negative = q < end && *q == '-';
  if (negative) ++q;
  // d.dddddde+dd at least: 12 bytes.
  if (end - q < 12 || !is_digit(q[0]) || q[1] != '.' || q[8] != 'e' || (q[9] != '+' && q[9] != '-')) return nullptr;
  int mantissa = q[0] - '0';
  for (int i = 2; i < 8; ++i) {
    if (!is_digit(q[i])) return nullptr;
    mantissa = mantissa * 10 + (q[i] - '0');
  }
  int exponent = 0;
  const char *e = q + 10;
  const char *exponent_end = e;
  while (exponent_end < end && is_digit(*exponent_end) && exponent_end - e < 3) {
    exponent = exponent * 10 + (*exponent_end - '0');
    ++exponent_end;
  }
  if (exponent_end - e < 2 || (exponent_end < end && is_digit(*exponent_end))) return nullptr;
  const int k = (q[9] == '-' ? -exponent : exponent) - 6;
  if (!format::is_exact_exponent(k)) return nullptr;
  const double value = format::scale(mantissa, k);
  out = negative ? -value : value;
  return exponent_end;
}

// Every other form of a real: out of line, so that the writer's form keeps
// a call with little to save and restore.
[[gnu::noinline]] Parsed general_real(const char *p, const char *end) {
  if (starts_hex(p, end)) return real_by_strtod(p, end);
  const char *start = p;
  if (start < end && *start == '+') {  // from_chars takes only '-'
    ++start;
    if (start < end && (*start == '+' || *start == '-')) return {FieldResult::not_number};
  }
  double value = 0;
  const auto [stop, error] = std::from_chars(start, end, value, std::chars_format::general);
  if (error == std::errc::invalid_argument) return {FieldResult::not_number};
  if (error == std::errc::result_out_of_range) return real_by_strtod(p, end);
  return {FieldResult::ok, value, stop};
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
  if (p_ == end_) return FieldResult::missing;
  const char *start = p_;
  if (*start == '+') {  // from_chars takes only '-'
    ++start;
    if (start < end_ && (*start == '+' || *start == '-')) return FieldResult::not_number;
  }
  int value = 0;
  const auto [stop, error] = std::from_chars(start, end_, value);
  if (error == std::errc::invalid_argument) return FieldResult::not_number;
  if (!ends_field(stop, end_)) return FieldResult::not_whole;
  if (error == std::errc::result_out_of_range) return FieldResult::too_large;
  out = value;
  p_ = stop;
  return FieldResult::ok;
}

FieldResult Fields::real(double &out) {
  skip_blanks();
  double value = 0;
  if (const char *stop = canonical_real(p_, end_, value)) {
    if (!ends_field(stop, end_)) return FieldResult::not_whole;
    out = value;
    p_ = stop;
    return FieldResult::ok;
  }
  if (p_ == end_) return FieldResult::missing;
  const Parsed parsed = general_real(p_, end_);
  if (parsed.result == FieldResult::not_number) return parsed.result;
  if (!ends_field(parsed.stop, end_)) return FieldResult::not_whole;
  if (parsed.result != FieldResult::ok) return parsed.result;
  out = parsed.value;
  p_ = parsed.stop;
  return FieldResult::ok;
}

}  // namespace graphfile
