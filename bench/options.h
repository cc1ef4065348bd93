// The benchmarks' command lines: walking the options and reading their
// values, for graphfile_bench and graphfile_flood_bench alike.  Every
// failure ends the program through bench::fail, naming the option.
#ifndef GRAPHFILE_BENCH_OPTIONS_H
#define GRAPHFILE_BENCH_OPTIONS_H

#include <string>
#include <vector>

namespace bench {

// The options of a command line one at a time: next() moves to each,
// option() is it, and value() takes the argument after it as its value.
class CommandLine {
 public:
  CommandLine(int argc, char **argv) : argc_(argc), argv_(argv) {}
  bool next();
  const std::string &option() const { return option_; }
  std::string value();

 private:
  int argc_;
  char **argv_;
  int at_ = 0;
  std::string option_;
};

// A count of 1 up to `most`, written as an integer or as a power of ten
// such as 1e6.
long long parse_count(const std::string &option, const std::string &text, double most = 1e9);

// A number of rounds, 0 to 1000.
int parse_rounds(const std::string &option, const std::string &text);

// A comma-separated list of counts, at least one.
std::vector<long long> parse_counts(const std::string &option, const std::string &text, double most = 1e9);

}  // namespace bench

#endif  // GRAPHFILE_BENCH_OPTIONS_H
