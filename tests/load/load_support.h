// Helpers for the tests of loadg_: a call whose every output starts at a
// sentinel, so a test sees exactly what the load set, and which checks on
// every call who owns each block the load handed out; and small edits of
// file texts by line.
#ifndef GRAPHFILE_TESTS_LOAD_LOAD_SUPPORT_H
#define GRAPHFILE_TESTS_LOAD_LOAD_SUPPORT_H

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"

namespace loadtest {

// One loadg_ call through the call layer, its outputs held here under the
// export's names.
//
// Before run(), every integer output holds `unset` and every pointer output
// (the graph name and the 23 arrays) the address `marker()`, so an output
// the load never reached is told apart from one it set to null.  The path
// sits in a buffer with a guard byte on each side of it and of its NUL slot:
// "[" path "X" "]"; a test may change `path_length` before run().
//
// run() captures the reports, records the heap events and counts the open
// file descriptors around the call, then checks what every load must leave,
// whatever its outcome:
//  - every host-heap block the call allocated and did not release is tagged
//    "loadg" and is reachable from the outputs (an array, or an entry of
//    node_name or arc_name), and every non-null name entry is such a block;
//  - the graph name, when set, is a malloc block and not a host-heap block;
//  - no file descriptor is left open.
// The destructor releases the blocks the call handed out and checks that the
// host heap then holds what it held before the call, with no bad release.
// The descriptor and heap counts are the process's: pass `alone = false`
// where other threads open files or use the heap meanwhile.
class LoadCall : public gfclient::Loaded {
 public:
  static constexpr int unset = gfclient::unset;
  static void *marker() { return gfclient::marker(); }
  template <class T>
  static bool untouched(T *p) {
    return static_cast<const void *>(p) == marker();
  }

  explicit LoadCall(const std::string &path, bool alone = true);
  ~LoadCall();
  LoadCall(const LoadCall &) = delete;
  LoadCall &operator=(const LoadCall &) = delete;

  void run();

  // What the call reported, and its reports' texts.
  std::vector<minihost::Report> reports;
  std::vector<std::string> texts() const;
  // The texts with " (line N)" added to a name report, the line found in the
  // file by the call layer, as our program shows them.
  std::vector<std::string> located() const;
  // True when the call made no report.
  bool loaded() const { return reports.empty(); }

  // Allocation requests the call made (MyHeapAlloc and to_wide_string,
  // failed ones included), and the heap events it caused.
  long requests = 0;
  std::vector<minihost::HeapEvent> events;
  // Blocks allocated by the call and still live after it.
  std::set<const void *> handed_out;

  // The whole guarded path buffer with `at_nul` in the NUL slot.
  static std::vector<char> guarded(const std::string &text, char at_nul);

  // The 23 array outputs in the order the loader allocates them, and their
  // names in that order.
  std::array<void *, gfclient::array_count> arrays() const;
  static const std::array<const char *, gfclient::array_count> &array_names();

 private:
  void check_ownership();

  std::string file_;  // the file the library opens for the path
  bool alone_;
  bool ran_ = false;
  minihost::Usage live_before_;
  std::size_t bad_frees_before_ = 0;
};

// The open file descriptors of the process.
int open_descriptors();

// The lines of `text`, each without its line feed; a last line without one
// counts too.
std::vector<std::string> lines_of(const std::string &text);
// `lines` joined, each followed by a line feed.
std::string join_lines(const std::vector<std::string> &lines);
// `text` with line `number` (from 1) replaced by `replacement`.
std::string with_line(const std::string &text, int number, const std::string &replacement);
// The first `count` lines of `text`, each with its line feed.
std::string first_lines(const std::string &text, int count);

// The C locale's strtod of `text`, the value the loader must read.
double c_strtod(const std::string &text);

// Exactly equal, bit for bit where that matters: -0 differs from 0, and
// two NaNs are the same when their signs are.
bool same_double(double a, double b);

// Expects the two graphs equal field for field, reals bit for bit (see
// same_double).
void expect_same_graph(const gfclient::Graph &expected, const gfclient::Graph &actual);

// The text that saveg_ writes for `graph`.
std::string saved_text(const gfclient::Graph &graph);

// Disarms injected failures when a test ends, even one that fails, so they
// cannot reach later code on the same thread.
struct DisarmFailures {
  ~DisarmFailures() {
    minihost::fail_nth_alloc(0);
    minihost::fail_nth_wide(0);
  }
};

}  // namespace loadtest

#endif  // GRAPHFILE_TESTS_LOAD_LOAD_SUPPORT_H
