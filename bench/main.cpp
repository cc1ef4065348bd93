// graphfile_bench: times loadg_ and saveg_ against a straightforward baseline
// and against the floors of reading and copying the file, on generated
// graphs of 10^4 to 10^7 arcs, and measures the memory a load takes.  Prints
// Markdown tables.  Not a test: nothing here is checked against a time.
//
//   graphfile_bench [--min ARCS] [--max ARCS] [--runs N] [--big-runs N]
//                   [--baseline-big-runs N] [--fresh-runs N]
//                   [--fresh-baseline-big-runs N] [--thread-runs N]
//                   [--threads LIST] [--cli PATH] [--no-warm] [--dir DIR]
//                   [--no-memory] [--profile] [--keep]
//   graphfile_bench --load FILE [--runs N]
//   graphfile_bench --save FILE [--runs N]
//   graphfile_bench --fresh-load FILE   (and the other child modes of fresh.h)
//
// Sizes are the powers of ten from --min to --max arcs (10^4 to 10^7 by
// default), each graph with a tenth as many nodes.  Each size is measured
// three ways, one after the other:
//  - fresh (fresh.h): a new process per load and per save, beside the
//    floors of cat, wc -l and dd; at the largest size also with
//    GRAPHFILE_THREADS set to 1, 2, 4 and 8;
//  - warm: in this process, round after round (loadg_, the baseline load,
//    the host-heap calls of a load alone, the raw floor, saveg_, the
//    baseline save), in reverse order every other round;
//  - memory: a fresh process per figure.
// The tables give the medians of the rounds and their spread.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "arrays.h"
#include "baseline.h"
#include "calls.h"
#include "client/client.h"
#include "files.h"
#include "fresh.h"
#include "graph_model.h"
#include "graphfile_host.h"
#include "measure.h"
#include "minihost.h"
#include "options.h"

