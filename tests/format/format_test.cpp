// Differential tests of the number forms of a ".graph" file: put_int and
// put_real must write, byte for byte, what snprintf writes for "%d" and "%e"
// in the C locale, whatever the locale of the process.
//
// Each case also checks that the writer stays inside the room numbers.h
// promises (max_int_chars, max_real_chars): the bytes after it keep a
// sentinel.
#include "format/numbers.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "process_locale.h"

namespace {

namespace format = graphfile::format;

// Makes the C locale (or another) the calling thread's locale for the
// object's life.
class ThreadLocale {
 public:
  explicit ThreadLocale(const char *name) : locale_(::newlocale(LC_ALL_MASK, name, nullptr)) {
    if (locale_ != nullptr) previous_ = ::uselocale(locale_);
  }
  ~ThreadLocale() {
    if (locale_ != nullptr) {
      ::uselocale(previous_);
      ::freelocale(locale_);
    }
  }
  ThreadLocale(const ThreadLocale &) = delete;
  ThreadLocale &operator=(const ThreadLocale &) = delete;
  bool ok() const { return locale_ != nullptr; }

 private:
  locale_t locale_;
  locale_t previous_ = nullptr;
};

constexpr char sentinel = '\x7f';
constexpr std::size_t room = 64;

std::string printf_int(int value) {
  char buf[room];
  const int n = std::snprintf(buf, sizeof buf, "%d", value);
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string printf_real(double value) {
  char buf[room];
  const int n = std::snprintf(buf, sizeof buf, "%e", value);
  return std::string(buf, static_cast<std::size_t>(n));
}

// The text the writer gives, or a description of how it broke its bounds.
template <class T>
std::string ours(char *(*put)(char *, T), T value, std::size_t max_chars) {
  std::array<char, room> buf;
  buf.fill(sentinel);
  const char *end = put(buf.data(), value);
  if (end < buf.data() + 1 || end > buf.data() + max_chars) {
    return "<end pointer at offset " + std::to_string(end - buf.data()) + ">";
  }
  for (std::size_t i = max_chars; i < room; ++i) {
    if (buf[i] != sentinel) return "<wrote past its room at offset " + std::to_string(i) + ">";
  }
  return std::string(static_cast<const char *>(buf.data()), end);
}

std::string describe(double v) {
  char buf[room];
  std::snprintf(buf, sizeof buf, "%a", v);
  return std::string(buf) + " (bits " + std::to_string(std::bit_cast<std::uint64_t>(v)) + ")";
}

// Compares many values and keeps the first few mismatches for the report.
class Differential {
 public:
  void real(double v) {
    const std::string want = printf_real(v);
    const std::string got = ours(format::put_real, v, format::max_real_chars);
    if (got != want) miss(describe(v), want, got);
    ++checked_;
  }
  void integer(int v) {
    const std::string want = printf_int(v);
    const std::string got = ours(format::put_int, v, format::max_int_chars);
    if (got != want) miss(std::to_string(v), want, got);
    ++checked_;
  }
  // A value and its two neighbours.
  void real_around(double v) {
    real(std::nextafter(v, -HUGE_VAL));
    real(v);
    real(std::nextafter(v, HUGE_VAL));
  }

  void expect_none() const {
    ASSERT_GT(checked_, 0u);
    EXPECT_EQ(mismatches_, 0u) << mismatches_ << " of " << checked_ << " values differ; first:\n" << first_;
  }

 private:
  void miss(const std::string &value, const std::string &want, const std::string &got) {
    if (++mismatches_ <= 10) first_ += "  " + value + ": printf \"" + want + "\", ours \"" + got + "\"\n";
  }
  std::size_t checked_ = 0;
  std::size_t mismatches_ = 0;
  std::string first_;
};

double from_text(const std::string &text) {
  return std::strtod(text.c_str(), nullptr);
}

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(c_locale_.ok()); }
  ThreadLocale c_locale_{"C"};
  Differential diff_;
};

