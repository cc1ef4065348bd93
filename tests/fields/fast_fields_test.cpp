// The quick field readers against Fields: whatever a quick function takes,
// it reads as Fields reads it, bit for bit, and it ends where Fields ends.
// Each text sits in whole lines followed by the reader's padding, as the
// loader hands them out; the padding holds NULs, digits or blanks, so a
// function that reads past a line's feed as if it were still the line shows.
#include <gtest/gtest.h>

#include <locale.h>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "read/fields.h"
#include "read/line_reader.h"
#include "read/quick_fields.h"

namespace {

namespace fast = graphfile::quick;
using graphfile::FieldResult;
using graphfile::Fields;

// The sanitizers' build, without optimisation, is many times slower: it
// sweeps fewer values and mutates fewer lines.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr int slow_build = 1;
#else
constexpr int slow_build = 0;
#endif

constexpr char fills[] = {'\0', '7', ' ', '\n'};

// `text` followed by the reader's padding, made of `fill`.
std::string padded(std::string_view text, char fill = '\0') {
  std::string block(text);
  block.append(graphfile::LineReader::padding, fill);
  return block;
}

std::uint64_t bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// Where a quick field function stopped, as an offset from `start`, when the
// line's function would go on from there: at one space or the line feed.
std::optional<std::size_t> taken_at(const char *start, const char *stop) {
  if (stop == nullptr || (*stop != ' ' && *stop != '\n')) return std::nullopt;
  return static_cast<std::size_t>(stop - start);
}

// What Fields reads from the start of `text` with `read` (Fields::integer
// or Fields::real), and how many bytes it took.
template <class T>
struct FieldsRead {
  FieldResult result;
  T value;
  std::size_t used;
};
template <class T>
FieldsRead<T> fields_read(std::string_view text, FieldResult (Fields::*read)(T &)) {
  Fields fields(text);
  T value = 0;
  const FieldResult result = (fields.*read)(value);
  return {result, value, text.size() - fields.rest().size()};
}
FieldsRead<int> fields_integer(std::string_view text) {
  return fields_read(text, &Fields::integer);
}
FieldsRead<double> fields_real(std::string_view text) {
  return fields_read(text, &Fields::real);
}

// strtod in a C locale of the test's own.
#if defined(_WIN32)
// MinGW's strtod, which reads hexadecimal reals (msvcrt's does not), in a
// C locale of this thread's own for each call.
extern "C" double __mingw_strtod(const char *text, char **stop);
class CStrtod {
 public:
  std::pair<double, std::size_t> operator()(const char *text) const {
    const int per_thread = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    char *stop = nullptr;
    const double value = ::__mingw_strtod(text, &stop);
    std::setlocale(LC_NUMERIC, previous.c_str());
    ::_configthreadlocale(per_thread);
    return {value, static_cast<std::size_t>(stop - text)};
  }
};
#else
class CStrtod {
 public:
  CStrtod() : locale_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
  ~CStrtod() { ::freelocale(locale_); }
  CStrtod(const CStrtod &) = delete;
  CStrtod &operator=(const CStrtod &) = delete;
  // The value and the bytes used; `text` must be NUL-terminated after the field.
  std::pair<double, std::size_t> operator()(const char *text) const {
    char *stop = nullptr;
    const double value = ::strtod_l(text, &stop, locale_);
    return {value, static_cast<std::size_t>(stop - text)};
  }

