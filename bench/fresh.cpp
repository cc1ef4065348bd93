/*
 * Measures single loads and saves, each in a newly started process, and prints the results as
 * Markdown tables. The program starts its own executable again with a "--fresh-..." mode; that
 * child does one call, prints its figures on stdout and ends, and run_child reads them back. A
 * main that uses these functions therefore has to try is_fresh_child and fresh_child before
 * treating the arguments as its own. The run_ functions repeat their steps in rounds and collect
 * samples in series, which the print_ functions turn into medians, spreads and ratios. Progress
 * goes to stderr, so that stdout holds nothing but the report.
 */
#include "fresh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>

#include "baseline.h"
#include "calls.h"
#include "files.h"
#include "minihost.h"

namespace bench {

// --- the children ------------------------------------------------------------

bool is_fresh_child(int argc, char **argv) {
  // The argument count is tested together with the mode, so fresh_child can read argv[2] and
  // argv[3] without further checks. argc includes the program's name: "--fresh-save" with an input
  // and an output makes 4.
  if (argc < 2) return false;
  const std::string_view mode = argv[1];
  return (mode == "--fresh-load" && argc == 3) || (mode == "--fresh-save" && argc == 4) ||
         (mode == "--fresh-baseline" && argc == 3) || (mode == "--fresh-nothing" && argc == 2);
}

namespace {

// A child's figures, then its end: the outputs stay where they are.
[[noreturn]] void report_and_end(const Sample &call, double start, int nodes, int arcs) {
  // One "name value" line per figure. run_child asks for these six names, so the two lists must
  // change together. The start is a reading of monotonic_now(), which the parent sets against its
  // own reading of the process's end.
  std::printf("wall %.9f\ncpu %.9f\nkernel %.9f\nstart %.9f\nnodes %d\narcs %d\n", call.wall, call.cpu, call.kernel,
              start, nodes, arcs);
  // _Exit does not flush stdio, and stdout is a pipe here and so buffered: without this the parent
  // would find no figures.
  std::fflush(stdout);
  // Ends without destructors or exit handlers, so the time of the whole process holds no freeing
  // of the loaded arrays and names.
  std::_Exit(0);
}

}  // namespace

// Does not return from a mode that succeeds: each branch ends the process itself, which is why the
// baseline at the bottom needs no test of its mode.
void fresh_child(int argc, char **argv) {
  if (!is_fresh_child(argc, argv)) fail("unknown child mode");
  // The switch has to come before the first load, whose blocks come from that heap. It also comes
  // before the modes part, so the empty child bears its cost like the others.
  if (!minihost::use_malloc_heap()) fail("the host heap cannot be switched to malloc");
  const std::string_view mode = argv[1];
  // Prints nothing: the parent looks at the exit status of this mode and at its time from outside.
  if (mode == "--fresh-nothing") std::_Exit(0);
  const std::string file = argv[2];
  if (mode == "--fresh-load") {
    HostLoad out;
    // Reported because the six lines are the same for all modes; the parent uses the start for
    // saves, while a load is judged by its whole process.
    const double start = monotonic_now();
    const Sample call = timed([&] { library_load(file, out); });
    // library_load returns nothing, so a captured message is the sign of a failed load. It is
    // looked at after the timing, and a failed load never yields a sample.
    if (!out.reports.empty()) fail("loadg_: " + out.reports.front());
    report_and_end(call, start, out.a.node_count, out.a.arc_count);
  }
  if (mode == "--fresh-save") {
    // This load comes before the start is taken, so it counts neither in the call's time nor in
    // the span from call to process end. It does count in the process's total time, which is why
    // saves are not judged by that.
    HostLoad in;
    library_load(file, in);
    if (!in.reports.empty()) fail("loadg_: " + in.reports.front());
    std::vector<std::string> reports;
    const double start = monotonic_now();
    const Sample call = timed([&] { reports = library_save(gfclient::view_of(in.a), argv[3]); });
    if (!reports.empty()) fail("saveg_: " + reports.front());
    report_and_end(call, start, in.a.node_count, in.a.arc_count);
  }
  // Reached for "--fresh-baseline" alone. The baseline reports failure by its returned text rather
  // than through the host's messages.
  gfclient::LoadOutputs a;
  std::string error;
  const double start = monotonic_now();
  const Sample call = timed([&] { error = baseline_load(file, a); });
  if (!error.empty()) fail("baseline load: " + error);
  report_and_end(call, start, a.node_count, a.arc_count);
}

// --- running them ------------------------------------------------------------

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string &this_program() {
  // Linux's link to the running executable, which holds whatever the working directory or argv[0]
  // is. It is resolved once, at the first call.
  static const std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
  return path;
}

// Two views of one child: `process` is measured from outside by the parent, `call` by the child
// around the library call itself.
struct ChildRun {
  ProcessRun process;
  Sample call;
  double start = 0;  // monotonic_now() as the call began
};

// Runs one child mode of this program and checks what it loaded.
ChildRun run_child(const std::vector<std::string> &args, const Env &env, const FreshFiles &files) {
  // The program's path takes argv[0], so the first of `args` lands in argv[1], where
  // is_fresh_child looks for the mode. `args` must not be empty, as its front also names the child
  // in messages.
  std::vector<std::string> argv = {this_program()};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildRun r;
  r.process = run_process(argv, Output::pipe, env);
  const std::string what = "the child " + args.front();
  // Tested before the output is parsed, so that a child that failed is reported by its status and
  // not as one with figures missing.
  if (r.process.exit_code != 0) fail(what + " ended with status " + std::to_string(r.process.exit_code));
  const ChildValues v = child_values(what, r.process.out, {"wall", "cpu", "kernel", "start", "nodes", "arcs"});
  // The figures are compared as doubles. The child's counts are ints, which a double holds
  // exactly, so the comparison needs no tolerance.
  if (v["nodes"] != static_cast<double>(files.nodes) || v["arcs"] != static_cast<double>(files.arcs)) {
    fail(what + " loaded another graph than was saved");
  }
  r.call = Sample{v["wall"], v["cpu"], v["kernel"]};
  r.start = v["start"];
  return r;
}

// Runs a program that must succeed.
ProcessRun run_tool(const std::vector<std::string> &argv, Output output) {
  ProcessRun r = run_process(argv, output);
  if (r.exit_code != 0) fail(argv.front() + " ended with status " + std::to_string(r.exit_code));
  return r;
}

// From the call's start to the process's end, with the call's CPU time.
Sample call_to_end(const ChildRun &r) {
  // With a call begun at 100.0 s and a process reaped at 102.5 s the wall-clock time is 2.5 s,
  // including the process's end. The CPU figures stay those of the call, so they leave that end
  // out.
  return Sample{r.process.end - r.start, r.call.cpu, r.call.kernel};
}

// Reads the input once before any timing, so that the first child does not pay for the disk while
// later ones read from memory. The same pass checks the file's line count.
void warm_page_cache(const FreshFiles &files) {
  std::vector<char> block(std::size_t{1} << 20);
  if (count_lines(files.input, block) != files.lines) fail(files.input + " has another line count than expected");
}

// Runs `steps` `rounds` times, in reverse order every other round.
void in_rounds(int rounds, const std::function<std::vector<std::function<void()>>(int)> &steps_of_round) {
  for (int round = 0; round < rounds; ++round) {
    // The steps are built anew each round because the callback may leave some out, depending on
    // the round's number.
    std::vector<std::function<void()>> steps = steps_of_round(round);
    // Steps A B C run as A B C, then C B A, then A B C, so a slow drift of the machine, or what
    // one step leaves behind for the next, does not weigh on the same step each time.
    if (round % 2 == 1) std::reverse(steps.begin(), steps.end());
    for (const auto &step : steps) step();
  }
}

}  // namespace