TEST_F(FormatTest, IntegersMatchPrintfAtEveryBoundary) {
  const int fixed[] = {0, 1, -1, 9, -9, INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
  for (int v : fixed) diff_.integer(v);
  // Each change of digit count, from both sides, with both signs.
  for (long long p = 10; p <= INT_MAX; p *= 10) {
    for (long long v : {p - 1, p, p + 1}) {
      diff_.integer(static_cast<int>(v));
      diff_.integer(static_cast<int>(-v));
    }
  }
  // Every power of two and its neighbours.
  for (int k = 0; k < 31; ++k) {
    const long long p = 1LL << k;
    for (long long v : {p - 1, p, p + 1}) {
      if (v <= INT_MAX) diff_.integer(static_cast<int>(v));
      if (-v >= INT_MIN) diff_.integer(static_cast<int>(-v));
    }
  }
  diff_.expect_none();
}

TEST_F(FormatTest, RandomIntegersMatchPrintf) {
  std::mt19937 rng(20240601);
  // Uniform over all ints (mostly ten digits), then uniform over digit counts.
  std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
  for (int i = 0; i < 2'000'000; ++i) diff_.integer(any(rng));
  std::uniform_int_distribution<int> digits(1, 9);
  for (int i = 0; i < 500'000; ++i) {
    const int d = digits(rng);
    int hi = 1;
    for (int j = 0; j < d; ++j) hi *= 10;
    const int v = std::uniform_int_distribution<int>(-hi + 1, hi - 1)(rng);
    diff_.integer(v);
  }
  diff_.expect_none();
}

TEST_F(FormatTest, RandomBitPatternsMatchPrintf) {
  // Every exponent, both signs, subnormals, infinities and NaNs with all
  // kinds of payload come up.
  std::mt19937_64 rng(0x6772617068ULL);
  for (int i = 0; i < 2'000'000; ++i) diff_.real(std::bit_cast<double>(rng()));
  diff_.expect_none();
}

TEST_F(FormatTest, ValuesReadFromSevenDigitTextsMatchPrintf) {
  // Every real read from a graph file is the reading of a seven-digit
  // decimal, and so is every real saved again after a load: at every
  // exponent, the readings of such texts and their neighbours, which are not.
  std::mt19937 rng(29);
  for (int exponent = -330; exponent <= 310; ++exponent) {
    for (int i = 0; i < 1500; ++i) {
      const int mantissa = 1000000 + static_cast<int>(rng() % 9000000);
      char text[40];
      std::snprintf(text, sizeof text, "%s%d.%06de%d", rng() % 2 ? "-" : "", mantissa / 1000000, mantissa % 1000000,
                    exponent);
      diff_.real_around(from_text(text));
    }
  }
  // Short decimals as people write them: money, percentages, coordinates.
  for (int i = 0; i < 200000; ++i) {
    diff_.real(i / 100.0);
    diff_.real(-i / 1000.0);
    diff_.real(i * 25.0);
  }
  diff_.expect_none();
}

// Whether a file keeps a value, against printf's "%e" read back by strtod:
// seven-digit readings and their neighbours at every exponent, and random
// bit patterns.
TEST(FormatKept, AValueIsKeptExactlyWhenPrintfsTextReadsBackAsIt) {
  const auto printf_keeps = [](double v) {
    if (!std::isfinite(v)) return true;
    char text[40];
    std::snprintf(text, sizeof text, "%e", v);
    return std::strtod(text, nullptr) == v;
  };
  std::mt19937_64 rng(0x6b657074ULL);
  long differ = 0, kept = 0;
  const auto check = [&](double v) {
    const bool ours = format::kept_by_text(v);
    kept += ours;
    if (ours != printf_keeps(v) && ++differ <= 5) ADD_FAILURE() << std::hexfloat << v;
  };
  for (int exponent = -330; exponent <= 310; ++exponent) {
    for (int i = 0; i < 50; ++i) {
      char text[40];
      std::snprintf(text, sizeof text, "%d.%06de%d", 1 + static_cast<int>(rng() % 9), static_cast<int>(rng() % 1000000),
                    exponent);
      const double v = std::strtod(text, nullptr);
      for (const double near : {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL), -v}) check(near);
    }
  }
  for (int i = 0; i < 200000; ++i) check(std::bit_cast<double>(rng()));
  EXPECT_EQ(differ, 0);
  EXPECT_GT(kept, 0);
}

