// Tests of the minimal host: the five services as graphfile sees them, and
// the bookkeeping, failure injection, capture and recording tests rely on.
//
// The heap bookkeeping is process-wide and other tests share the process, so
// every check on it compares against a value read just before, and each test
// uses unit tags of its own.
#include "minihost.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using minihost::HeapEvent;
using minihost::Report;

// Disarms injected failures when a test ends, even a failing one, so they
// cannot leak into later tests on the same thread.
struct DisarmFailures {
  ~DisarmFailures() {
    // The heap countdown and the wide-conversion countdown are armed separately, so each has to be
    // cleared; zero disables whichever is armed.
    minihost::fail_nth_alloc(0);
    minihost::fail_nth_wide(0);
  }
};

// Runs `body` with file descriptor 2 sent to a temporary file and returns
// what was written there.
std::string stderr_of(const std::function<void()> &body) {
  // Text still buffered at this point belongs to the real stderr, so it is flushed before
  // descriptor 2 is redirected; otherwise it could end up in the temporary file and in the
  // returned string.
  std::fflush(stderr);
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::tmpfile(), &std::fclose);
  if (!file) throw std::runtime_error("no temporary file");
  // The duplicate keeps the original stderr open while descriptor 2 points at the temporary file.
  // Without it there would be nothing to restore from afterwards.
  const int saved = ::dup(2);
  if (saved < 0) throw std::runtime_error("dup failed");
  ::dup2(::fileno(file.get()), 2);
  // Putting descriptor 2 back in a destructor means it also happens when `body` throws. The flush
  // comes first, so text buffered during `body` still reaches the temporary file; then the old
  // target returns and the duplicate is closed.
  struct Restore {
    int saved;
    ~Restore() {
      std::fflush(stderr);
      ::dup2(saved, 2);
      ::close(saved);
    }
  };
  {
    // The inner scope ends the redirection before the file is read, so everything `body` printed
    // has been flushed by the time of the rewind.
    Restore restore{saved};
    body();
  }
  // Descriptor 2 and the file's own descriptor share one file offset after dup2, so the writes
  // leave the position at the end; reading has to start again from the beginning.
  std::rewind(file.get());
  std::string out;
  // The character is held as an int so that EOF stays distinct from a byte of value 0xFF.
  for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) {
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// One line per event, for readable comparisons of whole sequences.
std::string describe(const HeapEvent &e) {
  return std::string(e.kind == HeapEvent::Kind::alloc ? "alloc " : "free ") + e.unit + ":" + std::to_string(e.line) +
         " size " + std::to_string(e.size) + " of " + e.alloc_unit;
}

std::vector<std::string> describe(const std::vector<HeapEvent> &events) {
  std::vector<std::string> out;
  for (const HeapEvent &e : events) out.push_back(describe(e));
  return out;
}

// Compares both fields, so a braced pair such as {2, 30} at a call reads as two live blocks
// holding thirty bytes.
bool same(const minihost::Usage &a, const minihost::Usage &b) {
  return a.blocks == b.blocks && a.bytes == b.bytes;
}

// ---------------------------------------------------------------------------
// Heap
// ---------------------------------------------------------------------------

TEST(MinihostHeap, ZeroByteRequestsGetDistinctBlocks) {
  void *a = MyHeapAlloc(0, "mh-zero", 1);
  void *b = MyHeapAlloc(0, "mh-zero", 2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // Zero-byte blocks still count as blocks, which is why two of them give {2, 0} and each has to
  // be freed on its own.
  EXPECT_TRUE(same(minihost::live("mh-zero"), {2, 0}));
  MyHeapFree(a, "mh-zero", 3);
  MyHeapFree(b, "mh-zero", 4);
  EXPECT_TRUE(same(minihost::live("mh-zero"), {0, 0}));
}

TEST(MinihostHeap, LiveUsageIsKeptPerAllocationUnit) {
  const minihost::Usage total_before = minihost::live_total();
  const std::size_t bad_before = minihost::bad_frees();

  auto *a1 = static_cast<char *>(MyHeapAlloc(10, "mh-a", 1));
  auto *a2 = static_cast<char *>(MyHeapAlloc(20, "mh-a", 2));
  auto *b1 = static_cast<char *>(MyHeapAlloc(7, "mh-b", 3));
  ASSERT_TRUE(a1 && a2 && b1);
  // Every byte asked for is usable (the sanitizer build checks the bounds).
  std::memset(a1, 'x', 10);
  std::memset(a2, 'x', 20);
  std::memset(b1, 'x', 7);

  EXPECT_TRUE(same(minihost::live("mh-a"), {2, 30}));
  EXPECT_TRUE(same(minihost::live("mh-b"), {1, 7}));
  EXPECT_TRUE(same(minihost::live("mh-never-used"), {0, 0}));
  const minihost::Usage total = minihost::live_total();
  // Totals are checked as differences from the start of the test: three blocks of 10, 20 and 7
  // bytes add 3 blocks and 37 bytes to whatever the process already held.
  EXPECT_EQ(total.blocks, total_before.blocks + 3);
  EXPECT_EQ(total.bytes, total_before.bytes + 37);

  // A block counts against the unit it was allocated with, whatever unit
  // releases it: the library may free in one unit what another allocated.
  MyHeapFree(a1, "mh-b", 4);
  // Releasing the 10-byte block takes "mh-a" from {2, 30} to {1, 20}, and "mh-b", named in the
  // call, stays at {1, 7}.
  EXPECT_TRUE(same(minihost::live("mh-a"), {1, 20}));
  EXPECT_TRUE(same(minihost::live("mh-b"), {1, 7}));

  MyHeapFree(a2, "mh-a", 5);
  MyHeapFree(b1, "mh-b", 6);
  EXPECT_TRUE(same(minihost::live("mh-a"), {0, 0}));
  EXPECT_TRUE(same(minihost::live("mh-b"), {0, 0}));
  EXPECT_TRUE(same(minihost::live_total(), total_before));
  EXPECT_EQ(minihost::bad_frees(), bad_before);
}

TEST(MinihostHeap, BadFreesAreCountedAndNeverReleased) {
  // Each of these would crash or corrupt the heap if handed to free(); the
  // sanitizer build would report it.
  auto *live_block = static_cast<char *>(MyHeapAlloc(16, "mh-bad", 1));
  ASSERT_NE(live_block, nullptr);
  // This pointer becomes the stale one in the table below. The test makes no further MyHeapAlloc
  // call after releasing it, since a new block could be given the same address and turn the stale
  // pointer into a valid one.
  void *freed = MyHeapAlloc(8, "mh-bad", 2);
  ASSERT_NE(freed, nullptr);
  MyHeapFree(freed, "mh-bad", 3);
  int on_stack = 0;

  struct Case {
    const char *name;
    void *pointer;
  };
  const Case cases[] = {
      {"null", nullptr},
      {"stack address", &on_stack},
      {"inside a live block", live_block + 1},
      {"already freed", freed},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The count is read again for each case, so every bad pointer has to add exactly one by
    // itself; a miss in one case cannot be hidden by a double count in another.
    const std::size_t bad_before = minihost::bad_frees();
    MyHeapFree(c.pointer, "mh-bad", 10);
    EXPECT_EQ(minihost::bad_frees(), bad_before + 1);
    // The 16-byte block has to stay booked throughout, including after the free of an address one
    // byte inside it: a pointer must match the start of a block, not merely fall within one.
    EXPECT_TRUE(same(minihost::live("mh-bad"), {1, 16}));
  }

  // Releasing the real block last shows that the refused frees left its record intact: this free
  // is accepted, adds no bad free and brings the unit back to zero.
  const std::size_t bad_before = minihost::bad_frees();
  MyHeapFree(live_block, "mh-bad", 11);
  EXPECT_EQ(minihost::bad_frees(), bad_before);
  EXPECT_TRUE(same(minihost::live("mh-bad"), {0, 0}));
}

TEST(MinihostHeap, ThreadsShareOneConsistentHeap) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  constexpr int kKept = 50;  // blocks each thread leaves for main to free
  const minihost::Usage total_before = minihost::live_total();
  const std::size_t bad_before = minihost::bad_frees();

  // The outer vector gets its full size before any thread starts, and each thread appends only to
  // its own element, so the lists need no lock. Main reads them after the joins.
  std::vector<std::vector<void *>> kept(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The latch holds every thread until all eight have arrived, so that their heap calls
      // overlap instead of running one thread after another.
      start.arrive_and_wait();
      for (int i = 0; i < kRounds; ++i) {
        void *block = MyHeapAlloc(static_cast<std::size_t>(i % 7), "mh-mt", i);
        // A null must not enter the kept list, because releasing it later would count as a bad
        // free. If one of the first 50 requests did fail, the live usage check after the joins
        // would show it.
        if (block == nullptr) continue;
        if (i < kKept) {
          kept[t].push_back(block);
        } else {
          MyHeapFree(block, "mh-mt", i);
        }
      }
    });
  }
  for (std::thread &th : threads) th.join();

  std::size_t kept_bytes = 0;
  // Sizes cycle through 0 to 6, so 50 kept blocks hold seven full cycles of 21 bytes plus one
  // empty block, 147 bytes per thread. Eight threads leave 400 blocks and 1176 bytes.
  for (int i = 0; i < kKept; ++i) kept_bytes += static_cast<std::size_t>(i % 7);
  EXPECT_TRUE(same(minihost::live("mh-mt"), {kThreads * kKept, kThreads * kept_bytes}));

  // Blocks allocated on one thread may be released on another.
  for (const auto &blocks : kept) {
    for (void *block : blocks) MyHeapFree(block, "mh-mt", 0);
  }
  EXPECT_TRUE(same(minihost::live("mh-mt"), {0, 0}));
  EXPECT_TRUE(same(minihost::live_total(), total_before));
  EXPECT_EQ(minihost::bad_frees(), bad_before);
}