// Collects the samples of one file size. A step that finds a wrong result calls fail rather than
// recording it, and the input is left in place for the caller.
FreshResult run_fresh(const FreshPlan &plan, const FreshFiles &files) {
  FreshResult r;
  r.arcs = files.arcs;
  r.nodes = files.nodes;
  r.file_bytes = static_cast<double>(std::filesystem::file_size(files.input));
  // Must precede the rounds, whose figures are meant for a file in the page cache.
  warm_page_cache(files);
  r.load_before = load_average();
  in_rounds(plan.rounds, [&](int round) {
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
      // One child gives both samples, so the whole process and the call within it come from the
      // same run.
      const ChildRun c = run_child({"--fresh-load", files.input}, {}, files);
      r.load.add(c.process.time);
      r.load_call.add(c.call);
    });
    // The slower comparisons may run in fewer rounds: with 5 rounds and baseline_rounds 2, the
    // baseline runs in rounds 0 and 1.
    if (round < plan.baseline_rounds) {
      steps.push_back([&] { r.baseline.add(run_child({"--fresh-baseline", files.input}, {}, files).process.time); });
    }
    // An empty `cli` leaves the check out altogether, and its series then stays empty.
    if (!plan.cli.empty() && round < plan.check_rounds) {
      steps.push_back([&] {
        const ProcessRun p = run_tool({plan.cli, "check", files.input}, Output::pipe);
        // The whole output is compared, line feed included, so an added warning counts as a
        // failure too.
        if (p.out != files.input + ": ok\n") fail("graphfile check said: " + p.out);
        r.check.add(p.time);
      });
    }
    steps.push_back([&] { r.cat.add(run_tool({"cat", files.input}, Output::null).time); });
    steps.push_back([&] {
      const ProcessRun p = run_tool({"wc", "-l", files.input}, Output::pipe);
      // wc prints the count and then the file's name; atoll skips leading blanks and stops at the
      // first character that is no digit.
      if (std::atoll(p.out.c_str()) != files.lines) fail("wc -l counted " + p.out);
      r.wc.add(p.time);
    });
    steps.push_back([&] {
      // Not run_child, which would insist on the six figures that this mode does not print.
      const ProcessRun p = run_process({this_program(), "--fresh-nothing"}, Output::null);
      if (p.exit_code != 0) fail("the empty child failed");
      r.empty.add(p.time);
    });
    // Every save writes a new file: the one of the round before is removed
    // first, untimed, so that no save pays for dropping its pages.
    steps.push_back([&, round] {
      // Removing a file that does not exist is no error, so the first round needs no special case.
      std::filesystem::remove(files.saved);
      const ChildRun c = run_child({"--fresh-save", files.input, files.saved}, {}, files);
      // From the call on, as the process's own time would include the load that provides the
      // graph.
      r.save.add(call_to_end(c));
      r.save_call.add(c.call);
      // Done once, after the samples are taken. It can hold only for an input in the writer's own
      // form and under the graph name library_save gives.
      if (round == 0 && !same_bytes(files.saved, files.input)) fail("a fresh saveg_ wrote another file than it loaded");
    });
    steps.push_back([&] {
      std::filesystem::remove(files.copied);
      // conv=fsync makes dd flush the copy before it ends, as a save flushes its file; without it
      // the floor would leave out the disk.
      r.dd.add(run_tool({"dd", "if=" + files.input, "of=" + files.copied, "bs=1M", "conv=fsync", "status=none"},
                        Output::null)
                   .time);
    });
    return steps;
  });
  r.load_after = load_average();
  std::filesystem::remove(files.saved);
  std::filesystem::remove(files.copied);
  std::fprintf(stderr, "   fresh: load %s, baseline %s, check %s, cat %s, save %s, dd %s\n",
               with_spread(r.load).c_str(), with_spread(r.baseline).c_str(), with_spread(r.check).c_str(),
               with_spread(r.cat).c_str(), with_spread(r.save).c_str(), with_spread(r.dd).c_str());
  return r;
}