 private:
  locale_t locale_;
};
#endif

// fast::integer on `field` followed by `after`, a line feed and the
// padding: when taken, the same value and the same end as Fields.  Returns
// whether it was taken.
bool expect_integer_as_fields(const std::string &field, char after = '\n', char fill = '\0') {
  const std::string block = padded(field + after + "\n", fill);
  int value = -5555;
  const auto at = taken_at(block.data(), fast::integer(block.data(), value));
  if (!at) return false;
  const FieldsRead<int> want = fields_integer(std::string_view(block).substr(0, field.size() + 1));
  EXPECT_EQ(want.result, FieldResult::ok) << '"' << field << '"';
  EXPECT_EQ(value, want.value) << '"' << field << '"';
  EXPECT_EQ(*at, want.used) << '"' << field << '"';
  return true;
}

TEST(FastInteger, EveryValueOfUpToEightDigitsReadsAsFields) {
  // One buffer, rewritten in place: what a longer number left behind after
  // the current one's line feed is the padding.
  const int step = slow_build ? 13 : 1;
  std::string block = padded(std::string(16, '\n'), '5');
  char *const start = block.data();
  for (int value = -10000000; value <= 10000000; value += step) {
    char *end = std::to_chars(start, start + 12, value).ptr;
    end[0] = (value & 1) != 0 ? ' ' : '\n';
    end[1] = '\n';
    int got = -5555;
    const char *stop = fast::integer(start, got);
    const FieldsRead<int> want = fields_integer(std::string_view(start, static_cast<std::size_t>(end - start) + 1));
    ASSERT_EQ(stop, end) << value;
    ASSERT_EQ(got, value);
    ASSERT_EQ(want.value, value);
    ASSERT_EQ(want.used, static_cast<std::size_t>(end - start)) << value;
  }
}

TEST(FastInteger, EightAndNineDigitsLeadingZerosAndTheLargestTaken) {
  std::mt19937 random(41);
  std::vector<std::string> fields = {"999999999",  "-999999999", "100000000", "-100000000", "99999999",
                                     "-99999999",  "10000000",   "-10000000", "00000000",   "000000000",
                                     "-000000000", "0",          "-0",        "007",        "-007",
                                     "00000001",   "000000001",  "-00000012", "012345678"};
  for (int i = 0; i < 20000; ++i) {
    const int digits = 8 + static_cast<int>(random() % 2);
    std::string field = random() % 2 == 0 ? "-" : "";
    for (int d = 0; d < digits; ++d) field += static_cast<char>('0' + random() % 10);
    fields.push_back(field);
  }
  for (int value : {0, 1, 42, 1234567, 7654321}) {
    // Zeros before it up to nine digits in all.
    for (std::string field = std::to_string(value); field.size() <= 9; field.insert(0, "0")) {
      fields.push_back(field);
      fields.push_back("-" + field);
    }
  }
  for (const std::string &field : fields) {
    for (const char after : {' ', '\n'}) {
      for (const char fill : fills) {
        ASSERT_TRUE(expect_integer_as_fields(field, after, fill)) << '"' << field << "\" is not taken";
      }
    }
  }
}

TEST(FastInteger, OtherFormsAreLeftToFields) {
  // Each as the only field of a line, and as the first of two: the line's
  // functions decline them, whatever a field's function returned.
  std::vector<std::string> fields = {
      "1234567890", "0000000001", "-1234567890", "2147483647", "-2147483648", "99999999999999999999",
      "+1",         "+0",         "+-1",         "-+1",        "--1",         "-",
      "",           "1-",         "12x",         "x12",        "1.5",         "1e3",
      "0x10",       "١",          "1\t",         "1\r",        "1\v",         "1\f",
      "12\x01",     "12\x7f",     "-\x01",       "12345678x",  "123456789x",  "x23456789",
      "1234567x9",  "-12345678x"};
  fields.push_back(std::string("12") + '\0');
  fields.push_back(std::string(1, '\0') + "12");
  for (const std::string &field : fields) {
    SCOPED_TRACE('"' + field + '"');
    std::vector<std::string> lines = {field + " 5\n", "5 " + field + "\n"};
    if (!field.empty()) lines.push_back(field + "\n");  // an empty line is a line without integers
    for (const char fill : fills) {
      for (const std::string &line : lines) {
        const std::string block = padded(line, fill);
        int values[2] = {-5555, -5555};
        EXPECT_EQ(fast::int_line(block.data(), values, 2), nullptr) << ::testing::PrintToString(line);
      }
      // A field's function may stop at a byte the line's function refuses,
      // never take the field as complete.
      EXPECT_FALSE(expect_integer_as_fields(field, '\n', fill));
    }
  }
}

// The writer's form of m * 10^(exponent - 6), m of seven digits.
std::string writers_real(bool negative, int mantissa, int exponent) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%s%d.%06de%c%02d", negative ? "-" : "", mantissa / 1000000,
                      mantissa % 1000000, exponent < 0 ? '-' : '+', std::abs(exponent));
  return text;
}