namespace bench {
namespace {

// --- options ---------------------------------------------------------------

struct Options {
  long long min_arcs = 10'000;
  long long max_arcs = 10'000'000;
  int runs = 5;                     // rounds per size below 10^7 arcs
  int big_runs = 9;                 // rounds per size of 10^7 arcs and more
  int baseline_big_runs = 0;        // of those, rounds that also run the baseline
  int fresh_baseline_big_runs = 1;  // of the fresh rounds at 10^7 arcs and more, those that time the baseline
  std::string dir;                  // where the files go; a new temporary directory by default
  int fresh_runs = 5;               // rounds of the fresh-process figures per size; 0: none
  int check_big_runs = 3;           // of the fresh rounds at 10^7 arcs and more, those that time graphfile check
  int thread_runs = 5;              // rounds of the thread table at the largest size; 0: none
  std::vector<int> threads = {1, 2, 4, 8};
  int name_runs = 5;                                     // rounds of the name-length table; 0: none
  std::vector<int> name_lengths = {12, 13, 20, 40, 80};  // its node names' bytes, the first the reference
  long long name_arcs = 1'000'000;                       // its graphs' arcs (at most --max)
  std::string cli = GRAPHFILE_BENCH_CLI;                 // the graphfile program, for its check command
  bool warm = true;                                      // the warm rounds
  bool memory = true;
  bool profile = false;   // one saveg_ and one loadg_ at --max arcs, nothing else
  bool keep = false;      // leave the files in place
  std::string load_file;  // only load this file --runs times, for a profiler or an A/B comparison
  std::string save_file;  // only load this file once and save it --runs times beside itself
};

void usage() {
  std::puts(
      "usage: graphfile_bench [--min ARCS] [--max ARCS] [--runs N] [--big-runs N]\n"
      "                       [--baseline-big-runs N] [--fresh-runs N] [--fresh-baseline-big-runs N]\n"
      "                       [--check-big-runs N] [--thread-runs N] [--threads LIST]\n"
      "                       [--name-runs N] [--name-lengths LIST] [--name-arcs ARCS]\n"
      "                       [--cli PATH] [--no-warm] [--dir DIR] [--no-memory] [--profile] [--keep]\n"
      "       graphfile_bench --load FILE [--runs N]\n"
      "       graphfile_bench --save FILE [--runs N]\n"
      "       graphfile_bench --fresh-load FILE\n"
      "  --min, --max          smallest and largest graph in arcs (powers of ten; 1e4 and 1e7)\n"
      "  --runs N              warm rounds per size below 10^7 arcs (5)\n"
      "  --big-runs N          warm rounds per size of 10^7 arcs or more (9)\n"
      "  --baseline-big-runs N of those, rounds that also time the baseline and compare with it (0)\n"
      "  --fresh-runs N        fresh-process rounds per size (5; 0: none)\n"
      "  --fresh-baseline-big-runs N  of those at 10^7 arcs or more, rounds that time the baseline (1)\n"
      "  --check-big-runs N    of the fresh rounds at 10^7 arcs or more, those that time graphfile check (3)\n"
      "  --thread-runs N       rounds of the thread table at the largest size (5; 0: none)\n"
      "  --threads LIST        the thread table's GRAPHFILE_THREADS values (1,2,4,8), capped at the cores\n"
      "                        this process may run on\n"
      "  --name-runs N         rounds of the table of node-name lengths (5; 0: none)\n"
      "  --name-lengths LIST   its node names' bytes, the first the reference (12,13,20,40,80)\n"
      "  --name-arcs ARCS      its graphs' arcs (1e6, at most --max)\n"
      "  --cli PATH            the graphfile program whose check command is timed (the one built beside;\n"
      "                        an empty PATH: none)\n"
      "  --no-warm             skip the warm rounds and their tables\n"
      "  --dir DIR             put the files in DIR (default: a new directory under $TMPDIR or /tmp)\n"
      "  --no-memory           skip the memory measurements\n"
      "  --profile             only one saveg_ and one loadg_ of a graph of --max arcs, for a profiler\n"
      "  --keep                leave the files and their directory in place\n"
      "  --load FILE           only load FILE with loadg_, --runs times, and print each time\n"
      "  --save FILE           only load FILE once, then save it with saveg_ as FILE.saved, --runs times\n"
      "  --fresh-load FILE     one loadg_ of FILE with the host heap on malloc; prints the call's times");
}

Options parse_options(int argc, char **argv) {
  Options o;
  bench::CommandLine line(argc, argv);
  while (line.next()) {
    const std::string &arg = line.option();
    const auto value = [&line] { return line.value(); };
    if (arg == "--min") {
      o.min_arcs = bench::parse_count("--min", value());
    } else if (arg == "--max") {
      o.max_arcs = bench::parse_count("--max", value());
    } else if (arg == "--runs") {
      o.runs = static_cast<int>(bench::parse_count("--runs", value()));
    } else if (arg == "--big-runs") {
      o.big_runs = static_cast<int>(bench::parse_count("--big-runs", value()));
    } else if (arg == "--baseline-big-runs") {
      o.baseline_big_runs = bench::parse_rounds("--baseline-big-runs", value());
    } else if (arg == "--fresh-baseline-big-runs") {
      o.fresh_baseline_big_runs = bench::parse_rounds("--fresh-baseline-big-runs", value());
    } else if (arg == "--fresh-runs") {
      o.fresh_runs = bench::parse_rounds("--fresh-runs", value());
    } else if (arg == "--check-big-runs") {
      o.check_big_runs = bench::parse_rounds("--check-big-runs", value());
    } else if (arg == "--thread-runs") {
      o.thread_runs = bench::parse_rounds("--thread-runs", value());
    } else if (arg == "--threads") {
      o.threads.clear();
      for (const long long count : bench::parse_counts("--threads", value()))
        o.threads.push_back(static_cast<int>(count));
    } else if (arg == "--name-runs") {
      o.name_runs = bench::parse_rounds("--name-runs", value());
    } else if (arg == "--name-lengths") {
      o.name_lengths.clear();
      for (const long long bytes : bench::parse_counts("--name-lengths", value()))
        o.name_lengths.push_back(static_cast<int>(bytes));
    } else if (arg == "--name-arcs") {
      o.name_arcs = bench::parse_count("--name-arcs", value());
    } else if (arg == "--cli") {
      o.cli = value();
    } else if (arg == "--no-warm") {
      o.warm = false;
    } else if (arg == "--dir") {
      o.dir = value();
    } else if (arg == "--no-memory") {
      o.memory = false;
    } else if (arg == "--profile") {
      o.profile = true;
    } else if (arg == "--keep") {
      o.keep = true;
    } else if (arg == "--load") {
      o.load_file = value();
    } else if (arg == "--save") {
      o.save_file = value();
    } else if (arg == "--help" || arg == "-h") {
      usage();
      std::exit(0);
    } else {
      usage();
      fail("unknown option " + arg);
    }
  }
  if (o.min_arcs > o.max_arcs) fail("--min is larger than --max");
  if (o.max_arcs > 1'000'000'000 / 10 * 10) fail("--max is too large");
  return o;
}

// --- the generated graph -----------------------------------------------------

gfclient::Graph generated(long long arcs) {
  gfprog::GenerateOptions options;
  options.arcs = static_cast<int>(arcs);
  options.nodes = static_cast<int>(arcs / 10);
  options.seed = 1;
  options.directed = true;
  return gfprog::generate(options);
}

// A generated graph and its arrays in the shapes the exports take and give.
struct Source {
  gfclient::Graph graph;
  gfclient::GraphArrays arrays;

  explicit Source(long long arcs) : graph(generated(arcs)), arrays(graph) {}
};

// What a load gives back against the graph that was saved: names and
// integers exactly, reals to the seven digits the file keeps.
std::string check_against_source(const gfclient::LoadOutputs &loaded, const gfclient::LoadOutputs &saved) {
  gfclient::LoadOutputs expected = saved;
  // Copy the reals as the file rounds them, then compare everything exactly.
  std::vector<std::vector<double>> rounded;
  const auto round_all = [&rounded](const double *values, int count) {
    std::vector<double> r(static_cast<std::size_t>(count));
    char text[40];
    for (int i = 0; i < count; ++i) {
      std::snprintf(text, sizeof text, "%e", values[i]);
      r[static_cast<std::size_t>(i)] = std::strtod(text, nullptr);
    }
    rounded.push_back(std::move(r));
    return rounded.back().data();
  };
  const int n = saved.node_count;
  const int m = saved.arc_count;
  expected.demand = round_all(saved.demand, n);
  expected.cost = round_all(saved.cost, m);
  expected.min_cap = round_all(saved.min_cap, m);
  expected.max_cap = round_all(saved.max_cap, m);
  expected.length = round_all(saved.length, m);
  expected.q_weight = round_all(saved.q_weight, m);
  expected.q_origin = round_all(saved.q_origin, m);
  expected.weight = round_all(saved.weight, m);
  return first_difference(loaded, expected);
}

// --- memory, measured in a fresh process per figure --------------------------

struct ProcStatus {
  long rss_kb = 0;
  long hwm_kb = 0;
};

ProcStatus proc_status() {
  ProcStatus s;
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) s.rss_kb = std::atol(line.c_str() + 6);
    if (line.rfind("VmHWM:", 0) == 0) s.hwm_kb = std::atol(line.c_str() + 6);
  }
  return s;
}

// Sets the peak resident size back to the present one (Linux 4.0 and later).
void reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5\n";
}

// Bytes of the generator's name number `number` ("n123" or "a123"), NUL
// included.
std::size_t name_size(long long number) {
  std::size_t digits = 1;
  for (long long x = number; x >= 10; x /= 10) ++digits;
  return 1 + digits + 1;
}