// --- threads -----------------------------------------------------------------

namespace {

// Whether `s` and `reference` differ by no more than noise: each one's
// median inside the other's spread, or the two medians within 5%.
bool within_noise(const Series &s, const Series &reference) {
  // The bounds count as inside. If the spreads fail the test, medians of 1.00 and 1.04 still pass
  // by the 5% rule, which is taken of the reference's median.
  const auto inside = [](double m, const Series &r) { return m >= r.min() && m <= r.max(); };
  return (inside(s.med(), reference) && inside(reference.med(), s)) ||
         std::abs(s.med() - reference.med()) <= 0.05 * reference.med();
}

}  // namespace

bool ThreadResult::all_within_noise() const {
  // With fewer than two rows there is nothing to compare. all_of is true for an empty range, so a
  // single row would otherwise count as proof that the threads made no difference.
  if (rows.size() < 2) return false;
  return std::all_of(rows.begin() + 1, rows.end(), [this](const ThreadRow &row) {
    return within_noise(row.load, rows.front().load) && within_noise(row.save, rows.front().save);
  });
}

// The first count kept becomes the row that speed-ups and noise are measured against, so the order
// of `threads` matters.
ThreadResult run_threads(int rounds, const std::vector<int> &threads, const FreshFiles &files) {
  ThreadResult t;
  t.arcs = files.arcs;
  t.allowed = allowed_cores();
  for (const int n : threads) {
    // On 4 allowed cores, counts of 1, 2, 4 and 8 give three rows, and 8 goes to the list that
    // print_threads mentions.
    if (n <= t.allowed) {
      t.rows.emplace_back().threads = n;
    } else {
      t.left_out.push_back(n);
    }
  }
  warm_page_cache(files);
  t.load_before = load_average();
  in_rounds(rounds, [&](int) {
    std::vector<std::function<void()>> steps;
    // The steps hold references into t.rows, so the rows must all be there before the rounds
    // begin: a vector that grew would leave those references dangling.
    for (ThreadRow &row : t.rows) {
      // The load and the save of one thread count form a single step, so reversing a round changes
      // the order of the counts but keeps each pair together.
      steps.push_back([&] {
        const Env env = {{"GRAPHFILE_THREADS", std::to_string(row.threads)}};
        const ChildRun load = run_child({"--fresh-load", files.input}, env, files);
        row.load.add(load.process.time);
        row.load_call.add(load.call);
        std::filesystem::remove(files.saved);
        const ChildRun save = run_child({"--fresh-save", files.input, files.saved}, env, files);
        row.save.add(call_to_end(save));
        row.save_call.add(save.call);
      });
    }
    return steps;
  });
  t.load_after = load_average();
  std::filesystem::remove(files.saved);
  for (const ThreadRow &row : t.rows) {
    std::fprintf(stderr, "   %d threads: load %s, save %s\n", row.threads, with_spread(row.load).c_str(),
                 with_spread(row.save).c_str());
  }
  return t;
}

