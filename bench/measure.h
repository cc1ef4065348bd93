// The benchmark's measuring tools: timing a step in this process, running a
// program as a child process and timing it from outside, series of rounds
// with their medians and spread, the machine's state (cores, load), and the
// figures as the tables show them.
#ifndef GRAPHFILE_BENCH_MEASURE_H
#define GRAPHFILE_BENCH_MEASURE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

constexpr double mib = 1024.0 * 1024.0;

// Writes "PROGRAM: what" to standard error, PROGRAM the name this program
// was started by (graphfile_bench), and ends the process.
[[noreturn]] void fail(const std::string &what);

// --- timing ------------------------------------------------------------------

struct Sample {
  double wall = 0;    // seconds
  double cpu = 0;     // seconds of CPU time (user and kernel)
  double kernel = 0;  // of it, seconds in the kernel (page faults, copies into and out of the page cache)
};

// Runs `work` once in this process and times it.
Sample timed(const std::function<void()> &work);

// Seconds on the system's monotonic clock, the same clock in every process.
double monotonic_now();

// The rounds of one figure.
struct Series {
  std::vector<double> wall, cpu, kernel;
  void add(const Sample &s);
  bool empty() const { return wall.empty(); }
  double med() const;  // median wall-clock time; NaN when empty
  double med_cpu() const;
  double med_kernel() const;
  double min() const;  // of the wall-clock times; NaN when empty
  double max() const;
};

double median(std::vector<double> v);

// --- child processes -----------------------------------------------------------

// What a child's standard output goes to.
enum class Output { pipe, null };

struct ProcessRun {
  Sample time;         // from outside: spawn to reaped; the child's own CPU time
  double end = 0;      // monotonic_now() once it was reaped
  int exit_code = -1;  // -1 when it did not exit (a signal)
  std::string out;     // its standard output, when piped
};

// Runs argv[0] (looked up in PATH unless it holds a slash) with `argv`, the
// environment of this process with `env` set on top, standard input and
// error shared.  Fails when the program cannot be started.
ProcessRun run_process(const std::vector<std::string> &argv, Output output,
                       const std::vector<std::pair<std::string, std::string>> &env = {});

// The values of the "key value" lines of a child's output; fails, naming
// `what`, when one of `keys` is missing.
struct ChildValues {
  std::vector<std::pair<std::string, double>> values;
  double operator[](const std::string &key) const;
};
ChildValues child_values(const std::string &what, const std::string &text, const std::vector<std::string> &keys);

// --- the machine -------------------------------------------------------------

std::string cpu_model();
long online_cores();
// The cores this process may run on (sched_getaffinity).
int allowed_cores();
// The first three fields of /proc/loadavg: the load over 1, 5 and 15 minutes.
std::string load_average();

// --- figures -------------------------------------------------------------------

std::string seconds(double s);  // "2.52 ms", "167 ms", "1.70 s"; "-" for NaN
std::string ratio(double x, int decimals = 1);
// A ratio as a factor, "24.5×"; "-" when it is missing.
std::string times(double x, int decimals = 1);
std::string mebibytes(double bytes);
std::string power_of_ten(long long v);  // "10^6", else the number
// The median with the spread of the rounds: "167 ms (160–181 ms)".
std::string with_spread(const Series &s);
// The spread alone: "160–181 ms".
std::string spread(const Series &s);

}  // namespace bench

#endif  // GRAPHFILE_BENCH_MEASURE_H