// The host-heap blocks that a load of a generated graph asks for, in its
// order: the 23 arrays, the node names, the node-name check's sorted copy
// (released at once: `passing`), the arc names.
template <class Kept, class Passing>
void load_blocks(long long nodes, long long arcs, Kept kept, Passing passing) {
  const auto n = static_cast<std::size_t>(nodes);
  const auto m = static_cast<std::size_t>(arcs);
  const std::size_t arrays[] = {n * sizeof(char *),
                                n * 4,
                                n * 4,
                                n * 4,
                                n * 4,
                                n * 4,
                                n * 4,
                                n * 4,
                                n * 8,
                                m * sizeof(char *),
                                m * 4,
                                m * 4,
                                m * 4,
                                m * 4,
                                m * 4,
                                m * 4,
                                m * 8,
                                m * 8,
                                m * 8,
                                m * 8,
                                m * 8,
                                m * 8,
                                m * 8};
  for (const std::size_t size : arrays) kept(size);
  for (long long i = 1; i <= nodes; ++i) kept(name_size(i));
  passing(n * sizeof(char *));
  for (long long i = 1; i <= arcs; ++i) kept(name_size(i));
}

// The host heaps a memory child may run on.
enum class Heap { plain, malloc_only };

const char *heap_name(Heap heap) {
  return heap == Heap::plain ? "plain" : "malloc";
}

// Runs in the child: one load (or its stand-in) and what it cost, on the
// heap the process was switched to (`heap`).
[[noreturn]] void memory_child(const std::string &mode, Heap heap, const std::string &file, long long nodes,
                               long long arcs) {
  reset_peak();
  const ProcStatus before = proc_status();
  std::size_t outputs = 0;
  if (mode == "load") {
    HostLoad out;
    library_load(file, out);
    if (!out.reports.empty()) fail("loadg_ reported: " + out.reports.front());
    const ProcStatus after = proc_status();
    // malloc alone counts nothing: the outputs are then counted as asked for.
    outputs = heap == Heap::plain ? minihost::live_total().bytes : output_bytes(out.a);
    std::printf("before_kb %ld\npeak_kb %ld\noutputs %zu\n", before.rss_kb, after.hwm_kb, outputs);
    std::fflush(stdout);
    std::_Exit(0);  // the outputs need not be released one by one
  }
  if (mode == "replay") {
    // The host-heap blocks a load hands out, asked for alone: what the host
    // itself charges for them.  Each block is written over, as a load fills
    // it, so that its pages count; the child ends with them.
    std::size_t kept = 0;
    const auto ask = [](std::size_t size) {
      void *block = MyHeapAlloc(size, "replay", __LINE__);
      if (block == nullptr) fail("out of memory");
      std::memset(block, 1, size);
      return block;
    };
    load_blocks(
        nodes, arcs,
        [&](std::size_t size) {
          ask(size);
          kept += size;
        },
        [&ask](std::size_t size) { MyHeapFree(ask(size), "replay", __LINE__); });
    const ProcStatus after = proc_status();
    outputs = heap == Heap::plain ? minihost::live_total().bytes : kept;
    std::printf("before_kb %ld\npeak_kb %ld\noutputs %zu\n", before.rss_kb, after.hwm_kb, outputs);
    std::fflush(stdout);
    std::_Exit(0);
  }
  if (mode == "baseline") {
    gfclient::LoadOutputs a;
    const std::string error = baseline_load(file, a);
    if (!error.empty()) fail("baseline load: " + error);
    const ProcStatus after = proc_status();
    outputs = output_bytes(a);
    std::printf("before_kb %ld\npeak_kb %ld\noutputs %zu\n", before.rss_kb, after.hwm_kb, outputs);
    std::fflush(stdout);
    std::_Exit(0);
  }
  fail("unknown child mode " + mode);
}

struct MemoryFigure {
  double peak_delta = 0;  // bytes: peak resident size less the size before
  double outputs = 0;     // bytes handed out, as asked for
};

// One memory child's figure; none when the child failed.
std::optional<MemoryFigure> measure_memory(const std::string &mode, Heap heap, const std::string &file, long long nodes,
                                           long long arcs) {
  const ProcessRun run = run_process({std::filesystem::read_symlink("/proc/self/exe").string(), "--memory-child", mode,
                                      heap_name(heap), file, std::to_string(nodes), std::to_string(arcs)},
                                     Output::pipe);
  if (run.exit_code != 0) return std::nullopt;
  const ChildValues v = child_values("the memory child " + mode, run.out, {"before_kb", "peak_kb", "outputs"});
  MemoryFigure f;
  f.peak_delta = (v["peak_kb"] - v["before_kb"]) * 1024.0;
  f.outputs = v["outputs"];
  return f;
}

// A memory child's load and replay on one heap: the library's own working
// memory is the difference of their peaks.
struct MemoryPair {
  std::optional<MemoryFigure> load, replay;
  bool complete() const { return load && replay; }
  double outputs() const { return load->outputs; }
  double own() const { return load->peak_delta - replay->peak_delta; }
};

// --- one size ----------------------------------------------------------------

struct Result {
  long long arcs = 0, nodes = 0;
  double file_bytes = 0;
  Series load, base_load, raw, save, base_save, host_heap;  // warm
  MemoryPair mem_plain, mem_malloc;
  std::optional<MemoryFigure> mem_base;
  bool compared = false;  // warm round 0 compared loadg_ and saveg_ with the baseline
  std::optional<FreshResult> fresh;
  std::optional<ThreadResult> threads;  // at the largest size
  std::string warm_before, warm_after;  // the machine's load average around the warm rounds
  double generate_seconds = 0;
};

