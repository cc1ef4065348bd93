// Exact decimal scaling and two-digit copies: the arithmetic that both the
// writer's "%e" and the readers' conversion of that form rest on.
//
// A decimal m * 10^k, for an integer m below 2^53 and |k| <= 22, has two
// exact doubles as its operands (10^22 is the largest power of ten that a
// double holds exactly), so one multiplication or division rounds the exact
// value once, correctly: the double nearest the decimal, as std::from_chars
// or strtod would give it.
#ifndef GRAPHFILE_FORMAT_DECIMAL_H
#define GRAPHFILE_FORMAT_DECIMAL_H

#include <cstddef>
#include <cstring>

namespace graphfile::format {

// The largest |k| for which 10^k is an exact double.
inline constexpr int exact_exponent_limit = 22;

// True when 10^|k| is an exact double.
constexpr bool is_exact_exponent(int k) {
  return k >= -exact_exponent_limit && k <= exact_exponent_limit;
}

// 10^0 to 10^22, each exact.
inline constexpr double exact_powers_of_ten[exact_exponent_limit + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^k for 0 <= k <= exact_exponent_limit, exactly.
constexpr double exact_power_of_ten(int k) {
  return exact_powers_of_ten[k];
}

// m * 10^k rounded once, for |k| <= exact_exponent_limit: the double nearest
// the decimal when m is an integer below 2^53.
constexpr double scale(double m, int k) {
  return k >= 0 ? m * exact_power_of_ten(k) : m / exact_power_of_ten(-k);
}

// "00" to "99", for writing two digits at once.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `value` (0 to 99) as two decimal digits; returns the end.
inline char *put_two_digits(char *out, unsigned value) {
  std::memcpy(out, digit_pairs + std::size_t{2} * value, 2);
  return out + 2;
}

}  // namespace graphfile::format

#endif  // GRAPHFILE_FORMAT_DECIMAL_H