// fast::real on `field`: when taken, the same double as Fields and as the C
// library's strtod, and the same end.  Returns whether it was taken.
bool expect_real_as_fields(const CStrtod &strtod, const std::string &field, char after = '\n', char fill = '\0') {
  const std::string block = padded(field + after + "\n", fill);
  double value = -5555;
  const auto at = taken_at(block.data(), fast::real(block.data(), value));
  if (!at) return false;
  const FieldsRead<double> want = fields_real(std::string_view(block).substr(0, field.size() + 1));
  EXPECT_EQ(want.result, FieldResult::ok) << field;
  EXPECT_EQ(bits(value), bits(want.value)) << field;
  EXPECT_EQ(*at, want.used) << field;
  const auto [c_value, c_used] = strtod(field.c_str());
  EXPECT_EQ(bits(value), bits(c_value)) << field;
  EXPECT_EQ(*at, c_used) << field;
  return true;
}

TEST(FastReal, TheWritersFormReadsAsFieldsAndStrtodAtEveryExponent) {
  const CStrtod strtod;
  std::mt19937 random(43);
  const int per_exponent = slow_build ? 60 : 600;
  for (int exponent = -99; exponent <= 99; ++exponent) {
    SCOPED_TRACE(exponent);
    // m * 10^k with |k| <= 22 is the form the quick way takes.
    const int k = exponent - 6;
    const bool in_range = k >= -22 && k <= 22;
    std::vector<int> mantissas = {0, 1000000, 1000001, 9999999, 5000000, 4999999, 1234567, 2500000, 7777777};
    for (int i = 0; i < per_exponent; ++i) mantissas.push_back(1000000 + static_cast<int>(random() % 9000000));
    for (const int mantissa : mantissas) {
      for (const bool negative : {false, true}) {
        const std::string field = writers_real(negative, mantissa, exponent);
        const char after = random() % 2 == 0 ? ' ' : '\n';
        const char fill = fills[random() % std::size(fills)];
        const bool taken = expect_real_as_fields(strtod, field, after, fill);
        if (in_range) {
          ASSERT_TRUE(taken) << field;
        }
      }
    }
  }
}

TEST(FastReal, NegativeZeroAndTheEdgesOfTheExactRange) {
  const CStrtod strtod;
  std::mt19937 random(47);
  std::vector<std::string> fields = {"-0.000000e+00", "0.000000e+00", "-0.000000e-16", "0.000000e+28"};
  // k = -22 and k = 22, and the exponents just beyond them.
  for (const int exponent : {-17, -16, -15, 27, 28, 29}) {
    for (const int mantissa : {1000000, 9999999, 4503599, 9007199, 1844674}) {
      fields.push_back(writers_real(false, mantissa, exponent));
      fields.push_back(writers_real(true, mantissa, exponent));
    }
    for (int i = 0; i < 2000; ++i) {
      fields.push_back(writers_real(random() % 2 == 0, 1000000 + static_cast<int>(random() % 9000000), exponent));
    }
  }
  for (const std::string &field : fields) {
    for (const char fill : fills) (void)expect_real_as_fields(strtod, field, ' ', fill);
  }
  // -0 keeps its sign.
  const std::string block = padded("-0.000000e+00\n");
  double value = 1;
  ASSERT_NE(fast::reals(block.data(), &value, 1), nullptr);
  EXPECT_EQ(bits(value), bits(-0.0));
}

