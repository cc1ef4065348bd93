#include "format/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "format/decimal.h"

namespace graphfile::format {
namespace {

// The integer nearest x, for 0 <= x < 2^52: adding 2^52 leaves no bits for
// the fraction, so the addition rounds it away (to even on a tie).  Only a
// candidate below, checked before it is used, so inline and cheap beats
// the library call.
double round_to_integer(double x) {
  constexpr double shift = 4503599627370496.0;  // 2^52
  return (x + shift) - shift;
}

// "%e" of a positive normal double that is itself the reading of a 7-digit
// decimal m * 10^(e-6), as every real read from a graph file is.  Finds the
// candidate m with inexact arithmetic, then accepts it only when reading it
// back gives the value exactly.  Such an m is the value's nearest 7-digit
// decimal: any other lies at least 10^-7 of the value away, and only
// decimals within half a unit in the last place (2^-53 of it) read back as
// it.  Returns nullptr when the value is not such a reading, or its
// exponent is beyond the range the check is exact in.
//
// From 1e-15 up to 1e28 the exponents it scales by are all exact, and the
// answer is exact both ways: the estimate of the exponent below is never
// high, and a low one is mended, so a value that is such a reading is
// always found to be one.
bool decided_by_short_decimal(double value) {
  return value >= 1e-15 && value < 1e28;
}

char *short_decimal(char *out, double value) {
  // The exponent e with 10^e <= value < 10^(e+1), from the binary exponent
  // (floor(b * 78913 / 2^18) is floor(b * log10 2) for every exponent b
  // here, which is e or e - 1) and one comparison.
  if (!(value >= 1e-16 && value < 1e29)) return nullptr;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int binary_exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  int e = (binary_exponent * 78913) >> 18;
  // The candidate is scaled back by 10^(e-6) below, with e perhaps one more.
  const int k = e - 6;
  if (!is_exact_exponent(k) || !is_exact_exponent(k + 1)) return nullptr;
  double m = round_to_integer(scale(value, -k));
  if (m >= 1e7) {  // the estimate was one low
    ++e;
    m = round_to_integer(m / 10);
  }
  if (m < 1e6 || m >= 1e7 || scale(m, e - 6) != value) return nullptr;
  // The digits go straight to their places, two at a time from a table:
  // gathering them first and copying them as a block would stall on the
  // copy's wide load.
  const auto digits = static_cast<std::uint32_t>(m);
  const std::uint32_t rest = digits % 1000000;
  out[0] = static_cast<char>('0' + digits / 1000000);
  out[1] = '.';
  put_two_digits(out + 2, rest / 10000);
  put_two_digits(out + 4, rest / 100 % 100);
  put_two_digits(out + 6, rest % 100);
  out[8] = 'e';
  out[9] = e < 0 ? '-' : '+';
  if (e < 0) e = -e;
  out[10] = static_cast<char>('0' + e / 10);
  out[11] = static_cast<char>('0' + e % 10);
  return out + 12;
}

}  // namespace

char *put_int(char *out, int value) {
  // Most integers in a graph file (colours, widths, font sizes) have one or
  // two digits.
  if (value >= 0 && value < 100) {
    if (value < 10) {
      *out = static_cast<char>('0' + value);
      return out + 1;
    }
    return put_two_digits(out, static_cast<unsigned>(value));
  }
  return std::to_chars(out, out + max_int_chars, value).ptr;
}

char *put_real(char *out, double value) {
  if (!std::isfinite(value)) {
    if (std::signbit(value)) *out++ = '-';
    const char *text = std::isnan(value) ? "nan" : "inf";
    std::memcpy(out, text, 3);
    return out + 3;
  }
  char *start = out;
  if (std::signbit(value)) *out++ = '-';
  if (char *end = short_decimal(out, std::fabs(value))) return end;
  return std::to_chars(start, start + max_real_chars, value, std::chars_format::scientific, 6).ptr;
}

bool kept_by_text(double value) {
  if (value == 0 || !std::isfinite(value)) return true;
  char text[max_real_chars];
  // In the range where the check is exact, a value is kept exactly when it
  // is a 7-digit reading; beyond it, its text is read back.
  const double magnitude = std::fabs(value);
  if (decided_by_short_decimal(magnitude)) return short_decimal(text, magnitude) != nullptr;
  const char *end = put_real(text, value);
  double read = 0;
  const auto [stop, error] = std::from_chars(text, end, read);
  return error == std::errc() && stop == end && read == value;
}

}  // namespace graphfile::format