// The C heap keeps what is freed for the next round, at every size.  glibc
// already does so on its own for blocks below 32 MiB, which it takes from
// its heap; larger ones (every double array at 10^7 arcs, none at 10^6) it
// maps afresh each time, so each round at 10^7 alone would also pay the
// kernel's first-touch faults of a gigabyte of new pages, and the growth
// from 10^6 to 10^7 would measure those.  Loads and saves, the library's and
// the baseline's, see the same heap; the first round of each size still
// meets new pages (its times are in the progress log), and the memory
// figures come from fresh processes with the heap as it is.
void keep_freed_memory() {
#if defined(__GLIBC__)
  (void)mallopt(M_MMAP_MAX, 0);
  (void)mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
}

// Gives the heap's freed memory back to the system.
void give_back_freed_memory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);
#endif
}

// The fresh rounds' plan below 10^7 arcs, or at 10^7 and more (`big`).
FreshPlan fresh_plan(const Options &o, bool big) {
  FreshPlan plan;
  plan.rounds = o.fresh_runs;
  plan.baseline_rounds = big ? std::min(o.fresh_baseline_big_runs, o.fresh_runs) : o.fresh_runs;
  plan.check_rounds = big ? std::min(o.check_big_runs, o.fresh_runs) : o.fresh_runs;
  plan.cli = o.cli;
  return plan;
}

Result run_size(const Options &o, const std::string &dir, long long arcs) {
  Result r;
  r.arcs = arcs;
  r.nodes = arcs / 10;
  std::fprintf(stderr, "== %lld arcs, %lld nodes\n", r.arcs, r.nodes);

  const auto g0 = std::chrono::steady_clock::now();
  const Source source(arcs);
  r.generate_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - g0).count();

  const std::string stem = dir + "/g" + std::to_string(arcs);
  const std::string input = stem + ".graph";             // what the loads read
  const std::string lib_output = stem + "-saved.graph";  // what saveg_ writes
  const std::string base_output = stem + "-base.graph";  // what the baseline writes
  if (const auto reports = library_save(source.arrays.view(), input); !reports.empty())
    fail("saveg_: " + reports.front());
  settle(input);
  r.file_bytes = static_cast<double>(std::filesystem::file_size(input));
  const long long expected_lines = 17 + 2 * r.arcs + 3 * r.nodes;

  const bool big = arcs >= 10'000'000;

  // Fresh processes first, while this process has not yet grown with the
  // warm rounds.
  const FreshFiles files{input, stem + "-fresh.graph", stem + "-copied.graph", r.nodes, r.arcs, expected_lines};
  if (o.fresh_runs > 0) {
    r.fresh = run_fresh(fresh_plan(o, big), files);
  }
  if (o.thread_runs > 0 && arcs * 10 > o.max_arcs) r.threads = run_threads(o.thread_runs, o.threads, files);

  const int rounds = o.warm ? (big ? o.big_runs : o.runs) : 0;
  const int baseline_rounds = big ? std::min(o.baseline_big_runs, rounds) : rounds;
  r.compared = baseline_rounds > 0;
  std::vector<char> block(std::size_t{1} << 20);

  r.warm_before = load_average();
  for (int round = 0; round < rounds; ++round) {
    const bool with_baseline = round < baseline_rounds;
    // At 10^7 arcs only the first rounds run the baseline, if any (it takes
    // a minute and more there; --baseline-big-runs).  What it leaves
    // is given back once it is done, so that the later rounds run as they
    // would without it: the gigabytes of memory its load used, which the
    // heap would otherwise keep (see keep_freed_memory), and its file, which
    // nothing reads again.  Kept, they made every later saveg_ take its
    // page-cache pages from memory the system had long left unused, and on
    // this virtual machine that doubled and tripled its kernel time, more in
    // every round.  The memory goes back right after the baseline's load,
    // and one untimed loadg_ then takes it again, so that the library's next
    // timed load finds its arrays' pages in place, as it would have without
    // the baseline (the memory the host heap's calls alone take is never
    // touched, so that step does not).
    const bool last_baseline_round = with_baseline && round + 1 == baseline_rounds && round + 1 < rounds;
    const bool check = round == 0;
    std::optional<HostLoad> kept_library;  // round 0: kept to compare with the baseline
    gfclient::LoadOutputs kept_baseline;

    const auto compare_loads = [&] {
      if (!check || !kept_library || kept_baseline.node_name == nullptr) return;
      const std::string d = first_difference(kept_library->a, kept_baseline);
      if (!d.empty()) fail("loadg_ and the baseline load differ at " + d);
      kept_library.reset();
      release_malloc(kept_baseline);
      std::fprintf(stderr, "   loadg_ and the baseline load give the same arrays\n");
    };

    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
      auto out = std::make_unique<HostLoad>();
      r.load.add(timed([&] { library_load(input, *out); }));
      if (!out->reports.empty()) fail("loadg_: " + out->reports.front());
      if (check) {
        const std::string d = check_against_source(out->a, source.arrays.outputs());
        if (!d.empty()) fail("loadg_ gives back another graph than was saved, at " + d);
        if (with_baseline) {
          kept_library.emplace(std::move(*out));
          compare_loads();
        }
      }
    });
    if (with_baseline) {
      steps.push_back([&] {
        gfclient::LoadOutputs a;
        std::string error;
        r.base_load.add(timed([&] { error = baseline_load(input, a); }));
        if (!error.empty()) fail("baseline load: " + error);
        if (check) {
          kept_baseline = a;
          compare_loads();
        } else {
          release_malloc(a);
        }
        if (last_baseline_round) {
          give_back_freed_memory();
          HostLoad warm_up;
          library_load(input, warm_up);
          if (!warm_up.reports.empty()) fail("loadg_: " + warm_up.reports.front());
        }
      });
    }
    steps.push_back([&] {
      // The host-heap calls of a load alone, without the load.
      std::vector<void *> blocks;
      blocks.reserve(static_cast<std::size_t>(23 + r.nodes + r.arcs));
      r.host_heap.add(timed([&] {
        load_blocks(
            r.nodes, r.arcs, [&blocks](std::size_t size) { blocks.push_back(MyHeapAlloc(size, "bench", __LINE__)); },
            [](std::size_t size) { MyHeapFree(MyHeapAlloc(size, "bench", __LINE__), "bench", __LINE__); });
      }));
      for (void *block : blocks) {
        if (block == nullptr) fail("out of memory");
        MyHeapFree(block, "bench", __LINE__);
      }
    });
    steps.push_back([&] {
      long long lines = 0;
      r.raw.add(timed([&] { lines = count_lines(input, block); }));
      if (lines != expected_lines) fail("the file has " + std::to_string(lines) + " lines");
    });
    // Every save writes a new file: the file of the round before is removed
    // first, untimed.  Otherwise saveg_, which runs in every round, would also
    // pay for dropping the old file's pages from the page cache, and the
    // baseline, which runs in the first round only at 10^7 arcs, would not.
    steps.push_back([&] {
      std::vector<std::string> reports;
      std::filesystem::remove(lib_output);
      r.save.add(timed([&] { reports = library_save(source.arrays.view(), lib_output); }));
      if (!reports.empty()) fail("saveg_: " + reports.front());
    });
    if (with_baseline) {
      steps.push_back([&] {
        std::string error;
        std::filesystem::remove(base_output);
        r.base_save.add(timed([&] { error = baseline_save(source.arrays.outputs(), base_output); }));
        if (!error.empty()) fail("baseline save: " + error);
        settle(base_output);
      });
    }
    if (round % 2 == 1) std::reverse(steps.begin(), steps.end());
    for (const auto &step : steps) step();
    if (kept_library || kept_baseline.node_name != nullptr) fail("a load of round 0 was not compared");
    if (check && with_baseline) {
      if (!same_bytes(lib_output, base_output)) fail("saveg_ and the baseline save wrote different files");
      std::fprintf(stderr, "   saveg_ and the baseline save wrote the same bytes\n");
    }
    if (last_baseline_round) std::filesystem::remove(base_output);
    std::fprintf(stderr, "   round %d: load %.4f s (kernel %.4f s), save %.4f s (kernel %.4f s)%s\n", round + 1,
                 r.load.wall.back(), r.load.kernel.back(), r.save.wall.back(), r.save.kernel.back(),
                 with_baseline ? (", baseline load " + std::to_string(r.base_load.wall.back()) + " s, save " +
                                  std::to_string(r.base_save.wall.back()) + " s")
                                     .c_str()
                               : "");
  }

  r.warm_after = load_average();

  if (o.memory) {
    for (const Heap heap : {Heap::plain, Heap::malloc_only}) {
      MemoryPair &pair = heap == Heap::plain ? r.mem_plain : r.mem_malloc;
      pair.load = measure_memory("load", heap, input, r.nodes, r.arcs);
      pair.replay = measure_memory("replay", heap, input, r.nodes, r.arcs);
    }
    // The baseline's figure is only for comparison: at 10^7 arcs it would
    // take another minute.
    if (!big) r.mem_base = measure_memory("baseline", Heap::plain, input, r.nodes, r.arcs);
  }
  if (!o.keep) {
    std::filesystem::remove(input);
    std::filesystem::remove(lib_output);
    std::filesystem::remove(base_output);
  }
  return r;
}

