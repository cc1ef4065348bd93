// Helpers for the tests of saveg_: a call whose every argument a test may
// change, a snapshot of a directory tree, a reference text made with printf,
// forked children (for resource limits and for running as an unprivileged
// user) and a guard that checks what every save must leave as it was.
#ifndef GRAPHFILE_TESTS_SAVE_SAVE_SUPPORT_H
#define GRAPHFILE_TESTS_SAVE_SAVE_SUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"

namespace savetest {

// The text printf would write for `graph` in the C locale, built line by
// line from the record: the oracle the writer's output is compared with.
std::string reference_text(const gfclient::Graph &graph);

// Number of line ends in `text`.
long count_lines(const std::string &text);

// The lines of `text` without their line ends.
std::vector<std::string> lines_of(const std::string &text);

// Every entry below `dir`, keyed by its path relative to `dir`: a regular
// file maps to "file <mode> " plus its content, a symbolic link to "link "
// plus its target, a directory to "dir <mode>".  Two snapshots are equal when
// nothing was created, removed, renamed or changed.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const std::filesystem::path &dir);

// Entry value of a regular file in a snapshot, for building expectations.
std::string file_entry(const std::string &content, std::filesystem::perms mode);

// One saveg_ call through the call layer, with every argument held here.
// The constructor points every argument at storage filled from `graph`; a
// test changes whatever it wants to try (a count, a length, an array
// pointer, a name) and calls run().
//
// The path and the graph name sit in guarded buffers: "[" text "X" "]".  The
// 'X' is where the NUL goes.
class SaveCall : public gfclient::GraphView {
 public:
  SaveCall(const gfclient::Graph &graph, const std::string &path, const std::string &graph_name = "g");
  SaveCall(const SaveCall &) = delete;
  SaveCall &operator=(const SaveCall &) = delete;

  void run();

  // The whole guarded buffers, guards included, as the call left them.
  const std::vector<char> &path_storage() const { return buffers_.path; }
  const std::vector<char> &name_storage() const { return buffers_.graph_name; }
  // What the buffers hold when nothing was written to them.
  static std::vector<char> untouched(const std::string &text);
  // What they hold when the NUL went in at the length.
  static std::vector<char> terminated(const std::string &text);

  // The lengths the call is told.
  int path_length;
  int name_length;

  // The name arrays the two name arguments lead to: set an entry to nullptr
  // for a missing name, or point it at a string of node_texts / arc_texts.
  std::vector<char *> node_names, arc_names;
  char **node_name_array;
  char **arc_name_array;
  std::vector<std::string> node_texts, arc_texts;

  // Numeric storage, element by element.
  std::vector<int> tails, heads, node_types, node_xs, node_ys, node_colors, node_diameters, node_borders,
      node_font_sizes, arc_colors, arc_widths, arc_hiwidths, arc_font_sizes;
  std::vector<double> demands, lengths, costs, min_caps, max_caps, q_weights, q_origins, weights;

 private:
  std::string path_text_, name_text_;
  gfclient::SaveBuffers buffers_;
};

// Runs `save` and checks what no save may change, whatever its outcome: the
// current directory, the number of live host-heap blocks and bytes, and the
// count of bad frees.
void guarded(const std::function<void()> &save);

// fixture::save under guarded().
gfclient::SaveBuffers save(const gfclient::Graph &graph, const std::string &path, const std::string &graph_name = "g");

// Expects exactly one report, through cerro, with this text.
void expect_cerro(const minihost::Capture &capture, const std::string &text);

// Reports as a forked child sends them back to its parent.
std::string encode_reports(const std::vector<minihost::Report> &reports);
std::vector<minihost::Report> decode_reports(const std::string &data);

// Runs `body` in a forked child and returns what it returned, passed back
// through a pipe.  The child leaves with _exit, so nothing of the test
// framework runs in it after `body`.
struct ChildResult {
  bool exited_normally = false;
  std::string output;
};
ChildResult in_child(const std::function<std::string()> &body);

// In a child: gives up root for the user and group nobody (65534).  False
// when that is not possible.
bool become_nobody();
inline constexpr unsigned nobody = 65534;

// Sets the process's umask for the object's life.
class Umask {
 public:
  explicit Umask(unsigned mask);
  ~Umask();
  Umask(const Umask &) = delete;
  Umask &operator=(const Umask &) = delete;

 private:
  unsigned previous_;
};

// Disarms injected allocation failures when a test ends, even one that
// fails, so they cannot reach later code on the same thread.
struct DisarmFailures {
  ~DisarmFailures() {
    minihost::fail_nth_alloc(0);
    minihost::fail_nth_wide(0);
  }
};

}  // namespace savetest

#endif  // GRAPHFILE_TESTS_SAVE_SAVE_SUPPORT_H
