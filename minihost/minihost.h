// minihost: the smallest host that graphfile can run in.
//
// graphfile does not define the five services it calls (MyHeapAlloc,
// MyHeapFree, Krelerror, cerro and to_wide_string, declared in
// graphfile_host.h); a host process supplies them.  This library is our own
// host for the programs and tests in this repository: link it next to
// graphfile and the services resolve from here.  On Windows, where
// graphfile.dll imports them from core.dll, output_stream.dll,
// krellocalization.dll and the gettext DLL, it is graphfile-minihost.dll
// behind four DLLs of those names that forward to it (minihost/windows/),
// and its gettext returns the message (it has no catalogue).
//
// Out of the box it behaves like a plain host:
//  - the heap is malloc/free; a 0-byte request still gets a distinct block;
//  - Krelerror writes "error <number>: <text>" to stderr, ending the line
//    only when the text does not already end with a newline;
//  - cerro writes its message verbatim plus a newline to stderr;
//  - to_wide_string decodes strict UTF-8 into a block the library releases
//    with MyHeapFree (unit tag "to_wide_string").
//
// On top of that, the C++ API below lets a test look inside:
//  - heap bookkeeping: live blocks and bytes per unit tag and in total, and
//    the number of bad frees (NULL, never allocated, or already released);
//    these are process-wide, shared by all threads, behind one mutex;
//  - injected allocation failures, to drive the library's out-of-memory
//    paths one request at a time, and actions run at a chosen request;
//  - Capture, which collects messages instead of printing them;
//  - Recorder, which logs every heap event with unit tag and line.
// Injected failures, captures and recorders belong to the calling thread, so
// tests running on different threads never see each other's messages or
// events, nor trip each other's failures.
#ifndef GRAPHFILE_MINIHOST_H
#define GRAPHFILE_MINIHOST_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "graphfile_host.h"

// Everything this library offers is exported even when the build hides
// symbols by default: graphfile resolves the services from the process.
#if defined(_WIN32) && defined(GRAPHFILE_MINIHOST_BUILD)
#define MINIHOST_API __declspec(dllexport)
#elif defined(_WIN32)
#define MINIHOST_API __declspec(dllimport)
#elif defined(__GNUC__)
#define MINIHOST_API __attribute__((visibility("default")))
#else
#define MINIHOST_API
#endif