TEST(FastReal, OtherFormsAreLeftToFields) {
  const CStrtod strtod;
  std::vector<std::string> fields = {"1.500000e+100",
                                     "1.500000e-100",
                                     "1.500000e+000",
                                     "1.500000e+0",
                                     "1.500000e+",
                                     "1.500000e",
                                     "1.50000e+00",
                                     "1.5000000e+00",
                                     "1.500000E+00",
                                     "1.500000e00",
                                     "1.500000e 00",
                                     "1.500000e*00",
                                     "+1.500000e+00",
                                     "--1.500000e+00",
                                     "-+1.500000e+00",
                                     "1,500000e+00",
                                     "15.00000e-01",
                                     ".1500000e+01",
                                     "1.5",
                                     "1",
                                     "0",
                                     "-0",
                                     "1e5",
                                     "0x1.8p+0",
                                     "0X1P-2",
                                     "inf",
                                     "-inf",
                                     "nan",
                                     "-nan",
                                     "Infinity",
                                     "1.500000e+00x",
                                     "1.500000e+001",
                                     "1.500000e+2x",
                                     "1.5000x0e+00",
                                     "a.500000e+00",
                                     "1.500000f+00",
                                     "1.500000e+0a",
                                     "1.500000e-1\x01",
                                     "1.500000e+00\t",
                                     "1.500000e+00\r",
                                     "-",
                                     "",
                                     "1.500000e+29",
                                     "9.999999e-17"};
  fields.push_back(std::string("1.500000e+00") + '\0');
  fields.push_back(std::string("1.500") + '\0' + "00e+00");
  for (const std::string &field : fields) {
    SCOPED_TRACE(field);
    for (const char fill : fills) {
      const std::pair<std::string, int> lines[] = {
          {field + "\n", 1}, {field + " 1.000000e+00\n", 2}, {"1.000000e+00 " + field + "\n", 2}};
      for (const auto &[line, count] : lines) {
        const std::string block = padded(line, fill);
        double values[2] = {};
        EXPECT_EQ(fast::reals(block.data(), values, count), nullptr) << ::testing::PrintToString(line);
      }
      EXPECT_FALSE(expect_real_as_fields(strtod, field, '\n', fill));
    }
  }
}

TEST(FastToken, NamesOfAnyBytesAboveTheBlankReadAsFields) {
  std::vector<std::string> names = {"A",
                                    "AB",
                                    "Zürich",
                                    "日本語の名前",
                                    "\x7f",
                                    "a\x7f-b",
                                    "\xff\xfe\x80",
                                    "-1",
                                    "1.500000e+00",
                                    "+",
                                    "name-with-many-bytes-beyond-eight",
                                    "#!$%&'()*,./:;<=>?@[]^_`{|}~"};
  for (std::size_t size = 1; size <= 40; ++size) names.push_back(std::string(size, 'n'));
  for (const std::string &name : names) {
    for (const char after : {' ', '\n'}) {
      for (const char fill : fills) {
        SCOPED_TRACE(name);
        const std::string block = padded(name + after + "\n", fill);
        std::string_view got;
        const auto at = taken_at(block.data(), fast::token(block.data(), got));
        ASSERT_TRUE(at.has_value());
        Fields fields(std::string_view(block).substr(0, name.size() + 1));
        std::string_view want;
        ASSERT_TRUE(fields.token(want));
        EXPECT_EQ(got, want);
        EXPECT_EQ(got.data(), block.data());
        EXPECT_EQ(*at, name.size());
      }
    }
  }
}

TEST(FastToken, ControlBytesAndBlanksEndTheQuickWay) {
  // Fields takes control bytes other than blanks as part of a name; the
  // quick way stops at them, and the line is declined.
  for (int c = 0; c < 0x20; ++c) {
    if (c == '\n') continue;  // it ends the line
    for (const std::string &line :
         {"a" + std::string(1, static_cast<char>(c)) + "b\n", std::string(1, static_cast<char>(c)) + "ab\n",
          "ab" + std::string(1, static_cast<char>(c)) + "\n"}) {
      SCOPED_TRACE(c);
      const std::string block = padded(line);
      std::string_view name;
      int type = -5555;
      EXPECT_EQ(fast::names_then_ints(block.data(), &name, 1, &type, 1), nullptr);
    }
  }
}

