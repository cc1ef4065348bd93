#include "runtime/threads.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace graphfile::rt {

#if defined(_WIN32)
int usable_processors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) == 0) return 1;
  int count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count > 0 ? count : 1;
}
#else
int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}
#endif

int threads_from_environment() {
  const char *text = std::getenv("GRAPHFILE_THREADS");
  if (text == nullptr) return 0;
  const std::string_view digits(text);
  if (digits.empty() || digits.size() > 3) return 0;
  int value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= max_threads ? value : 0;
}

int choose_threads(std::uint64_t bytes, int setting) {
  // A forced count is capped at the processors too: more threads than can
  // run at once gain nothing, and each costs a stack and an arena, so that
  // a count of hundreds could make a load run out of memory where a few
  // threads would not.
  if (setting > 0) return std::min({setting, max_threads, usable_processors()});
  if (bytes < parallel_bytes) return 1;
  const auto processors = static_cast<std::uint64_t>(usable_processors());
  const std::uint64_t chosen =
      std::min({bytes / bytes_per_thread, processors, static_cast<std::uint64_t>(max_auto_threads)});
  return chosen >= min_auto_threads ? static_cast<int>(chosen) : 1;
}

namespace {

#if defined(_WIN32)
// Windows delivers no asynchronous signals to a thread: nothing to block.
class SignalsBlocked {
 public:
  SignalsBlocked() {}  // NOLINT(modernize-use-equals-default): a guard, used as one
};
#else
// Blocks every signal on the calling thread while it lives, so that the
// threads it starts meanwhile inherit a mask that blocks them all: the
// host's signals go to the host's threads, never to the library's.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    ::sigfillset(&all);
    blocked_ = ::pthread_sigmask(SIG_SETMASK, &all, &saved_) == 0;
  }
  ~SignalsBlocked() {
    if (blocked_) (void)::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SignalsBlocked(const SignalsBlocked &) = delete;
  SignalsBlocked &operator=(const SignalsBlocked &) = delete;

 private:
  sigset_t saved_;
  bool blocked_ = false;
};
#endif

}  // namespace

Team::Team(int threads, int startable) {
  const int wanted = std::min(threads, max_threads) - 1;
  if (wanted <= 0) return;
  const SignalsBlocked blocked;
  threads_.reserve(static_cast<std::size_t>(wanted));
  try {
    for (int i = 1; i <= wanted && i <= startable; ++i) threads_.emplace_back(&Team::work, this, i);
  } catch (const std::system_error &) {
    // The system would start no more: the team works with those it has.
  } catch (...) {
    // No memory for another (std::bad_alloc): the ones started stop, and
    // the lack goes on to the caller.
    stop();
    throw;
  }
}

Team::~Team() {
  stop();
}

void Team::stop() noexcept {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread &thread : threads_) thread.join();
  threads_.clear();
}

void Team::work(int thread) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (may_begin()) {
      produce_one(lock, next_++, thread);
    } else {
      ++idle_;
      work_.wait(lock);
      --idle_;
    }
  }
}

void Team::produce_one(std::unique_lock<std::mutex> &lock, int item, int thread) {
  ++running_;
  lock.unlock();
  (*produce_)(item, thread);
  lock.lock();
  produced_[static_cast<std::size_t>(item)] = 1;
  --running_;
  // Only the caller's thread waits for results, and it is woken only for
  // the one it waits for: waking a thread costs more than an item of a
  // few microseconds.
  if (item == awaited_ || (awaited_ == all_items && running_ == 0)) done_.notify_one();
}

void Team::wait_for(std::unique_lock<std::mutex> &lock, int item) {
  awaited_ = item;
  done_.wait(lock);
  awaited_ = no_item;
}

void Team::wake(int least) {
  const int room = std::min(consumed_ + window_, count_) - next_;
  if (idle_ == 0 || room < least) return;
  for (int k = std::min(idle_, room); k > 0; --k) work_.notify_one();
}

void Team::finish(std::unique_lock<std::mutex> &lock) {
  if (!lock.owns_lock()) lock.lock();
  next_ = count_;
  while (running_ > 0) wait_for(lock, all_items);
  produce_ = nullptr;
  count_ = next_ = consumed_ = 0;
}

bool Team::run(int count, int window, FunctionRef<void(int, int)> produce, FunctionRef<bool(int)> consume) {
  std::unique_lock<std::mutex> lock(mutex_);
  produced_.assign(static_cast<std::size_t>(count), 0);
  produce_ = &produce;
  count_ = count;
  window_ = window > 0 ? window : 1;
  next_ = consumed_ = 0;
  if (idle_ > 0) work_.notify_all();
  bool ok = true;
  try {
    for (int item = 0; item < count && ok; ++item) {
      while (produced_[static_cast<std::size_t>(item)] == 0) {
        // The item the caller needs next, taken by no one: its own to make,
        // and the idle threads are woken for those after it.
        if (next_ == item) {
          wake(1);
          produce_one(lock, next_++, 0);
        } else if (may_begin()) {
          // Another thread makes the item needed: rather than sleep until
          // it is done, and be woken for each item, the caller's thread
          // makes the next one meanwhile.  On two cores this is what keeps
          // both busy.
          produce_one(lock, next_++, 0);
        } else {
          wait_for(lock, item);
        }
      }
      lock.unlock();
      ok = consume(item);
      lock.lock();
      ++consumed_;
      // Idle threads wait for the window to move: they are woken once a
      // quarter of it is free, not for each item.
      wake(std::max(1, std::min(window_ / 4, count_ - next_)));
    }
  } catch (...) {
    finish(lock);
    throw;
  }
  finish(lock);
  return ok;
}

void Team::for_each(int count, FunctionRef<void(int, int)> produce) {
  std::unique_lock<std::mutex> lock(mutex_);
  produced_.assign(static_cast<std::size_t>(count), 0);
  produce_ = &produce;
  count_ = window_ = count;
  next_ = consumed_ = 0;
  if (idle_ > 0) work_.notify_all();
  // The caller's thread takes items as the others do, then waits for the
  // last ones.
  while (next_ < count_) produce_one(lock, next_++, 0);
  finish(lock);
}

}  // namespace graphfile::rt
