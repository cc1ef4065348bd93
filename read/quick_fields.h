// The loader's quick way through a line: the fields in the forms the writer
// gives them, read straight from the reader's block.
//
// Every function here takes a position in whole lines as
// LineReader::whole_lines gives them (each ends in a line feed and readable
// padding follows).  A field's function reads one field and returns the
// position right after it, where the line's function checks for the one
// space or the line feed that must follow; either returns null for anything
// it does not take: another form of a number, a number that may not fit, a
// NUL or control byte, a missing field, text after the last field, blanks
// other than one space between fields.  What they take they read exactly
// as Fields does; on null the caller reads the line again with Fields,
// which takes every form and reports every fault.  So this path decides
// nothing on its own.
//
// Fields are taken eight bytes at a time: in a word of the line, the first
// byte at or below ' ' ends a field (it is a blank, the line feed, or a byte
// this path leaves to Fields), and digits are checked and converted in the
// word's lanes.
#ifndef GRAPHFILE_READ_QUICK_FIELDS_H
#define GRAPHFILE_READ_QUICK_FIELDS_H

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "format/decimal.h"

namespace graphfile::quick {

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

// ASCII digits xor '0' are their values, 0 to 9, and no other byte gives
// one of those.  Nonzero when a byte of `values` (so made) is above 9: the
// lowest such byte cannot be hidden by a carry from below.
constexpr std::uint64_t non_digits(std::uint64_t values) {
  return ((values + ones * 0x76) | values) & (ones * 0x80);
}

// The number that eight digit values spell, the first in the lowest byte:
// pairs of digits, then pairs of pairs, combined in the word's lanes.
constexpr std::uint32_t eight_digit_value(std::uint64_t values) {
  values = values * 10 + (values >> 8);                                     // two-digit values in bytes 0, 2, 4, 6
  const std::uint64_t pairs = values & 0x000000FF000000FFULL;               // bytes 0 and 4
  const std::uint64_t next_pairs = (values >> 16) & 0x000000FF000000FFULL;  // bytes 2 and 6
  return static_cast<std::uint32_t>((pairs * (100 + (1000000ULL << 32)) + next_pairs * (1 + (10000ULL << 32))) >> 32);
}

// The first byte at or below ' ' from `p` on.
inline const char *field_end(const char *p) {
  for (;;) {
    const std::uint64_t marks = low_bytes(load8(p));
    if (marks != 0) return p + (std::countr_zero(marks) >> 3);
    p += 8;
  }
}

// A non-empty run of bytes above ' ' (and of bytes from 0x7F up).
inline const char *token(const char *p, std::string_view &out) {
  const char *end = field_end(p);
  if (end == p) return nullptr;
  out = std::string_view(p, static_cast<std::size_t>(end - p));
  return end;
}

// Integers of eight or nine digits, which do not end in the first word.
inline const char *long_integer(const char *first, bool negative, int &out) {
  const char *end = field_end(first);
  const auto count = end - first;
  if (count > 9) return nullptr;
  // The last eight digits, and the one before them if there are nine.
  const std::uint64_t last = load8(end - 8) ^ (ones * '0');
  const std::uint64_t lead = count == 9 ? static_cast<std::uint64_t>(static_cast<unsigned char>(first[0]) ^ '0') : 0;
  if (non_digits(last) != 0 || lead > 9) return nullptr;
  const std::uint32_t value = eight_digit_value(last) + static_cast<std::uint32_t>(lead) * 100000000U;
  out = negative ? -static_cast<int>(value) : static_cast<int>(value);
  return end;
}

// An integer of one to nine digits, with or without a '-'.
[[gnu::always_inline]] inline const char *integer(const char *p, int &out) {
  const bool negative = *p == '-';
  const char *first = p + (negative ? 1 : 0);
  const std::uint64_t word = load8(first);
  const std::uint64_t marks = low_bytes(word);
  if (marks == 0) return long_integer(first, negative, out);
  const int count = std::countr_zero(marks) >> 3;
  if (count == 0) return nullptr;
  // The digits' values at the top of the word, zeros below: the same number.
  const std::uint64_t values = (word ^ (ones * '0')) << (64 - 8 * count);
  if (non_digits(values) != 0) return nullptr;
  const auto value = static_cast<int>(eight_digit_value(values));
  out = negative ? -value : value;
  return first + count;
}

// A real in the writer's form, "-d.dddddde+dd" with a two-digit exponent,
// whose value is m * 10^k for a seven-digit integer m and an exponent that
// format::scale takes exactly: rounded once, correctly, as Fields does for
// the same text.
[[gnu::always_inline]] inline const char *real(const char *p, double &out) {
  const bool negative = *p == '-';
  const char *q = p + (negative ? 1 : 0);
  // "d.dddddd": the digits to their values and the point to 0.
  const std::uint64_t mantissa = load8(q) ^ 0x3030303030302E30ULL;
  // "e+dd" or "e-dd": 'e' to 0, the sign to 0 or 6, the digits to values.
  const auto tail = static_cast<std::uint32_t>(load8(q + 8)) ^ 0x30302B65U;
  const std::uint32_t sign = tail & 0xFF00;
  const std::uint64_t faults = non_digits(mantissa) | (mantissa & 0xFF00) | (tail & 0xFF) |
                               non_digits(tail & 0xFFFF0000U) | ((sign != 0) & (sign != 0x0600));
  if (faults != 0) return nullptr;
  const auto exponent = static_cast<int>(((tail >> 16) & 0xFF) * 10 + (tail >> 24));
  const int k = (sign != 0 ? -exponent : exponent) - 6;
  if (!format::is_exact_exponent(k)) return nullptr;
  // The digit before the point moves next to the six after it.
  const double m = eight_digit_value((mantissa & ~std::uint64_t{0xFFFF}) | ((mantissa & 0xFF) << 8));
  const double value = format::scale(m, k);
  out = negative ? -value : value;
  return q + 12;
}

// The end of a line at `p`, right after its last field: the next line's
// start, or null.
inline const char *line_end(const char *p) {
  return *p == '\n' ? p + 1 : nullptr;
}

// Up to `count` optional integers into `out` (left as they are from the
// first one the line lacks), each after one space, then the line's end.
inline const char *optional_ints(const char *p, int *out, int count) {
  for (int k = 0; k < count && *p != '\n'; ++k) {
    if (*p != ' ') return nullptr;
    p = integer(p + 1, out[k]);
    if (p == nullptr) return nullptr;
  }
  return line_end(p);
}

// A line of up to `count` optional integers into `out` (which may be
// empty), one space between them.
inline const char *int_line(const char *p, int *out, int count) {
  if (*p == '\n') return p + 1;
  p = integer(p, out[0]);
  return p == nullptr ? nullptr : optional_ints(p, out + 1, count - 1);
}

// A line of `count` reals into `out`, one space between them.
inline const char *reals(const char *p, double *out, int count) {
  for (int k = 0; k < count; ++k) {
    if (k > 0 && *p++ != ' ') return nullptr;
    p = real(p, out[k]);
    if (p == nullptr) return nullptr;
  }
  return line_end(p);
}

// A line of `count` tokens into `names`, one space between them, then up
// to `int_count` optional integers into `ints`.
inline const char *names_then_ints(const char *p, std::string_view *names, int count, int *ints, int int_count) {
  for (int k = 0; k < count; ++k) {
    if (k > 0 && *p++ != ' ') return nullptr;
    p = token(p, names[k]);
    if (p == nullptr) return nullptr;
  }
  return optional_ints(p, ints, int_count);
}

}  // namespace graphfile::quick

#endif  // GRAPHFILE_READ_QUICK_FIELDS_H
