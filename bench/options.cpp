/*
 * Walks argv with one index that next() and value() both advance, and parses option values with
 * strtod and strtol, calling fail() on leftover characters or a number out of range.
 */
#include "options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "measure.h"

namespace bench {

bool CommandLine::next() {
  // at_ starts at 0, so the first call already steps past the program's name.
  if (++at_ >= argc_) return false;
  option_ = argv_[at_];
  return true;
}

std::string CommandLine::value() {
  if (at_ + 1 >= argc_) fail("missing value for " + option_);
  // Steps over the value, so that next() does not take it for an option.
  return argv_[++at_];
}

long long parse_count(const std::string &option, const std::string &text, double most) {
  char *end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);  // takes 1e6 as well as 1000000
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < 1 || v > most) fail("bad value for " + option);
  return std::llround(v);
}

int parse_rounds(const std::string &option, const std::string &text) {
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || v < 0 || v > 1000) fail("bad value for " + option);
  return static_cast<int>(v);
}

std::vector<long long> parse_counts(const std::string &option, const std::string &text, double most) {
  std::vector<long long> out;
  std::istringstream in(text);
  // An empty item, as in "1,,2", fails inside parse_count; an empty text gives no item and fails
  // below.
  for (std::string item; std::getline(in, item, ',');) out.push_back(parse_count(option, item, most));
  if (out.empty()) fail("bad value for " + option);
  return out;
}

}  // namespace bench
