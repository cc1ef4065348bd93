/*
 * Measures steps run in this process and child programs run from outside, then turns the figures
 * into text for tables. A step goes through timed and a program through run_process; both yield a
 * Sample in seconds, which Series collects round by round and reduces to a median and a range. A
 * child's piped output can be parsed by child_values into named numbers. NaN stands for a missing
 * figure throughout: the reductions and lookups return it, and the time and ratio formatters print
 * it as "-". Failures that make a measurement impossible end the process through fail.
 */
#include "measure.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "files.h"

extern char **environ;

namespace bench {

// std::exit does not unwind the stack, so destructors of the callers' local objects do not run.
void fail(const std::string &what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

// --- timing ------------------------------------------------------------------

namespace {

double seconds_of(const timeval &t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// RUSAGE_SELF sums over the threads of this process and leaves out its children.
double kernel_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return seconds_of(usage.ru_stime);
}

}  // namespace

// The clock reads are nested with the wall clock innermost, so the cost of reading the other two
// stays out of the wall time. CPU time covers all threads of the process and can exceed wall time
// when `work` runs in parallel.
Sample timed(const std::function<void()> &work) {
  timespec c0{}, c1{};
  const double k0 = kernel_seconds();
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
  const auto t0 = std::chrono::steady_clock::now();
  work();
  const auto t1 = std::chrono::steady_clock::now();
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
  const double k1 = kernel_seconds();
  Sample s;
  s.wall = std::chrono::duration<double>(t1 - t0).count();
  // The nanosecond difference may be negative and still adds up: from 1.9 s to 2.1 s gives 1 +
  // (-0.8) = 0.2 s.
  s.cpu = static_cast<double>(c1.tv_sec - c0.tv_sec) + static_cast<double>(c1.tv_nsec - c0.tv_nsec) * 1e-9;
  s.kernel = k1 - k0;
  return s;
}

double monotonic_now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Takes a copy because it sorts. With an even count it averages the middle two: {3, 1, 2, 10}
// sorts to 1, 2, 3, 10, k is 2, and the result is (2 + 3) / 2 = 2.5.
double median(std::vector<double> v) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  const std::size_t k = v.size() / 2;
  return v.size() % 2 == 1 ? v[k] : (v[k - 1] + v[k]) / 2;
}

// Keeps the three vectors equally long, which lets empty() look at the wall times alone.
void Series::add(const Sample &s) {
  wall.push_back(s.wall);
  cpu.push_back(s.cpu);
  kernel.push_back(s.kernel);
}

double Series::med() const {
  return median(wall);
}
double Series::med_cpu() const {
  return median(cpu);
}
double Series::med_kernel() const {
  return median(kernel);
}
double Series::min() const {
  return wall.empty() ? std::nan("") : *std::min_element(wall.begin(), wall.end());
}
double Series::max() const {
  return wall.empty() ? std::nan("") : *std::max_element(wall.begin(), wall.end());
}

// --- child processes -----------------------------------------------------------

namespace {

// The file actions of one spawn, destroyed when it goes.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  // Not copyable, since two copies would both destroy the same underlying actions.
  FileActions(const FileActions &) = delete;
  FileActions &operator=(const FileActions &) = delete;
  posix_spawn_file_actions_t *get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// This process's environment with `env` set on top, as "NAME=value" texts.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>> &env) {
  std::vector<std::string> out;
  for (char **e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const bool replaced = std::any_of(env.begin(), env.end(), [&entry](const auto &kv) {
      // The size test keeps the index below in range, and the '=' test demands a whole name:
      // setting HOME must not drop HOMEDIR=x.
      return entry.size() > kv.first.size() && entry.compare(0, kv.first.size(), kv.first) == 0 &&
             entry[kv.first.size()] == '=';
    });
    if (!replaced) out.push_back(entry);
  }
  for (const auto &[name, value] : env) out.push_back(name + "=" + value);
  return out;
}

// The result points into `texts`, which must outlive it and stay unchanged. The closing null marks
// the end of the list, as exec-style calls require.
std::vector<char *> pointers(std::vector<std::string> &texts) {
  std::vector<char *> out;
  for (std::string &s : texts) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

// `argv` must hold at least the program name.
ProcessRun run_process(const std::vector<std::string> &argv, Output output,
                       const std::vector<std::pair<std::string, std::string>> &env) {
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = environment_with(env);
  const std::vector<char *> arg_pointers = pointers(args);
  const std::vector<char *> env_pointers = pointers(envs);

  FileActions actions;
  Fd read_end, write_end;
  if (output == Output::pipe) {
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the child; the duplicate made on its
    // standard output does not inherit that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) fail(std::string("cannot make a pipe: ") + std::strerror(errno));
    read_end = Fd(fds[0]);
    write_end = Fd(fds[1]);
    posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }

  ProcessRun run;
  pid_t pid = 0;
  const double t0 = monotonic_now();
  const int spawned = posix_spawnp(&pid, args.front().c_str(), actions.get(), nullptr, arg_pointers.data(),
                                   const_cast<char *const *>(env_pointers.data()));
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) fail("cannot start " + args.front() + ": " + std::strerror(spawned));
  // The parent has to give up its write end before reading, or the loop below would never see end
  // of file.
  write_end.reset();
  if (output == Output::pipe) {
    // The pipe is drained before the wait: a child with more output than the pipe holds would
    // block on writing and never exit.
    std::string buffer(4096, '\0');
    for (;;) {
      const ssize_t n = ::read(read_end.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      run.out.append(buffer.data(), static_cast<std::size_t>(n));
    }
  }
  int status = 0;
  rusage usage{};
  // wait4 reaps the child and delivers its resource usage in one call; a signal arriving meanwhile
  // only restarts the wait.
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail(std::string("cannot wait for ") + args.front() + ": " + std::strerror(errno));
  }
  run.end = monotonic_now();
  run.time.wall = run.end - t0;
  run.time.kernel = seconds_of(usage.ru_stime);
  run.time.cpu = seconds_of(usage.ru_utime) + run.time.kernel;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The first entry wins when a key was reported twice.
double ChildValues::operator[](const std::string &key) const {
  for (const auto &[k, v] : values) {
    if (k == key) return v;
  }
  return std::nan("");
}

// Parsing stops at the first pair whose value is not a number, and whatever follows is ignored, so
// a required key after that point counts as missing. A reported 0 counts as present.
ChildValues child_values(const std::string &what, const std::string &text, const std::vector<std::string> &keys) {
  ChildValues out;
  std::istringstream in(text);
  std::string key;
  double value = 0;
  while (in >> key >> value) out.values.emplace_back(key, value);
  for (const std::string &k : keys) {
    if (std::isnan(out[k])) fail(what + " did not report " + k);
  }
  return out;
}

// --- the machine -------------------------------------------------------------

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      const auto colon = line.find(':');
      // Skips the colon and the blank after it.
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown CPU";
}

long online_cores() {
  return ::sysconf(_SC_NPROCESSORS_ONLN);
}

// Can be lower than online_cores() when the process is pinned to some cores; that count is also
// the fallback when the affinity cannot be read.
int allowed_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(online_cores());
  return CPU_COUNT(&set);
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  if (!(in >> a >> b >> c)) return "unknown";
  return a + " " + b + " " + c;
}

