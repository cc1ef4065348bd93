/*
 * Redraws one status line from a second thread while the command's own thread reports its stage
 * and share; mutex_ guards what they exchange. finish() or fail() sets stopping_, draws the last
 * line itself and joins the thread. After that the thread is not joinable, so a later call, the
 * destructor's included, does nothing, as when no thread was started.
 */
#include "progress.h"

#include <unistd.h>

#include <iostream>
#include <system_error>

#include "cli.h"
#include "formats/text.h"

namespace gfcli {

Progress::Progress(bool quiet, std::string what)
    : active_(!quiet && ::isatty(STDERR_FILENO) != 0),
      what_(std::move(what)),
      start_(std::chrono::steady_clock::now()) {
  if (!active_) return;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error &) {
    // No line then: the command itself goes on.
  }
}

Progress::~Progress() {
  fail();
}

void Progress::stage(std::string name, double done) {
  const std::lock_guard lock(mutex_);
  stage_ = std::move(name);
  done_ = done;
}

void Progress::advance(double done) {
  const std::lock_guard lock(mutex_);
  done_ = done;
}

void Progress::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Waiting releases the mutex, which lets stage() and advance() in. stopping_ is tested again
    // afterwards so that nothing is drawn over the last line.
    wake_.wait_for(lock, std::chrono::milliseconds(250));
    if (!stopping_) show(false, false);
  }
}

// With the mutex held.
void Progress::show(bool last, bool done) {
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (!last && elapsed < 1) return;
  // A line that was never shown needs no ending.
  if (last && !shown_) return;
  std::string line = "\r\033[K";
  if (!last || done) {
    line += "graphfile: " + printable(what_) + ": ";
    if (done) {
      line += format(_("done in %.1f s"), elapsed) + "\n";
    } else {
      line += printable(stage_);
      // A negative share is unknown and left out; 0.425 shows as 42%, and anything above 1 as
      // 100%.
      if (done_ >= 0) line += format(" %d%%", static_cast<int>(std::min(done_, 1.0) * 100));
      line += format(" %.1f s", elapsed);
    }
  }
  std::cerr << line << std::flush;
  shown_ = true;
}

void Progress::finish() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    show(true, true);
  }
  wake_.notify_all();
  thread_.join();
}

void Progress::fail() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    show(true, false);
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace gfcli