// ---------------------------------------------------------------------------
// Injected failures
// ---------------------------------------------------------------------------

TEST(MinihostFailure, NthRequestFailsExactlyOnce) {
  DisarmFailures disarm;
  for (const long n : {1L, 2L, 5L}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const long requests_before = minihost::alloc_requests();
    const minihost::Usage live_before = minihost::live("mh-nth");
    minihost::fail_nth_alloc(n);

    // Three further requests follow the one that fails, to show that the failure does not repeat.
    // With n = 2 there are five requests: the second returns null and four blocks are live.
    const long total = n + 3;
    std::vector<void *> got;
    for (long i = 0; i < total; ++i) got.push_back(MyHeapAlloc(4, "mh-nth", 0));

    for (long i = 0; i < total; ++i) {
      // The index starts at zero while the armed number starts at one, so request n sits at index
      // n - 1. The comparison checks both directions: that request fails and the others succeed.
      EXPECT_EQ(got[static_cast<std::size_t>(i)] == nullptr, i == n - 1) << "request " << i + 1;
    }
    // The failed request counts as a request but books nothing.
    EXPECT_EQ(minihost::alloc_requests(), requests_before + total);
    EXPECT_EQ(minihost::live("mh-nth").blocks, live_before.blocks + static_cast<std::size_t>(total - 1));
    for (void *block : got) {
      if (block != nullptr) MyHeapFree(block, "mh-nth", 0);
    }
  }
}