// The name-length table: the generated graph of `o.name_arcs` arcs (at most
// --max) with every node name padded at its front to each length.
NameLengthResult name_lengths(const Options &o, const std::string &dir) {
  const long long arcs = std::min(o.name_arcs, o.max_arcs);
  std::vector<NameLengthRow> rows;
  for (const int bytes : o.name_lengths) {
    std::fprintf(stderr, "== %lld arcs, node names of %d bytes\n", arcs, bytes);
    gfclient::Graph graph = generated(arcs);
    for (std::string &name : graph.node_name) {
      if (name.size() < static_cast<std::size_t>(bytes))
        name.insert(0, static_cast<std::size_t>(bytes) - name.size(), 'x');
    }
    const gfclient::GraphArrays arrays(graph);
    const std::string stem = dir + "/names" + std::to_string(bytes);
    NameLengthRow &row = rows.emplace_back();
    row.bytes = bytes;
    row.files = {stem + ".graph",
                 stem + "-fresh.graph",
                 stem + "-copied.graph",
                 graph.node_count(),
                 graph.arc_count(),
                 17 + 2 * static_cast<long long>(graph.arc_count()) + 3 * static_cast<long long>(graph.node_count())};
    if (const auto reports = library_save(arrays.view(), row.files.input); !reports.empty()) {
      fail("saveg_: " + reports.front());
    }
    settle(row.files.input);
    row.file_bytes = static_cast<double>(std::filesystem::file_size(row.files.input));
  }
  NameLengthResult result = run_name_lengths(o.name_runs, std::move(rows));
  if (!o.keep) {
    for (const NameLengthRow &row : result.rows) std::filesystem::remove(row.files.input);
  }
  return result;
}

// One saveg_ and one loadg_, for a profiler to look at.
int profile_once(const Options &o, const std::string &dir) {
  const Source source(o.max_arcs);
  const std::string file = dir + "/g" + std::to_string(o.max_arcs) + ".graph";
  std::vector<std::string> reports;
  const Sample save = timed([&] { reports = library_save(source.arrays.view(), file); });
  if (!reports.empty()) fail("saveg_: " + reports.front());
  HostLoad out;
  const Sample load = timed([&] { library_load(file, out); });
  if (!out.reports.empty()) fail("loadg_: " + out.reports.front());
  std::fprintf(stderr, "saved (%.3f s, CPU %.3f s) and loaded (%.3f s, CPU %.3f s) %s: %d nodes, %d arcs\n", save.wall,
               save.cpu, load.wall, load.cpu, file.c_str(), out.a.node_count, out.a.arc_count);
  return 0;
}