TEST_F(FormatTest, ExactTiesAtTheSixthDigitMatchPrintf) {
  // A tie is a double whose exact decimal value has eight significant digits,
  // the last a 5: printf rounds it half to even, and its two neighbours
  // round down and up.  With m = q * 5^j an eight-digit number ending in 5
  // (q odd), m * 10^s is a double exactly when s >= -j and the odd part
  // q * 5^(j+s) fits in 53 bits: the value is q * 5^(j+s) * 2^s.
  std::mt19937_64 rng(7);
  int ties = 0;
  std::uint64_t five_j = 1;
  for (int j = 1; five_j * 5 < 100'000'000; ++j) {
    five_j *= 5;
    const std::uint64_t q_lo = (10'000'000 + five_j - 1) / five_j;
    const std::uint64_t q_hi = 99'999'999 / five_j;
    std::uniform_int_distribution<std::uint64_t> pick(q_lo, q_hi);
    for (int i = 0; i < 1500; ++i) {
      const std::uint64_t q = pick(rng) | 1;
      if (q > q_hi) continue;
      std::uint64_t odd = q;
      for (int s = -j; odd < (1ULL << 53); ++s) {
        if (s + j > 0) odd *= 5;
        if (odd >= (1ULL << 53)) break;
        const double v = std::ldexp(static_cast<double>(odd), s);
        diff_.real_around(v);
        diff_.real_around(-v);
        ++ties;
      }
    }
  }
  EXPECT_GT(ties, 100'000);
  // Some written out: 10000005 and 10000015 round to even, 99999995 into
  // the next exponent; 2^-11 is 4.8828125e-04 and 1000 * 2^-11 4.8828125e-01.
  for (double v : {10000005.0, 10000015.0, 12345675.0, 99999995.0, 0.00048828125, 0.48828125}) {
    diff_.real_around(v);
  }
  diff_.expect_none();
}

TEST_F(FormatTest, NearTiesAcrossTheWholeRangeMatchPrintf) {
  // Decimal texts that stop half-way after the sixth digit, like 1.0000005
  // or 2.5000005e-7, read as the nearest double, which falls on either
  // side of the tie; and the nines that round up into the next exponent.
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> digits(1'000'000, 9'999'999);
  char text[64];
  for (int e = -324; e <= 308; ++e) {
    for (int i = 0; i < 40; ++i) {
      const int d = digits(rng);
      std::snprintf(text, sizeof text, "%d.%06d5e%d", d / 1'000'000, d % 1'000'000, e);
      diff_.real_around(from_text(text));
      std::snprintf(text, sizeof text, "%d.%06d4999999999e%d", d / 1'000'000, d % 1'000'000, e);
      diff_.real(from_text(text));
      std::snprintf(text, sizeof text, "%d.%06d5000000001e%d", d / 1'000'000, d % 1'000'000, e);
      diff_.real(from_text(text));
    }
    for (const char *form : {"1.0000005e%d", "2.5000005e%d", "9.9999995e%d", "9.9999996e%d", "9.9999994e%d",
                             "9.999999e%d", "1.000000e%d"}) {
      std::snprintf(text, sizeof text, form, e);
      diff_.real_around(from_text(text));
    }
  }
  diff_.expect_none();
}

TEST_F(FormatTest, SubnormalsAndLimitsMatchPrintf) {
  for (double v : {DBL_TRUE_MIN, 2 * DBL_TRUE_MIN, 3 * DBL_TRUE_MIN, DBL_MIN, DBL_MAX, DBL_EPSILON, 1.0, 0.5}) {
    diff_.real_around(v);
    diff_.real_around(-v);
  }
  diff_.real(std::nextafter(DBL_MIN, 0.0));  // the largest subnormal
  diff_.real(-std::nextafter(DBL_MIN, 0.0));
  std::mt19937_64 rng(3);
  const std::uint64_t mantissa = (1ULL << 52) - 1;
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t bits = rng();
    diff_.real(std::bit_cast<double>(bits & mantissa));                       // subnormal
    diff_.real(std::bit_cast<double>((bits & mantissa) | (1ULL << 63)));      // negative subnormal
    diff_.real(std::bit_cast<double>((bits & mantissa) | (0x7FEULL << 52)));  // top binade
    diff_.real(std::bit_cast<double>((bits & mantissa) | (0x001ULL << 52)));  // bottom normal binade
  }
  diff_.expect_none();
}