TEST(MinihostFailure, ArmingReplacesAndZeroOrLessDisables) {
  DisarmFailures disarm;
  struct Case {
    const char *name;
    std::vector<long> settings;  // applied in order
    int failing_request;         // 1-based; 0 for none within 6 requests
  };
  const Case cases[] = {
      {"zero disables", {2, 0}, 0},
      {"negative disables", {2, -3}, 0},
      {"later setting replaces earlier", {4, 1}, 1},
      {"re-arming counts from now", {1, 3}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are applied back to back with no request between them, so only the last one may
    // have an effect. For {4, 1} request 1 fails, and request 4 succeeding shows that the earlier
    // setting is gone.
    for (const long n : c.settings) minihost::fail_nth_alloc(n);
    for (int i = 1; i <= 6; ++i) {
      void *block = MyHeapAlloc(1, "mh-arm", i);
      EXPECT_EQ(block == nullptr, i == c.failing_request) << "request " << i;
      if (block != nullptr) MyHeapFree(block, "mh-arm", i);
    }
    minihost::fail_nth_alloc(0);
  }
}

TEST(MinihostFailure, WideConversionsCountAsAllocationRequests) {
  DisarmFailures disarm;
  const long before = minihost::alloc_requests();
  // Request 1 is the heap block, request 2 the first conversion, which fails, and request 3 the
  // second conversion, which succeeds. The failure can land there only if conversions advance the
  // same count as heap requests.
  minihost::fail_nth_alloc(2);
  void *block = MyHeapAlloc(3, "mh-mix", 1);
  wchar_t *failed = to_wide_string("graph");
  wchar_t *after = to_wide_string("graph");
  EXPECT_NE(block, nullptr);
  EXPECT_EQ(failed, nullptr);
  EXPECT_NE(after, nullptr);
  EXPECT_EQ(minihost::alloc_requests(), before + 3);
  MyHeapFree(block, "mh-mix", 2);
  MyHeapFree(after, "mh-mix", 3);
}

TEST(MinihostFailure, WideFailureSkipsHeapRequestsAndAllocatesNothing) {
  DisarmFailures disarm;
  const minihost::Usage wide_before = minihost::live("to_wide_string");
  // The wide countdown advances on conversions alone: "a" is the first and succeeds, "b" is the
  // second and fails, "c" succeeds again. The four heap requests made before "b" must not bring
  // the failure forward.
  minihost::fail_nth_wide(2);
  minihost::Recorder recorder;

  std::vector<void *> blocks;
  for (int i = 0; i < 3; ++i) {  // heap requests do not advance the count
    blocks.push_back(MyHeapAlloc(1, "mh-wide", i));
    EXPECT_NE(blocks.back(), nullptr);
  }
  wchar_t *first = to_wide_string("a");
  blocks.push_back(MyHeapAlloc(1, "mh-wide", 9));
  EXPECT_NE(blocks.back(), nullptr);
  // The event count is taken immediately before and after the failing conversion, so an allocation
  // made and then released inside it would show up too, which a comparison of live usage would
  // miss.
  const std::size_t events_before_failure = recorder.events().size();
  wchar_t *second = to_wide_string("b");
  const std::size_t events_after_failure = recorder.events().size();
  wchar_t *third = to_wide_string("c");

  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(events_after_failure, events_before_failure);
  EXPECT_EQ(minihost::live("to_wide_string").blocks, wide_before.blocks + 2);

  MyHeapFree(first, "mh-wide", 0);
  MyHeapFree(third, "mh-wide", 0);
  for (void *block : blocks) MyHeapFree(block, "mh-wide", 0);
}

TEST(MinihostFailure, RejectedTextIsNotARequest) {
  DisarmFailures disarm;
  const long before = minihost::alloc_requests();
  // With the first conversion set to fail, a null result alone would not tell a rejection from an
  // injected failure. The unchanged request count, and the null that valid text gets afterwards,
  // show that the rejected texts did not use up the countdown.
  minihost::fail_nth_wide(1);
  EXPECT_EQ(to_wide_string(nullptr), nullptr);
  EXPECT_EQ(to_wide_string("\xC3"), nullptr);
  EXPECT_EQ(minihost::alloc_requests(), before);
  // The armed failure is still waiting for the first real request.
  EXPECT_EQ(to_wide_string("ok"), nullptr);
  EXPECT_EQ(minihost::alloc_requests(), before + 1);
  wchar_t *fine = to_wide_string("ok");
  EXPECT_NE(fine, nullptr);
  MyHeapFree(fine, "mh-reject", 0);
}

TEST(MinihostFailure, InjectionAndCountsBelongToTheirThread) {
  DisarmFailures disarm;
  minihost::fail_nth_alloc(1);
  minihost::fail_nth_wide(1);
  const long main_before = minihost::alloc_requests();

  bool other_alloc_ok = false;
  bool other_wide_ok = false;
  // Starting at -1 keeps a value the thread never wrote from passing for a real count. The thread
  // stores its results in these variables, and main checks them after the join.
  long other_requests = -1;
  std::thread other([&] {
    void *block = MyHeapAlloc(1, "mh-thread", 1);
    wchar_t *wide = to_wide_string("x");
    other_alloc_ok = block != nullptr;
    other_wide_ok = wide != nullptr;
    other_requests = minihost::alloc_requests();
    MyHeapFree(block, "mh-thread", 2);
    MyHeapFree(wide, "mh-thread", 3);
  });
  other.join();

  EXPECT_TRUE(other_alloc_ok);
  EXPECT_TRUE(other_wide_ok);
  EXPECT_EQ(other_requests, 2);  // a new thread starts counting at zero
  EXPECT_EQ(minihost::alloc_requests(), main_before);
  // The heap request has to come before the conversion. Conversions count as allocation requests
  // as well, so this call uses up the heap countdown first, and the null from the conversion below
  // then comes from the wide one.
  EXPECT_EQ(MyHeapAlloc(1, "mh-thread", 4), nullptr);
  EXPECT_EQ(to_wide_string("x"), nullptr);
}

// ---------------------------------------------------------------------------
// to_wide_string
// ---------------------------------------------------------------------------

TEST(MinihostWide, DecodesValidUtf8) {
  struct Case {
    const char *name;
    const char *text;
    std::wstring wide;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII", "graph_1.graph", L"graph_1.graph"},
      {"two-byte", "r\xC3\xA9seau", L"r\u00E9seau"},
      {"three-byte", "\xE7\xBD\x91\xE7\xBB\x9C", L"\u7F51\u7EDC"},
      {"four-byte emoji", "\xF0\x9F\x8C\x90 net", L"\U0001F310 net"},
      {"one-byte top U+007F", "\x7F", L"\u007F"},
      {"two-byte ends U+0080 U+07FF", "\xC2\x80\xDF\xBF", L"\u0080\u07FF"},
      {"three-byte ends U+0800 U+FFFF", "\xE0\xA0\x80\xEF\xBF\xBF", L"\u0800\uFFFF"},
      {"around the surrogates U+D7FF U+E000", "\xED\x9F\xBF\xEE\x80\x80", L"\uD7FF\uE000"},
      {"four-byte ends U+10000 U+10FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", L"\U00010000\U0010FFFF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const minihost::Usage before = minihost::live("to_wide_string");
    wchar_t *wide = to_wide_string(c.text);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::wstring(wide), c.wide);
    // Exactly the characters and the terminator, booked under its own tag.
    const minihost::Usage during = minihost::live("to_wide_string");
    EXPECT_EQ(during.blocks, before.blocks + 1);
    // "graph_1.graph" has 13 characters and therefore books 14 wide characters, and the empty text
    // still books one for its terminator. Sizes are in bytes, hence the multiplication.
    EXPECT_EQ(during.bytes, before.bytes + (c.wide.size() + 1) * sizeof(wchar_t));
    // The library releases it through MyHeapFree with its own unit tag.
    const std::size_t bad_before = minihost::bad_frees();
    MyHeapFree(wide, "files", 42);
    EXPECT_EQ(minihost::bad_frees(), bad_before);
    EXPECT_TRUE(same(minihost::live("to_wide_string"), before));
  }
}

TEST(MinihostWide, RejectsInvalidUtf8WithoutAllocating) {
  struct Case {
    const char *name;
    const char *text;
  };
  // Some literals are split in two because a hex escape takes in every hex digit that follows:
  // "\xC3b" would be read as one escape, not as byte C3 and the letter b. The near-limit rows sit
  // one step outside the valid range: E0 9F BF would decode to U+07FF, which fits in two bytes,
  // and F4 90 80 80 to 0x110000.
  const Case cases[] = {
      {"NULL text", nullptr},
      {"overlong 2-byte C0", "\xC0\xAF"},
      {"overlong 2-byte C1", "\xC1\xBF"},
      {"overlong 3-byte", "\xE0\x80\xAF"},
      {"overlong 3-byte just below U+0800", "\xE0\x9F\xBF"},
      {"overlong 4-byte", "\xF0\x80\x80\xAF"},
      {"overlong 4-byte just below U+10000", "\xF0\x8F\xBF\xBF"},
      {"surrogate U+D800", "\xED\xA0\x80"},
      {"surrogate U+DFFF", "\xED\xBF\xBF"},
      {"encoded surrogate pair", "\xED\xA0\xBD\xED\xBC\x90"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead F5", "\xF5\x80\x80\x80"},
      {"5-byte form", "\xF8\x88\x80\x80\x80"},
      {"byte FE", "\xFE"},
      {"byte FF", "\xFF"},
      {"truncated 2-byte at end", "ab\xC3"},
      {"truncated 3-byte at end", "\xE7\xBD"},
      {"truncated 4-byte at end", "\xF0\x9F\x8C"},
      {"truncated sequence before ASCII",
       "\xC3"
       "b"},
      {"truncated sequence before a lead", "\xE7\xBD\xE7\xBD\x91"},
      {"stray continuation first", "\x80"},
      {"stray continuation inside",
       "a\xBF"
       "b"},
      {"extra continuation after a sequence", "\xC3\xA9\xA9"},
      {"valid text then invalid", "r\xC3\xA9seau\xFF"},
  };
  DisarmFailures disarm;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The process-wide total is compared instead of the usage of one tag, so a block left behind
    // under any unit would be noticed.
    const minihost::Usage before = minihost::live_total();
    EXPECT_EQ(to_wide_string(c.text), nullptr);
    EXPECT_TRUE(same(minihost::live_total(), before));
  }
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

TEST(MinihostMessages, CaptureKeepsWhatEachServiceSent) {
  const std::string long_name(10000, 'n');  // longer than any usual buffer
  minihost::Capture capture;
  EXPECT_EQ(cerro("cannot open file g.graph"), 0);
  EXPECT_EQ(cerro("100% %s %d %n"), 0);  // never read as a format
  EXPECT_EQ(Krelerror(999, "node %s appears %d times", "a1", 2), 0);
  EXPECT_EQ(Krelerror(999, "%s", long_name.c_str()), 0);
  EXPECT_EQ(Krelerror(7, "line %d\n", 3), 0);
  EXPECT_EQ(Krelerror(999, "%.2f%%", 0.5), 0);

  const std::vector<Report> &got = capture.reports();
  // This has to stop the test on a mismatch, because the loop below runs over the received reports
  // and indexes the six expected entries with the same counter.
  ASSERT_EQ(got.size(), 6u);
  struct Expected {
    Report::Via via;
    int number;
    std::string text;
  };
  const Expected expected[] = {
      {Report::Via::cerro, 0, "cannot open file g.graph"},
      {Report::Via::cerro, 0, "100% %s %d %n"},
      {Report::Via::krelerror, 999, "node a1 appears 2 times"},
      {Report::Via::krelerror, 999, long_name},
      {Report::Via::krelerror, 7, "line 3\n"},
      {Report::Via::krelerror, 999, "0.50%"},
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("report " + std::to_string(i));
    EXPECT_EQ(got[i].via, expected[i].via);
    EXPECT_EQ(got[i].number, expected[i].number);
    EXPECT_EQ(got[i].text, expected[i].text);
  }
  const std::vector<std::string> texts = capture.texts();
  ASSERT_EQ(texts.size(), got.size());
  EXPECT_EQ(texts[2], "node a1 appears 2 times");
}

TEST(MinihostMessages, WithoutCaptureWritesToStderr) {
  struct Case {
    const char *name;
    // Each message is wrapped in a function so that it is sent inside stderr_of, after the
    // redirection, and not while the table is being built.
    std::function<int()> send;
    std::string output;
  };
  const Case cases[] = {
      {"Krelerror gets a prefix and a newline", [] { return Krelerror(999, "bad arc %d", 3); },
       "error 999: bad arc 3\n"},
      {"Krelerror keeps the text's own newline", [] { return Krelerror(999, "ends here\n"); },
       "error 999: ends here\n"},
      {"Krelerror with empty text", [] { return Krelerror(12, ""); }, "error 12: \n"},
      {"cerro adds a newline", [] { return cerro("no memory"); }, "no memory\n"},
      {"cerro adds a newline even after one", [] { return cerro("two\n"); }, "two\n\n"},
      {"cerro prints a format verbatim", [] { return cerro("%s%d"); }, "%s%d\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from -1 makes the later check for 0 prove that the service returned it.
    int result = -1;
    EXPECT_EQ(stderr_of([&] { result = c.send(); }), c.output);
    EXPECT_EQ(result, 0);
  }
}

TEST(MinihostMessages, InnermostLiveCaptureReceives) {
  // Owning the captures through pointers lets the test end them in an order that scopes would not
  // allow, here the middle one before the innermost.
  auto outer = std::make_unique<minihost::Capture>();
  auto middle = std::make_unique<minihost::Capture>();
  auto inner = std::make_unique<minihost::Capture>();
  cerro("to inner");
  middle.reset();  // out of order: inner stays innermost
  cerro("still inner");
  // The texts are copied out before the capture is destroyed, since they are compared only after
  // all three have gone.
  const std::vector<std::string> inner_texts = inner->texts();
  inner.reset();
  Krelerror(999, "to %s", "outer");
  const std::vector<std::string> outer_texts = outer->texts();
  outer.reset();
  EXPECT_EQ(inner_texts, (std::vector<std::string>{"to inner", "still inner"}));
  EXPECT_EQ(outer_texts, (std::vector<std::string>{"to outer"}));
  // With no capture left, messages go to stderr again.
  EXPECT_EQ(stderr_of([] { cerro("loose"); }), "loose\n");
}

TEST(MinihostMessages, CapturesBelongToTheirThread) {
  constexpr int kMessages = 300;
  minihost::Capture main_capture;
  std::vector<std::string> seen[2];
  std::latch start(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      // The capture must exist before the latch is passed; then both threads have one open while
      // either is sending, and a message routed to the wrong thread would appear in the other's
      // list.
      minihost::Capture capture;
      start.arrive_and_wait();  // both capture before either sends
      for (int i = 0; i < kMessages; ++i) {
        // Even messages go through Krelerror and odd ones through cerro, but both build the same
        // wording, so one expected string per index checks the routing and the order of both
        // services.
        if (i % 2 == 0) {
          Krelerror(999, "thread %d message %d", t, i);
        } else {
          cerro(("thread " + std::to_string(t) + " message " + std::to_string(i)).c_str());
        }
      }
      // The capture ends with the thread, so its texts are copied to the slot that belongs to this
      // thread, which main reads after joining.
      seen[t] = capture.texts();
    });
  }
  for (std::thread &th : threads) th.join();

  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
      EXPECT_EQ(seen[t][static_cast<std::size_t>(i)], "thread " + std::to_string(t) + " message " + std::to_string(i));
    }
  }
  EXPECT_TRUE(main_capture.reports().empty());
}