// ---------------------------------------------------------------------------
// Whole lines in the writer's forms, mutated at random: whenever a line's
// quick function takes one, a reference reading it with Fields as the
// line-by-line way does must take it too, with the same values.

enum class Shape { names_then_ints, int_line, optional_ints, reals };

struct LineKind {
  const char *what;
  Shape shape;
  int names;
  int count;  // integers, or reals
};

constexpr LineKind line_kinds[] = {
    {"a node's first line", Shape::names_then_ints, 1, 1},
    {"an arc's first line", Shape::names_then_ints, 3, 4},
    {"a node's display line", Shape::int_line, 0, 6},
    {"integers after the last name", Shape::optional_ints, 0, 4},
    {"an arc's reals", Shape::reals, 0, 7},
    {"a node's demand", Shape::reals, 0, 1},
};

constexpr int unset = -5555;

struct Reading {
  std::vector<std::string> names;
  std::vector<int> ints;  // `unset` from the first one the line lacks
  std::vector<std::uint64_t> reals;
};

// The line-by-line way: names required; then optional integers that stop
// at the end of the line, the rest of the line ignored after the last; or
// reals, all required.  Every number is its whole field.  A line holding a
// NUL, or anything that would be reported, is no reading.
std::optional<Reading> reference(const LineKind &kind, std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  Fields fields(line);
  Reading out;
  for (int k = 0; k < kind.names; ++k) {
    std::string_view name;
    if (!fields.token(name)) return std::nullopt;
    out.names.emplace_back(name);
  }
  if (kind.shape == Shape::reals) {
    for (int k = 0; k < kind.count; ++k) {
      double value = 0;
      if (fields.real(value) != FieldResult::ok) return std::nullopt;
      out.reals.push_back(bits(value));
    }
    return out;
  }
  out.ints.assign(static_cast<std::size_t>(kind.count), unset);
  for (int &value : out.ints) {
    const FieldResult result = fields.integer(value);
    if (result == FieldResult::missing) break;
    if (result != FieldResult::ok) return std::nullopt;
  }
  return out;
}

// The quick function for `kind` on `block`: its reading and where it ended,
// or nothing when it declined.
std::optional<std::pair<Reading, const char *>> quick(const LineKind &kind, const std::string &block) {
  std::string_view names[3];
  int ints[6] = {unset, unset, unset, unset, unset, unset};
  double reals[7] = {};
  const char *p = block.data();
  switch (kind.shape) {
    case Shape::names_then_ints:
      p = fast::names_then_ints(p, names, kind.names, ints, kind.count);
      break;
    case Shape::int_line:
      p = fast::int_line(p, ints, kind.count);
      break;
    case Shape::optional_ints:
      p = fast::optional_ints(p, ints, kind.count);
      break;
    case Shape::reals:
      p = fast::reals(p, reals, kind.count);
      break;
  }
  if (p == nullptr) return std::nullopt;
  Reading out;
  for (int k = 0; k < kind.names; ++k) out.names.emplace_back(names[k]);
  if (kind.shape == Shape::reals) {
    for (int k = 0; k < kind.count; ++k) out.reals.push_back(bits(reals[k]));
  } else {
    out.ints.assign(ints, ints + kind.count);
  }
  return std::pair{out, p};
}

class LineMaker {
 public:
  explicit LineMaker(unsigned seed) : random_(seed) {}

  int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  // A name of bytes above the blank: ASCII, UTF-8, DEL and high bytes.
  std::string name() {
    static const std::vector<std::string> pieces = {"a", "Z",  "0",    "9",    "-", "+", ".", "_",
                                                    "ü", "日", "\x7f", "\xff", "e", "x", "#"};
    std::string out;
    const int size = 1 + below(below(4) == 0 ? 24 : 8);
    while (static_cast<int>(out.size()) < size) {
      out += pieces[static_cast<std::size_t>(below(static_cast<int>(pieces.size())))];
    }
    return out;
  }

