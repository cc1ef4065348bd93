// The field scanner reads reals as std::from_chars does, bit for bit, also
// where it takes its quicker way for the form the writer gives every real.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "read/fields.h"

namespace {

struct Read {
  graphfile::FieldResult result;
  double value;
  std::size_t used;  // bytes the scanner consumed
};

Read scan(const std::string &text) {
  graphfile::Fields fields(text);
  double value = -12345.0;
  const graphfile::FieldResult result = fields.real(value);
  return {result, value, text.size() - fields.rest().size()};
}

// What std::from_chars gives for the same text, with the '+' of an exponent
// sign as it is; a number that does not end the field is not read.
Read reference(const std::string &text) {
  double value = -12345.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return {graphfile::FieldResult::not_number, value, 0};
  if (end != text.data() + text.size() && *end != ' ') return {graphfile::FieldResult::not_whole, value, 0};
  return {graphfile::FieldResult::ok, value, static_cast<std::size_t>(end - text.data())};
}

void expect_same(const std::string &text) {
  const Read got = scan(text);
  const Read want = reference(text);
  ASSERT_EQ(got.result, want.result) << text;
  if (want.result != graphfile::FieldResult::ok) return;
  EXPECT_EQ(std::bit_cast<std::uint64_t>(got.value), std::bit_cast<std::uint64_t>(want.value)) << text;
  EXPECT_EQ(got.used, want.used) << text;
}

std::string canonical(bool negative, int mantissa, char exponent_sign, int exponent, int exponent_digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%d.%06de%c%0*d", negative ? "-" : "", mantissa / 1000000, mantissa % 1000000,
                exponent_sign, exponent_digits, exponent);
  return text;
}

TEST(FieldsReal, TheWritersFormReadsAsFromCharsAtEveryExponent) {
  // Every exponent the quick way takes and a few beyond it, each with the
  // extreme mantissas and a spread of others, both signs.
  std::mt19937 random(7);
  for (int exponent = -40; exponent <= 40; ++exponent) {
    const char sign = exponent < 0 ? '-' : '+';
    for (int mantissa : {0, 1, 1000000, 1500000, 9999999, 5000000, 4999999, 1234567}) {
      for (bool negative : {false, true}) expect_same(canonical(negative, mantissa, sign, std::abs(exponent), 2));
    }
    for (int i = 0; i < 20000; ++i) {
      const int mantissa = static_cast<int>(random() % 10000000);
      expect_same(canonical(random() % 2 == 0, mantissa, sign, std::abs(exponent), 2));
    }
  }
}

TEST(FieldsReal, RealsTheWriterGivesReadBackAsFromChars) {
  std::mt19937_64 random(11);
  for (int i = 0; i < 300000; ++i) {
    const double value = std::bit_cast<double>(random());
    char text[64];
    std::snprintf(text, sizeof text, "%e", value);
    expect_same(text);
  }
}

TEST(FieldsReal, NearTheWritersFormTheGeneralWayDecides) {
  for (const char *text : {"1.500000e+000", "1.500000e+0",   "1.500000e+0000", "1.500000e+00x", "1.500000e+00 7",
                           "1.5000000e+00", "1.50000e+00",   "1.500000E+00",   "1.500000e00",   "-1.500000e-05",
                           "+1.500000e+00", "1,500000e+00",  "1.500000e+22",   "1.500000e+29",  "1.500000e-16",
                           "1.500000e-17",  "9.999999e+308", "4.940656e-324",  "0.000000e+00",  "-0.000000e+00"}) {
    SCOPED_TRACE(text);
    const std::string s = text;
    if (s[0] == '+') {
      // from_chars takes no leading '+'; the scanner reads it as strtod does.
      const Read got = scan(s);
      ASSERT_EQ(got.result, graphfile::FieldResult::ok);
      EXPECT_EQ(got.value, 1.5);
      continue;
    }
    if (s == "9.999999e+308") {
      EXPECT_EQ(scan(s).result, graphfile::FieldResult::too_large);
      continue;
    }
    expect_same(s);
  }
}

}  // namespace
