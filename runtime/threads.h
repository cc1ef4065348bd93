// Threads for one call of the library: how many a call may use, and a team
// of them that lives only as long as the call.
//
// A team is made by the caller's thread, works on items the caller hands
// it, and is joined before the call returns: no thread of the library
// outlives a call, and there is no pool and nothing kept between calls.
// The caller's thread is one of the team.  It consumes the items' results
// in item order, and while the next one is not ready it produces the next
// item that no one has taken, so a team whose threads could not all be
// started still finishes, with fewer, and the caller never sleeps while
// there is work it could do.
#ifndef GRAPHFILE_RUNTIME_THREADS_H
#define GRAPHFILE_RUNTIME_THREADS_H

#include <climits>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace graphfile::rt {

// The processors this process may run on (its affinity mask), at least 1.
int usable_processors();

// The thread count the environment asks for: GRAPHFILE_THREADS holding a
// decimal number from 1 to max_threads alone, else 0 (the library
// chooses).  Read once per call.
int threads_from_environment();

inline constexpr int max_threads = 256;

// Below this many bytes of a file's text a call stays on one thread: the
// team would cost more than it saves.  So does a call that would have
// fewer than min_auto_threads.  A team of two pays: the caller's thread
// does its part (the host's heap, the file's writes) and makes chunks
// whenever it would otherwise wait for the other's.
inline constexpr std::uint64_t parallel_bytes = std::uint64_t{4} << 20;
inline constexpr std::uint64_t bytes_per_thread = std::uint64_t{1} << 20;
inline constexpr int min_auto_threads = 2;
inline constexpr int max_auto_threads = 8;

// The threads for a call that goes through `bytes` of a file's text:
// `setting` when above 0, at most the processors the process may run on,
// else one per bytes_per_thread from
// parallel_bytes on, up to the processors the process may run on and at
// most max_auto_threads, and one when that is fewer than min_auto_threads.
int choose_threads(std::uint64_t bytes, int setting);

// A reference to a callable, without an allocation: it must outlive its
// use.
template <class Signature>
class FunctionRef;
template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef>)
      FunctionRef(F &&f)  // from any callable, as a parameter
      : object_(const_cast<void *>(static_cast<const void *>(&f))),
        call_([](void *o, Args... args) -> R { return (*static_cast<std::remove_reference_t<F> *>(o))(args...); }) {}
  R operator()(Args... args) const { return call_(object_, args...); }

 private:
  void *object_;
  R (*call_)(void *, Args...);
};

class Team {
 public:
  // Starts up to `threads - 1` threads beside the caller's.  Fewer start
  // when the system (or, for tests, `startable`) gives fewer; size() tells.
  // Throws std::bad_alloc when there is no memory for them.
  explicit Team(int threads, int startable = INT_MAX);
  // Stops the team and joins its threads.
  ~Team();
  Team(const Team &) = delete;
  Team &operator=(const Team &) = delete;

  // Threads in all, the caller's included.
  int size() const { return static_cast<int>(threads_.size()) + 1; }

  // Runs produce(item, thread) for every item from 0 to count - 1, on the
  // team's threads and the caller's (thread 0 is the caller's, the others
  // 1 to size() - 1), and consume(item) on the caller's thread in item
  // order, each as soon as its item is produced.  Items are begun in
  // order, and at most `window` are produced and not yet consumed.  When
  // consume returns false, no item is begun after that, and run returns
  // false once the items begun are done.  produce must not throw; consume
  // may, and run then waits for the items begun before it passes the
  // exception on.
  bool run(int count, int window, FunctionRef<void(int, int)> produce, FunctionRef<bool(int)> consume);

  // Runs produce(item, thread) for every item from 0 to count - 1, in any
  // order, on every thread of the team; returns when all are done.
  // produce must not throw.
  void for_each(int count, FunctionRef<void(int, int)> produce);

 private:
  void work(int thread);
  // Stops the team's threads and joins them.
  void stop() noexcept;
  // Produces item `item` on `thread` with the lock held, released meanwhile.
  void produce_one(std::unique_lock<std::mutex> &lock, int item, int thread);
  bool may_begin() const { return next_ < count_ && next_ < consumed_ + window_; }
  // The caller's thread waits until `item` is produced (or, for
  // all_items, until none is being produced).
  static constexpr int no_item = -1;
  static constexpr int all_items = -2;
  void wait_for(std::unique_lock<std::mutex> &lock, int item);
  // Wakes an idle thread for each item that may begin, when there are at
  // least `least` of them.
  void wake(int least);
  // Stops beginning items and waits for those begun.
  void finish(std::unique_lock<std::mutex> &lock);

  std::mutex mutex_;
  std::condition_variable work_;  // the team's threads wait here for items
  std::condition_variable done_;  // the caller's thread waits here for results
  std::vector<std::thread> threads_;
  FunctionRef<void(int, int)> *produce_ = nullptr;
  std::vector<char> produced_;
  int count_ = 0;
  int window_ = 0;
  int next_ = 0;           // the next item to begin
  int consumed_ = 0;       // items consumed
  int running_ = 0;        // items begun and not yet produced
  int idle_ = 0;           // the team's threads waiting for an item
  int awaited_ = no_item;  // what the caller's thread waits for
  bool stopping_ = false;
};

}  // namespace graphfile::rt

#endif  // GRAPHFILE_RUNTIME_THREADS_H