TEST_F(FormatTest, PowersOfTenAndTwoMatchPrintf) {
  char text[32];
  for (int e = -324; e <= 308; ++e) {
    std::snprintf(text, sizeof text, "1e%d", e);
    diff_.real_around(from_text(text));
    diff_.real_around(-from_text(text));
  }
  for (int k = -1074; k <= 1023; ++k) diff_.real_around(std::ldexp(1.0, k));
  diff_.expect_none();
}

TEST_F(FormatTest, ZerosInfinitiesAndNaNsMatchPrintf) {
  const double inf = std::numeric_limits<double>::infinity();
  const double qnan = std::numeric_limits<double>::quiet_NaN();
  const double snan = std::numeric_limits<double>::signaling_NaN();
  const struct {
    double value;
    const char *text;
  } cases[] = {
      {0.0, "0.000000e+00"},
      {-0.0, "-0.000000e+00"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::copysign(qnan, 1.0), "nan"},
      {std::copysign(qnan, -1.0), "-nan"},
      {std::copysign(snan, 1.0), "nan"},
      {std::copysign(snan, -1.0), "-nan"},
      {std::bit_cast<double>(0x7FF0000000000001ULL), "nan"},
      {std::bit_cast<double>(0xFFFFFFFFFFFFFFFFULL), "-nan"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(describe(c.value));
    EXPECT_EQ(ours(format::put_real, c.value, format::max_real_chars), c.text);
    diff_.real(c.value);
  }
  diff_.expect_none();
}

TEST_F(FormatTest, TheLongestTextsFitTheirRoom) {
  EXPECT_EQ(ours(format::put_int, INT_MIN, format::max_int_chars), "-2147483648");
  EXPECT_EQ(ours(format::put_real, -DBL_MAX, format::max_real_chars), "-1.797693e+308");
  EXPECT_EQ(ours(format::put_real, -DBL_TRUE_MIN, format::max_real_chars), "-4.940656e-324");
  EXPECT_EQ(ours(format::put_real, -9.9999996e-100, format::max_real_chars), "-1.000000e-99");
  EXPECT_EQ(ours(format::put_real, 9.9999996e99, format::max_real_chars), "1.000000e+100");
}

// The forms do not follow the locale: under a locale with a decimal comma
// the writer still writes a point, where snprintf would write a comma.
TEST(FormatLocaleTest, ADecimalCommaLocaleChangesNothing) {
  const fixture::ProcessLocale german("de_DE.UTF-8");
  if (!german.ok()) GTEST_SKIP() << "no de_DE.UTF-8 locale (LOCPATH points at the test locales)";
  ASSERT_EQ(printf_real(1.5), "1,500000e+00") << "the locale is not in use";
  std::mt19937_64 rng(5);
  int differ = 0;
  for (int i = 0; i < 10'000; ++i) {
    const double v = std::bit_cast<double>(rng());
    std::string want = printf_real(v);
    for (char &c : want) {
      if (c == ',') c = '.';
    }
    if (ours(format::put_real, v, format::max_real_chars) != want) ++differ;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(ours(format::put_real, 1.5, format::max_real_chars), "1.500000e+00");
  EXPECT_EQ(ours(format::put_int, -1234567, format::max_int_chars), "-1234567");
}

}  // namespace