  // An integer as printf's "%d" gives it, of any number of digits.
  std::string integer() {
    const int digits = 1 + below(10);
    long long magnitude = 1;
    for (int d = 0; d < digits; ++d) magnitude *= 10;
    long long value = static_cast<long long>(random_() % static_cast<unsigned long long>(magnitude));
    if (below(2) == 0) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    if (value < -2147483648LL) value = -2147483648LL;
    return std::to_string(value);
  }

  // A real as the writer gives it ("%e"): mostly within the quick way's
  // exponents, some beyond, some not finite.
  std::string real() {
    double value = 0;
    switch (below(8)) {
      case 0:
        value = std::bit_cast<double>(static_cast<std::uint64_t>(random_()) << 32 | random_());
        break;
      case 1:
        value = below(2) == 0 ? 0.0 : -0.0;
        break;
      default: {
        const int exponent = below(60) - 25;
        value = (1000000 + below(9000000)) * std::pow(10.0, exponent - 6);
        if (below(2) == 0) value = -value;
      }
    }
    char text[40];
    (void)std::snprintf(text, sizeof text, "%e", value);
    return text;
  }

  // A line of `kind` in the writer's form, without its line feed.
  std::string line(const LineKind &kind) {
    std::string out;
    const auto field = [&out](const std::string &text) {
      if (!out.empty()) out += ' ';
      out += text;
    };
    for (int k = 0; k < kind.names; ++k) field(name());
    if (kind.shape == Shape::reals) {
      for (int k = 0; k < kind.count; ++k) field(real());
      return out;
    }
    // The writer leaves out a node's type of 0; lines may hold fewer.
    const int ints = below(3) == 0 ? below(kind.count + 1) : kind.count;
    for (int k = 0; k < ints; ++k) field(integer());
    if (kind.shape == Shape::optional_ints && !out.empty()) out.insert(0, " ");
    return out;
  }

  // One change that the writer never makes.
  void mutate(std::string &line) {
    static const char pool[] =
        "\t\r\v\f \0+-.eEx\x01\x7f\xc3"
        "09\n";
    static const std::string bytes(pool, sizeof pool - 1);
    const auto at = [&](std::size_t extra) {
      const std::size_t places = line.size() + extra;
      return places == 0 ? 0 : static_cast<std::size_t>(below(static_cast<int>(places)));
    };
    switch (below(11)) {
      case 0:
        line.insert(at(1), 1, bytes[static_cast<std::size_t>(below(static_cast<int>(bytes.size())))]);
        break;
      case 1:
        if (!line.empty()) line[at(0)] = bytes[static_cast<std::size_t>(below(static_cast<int>(bytes.size())))];
        break;
      case 2:
        if (!line.empty()) line.erase(at(0), 1);
        break;
      case 3:
        if (const std::size_t space = line.find(' ', at(0)); space != std::string::npos) line.insert(space, " ");
        break;
      case 4:
        line.insert(0, below(2) == 0 ? " " : "\t");
        break;
      case 5:
        line += std::string(1, " \r\t\f"[below(4)]);
        break;
      case 6:
        line += std::array{" x", " 7", "x", " 1.5", "7", " -", "+"}[static_cast<std::size_t>(below(7))];
        break;
      case 7:
        if (const std::size_t space = line.rfind(' '); space != std::string::npos) line.erase(space);
        break;
      case 8:
        if (const std::size_t digit = line.find_first_of("0123456789", at(0)); digit != std::string::npos) {
          line[digit] = static_cast<char>('a' + below(26));
        }
        break;
      case 9:
        if (const std::size_t space = line.find(' ', at(0)); space != std::string::npos) line[space] = '\t';
        break;
      default:
        if (const std::size_t digit = line.find_first_of("0123456789", at(0)); digit != std::string::npos) {
          line.insert(digit, below(2) == 0 ? "+" : "0");
        }
        break;
    }
  }

 private:
  std::mt19937 random_;
};