TEST(MinihostMessages, ThreadWithoutCaptureStillPrints) {
  minihost::Capture main_capture;
  // Descriptor 2 belongs to the whole process, so redirecting it here also catches what the other
  // thread prints. The join stays inside the body so that the message is written before the
  // descriptor is restored.
  const std::string printed = stderr_of([] {
    std::thread other([] { Krelerror(999, "from %s", "other"); });
    other.join();
  });
  EXPECT_EQ(printed, "error 999: from other\n");
  EXPECT_TRUE(main_capture.reports().empty());
}

// ---------------------------------------------------------------------------
// Recorder
// ---------------------------------------------------------------------------

TEST(MinihostRecorder, LogsEveryHeapEventWithItsUnits) {
  DisarmFailures disarm;
  minihost::Recorder recorder;
  void *names = MyHeapAlloc(16, "files", 10);
  wchar_t *wide = to_wide_string("ab");
  void *empty = MyHeapAlloc(0, "saveg", 12);
  ASSERT_TRUE(names && wide && empty);

  // Neither a failed request nor a bad free is an event.
  minihost::fail_nth_alloc(1);
  // The armed failure is used up by this request, so the recorder has to skip both the null it
  // returns and the null passed to MyHeapFree on the next line.
  EXPECT_EQ(MyHeapAlloc(8, "loadg", 13), nullptr);
  MyHeapFree(nullptr, "loadg", 14);

  MyHeapFree(wide, "loadg", 30);
  MyHeapFree(names, "saveg", 40);
  MyHeapFree(empty, "saveg", 41);

  const std::vector<HeapEvent> &events = recorder.events();
  EXPECT_EQ(describe(events),
            (std::vector<std::string>{
                "alloc files:10 size 16 of files",
                "alloc to_wide_string:0 size " + std::to_string(3 * sizeof(wchar_t)) + " of to_wide_string",
                "alloc saveg:12 size 0 of saveg",
                "free loadg:30 size " + std::to_string(3 * sizeof(wchar_t)) + " of to_wide_string",
                "free saveg:40 size 16 of files",
                "free saveg:41 size 0 of saveg",
            }));
  ASSERT_EQ(events.size(), 6u);
  // The text form leaves addresses out, so the pointers are compared separately. They tie each
  // free to its allocation: events 3, 4 and 5 release the blocks of events 1, 0 and 2.
  EXPECT_EQ(events[0].block, names);
  EXPECT_EQ(events[1].block, wide);
  EXPECT_EQ(events[2].block, empty);
  EXPECT_EQ(events[3].block, wide);
  EXPECT_EQ(events[4].block, names);
  EXPECT_EQ(events[5].block, empty);
}