namespace minihost {

namespace detail {
struct Stacks;  // the per-thread lists of live captures and recorders
}

// ---------------------------------------------------------------------------
// Heap bookkeeping (process-wide)
// ---------------------------------------------------------------------------

struct Usage {
  std::size_t blocks = 0;
  std::size_t bytes = 0;  // as requested: a 0-byte block adds a block, no bytes
};

// Live blocks and bytes allocated with this unit tag (a NULL tag counts as
// ""), whichever unit tag they are later released with.
MINIHOST_API Usage live(std::string_view unit);

// All live blocks, whatever their unit tag.
MINIHOST_API Usage live_total();

// The largest live_total().bytes seen since the last reset_peak() (or the
// start of the process).  reset_peak() sets it to the bytes live now.
MINIHOST_API std::size_t peak_total_bytes();
MINIHOST_API void reset_peak();

// Switches the heap, for the rest of the process, to a plain one with only
// the total counts and the peak kept: no registry of live blocks, so no
// per-unit counts, no bad-free detection and no recorded events, but no lock
// either.  Blocks of up to 63 bytes come from arenas in 16-byte steps, larger
// ones from malloc.  For programs that measure speed and memory.  Takes
// effect only while no block is live (call it first thing); returns whether
// it did.
MINIHOST_API bool use_plain_heap();

// Switches the heap, for the rest of the process, to malloc and free alone,
// as a host without a heap of its own would have it: a 0-byte request gets
// a 1-byte block, a release goes to free() unchecked, and nothing is
// counted (live_total() and peak_total_bytes() stay 0).  For measuring what
// such a host sees.  Takes effect only while no block is live and the heap
// has not been switched to the plain one; returns whether it did.
MINIHOST_API bool use_malloc_heap();

// MyHeapFree calls given NULL or a pointer that is not a live block.  Such a
// pointer is counted and never passed on to free().
MINIHOST_API std::size_t bad_frees();

// ---------------------------------------------------------------------------
// Injected allocation failures (per thread)
// ---------------------------------------------------------------------------

// The nth allocation request from now (n >= 1) on this thread returns NULL,
// once; later requests succeed again.  n <= 0 disables it.  Calling again
// replaces the earlier setting.  A request is every MyHeapAlloc call and
// every to_wide_string call that has a valid text to copy (NULL or invalid
// UTF-8 fails before it asks for memory, so it is not a request).
MINIHOST_API void fail_nth_alloc(long n);

// Allocation requests made on this thread so far, failed ones included.
// Never goes down; take differences around the code under test.
MINIHOST_API long alloc_requests();

// Like fail_nth_alloc, but counts and fails only to_wide_string requests;
// MyHeapAlloc calls neither advance nor trigger it.  The failing call
// returns NULL without allocating.  Both settings can be armed at once;
// a to_wide_string request advances both.
MINIHOST_API void fail_nth_wide(long n);

// Just before the nth allocation request from now (n >= 1) on this thread,
// counted as fail_nth_alloc counts them, calls action(context), once.  n <= 0
// disarms it.  For tests that change what a call works on while it runs.
using Action = void (*)(void *context);
MINIHOST_API void act_before_nth_alloc(long n, Action action, void *context);

// ---------------------------------------------------------------------------
// Message capture (per thread)
// ---------------------------------------------------------------------------

struct Report {
  enum class Via { cerro, krelerror } via;
  int number;        // Krelerror's number; 0 for cerro
  std::string text;  // the message as sent (Krelerror: filled in), no prefix
                     // added and no newline added or removed
};

// While alive, cerro and Krelerror calls made on this thread append to
// reports() instead of writing to stderr.  When captures nest, only the most
// recently created live one receives.  A capture must be destroyed on the
// thread that created it; it need not be destroyed in reverse order.
class MINIHOST_API Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture &) = delete;
  Capture &operator=(const Capture &) = delete;

  const std::vector<Report> &reports() const { return reports_; }
  std::vector<std::string> texts() const;

 private:
  friend struct detail::Stacks;
  std::vector<Report> reports_;
  Capture *below_ = nullptr;  // created earlier, still alive
  Capture *above_ = nullptr;  // created later, still alive
};

// ---------------------------------------------------------------------------
// Heap event recording (per thread)
// ---------------------------------------------------------------------------

struct HeapEvent {
  enum class Kind { alloc, free } kind;
  const void *block;
  std::size_t size;        // requested size (for frees: that of the block)
  std::string unit;        // unit tag of this call
  int line;                // line of this call; 0 for to_wide_string
  std::string alloc_unit;  // unit tag the block was allocated with (for
                           // allocations, the same as unit)
};

// While alive, every successful allocation and every release of a live block
// made on this thread is appended to events().  Failed requests and bad
// frees are not events (see bad_frees()).  All live recorders of the thread
// receive each event.  A recorder must be destroyed on the thread that
// created it; it need not be destroyed in reverse order.
class MINIHOST_API Recorder {
 public:
  Recorder();
  ~Recorder();
  Recorder(const Recorder &) = delete;
  Recorder &operator=(const Recorder &) = delete;

  const std::vector<HeapEvent> &events() const { return events_; }

 private:
  friend struct detail::Stacks;
  std::vector<HeapEvent> events_;
  Recorder *below_ = nullptr;
  Recorder *above_ = nullptr;
};

}  // namespace minihost

#endif  // GRAPHFILE_MINIHOST_H
