// Fresh-process measurements: every load and every save in a new process, as
// a host that opens one graph and ends sees them, beside the floors of the
// same work done by the system's own tools, each a process too.
//
// The loads and saves run in children of this program (the child modes
// below), whose minimal host hands out blocks with malloc alone and whose C
// heap keeps glibc's settings.  Each child is timed from outside, spawn to
// reaped, and also reports the time of its one call.  The file is in the
// page cache.
#ifndef GRAPHFILE_BENCH_FRESH_H
#define GRAPHFILE_BENCH_FRESH_H

#include <string>
#include <vector>

#include "measure.h"

namespace bench {

// Whether argv names one of the child modes:
//   --fresh-load FILE        one loadg_ of FILE
//   --fresh-save FILE OUT    one loadg_ of FILE, untimed, then one saveg_ as OUT
//   --fresh-baseline FILE    one baseline load of FILE
//   --fresh-nothing          nothing: the cost of a child's start and end
bool is_fresh_child(int argc, char **argv);

// Runs the child mode argv names, with the host heap on malloc alone, and
// writes its figures as "key value" lines to standard output.  Ends the
// process without releasing the outputs, as a host that is done would.
[[noreturn]] void fresh_child(int argc, char **argv);

// What the fresh rounds of one size work on.
struct FreshFiles {
  std::string input;   // the graph, in the page cache
  std::string saved;   // what the saves write (removed before each)
  std::string copied;  // what the copying floor writes (removed before each)
  long long nodes = 0, arcs = 0, lines = 0;
};

struct FreshPlan {
  int rounds = 5;           // of every figure but the baseline's
  int baseline_rounds = 5;  // 0: the baseline is not timed
  int check_rounds = 5;     // of the graphfile program's check
  std::string cli;          // the graphfile program; empty: not timed
};

// One size's fresh-process figures.  Whole processes: wall-clock time from
// spawn to reaped, CPU time as the system counts it for the child.  Calls:
// as the child times its one call.
struct FreshResult {
  long long arcs = 0, nodes = 0;
  double file_bytes = 0;
  Series load;                          // a process of one loadg_
  Series load_call;                     // that loadg_ call
  Series baseline;                      // a process of one baseline load
  Series check;                         // the graphfile program's check of the file
  Series cat;                           // cat FILE > /dev/null
  Series wc;                            // wc -l FILE
  Series empty;                         // a child that does nothing
  Series save;                          // from the saveg_ call to the process's end
  Series save_call;                     // that saveg_ call
  Series dd;                            // dd if=FILE of=OUT bs=1M conv=fsync
  std::string load_before, load_after;  // the machine's load average around the rounds
};

// Runs `plan.rounds` rounds of the fresh figures, one after the other and in
// reverse order every other round.  Fails when a child fails or gives back
// another graph or line count than expected.
FreshResult run_fresh(const FreshPlan &plan, const FreshFiles &files);

// One row of the thread table: loads and saves with GRAPHFILE_THREADS set.
struct ThreadRow {
  int threads = 1;
  Series load, load_call, save, save_call;
};

struct ThreadResult {
  long long arcs = 0;
  int allowed = 0;            // the cores this process may run on
  std::vector<int> left_out;  // asked-for thread counts above `allowed`
  std::vector<ThreadRow> rows;
  std::string load_before, load_after;
  // Whether every row is within the noise of the first one: each one's
  // median inside the other's spread, or the two medians within 5%.
  bool all_within_noise() const;
};

// Runs `rounds` rounds of fresh loads and saves of `files.input` with
// GRAPHFILE_THREADS set to each of `threads` up to the allowed cores, the
// rows in turn and in reverse order every other round.
ThreadResult run_threads(int rounds, const std::vector<int> &threads, const FreshFiles &files);

// One row of the name-length table: a graph whose node names are all
// `bytes` long, loaded and saved on one thread and on the team the
// library chooses.
struct NameLengthRow {
  int bytes = 0;
  FreshFiles files;
  double file_bytes = 0;
  Series load_one, load_team, save_one, save_team;  // whole processes; saves from the call to the end
};

struct NameLengthResult {
  int allowed = 0;  // the cores this process may run on
  std::vector<NameLengthRow> rows;
  std::string load_before, load_after;
};

// Runs `rounds` rounds of fresh loads and saves of each row's file, the
// rows in turn and in reverse order every other round.
NameLengthResult run_name_lengths(int rounds, std::vector<NameLengthRow> rows);

// The fresh-process tables, Markdown on standard output.
// `plan` is that of the sizes below 10^7 arcs, `big` that of 10^7 and more.
void print_fresh(const std::vector<FreshResult> &results, const FreshPlan &plan, const FreshPlan &big);
void print_threads(const ThreadResult &t);
void print_name_lengths(const NameLengthResult &n);

}  // namespace bench

#endif  // GRAPHFILE_BENCH_FRESH_H