// Loads `o.load_file` `o.runs` times, for a profiler or to compare two builds.
int load_only(const Options &o) {
  for (int run = 0; run < o.runs; ++run) {
    HostLoad out;
    const Sample s = timed([&] { library_load(o.load_file, out); });
    if (!out.reports.empty()) fail("loadg_: " + out.reports.front());
    std::printf("load %d: %.4f s (CPU %.4f s, kernel %.4f s), %d nodes, %d arcs\n", run + 1, s.wall, s.cpu, s.kernel,
                out.a.node_count, out.a.arc_count);
  }
  return 0;
}

// Loads `o.save_file` once and saves it `o.runs` times beside itself.
int save_only(const Options &o) {
  HostLoad in;
  library_load(o.save_file, in);
  if (!in.reports.empty()) fail("loadg_: " + in.reports.front());
  const std::string out = o.save_file + ".saved";
  for (int run = 0; run < o.runs; ++run) {
    std::vector<std::string> reports;
    const Sample s = timed([&] { reports = library_save(gfclient::view_of(in.a), out); });
    if (!reports.empty()) fail("saveg_: " + reports.front());
    std::printf("save %d: %.4f s (CPU %.4f s, kernel %.4f s)\n", run + 1, s.wall, s.cpu, s.kernel);
  }
  std::filesystem::remove(out);
  return 0;
}

// One row of a targets table; nothing when the value is missing.
void target_row(const char *what, long long arcs, double value, const char *cmp, double limit, int decimals,
                const char *unit = "") {
  if (std::isnan(value) || std::isinf(value)) return;
  const bool at_least = std::strcmp(cmp, ">=") == 0;
  const bool met = at_least ? value >= limit : value <= limit;
  std::printf("| %s | %s | %s%s | %s %s%s | %s |\n", what, power_of_ten(arcs).c_str(), ratio(value, decimals).c_str(),
              unit, at_least ? "≥" : "≤", ratio(limit, decimals).c_str(), unit, met ? "yes" : "**no**");
}

void print_warm(const Options &o, const std::vector<Result> &results) {
  std::printf("### Warm process: the same graph loaded and saved round after round\n\n");
  std::printf(
      "Not what a host that opens one graph sees (that is the fresh table above): one process loads and saves "
      "the same graph round after round. Its host heap is the minimal host's plain heap (names from arenas) and "
      "its C heap keeps what is freed, so from the second round on a load finds its arrays' pages in place. "
      "Rounds per size: %d below 10^7 arcs, %d at 10^7 and more (the baseline in %d of them); medians of "
      "wall-clock time. Files in the page cache.\n\n",
      o.runs, o.big_runs, std::min(o.baseline_big_runs, o.big_runs));

  std::printf(
      "| arcs | nodes | file MiB | loadg_ | baseline load | raw floor | saveg_ | baseline save | load MB/s | "
      "load speed-up | save speed-up | load / raw | load growth | save growth |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  const Result *previous = nullptr;
  for (const Result &r : results) {
    const double load = r.load.med(), save = r.save.med();
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %.0f | %s | %s | %s | %s | %s |\n",
                power_of_ten(r.arcs).c_str(), power_of_ten(r.nodes).c_str(), mebibytes(r.file_bytes).c_str(),
                seconds(load).c_str(), seconds(r.base_load.med()).c_str(), seconds(r.raw.med()).c_str(),
                seconds(save).c_str(), seconds(r.base_save.med()).c_str(), r.file_bytes / load / 1e6,
                times(r.base_load.med() / load).c_str(), times(r.base_save.med() / save).c_str(),
                ratio(load / r.raw.med(), 2).c_str(), previous ? times(load / previous->load.med(), 2).c_str() : "-",
                previous ? times(save / previous->save.med(), 2).c_str() : "-");
    previous = &r;
  }
  std::printf(
      "\nSpeed-up: baseline time ÷ library time. Load / raw: loadg_ ÷ reading the file in 1 MiB blocks and "
      "counting its line feeds. Growth: time ÷ time at the size ten times smaller.\n\n");

  std::printf("The spread of the warm rounds (min–max), and the machine's load average around them:\n\n");
  std::printf(
      "| arcs | rounds | loadg_ | raw floor | saveg_ | baseline load | baseline save | load average before | "
      "after |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---|---|\n");
  for (const Result &r : results) {
    std::printf("| %s | %zu | %s | %s | %s | %s | %s | %s | %s |\n", power_of_ten(r.arcs).c_str(), r.load.wall.size(),
                spread(r.load).c_str(), spread(r.raw).c_str(), spread(r.save).c_str(), spread(r.base_load).c_str(),
                spread(r.base_save).c_str(), r.warm_before.c_str(), r.warm_after.c_str());
  }
  std::printf("\n");

  std::printf(
      "Where a load's time goes: the host heap's part is the same MyHeapAlloc calls made alone (every array and "
      "name, no reading); the rest is the library's.\n\n");
  std::printf("| arcs | loadg_ | host heap calls alone | loadg_ less those | that ÷ raw floor |\n");
  std::printf("|---:|---:|---:|---:|---:|\n");
  for (const Result &r : results) {
    const double rest = r.load.med() - r.host_heap.med();
    std::printf("| %s | %s | %s | %s | %s |\n", power_of_ten(r.arcs).c_str(), seconds(r.load.med()).c_str(),
                seconds(r.host_heap.med()).c_str(), seconds(rest).c_str(), ratio(rest / r.raw.med(), 2).c_str());
  }
  std::printf("\n");

  std::printf(
      "CPU time (the rest of the wall-clock time is waiting, e.g. for saveg_'s flush to disk), and of it the time "
      "in the kernel (page faults of new memory, copies from and into the page cache):\n\n");
  std::printf(
      "| arcs | loadg_ CPU | of it kernel | baseline load CPU | saveg_ CPU | of it kernel | baseline save CPU | of it "
      "kernel | save speed-up in CPU |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Result &r : results) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", power_of_ten(r.arcs).c_str(),
                seconds(r.load.med_cpu()).c_str(), seconds(r.load.med_kernel()).c_str(),
                seconds(r.base_load.med_cpu()).c_str(), seconds(r.save.med_cpu()).c_str(),
                seconds(r.save.med_kernel()).c_str(), seconds(r.base_save.med_cpu()).c_str(),
                seconds(r.base_save.med_kernel()).c_str(), times(r.base_save.med_cpu() / r.save.med_cpu()).c_str());
  }
  std::printf("\n");
}

