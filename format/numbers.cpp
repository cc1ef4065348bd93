#include "format/numbers.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace graphfile::format {
namespace {

constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// "00" to "99", for writing two digits at once.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The integer nearest x, for 0 <= x < 2^52: adding 2^52 leaves no bits for
// the fraction, so the addition rounds it away (to even on a tie).  Only a
// candidate below, checked before it is used, so inline and cheap beats
// the library call.
double round_to_integer(double x) {
  constexpr double shift = 4503599627370496.0;  // 2^52
  return (x + shift) - shift;
}

// m * 10^k rounded once: exact operands while m < 2^53 and |k| <= 22, so the
// double nearest the decimal, as reading it back gives.
double scale(double m, int k) {
  return k >= 0 ? m * powers_of_ten[k] : m / powers_of_ten[-k];
}

// "%e" of a positive normal double that is itself the reading of a 7-digit
// decimal m * 10^(e-6), as every real read from a graph file is.  Finds the
// candidate m with inexact arithmetic, then accepts it only when reading it
// back gives the value exactly.  Such an m is the value's nearest 7-digit
// decimal: any other lies at least 10^-7 of the value away, and only
// decimals within half a unit in the last place (2^-53 of it) read back as
// it.  Returns nullptr when the value is not such a reading, or its
// exponent is beyond the range the check is exact in.
char *short_decimal(char *out, double value) {
  // The exponent e with 10^e <= value < 10^(e+1), from the binary exponent
  // (log10 of 2 is 78913 / 2^18 to this precision) and one comparison; an
  // estimate off by one only sends the value the general way below.
  if (!(value >= 1e-16 && value < 1e29)) return nullptr;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int binary_exponent = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  int e = (binary_exponent * 78913) >> 18;
  const int k = e - 6;
  if (k < -22 || k > 21) return nullptr;
  double m = round_to_integer(k >= 0 ? value / powers_of_ten[k] : value * powers_of_ten[-k]);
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
  std::memcpy(out + 2, digit_pairs + std::size_t{2} * (rest / 10000), 2);
  std::memcpy(out + 4, digit_pairs + std::size_t{2} * (rest / 100 % 100), 2);
  std::memcpy(out + 6, digit_pairs + std::size_t{2} * (rest % 100), 2);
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
    std::memcpy(out, digit_pairs + std::size_t{2} * static_cast<unsigned>(value), 2);
    return out + 2;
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

}  // namespace graphfile::format
