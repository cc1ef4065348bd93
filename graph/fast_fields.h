// The loader's quick way through a line: the fields in the forms the writer
// gives them, read straight from the reader's block.
//
// Every function here takes a position in whole lines as
// LineReader::whole_lines gives them (each ends in a line feed and readable
// padding follows), reads one field or one line, and returns the position
// after it, or null for anything it does not take: another form of a
// number, a number that may not fit, a NUL or control byte, a missing field,
// text after the last field.  What it takes it reads exactly as Fields does;
// on null the caller reads the line again with Fields, which takes every
// form and reports every fault.  So this path decides nothing on its own.
//
// Fields are found eight bytes at a time: in a word of the line, the first
// byte at or below ' ' ends a field (it is a blank, the line feed, or a byte
// this path leaves to Fields).
#ifndef GRAPHFILE_GRAPH_FAST_FIELDS_H
#define GRAPHFILE_GRAPH_FAST_FIELDS_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fields.h"

namespace graphfile::fast {

// The eight bytes at `p`, byte i in bits 8i to 8i+7.
inline std::uint64_t load8(const char *p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

inline constexpr std::uint64_t ones = 0x0101010101010101ULL;

// Bit 7 set in the bytes of `word` below 0x21.  A borrow can mark a byte
// above a marked one by mistake, never one below: the lowest mark is exact.
constexpr std::uint64_t low_bytes(std::uint64_t word) {
  return (word - ones * 0x21) & ~word & (ones * 0x80);
}

// True when the eight bytes of `word` are all ASCII digits.
constexpr bool all_digits(std::uint64_t word) {
  return (((word + ones * 0x46) | (word - ones * 0x30)) & (ones * 0x80)) == 0;
}

// The value of eight ASCII digits, the first in the lowest byte: pairs of
// digits, then pairs of pairs, combined in the word's lanes.
constexpr std::uint32_t eight_digits(std::uint64_t word) {
  word -= ones * '0';
  word = word * 10 + (word >> 8);  // two-digit values in bytes 0, 2, 4, 6
  const std::uint64_t pairs = word & 0x000000FF000000FFULL;          // bytes 0 and 4
  const std::uint64_t next_pairs = (word >> 16) & 0x000000FF000000FFULL;  // bytes 2 and 6
  return static_cast<std::uint32_t>((pairs * (100 + (1000000ULL << 32)) + next_pairs * (1 + (10000ULL << 32))) >> 32);
}

// Blanks other than the line feed, which ends the line.
inline const char *skip_blanks(const char *p) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r' && *p != '\n')) ++p;
  return p;
}

// The first byte at or below ' ' from `p` on.
inline const char *field_end(const char *p) {
  for (;;) {
    const std::uint64_t marks = low_bytes(load8(p));
    if (marks != 0) return p + (std::countr_zero(marks) >> 3);
    p += 8;
  }
}

// A non-empty run of bytes above ' ' (and of bytes from 0x7F up), ended by
// a blank or the line feed.
inline const char *token(const char *p, std::string_view &out) {
  const char *end = field_end(p);
  if (end == p || !is_blank(*end)) return nullptr;
  out = std::string_view(p, static_cast<std::size_t>(end - p));
  return end;
}

// The value of `count` (1 to 8) bytes at `p` when they are all digits.
inline bool digits(const char *p, std::size_t count, std::uint32_t &value) {
  // The digits move to the top of the word and '0's fill the bytes below.
  const unsigned shift = 8 * (8 - static_cast<unsigned>(count));
  const std::uint64_t word = (load8(p) << shift) | ((ones * '0') & ((std::uint64_t{1} << shift) - 1));
  if (!all_digits(word)) return false;
  value = eight_digits(word);
  return true;
}

// An integer of one to nine digits, with or without a '-'.
inline const char *integer(const char *p, int &out) {
  const bool negative = *p == '-';
  const char *first = p + (negative ? 1 : 0);
  const char *end = field_end(first);
  if (!is_blank(*end)) return nullptr;
  const auto count = static_cast<std::size_t>(end - first);
  std::uint32_t value = 0;
  if (count == 9) {
    if (first[0] < '0' || first[0] > '9' || !digits(first + 1, 8, value)) return nullptr;
    value += static_cast<std::uint32_t>(first[0] - '0') * 100000000U;
  } else if (count == 0 || count > 9 || !digits(first, count, value)) {
    return nullptr;
  }
  out = negative ? -static_cast<int>(value) : static_cast<int>(value);
  return end;
}

// A real in the writer's form, "-d.dddddde+dd" with a two-digit exponent,
// whose value is m * 10^k for a seven-digit integer m and |k| <= 22: both
// are exact doubles, so one multiplication or division rounds the exact
// value once, correctly, as Fields does for the same text.
inline const char *real(const char *p, double &out) {
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = *p == '-';
  const char *q = p + (negative ? 1 : 0);
  const std::uint64_t word = load8(q);  // "d.dddddd"
  if (((word >> 8) & 0xFF) != '.') return nullptr;
  // '0', the digit before the point, the six after it.
  const std::uint64_t mantissa_digits = ((word & 0xFF) << 8) | (word & ~std::uint64_t{0xFFFF}) | '0';
  if (!all_digits(mantissa_digits)) return nullptr;
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  if (q[8] != 'e' || (q[9] != '+' && q[9] != '-') || !is_digit(q[10]) || !is_digit(q[11]) || !is_blank(q[12])) {
    return nullptr;
  }
  const int exponent = (q[10] - '0') * 10 + (q[11] - '0');
  const int k = (q[9] == '-' ? -exponent : exponent) - 6;
  if (k < -22 || k > 22) return nullptr;
  const double m = eight_digits(mantissa_digits);
  const double value = k >= 0 ? m * powers[k] : m / powers[-k];
  out = negative ? -value : value;
  return q + 12;
}

// Up to `count` optional integers into `out` (left as they are from the
// first one the line lacks), then the line's end.
inline const char *optional_ints(const char *p, int *out, int count) {
  for (int k = 0; k < count; ++k) {
    p = skip_blanks(p);
    if (*p == '\n') return p + 1;
    p = integer(p, out[k]);
    if (p == nullptr) return nullptr;
  }
  p = skip_blanks(p);
  return *p == '\n' ? p + 1 : nullptr;
}

// `count` reals into `out`, then the line's end.
inline const char *reals(const char *p, double *out, int count) {
  for (int k = 0; k < count; ++k) {
    p = real(skip_blanks(p), out[k]);
    if (p == nullptr) return nullptr;
  }
  p = skip_blanks(p);
  return *p == '\n' ? p + 1 : nullptr;
}

// A line of `count` tokens into `names`, then up to `int_count` optional
// integers into `ints`, then the line's end.
inline const char *names_then_ints(const char *p, std::string_view *names, int count, int *ints, int int_count) {
  for (int k = 0; k < count; ++k) {
    p = token(skip_blanks(p), names[k]);
    if (p == nullptr) return nullptr;
  }
  return optional_ints(p, ints, int_count);
}

}  // namespace graphfile::fast

#endif  // GRAPHFILE_GRAPH_FAST_FIELDS_H