void print_memory(const std::vector<Result> &results) {
  std::printf("### Memory of a load\n\n");
  std::printf(
      "On the minimal host's plain heap (names from arenas), as the warm rounds run:\n\n"
      "| arcs | outputs MiB | loadg_ peak MiB | limit: outputs × 1.1 + 64 | host's cost of the outputs MiB | "
      "loadg_'s own MiB | loadg_'s own ÷ outputs | limit: outputs × 0.1 + 64 | baseline load peak MiB |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Result &r : results) {
    const MemoryPair &m = r.mem_plain;
    if (!m.complete()) {
      std::printf("| %s | - | - | - | - | - | - | - | - |\n", power_of_ten(r.arcs).c_str());
      continue;
    }
    const double out = m.outputs();
    std::printf("| %s | %s | %s | %s | %s | %s | %s%% | %s | %s |\n", power_of_ten(r.arcs).c_str(),
                mebibytes(out).c_str(), mebibytes(m.load->peak_delta).c_str(), mebibytes(out * 1.1 + 64 * mib).c_str(),
                mebibytes(m.replay->peak_delta).c_str(), mebibytes(m.own()).c_str(), ratio(100 * m.own() / out).c_str(),
                mebibytes(out * 0.1 + 64 * mib).c_str(), r.mem_base ? mebibytes(r.mem_base->peak_delta).c_str() : "-");
  }
  std::printf(
      "\nOn malloc alone, as the fresh processes run:\n\n"
      "| arcs | outputs MiB | loadg_ peak MiB | host's cost of the outputs MiB | loadg_'s own MiB | loadg_'s own ÷ "
      "outputs |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  for (const Result &r : results) {
    const MemoryPair &m = r.mem_malloc;
    if (!m.complete()) {
      std::printf("| %s | - | - | - | - | - |\n", power_of_ten(r.arcs).c_str());
      continue;
    }
    std::printf("| %s | %s | %s | %s | %s | %s%% |\n", power_of_ten(r.arcs).c_str(), mebibytes(m.outputs()).c_str(),
                mebibytes(m.load->peak_delta).c_str(), mebibytes(m.replay->peak_delta).c_str(),
                mebibytes(m.own()).c_str(), ratio(100 * m.own() / m.outputs()).c_str());
  }
  std::printf(
      "\nOutputs: the bytes of every array and name the load hands out, as asked for. Peaks: growth of the peak "
      "resident size over the load, in a fresh process. Host's cost: the same peak for the same host-heap blocks "
      "asked for alone and written over, which adds what the heap spends per block. loadg_'s own: the peak less "
      "the host's cost, the library's working memory.\n\n");
}

void print_fresh_targets(const std::vector<Result> &results) {
  std::printf("### Targets, fresh process\n\n");
  std::printf("| target | arcs | measured | limit | met |\n|---|---:|---:|---:|---|\n");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Result &r = results[i];
    if (r.arcs != 1'000'000 && r.arcs != 10'000'000) continue;
    if (r.fresh) {
      const FreshResult &f = *r.fresh;
      target_row("load ÷ cat > /dev/null", r.arcs, f.load.med() / f.cat.med(), "<=", 3, 2);
      target_row("baseline load ÷ load", r.arcs, f.baseline.med() / f.load.med(), ">=", 25, 1);
      target_row("save ÷ dd bs=1M conv=fsync", r.arcs, f.save.med() / f.dd.med(), "<=", 1.5, 2);
      if (i > 0 && results[i - 1].arcs * 10 == r.arcs && results[i - 1].fresh) {
        target_row("load growth from 10× fewer arcs", r.arcs, f.load.med() / results[i - 1].fresh->load.med(), "<=", 11,
                   2);
      }
    }
    if (r.mem_malloc.complete()) {
      target_row("loadg_'s own memory ÷ outputs, malloc", r.arcs, 100 * r.mem_malloc.own() / r.mem_malloc.outputs(),
                 "<=", 5, 1, "%");
    }
    if (r.mem_plain.complete()) {
      target_row("loadg_'s own memory ÷ outputs, plain heap", r.arcs, 100 * r.mem_plain.own() / r.mem_plain.outputs(),
                 "<=", 5, 1, "%");
    }
    if (r.threads && r.fresh) {
      const auto row_of = [&r](int n) -> const ThreadRow * {
        for (const ThreadRow &row : r.threads->rows) {
          if (row.threads == n) return &row;
        }
        return nullptr;
      };
      const ThreadRow *one = row_of(1), *four = row_of(4), *eight = row_of(8);
      if (one != nullptr && four != nullptr && r.arcs == 10'000'000) {
        target_row("load speed-up, 4 threads over 1", r.arcs, one->load.med() / four->load.med(), ">=", 2.5, 2);
      }
      if (eight != nullptr) {
        target_row("load ÷ cat, 8 threads", r.arcs, eight->load.med() / r.fresh->cat.med(), "<=", 3, 2);
        target_row("save ÷ dd, 8 threads", r.arcs, eight->save.med() / r.fresh->dd.med(), "<=", 1.5, 2);
      }
    }
  }
  std::printf("\n");
}

// The sizes whose warm round 0 compared loadg_ and saveg_ with the baseline:
// "all", a list, or empty for none.
std::string compared_sizes(const std::vector<Result> &results) {
  std::string list;
  bool all = true;
  for (const Result &r : results) {
    if (!r.compared) {
      all = false;
      continue;
    }
    list += (list.empty() ? "" : ", ") + power_of_ten(r.arcs);
  }
  return all && !list.empty() ? "all" : list;
}

