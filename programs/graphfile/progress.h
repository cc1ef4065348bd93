// The line on standard error that tells how far a long command has come.
#ifndef GRAPHFILE_PROGRAMS_GRAPHFILE_PROGRESS_H
#define GRAPHFILE_PROGRAMS_GRAPHFILE_PROGRESS_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace gfcli {

// "graphfile: exporting big.graph: writing big.gml 42% 3.1 s", shown once
// the command has taken a second and rewritten in place every quarter of a
// second by a thread of its own, on a terminal only: nothing when standard
// error is not a terminal or when `quiet`.  Ends with "done in N s" when it
// was shown.
class Progress {
 public:
  Progress(bool quiet, std::string what);
  ~Progress();
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // The stage the command is at, and the share of it done (0 to 1), or
  // none when it is not known.
  void stage(std::string name, double done = -1);
  void advance(double done);
  // Ends the line: "done in N s" after a success, nothing after a failure
  // (the reason is reported next).
  void finish();
  void fail();

 private:
  void run();
  void show(bool last, bool done);
  bool shown_ = false, stopping_ = false, active_;
  std::string what_, stage_;
  double done_ = -1;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace gfcli

#endif  // GRAPHFILE_PROGRAMS_GRAPHFILE_PROGRESS_H