// The rows come in by value, with their files and sizes filled in, and go back in the result with
// their series added.
NameLengthResult run_name_lengths(int rounds, std::vector<NameLengthRow> rows) {
  NameLengthResult n;
  n.allowed = allowed_cores();
  n.rows = std::move(rows);
  // Each row has an input of its own, and all are read before the first round because the rounds
  // go from one to the next.
  for (const NameLengthRow &row : n.rows) warm_page_cache(row.files);
  n.load_before = load_average();
  const Env one = {{"GRAPHFILE_THREADS", "1"}};
  // An empty list adds no thread setting, which leaves the size of the team to the library.
  const Env team = {};
  in_rounds(rounds, [&](int) {
    std::vector<std::function<void()>> steps;
    for (NameLengthRow &row : n.rows) {
      steps.push_back([&] {
        // One thread first, then the team, in each round: the reversal of in_rounds applies to the
        // rows and not to this pair.
        for (const bool alone : {true, false}) {
          const Env &env = alone ? one : team;
          (alone ? row.load_one : row.load_team)
              .add(run_child({"--fresh-load", row.files.input}, env, row.files).process.time);
          // Both saves of a row write to the same path, so the file is removed before each and not
          // just once a round.
          std::filesystem::remove(row.files.saved);
          const ChildRun save = run_child({"--fresh-save", row.files.input, row.files.saved}, env, row.files);
          (alone ? row.save_one : row.save_team).add(call_to_end(save));
        }
      });
    }
    return steps;
  });
  n.load_after = load_average();
  for (const NameLengthRow &row : n.rows) {
    std::filesystem::remove(row.files.saved);
    std::fprintf(stderr, "   names of %d bytes: load %s (team %s), save %s (team %s)\n", row.bytes,
                 with_spread(row.load_one).c_str(), with_spread(row.load_team).c_str(),
                 with_spread(row.save_one).c_str(), with_spread(row.save_team).c_str());
  }
  return n;
}