void print_warm_targets(const std::vector<Result> &results) {
  std::printf("### Targets, warm process\n\n");
  std::printf("| target | arcs | measured | limit | met |\n|---|---:|---:|---:|---|\n");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Result &r = results[i];
    if (r.arcs != 1'000'000 && r.arcs != 10'000'000) continue;
    const double load = r.load.med(), save = r.save.med();
    target_row("load speed-up over the baseline", r.arcs, r.base_load.med() / load, ">=", r.arcs == 1'000'000 ? 20 : 30,
               1);
    target_row("load ÷ raw floor", r.arcs, load / r.raw.med(), "<=", 8, 2);
    target_row("save speed-up over the baseline", r.arcs, r.base_save.med() / save, ">=", 6, 1);
    if (i > 0 && results[i - 1].arcs * 10 == r.arcs) {
      target_row("load growth from 10× fewer arcs", r.arcs, load / results[i - 1].load.med(), "<=", 11, 2);
      target_row("save growth from 10× fewer arcs", r.arcs, save / results[i - 1].save.med(), "<=", 11, 2);
    }
    if (r.mem_plain.complete()) {
      const double out = r.mem_plain.outputs();
      target_row("load peak MiB (whole process growth)", r.arcs, r.mem_plain.load->peak_delta / mib,
                 "<=", (out * 1.1 + 64 * mib) / mib, 1);
      target_row("load peak MiB less the host's cost of the outputs", r.arcs, (r.mem_plain.own() + out) / mib,
                 "<=", (out * 1.1 + 64 * mib) / mib, 1);
    }
  }
  if (const std::string sizes = compared_sizes(results); !sizes.empty()) {
    std::printf("| saveg_'s file byte-identical to the baseline's | %s | yes | yes | yes |\n", sizes.c_str());
  }
  std::printf("\n");
}

void print_report(const Options &o, const std::vector<Result> &results, const std::string &load_at_start,
                  const std::string &load_at_end) {
  std::printf("## graphfile benchmark\n\n");
  std::printf(
      "Machine: %s, %ld logical CPUs online, of them %d this process may run on (sched_getaffinity); compiler %s; "
      "build %s. The machine's load average (1, 5, 15 minutes) at the start: %s; at the end: %s.\n\n",
      cpu_model().c_str(), online_cores(), allowed_cores(), __VERSION__, GRAPHFILE_BENCH_BUILD_TYPE,
      load_at_start.c_str(), load_at_end.c_str());

  std::vector<FreshResult> fresh;
  const ThreadResult *threads = nullptr;
  for (const Result &r : results) {
    if (r.fresh) fresh.push_back(*r.fresh);
    if (r.threads) threads = &*r.threads;
  }
  if (!fresh.empty()) print_fresh(fresh, fresh_plan(o, false), fresh_plan(o, true));
  if (threads != nullptr) print_threads(*threads);
  if (o.warm) print_warm(o, results);
  if (o.memory) print_memory(results);
  if (!fresh.empty() || o.memory) print_fresh_targets(results);
  if (o.warm) print_warm_targets(results);
  std::string checks;
  if (!fresh.empty()) {
    checks = "the fresh loads give back the graph's counts and a fresh save writes the file it loaded byte for byte";
  }
  if (o.warm) {
    checks += (checks.empty() ? "" : "; ") + std::string(
                                                 "the warm loadg_ gives back the saved graph (reals to seven "
                                                 "digits)");
  }
  if (!checks.empty()) std::printf("Checked at every size: %s.", checks.c_str());
  if (const std::string sizes = compared_sizes(results); !sizes.empty()) {
    std::printf(
        " Compared with the baseline at %s: loadg_ gives the same arrays as the baseline load and saveg_ writes the "
        "same bytes as "
        "the baseline save.",
        sizes == "all" ? "every size" : sizes.c_str());
  }
  std::printf("\n");
}

}  // namespace
}  // namespace bench

int main(int argc, char **argv) {
  // The children of the fresh table have a host on malloc alone; they switch
  // to it themselves.
  if (bench::is_fresh_child(argc, argv)) bench::fresh_child(argc, argv);
  if (argc == 7 && std::strcmp(argv[1], "--memory-child") == 0) {
    const bool plain = std::strcmp(argv[3], "plain") == 0;
    if (!(plain ? minihost::use_plain_heap() : minihost::use_malloc_heap())) bench::fail("cannot switch the heap");
    bench::memory_child(argv[2], plain ? bench::Heap::plain : bench::Heap::malloc_only, argv[4], std::atoll(argv[5]),
                        std::atoll(argv[6]));
  }
  // The host heap's bookkeeping of live blocks is for tests; the warm rounds
  // run on the plain heap.
  minihost::use_plain_heap();
  const bench::Options options = bench::parse_options(argc, argv);
  bench::keep_freed_memory();
  if (!options.load_file.empty()) return bench::load_only(options);
  if (!options.save_file.empty()) return bench::save_only(options);
  const bench::WorkDir dir(options.dir, options.keep);
  std::fprintf(stderr, "files in %s\n", dir.path().c_str());
  if (options.profile) return bench::profile_once(options, dir.path());
  const std::string load_at_start = bench::load_average();
  std::vector<bench::Result> results;
  for (long long arcs = 1; arcs <= options.max_arcs; arcs *= 10) {
    if (arcs >= options.min_arcs) results.push_back(bench::run_size(options, dir.path(), arcs));
  }
  std::optional<bench::NameLengthResult> names;
  if (options.name_runs > 0) names = bench::name_lengths(options, dir.path());
  bench::print_report(options, results, load_at_start, bench::load_average());
  if (names) bench::print_name_lengths(*names);
  return 0;
}