TEST(MinihostRecorder, AllLiveRecordersOfTheThreadReceive) {
  minihost::Recorder outer;
  void *first = MyHeapAlloc(1, "mh-rec", 1);
  std::vector<std::string> inner_events;
  {
    minihost::Recorder inner;
    // The inner recorder began after this block was allocated, yet its free event still has to
    // give the size and the allocating unit, so a recorder need not have seen the allocation.
    MyHeapFree(first, "mh-rec", 2);
    inner_events = describe(inner.events());
  }
  void *second = MyHeapAlloc(2, "mh-rec", 3);

  // Another thread's heap events are its own.
  std::thread other([&] {
    // The block was allocated on the main thread but is released here, so the outer recorder ends
    // with an allocation that has no matching free. The event goes to the thread making the call,
    // not to the one that took the block.
    MyHeapFree(second, "mh-rec", 4);
    void *block = MyHeapAlloc(3, "mh-rec", 5);
    MyHeapFree(block, "mh-rec", 6);
  });
  other.join();

  EXPECT_EQ(inner_events, (std::vector<std::string>{"free mh-rec:2 size 1 of mh-rec"}));
  EXPECT_EQ(describe(outer.events()), (std::vector<std::string>{
                                          "alloc mh-rec:1 size 1 of mh-rec",
                                          "free mh-rec:2 size 1 of mh-rec",
                                          "alloc mh-rec:3 size 2 of mh-rec",
                                      }));
}

}  // namespace