// --- figures -------------------------------------------------------------------

std::string seconds(double s) {
  char text[32];
  if (std::isnan(s)) return "-";
  if (s < 0.01) {
    std::snprintf(text, sizeof text, "%.2f ms", s * 1e3);
  } else if (s < 1) {
    std::snprintf(text, sizeof text, "%.0f ms", s * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.2f s", s);
  }
  return text;
}

// Infinity, as from a division by zero, is shown as missing too.
std::string ratio(double x, int decimals) {
  if (std::isnan(x) || std::isinf(x)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, x);
  return text;
}

std::string times(double x, int decimals) {
  const std::string r = ratio(x, decimals);
  return r == "-" ? r : r + "×";
}

std::string mebibytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytes / mib);
  return text;
}

// Strips trailing zeros and checks that 1 remains: 1000 becomes 1 after three divisions, giving
// "10^3", while 2000 stops at 2 and is printed as it is. 1 gives "10^0"; zero and negative numbers
// skip the loop and print plainly.
std::string power_of_ten(long long v) {
  int k = 0;
  long long x = v;
  while (x >= 10 && x % 10 == 0) {
    x /= 10;
    ++k;
  }
  if (x != 1) return std::to_string(v);
  return "10^" + std::to_string(k);
}

std::string spread(const Series &s) {
  if (s.empty()) return "-";
  return seconds(s.min()) + "–" + seconds(s.max());
}

std::string with_spread(const Series &s) {
  if (s.empty()) return "-";
  // With one round the minimum and maximum coincide, so the count is shown in place of a range.
  if (s.wall.size() == 1) return seconds(s.med()) + " (1 round)";
  return seconds(s.med()) + " (" + spread(s) + ")";
}

}  // namespace bench