// --- tables ------------------------------------------------------------------

namespace {

// The median over the rounds of CPU time ÷ wall-clock time.
double median_share(const Series &s) {
  std::vector<double> shares;
  // Shares are taken round by round, which needs wall[i] and cpu[i] to be of the same run. Wall
  // times 2, 4, 3 with CPU times 2, 2, 3 give shares 1, 0.5, 1 and a median of 1; dividing the
  // medians would give 0.67.
  for (std::size_t i = 0; i < s.wall.size(); ++i) shares.push_back(s.cpu[i] / s.wall[i]);
  return median(shares);
}

std::string growth(const Series &now, const Series *before) {
  // The caller passes null when there is no result at a tenth of the arcs. Otherwise 2.2 s after
  // 0.2 s is a growth of 11, where time in proportion to the arcs would give 10.
  if (before == nullptr) return "-";
  return times(now.med() / before->med(), 2);
}

}  // namespace

// `plan` supplies the number of rounds quoted in the text, `big` the smaller numbers quoted for
// the baseline and the check at the large sizes.
void print_fresh(const std::vector<FreshResult> &results, const FreshPlan &plan, const FreshPlan &big) {
  const char *threads = std::getenv("GRAPHFILE_THREADS");
  std::printf("### Fresh process: one load or one save per process\n\n");
  std::printf(
      "Every figure is a new process, timed from outside: wall-clock time from spawn to reaped. loadg_: a child "
      "of this program that loads the file once and ends without releasing what it loaded; its host's "
      "MyHeapAlloc is malloc alone and its C heap has glibc's default settings. saveg_: a child that loads the file, "
      "untimed, then saves it once as a new file (written, flushed to disk, renamed), timed from the call to the "
      "process's end. The baseline load is a child too. graphfile check: the command-line program, which loads "
      "the file and runs the writer's checks on the outputs as they came, writing nothing, with its own host "
      "(the minimal host's plain heap: small blocks from arenas, no bookkeeping of blocks). Floors, whole processes: "
      "cat FILE > "
      "/dev/null and wc -l FILE; for saves dd if=FILE of=OUT bs=1M conv=fsync (one write per MiB and a flush). "
      "The file is in the page cache. GRAPHFILE_THREADS: %s. Each cell: median (min–max) of %d rounds; at 10^7 "
      "arcs and more the baseline runs in %d of them and graphfile check in %d.\n\n",
      threads != nullptr ? threads : "unset", plan.rounds, big.baseline_rounds, big.check_rounds);

  std::printf(
      "| arcs | file MiB | loadg_, whole process | of it the call | baseline load, whole process | graphfile "
      "check | cat > /dev/null | wc -l | empty child | load ÷ cat | baseline ÷ load | check ÷ load | load growth |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  const FreshResult *previous = nullptr;
  for (const FreshResult &r : results) {
    // Growth is shown against the row just before, so `results` should come in rising order: 10^6
    // arcs after 10^5 get a figure, 10^7 after 10^5 a dash.
    const bool tenfold = previous != nullptr && previous->arcs * 10 == r.arcs;
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", power_of_ten(r.arcs).c_str(),
                mebibytes(r.file_bytes).c_str(), with_spread(r.load).c_str(), with_spread(r.load_call).c_str(),
                with_spread(r.baseline).c_str(), with_spread(r.check).c_str(), with_spread(r.cat).c_str(),
                with_spread(r.wc).c_str(), with_spread(r.empty).c_str(), ratio(r.load.med() / r.cat.med(), 2).c_str(),
                times(r.baseline.med() / r.load.med()).c_str(), times(r.check.med() / r.load.med(), 2).c_str(),
                growth(r.load, tenfold ? &previous->load : nullptr).c_str());
    previous = &r;
  }
  std::printf(
      "\nLoad ÷ cat: the loadg_ process ÷ the cat process. Baseline ÷ load and check ÷ load: that process ÷ the "
      "loadg_ process. Growth: ÷ the same figure at ten times fewer arcs. Empty child: this program started and "
      "ended doing nothing, part of every loadg_ and baseline figure.\n\n");

  std::printf(
      "| arcs | saveg_, call to process end | of it the call | dd bs=1M conv=fsync | save ÷ dd | save growth |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  // The first table left this at its last result; the save table starts over, so that its first
  // row has nothing to grow from.
  previous = nullptr;
  for (const FreshResult &r : results) {
    const bool tenfold = previous != nullptr && previous->arcs * 10 == r.arcs;
    std::printf("| %s | %s | %s | %s | %s | %s |\n", power_of_ten(r.arcs).c_str(), with_spread(r.save).c_str(),
                with_spread(r.save_call).c_str(), with_spread(r.dd).c_str(),
                ratio(r.save.med() / r.dd.med(), 2).c_str(),
                growth(r.save, tenfold ? &previous->save : nullptr).c_str());
    previous = &r;
  }
  std::printf(
      "\nSave ÷ dd: saveg_ from the call to the process's end ÷ the dd process, which copies the same bytes "
      "with one write per MiB and flushes them.\n\n");

  std::printf(
      "CPU time, medians: of the loadg_ process as the system counts it, and of the calls as they count "
      "it; of each, the kernel's part (page faults, copies from and into the page cache).\n\n");
  std::printf(
      "| arcs | loadg_ process CPU | of it kernel | loadg_ call CPU | of it kernel | saveg_ call CPU | of it kernel | "
      "baseline process CPU |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const FreshResult &r : results) {
    // Loads and the baseline show the CPU time of the process, but a save shows that of its call
    // alone, since its process also loaded the graph.
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", power_of_ten(r.arcs).c_str(),
                seconds(r.load.med_cpu()).c_str(), seconds(r.load.med_kernel()).c_str(),
                seconds(r.load_call.med_cpu()).c_str(), seconds(r.load_call.med_kernel()).c_str(),
                seconds(r.save_call.med_cpu()).c_str(), seconds(r.save_call.med_kernel()).c_str(),
                seconds(r.baseline.med_cpu()).c_str());
  }
  std::printf("\nThe machine's load average (1, 5, 15 minutes) around each size's fresh rounds:\n\n");
  std::printf("| arcs | before | after |\n|---:|---|---|\n");
  for (const FreshResult &r : results) {
    std::printf("| %s | %s | %s |\n", power_of_ten(r.arcs).c_str(), r.load_before.c_str(), r.load_after.c_str());
  }
  std::printf("\n");
}