// The quick way takes a line only in forms it reads exactly.
bool in_quick_form(const LineKind &kind, const std::string &line) {
  Fields fields(line);
  std::string_view field;
  for (int k = 0; fields.token(field); ++k) {
    if (k < kind.names) continue;
    if (kind.shape == Shape::reals) {
      if (field.size() != 12 + (field[0] == '-' ? 1U : 0U)) return false;
      const int exponent = std::atoi(std::string(field.substr(field.size() - 3)).c_str());
      if (exponent < -16 || exponent > 28) return false;
    } else if (field.size() > 9 + (field[0] == '-' ? 1U : 0U)) {
      return false;
    }
  }
  return true;
}

TEST(FastLines, WhatTheQuickWayTakesTheLineByLineWayReadsTheSame) {
  const int rounds = slow_build ? 4000 : 40000;
  for (const LineKind &kind : line_kinds) {
    SCOPED_TRACE(kind.what);
    LineMaker maker(1234);
    for (int round = 0; round < rounds; ++round) {
      std::string line = maker.line(kind);
      const bool writers = round % 4 == 0;
      if (!writers) {
        for (int m = 1 + maker.below(3); m > 0; --m) maker.mutate(line);
      }
      const std::string block = padded(line + "\n", fills[round % std::size(fills)]);
      const std::string_view first_line = std::string_view(block).substr(0, block.find('\n'));
      SCOPED_TRACE(::testing::PrintToString(std::string(first_line)));
      const auto got = quick(kind, block);
      if (writers && in_quick_form(kind, line)) {
        ASSERT_TRUE(got.has_value()) << "the writer's form is declined";
      }
      if (!got) continue;
      const auto want = reference(kind, first_line);
      ASSERT_TRUE(want.has_value()) << "taken by the quick way, a fault for the line-by-line way";
      EXPECT_EQ(got->first.names, want->names);
      EXPECT_EQ(got->first.ints, want->ints);
      EXPECT_EQ(got->first.reals, want->reals);
      EXPECT_EQ(got->second, block.data() + first_line.size() + 1) << "not at the next line";
    }
  }
}

TEST(FastLines, OneSpaceBetweenFieldsAndNothingAfterTheLast) {
  // Lines the line-by-line way reads well, the quick way not at all: the
  // loader then reads them again, so these must decline, not half-take.
  struct Case {
    const LineKind &kind;
    std::string line;
  };
  const LineKind &node = line_kinds[0];
  const LineKind &arc = line_kinds[1];
  const LineKind &display = line_kinds[2];
  const LineKind &reals = line_kinds[4];
  const std::string r = "1.000000e+00";
  const std::string seven = r + " " + r + " " + r + " " + r + " " + r + " " + r + " " + r;
  const Case cases[] = {
      {node, "A  2"},
      {node, " A 2"},
      {node, "A 2 "},
      {node, "A\t2"},
      {node, "A 2\r"},
      {node, "A 2 x"},
      {node, "A +2"},
      {node, "A 2 3"},
      {node, "A "},
      {arc, "a t h 0 1 3 12 9"},
      {arc, "a t h 0 1 3 12 x"},
      {arc, "a t  h"},
      {arc, "a t h 0  1"},
      {arc, "a t h\t0"},
      {arc, "a t"},
      {arc, "a"},
      {display, " 1 2 3 4 5 6"},
      {display, "1 2 3 4 5 6 7"},
      {display, "1 2 3 4 5 6 "},
      {display, "1 2 3 4 5 x"},
      {display, "1 2 3 4 5 6\r"},
      {display, " "},
      {display, "\r"},
      {reals, seven + " "},
      {reals, seven + " 8"},
      {reals, " " + seven},
      {reals, r + "  " + seven.substr(r.size() + 1)},
      {reals, seven.substr(0, seven.size() - r.size() - 1)},
      {reals, seven + "\r"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.line));
    const std::string block = padded(c.line + "\n");
    ASSERT_FALSE(quick(c.kind, block).has_value());
  }
}

}  // namespace