void print_threads(const ThreadResult &t) {
  std::printf("### Threads: fresh loads and saves of %s arcs with GRAPHFILE_THREADS=N\n\n",
              power_of_ten(t.arcs).c_str());
  std::printf("This process may run on %d of the machine's %ld online cores (sched_getaffinity)", t.allowed,
              online_cores());
  // The sentence printed above is still open: it goes on with the counts left out, if there are
  // any, and the next text begins with its full stop.
  if (!t.left_out.empty()) {
    std::string list;
    for (const int n : t.left_out) list += (list.empty() ? "" : ", ") + std::to_string(n);
    std::printf("; the rows for %s threads are left out", list.c_str());
  }
  std::printf(
      ". Each row: loadg_ and saveg_ as in the fresh table, with GRAPHFILE_THREADS=N in the child's "
      "environment; median (min–max) of %zu rounds, the rows in turn. CPU ÷ wall: the call's CPU time, all its "
      "threads', over its wall-clock time (medians); at most 1 when it ran on one core at a time. Load average "
      "before: %s; after: %s.\n\n",
      t.rows.empty() ? 0 : t.rows.front().load.wall.size(), t.load_before.c_str(), t.load_after.c_str());
  std::printf(
      "| threads | loadg_, whole process | of it the call | CPU ÷ wall | load speed-up over the first row | saveg_, "
      "call to process end | of it the call | CPU ÷ wall | save speed-up over the first row |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  // False for an empty table, so that the closing remark about one core is not made without a row
  // to support it.
  bool one_core = !t.rows.empty();
  for (const ThreadRow &row : t.rows) {
    const ThreadRow &first = t.rows.front();
    const double load_share = median_share(row.load_call), save_share = median_share(row.save_call);
    // The 1.05 leaves room for timing noise. One row above it, in loads or in saves, clears the
    // flag for the rest of the table.
    one_core = one_core && load_share <= 1.05 && save_share <= 1.05;
    std::printf("| %d | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.threads, with_spread(row.load).c_str(),
                with_spread(row.load_call).c_str(), ratio(load_share, 2).c_str(),
                times(first.load.med() / row.load.med(), 2).c_str(), with_spread(row.save).c_str(),
                with_spread(row.save_call).c_str(), ratio(save_share, 2).c_str(),
                times(first.save.med() / row.save.med(), 2).c_str());
  }
  if (t.all_within_noise()) {
    std::printf(
        "\nEvery row is within the noise of the first (each one's median inside the other's spread, or the two "
        "medians within 5%%), for loads and saves alike: the library ignored GRAPHFILE_THREADS in this run.\n");
  }
  if (one_core) {
    std::printf("\nNo call used more than one core's worth of CPU time: CPU ÷ wall is at most 1.05 in every row.\n");
  }
  std::printf("\n");
}

void print_name_lengths(const NameLengthResult &n) {
  // The first row is the reference for all that follows, so without rows nothing is printed, not
  // even the heading.
  if (n.rows.empty()) return;
  const NameLengthRow &first = n.rows.front();
  std::printf("### Node names of several lengths: fresh processes, %lld arcs\n\n", first.files.arcs);
  std::printf(
      "The generated graph with every node name made %d bytes or longer, whole processes as in the first table "
      "(saves from the call to the process's end), medians of %zu rounds with the spread, on one thread "
      "(GRAPHFILE_THREADS=1) and on the team the library chooses on the %d cores this process may run on. "
      "\"per byte\": the time per byte of file against the first row's. Load average %s before, %s after.\n\n",
      first.bytes, first.load_one.wall.size(), n.allowed, n.load_before.c_str(), n.load_after.c_str());
  std::printf(
      "| node names | file | load, 1 thread | per byte | load, team | per byte | save, 1 thread | per byte "
      "| save, team | per byte |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  // The member pointer chooses which of the four series is compared. A row taking 3 s for 150 MB
  // against a first row of 1 s for 100 MB needs 0.02 s per MB against 0.01, which is 2 times.
  const auto per_byte = [&first](const NameLengthRow &row, const Series NameLengthRow::*series) {
    return times((row.*series).med() / row.file_bytes / ((first.*series).med() / first.file_bytes), 2);
  };
  // The first row is compared with itself too and gives 1, so the worst figure printed is never
  // below 1.
  double worst = 0;
  for (const NameLengthRow &row : n.rows) {
    std::printf("| %d bytes | %.1f MB | %s | %s | %s | %s | %s | %s | %s | %s |\n", row.bytes, row.file_bytes / 1e6,
                with_spread(row.load_one).c_str(), per_byte(row, &NameLengthRow::load_one).c_str(),
                with_spread(row.load_team).c_str(), per_byte(row, &NameLengthRow::load_team).c_str(),
                with_spread(row.save_one).c_str(), per_byte(row, &NameLengthRow::save_one).c_str(),
                with_spread(row.save_team).c_str(), per_byte(row, &NameLengthRow::save_team).c_str());
    for (const Series NameLengthRow::*series :
         {&NameLengthRow::load_one, &NameLengthRow::load_team, &NameLengthRow::save_one, &NameLengthRow::save_team}) {
      // The same ratio as per_byte, needed here as a number because per_byte returns text; the two
      // must be changed together.
      worst = std::max(worst, (row.*series).med() / row.file_bytes / ((first.*series).med() / first.file_bytes));
    }
  }
  // The limit stands both in the printed text and in the test below it, so a new target has to be
  // set in both.
  std::printf("\nTarget: every row within 1.15x of the first per byte of file: %s (worst %s).\n\n",
              worst <= 1.15 ? "met" : "not met", times(worst, 2).c_str());
}

}  // namespace bench
