// The minimal host: graphfile's five host services on malloc and stderr, with
// bookkeeping, failure injection, capture and recording for tests.
#include "minihost.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/printf.h"

// A wchar_t holds a code point (Linux) or a UTF-16 unit (Windows).
static_assert(sizeof(wchar_t) == 4 || sizeof(wchar_t) == 2, "to_wide_string writes UTF-32 or UTF-16");

namespace minihost {

namespace {

// --- process-wide heap bookkeeping -----------------------------------------

using UnitMap = std::map<std::string, Usage, std::less<>>;

// A block handed out and not yet given back.
struct LiveBlock {
  std::size_t size;
  // Entry of the block's unit tag in Heap::units.  Entries are never erased
  // and their keys never change, so the key may be read without the lock.
  UnitMap::value_type *unit;
};

struct Heap {
  std::mutex mutex;
  UnitMap units;
  std::unordered_map<const void *, LiveBlock> blocks;
  Usage total;
  std::size_t peak_bytes = 0;
  std::size_t bad_frees = 0;
};

// Which heap the services use: the booked one (the registry below), the
// plain one or malloc alone.  Switched once, before any block is live, and
// read on every call.
enum class HeapMode { booked, plain, malloc_only };
std::atomic<HeapMode> heap_mode{HeapMode::booked};

HeapMode mode() {
  return heap_mode.load(std::memory_order_relaxed);
}

// The plain heap: only atomic totals are kept, so each block must carry its
// size.  A block from malloc keeps it, with glibc, in the last bytes of the
// room malloc gives the block anyway; elsewhere in a header before it.
std::atomic<std::size_t> plain_blocks{0};
std::atomic<std::size_t> plain_bytes{0};
std::atomic<std::size_t> plain_peak{0};

#if defined(__GLIBC__)
constexpr std::size_t plain_header = 0;
constexpr std::size_t plain_trailer = sizeof(std::size_t);

std::size_t *plain_size_slot(unsigned char *raw) {
  return reinterpret_cast<std::size_t *>(raw + malloc_usable_size(raw) - plain_trailer);
}
#else
constexpr std::size_t plain_header = alignof(std::max_align_t);
constexpr std::size_t plain_trailer = 0;

std::size_t *plain_size_slot(unsigned char *raw) {
  return reinterpret_cast<std::size_t *>(raw);
}
#endif

// Small blocks (up to 63 bytes: names, mostly) come from arenas of one size
// class each, 16, 32, 48 or 64 bytes a block, and the requested size is the
// block's last byte.  malloc would give each its smallest chunk of 32 bytes
// or more, and at ten million names that is most of what the host holds
// beside the arrays.  The arenas are carved in turn from one reserved range
// of address space, so a pointer tells by its address whether it is a small
// block and of which arena; each thread fills arenas of its own, counting
// every arena's live blocks, and an arena whose last block is freed after
// its thread has moved on is kept for the next one needed, as malloc keeps
// freed memory.  When the range runs out, small blocks go to malloc like
// the rest.
constexpr std::size_t arena_size = std::size_t{1} << 20;
constexpr std::size_t arena_count = std::size_t{1} << 16;  // 64 GiB of address space
constexpr std::size_t small_classes = 4;
constexpr std::size_t largest_small = 16 * small_classes - 1;

// An arena's live blocks, and whether its thread has moved on: in one word,
// so that exactly one of that thread and the one freeing the last block
// sees both at once and hands the arena on.
constexpr std::uint32_t arena_retired = std::uint32_t{1} << 31;

struct Arena {
  std::atomic<std::uint32_t> state{0};
  std::size_t granule = 0;
};

struct SmallRange {
  unsigned char *base = nullptr;  // null: no small blocks
  std::atomic<std::size_t> next_arena{0};
  std::mutex free_mutex;
  std::vector<std::size_t> free_arenas;  // emptied arenas, for reuse
  Arena arenas[arena_count];
};

SmallRange &small_range() {
  static SmallRange *const range = [] {
    auto *r = new SmallRange;
#if defined(_WIN32)
    void *base = ::VirtualAlloc(nullptr, arena_size * arena_count, MEM_RESERVE, PAGE_NOACCESS);
    if (base != nullptr) r->base = static_cast<unsigned char *>(base);
#else
    void *base =
        ::mmap(nullptr, arena_size * arena_count, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base != MAP_FAILED) r->base = static_cast<unsigned char *>(base);
#endif
    return r;
  }();
  return *range;
}

// The arena a thread fills for each size class.
struct SmallCursor {
  unsigned char *next = nullptr;
  unsigned char *end = nullptr;
  std::size_t arena = 0;
};
__attribute__((tls_model("initial-exec"))) thread_local SmallCursor small_cursors[small_classes];

void release_arena(SmallRange &range, std::size_t index) {
  const std::lock_guard<std::mutex> lock(range.free_mutex);
  range.free_arenas.push_back(index);
}

void retire(SmallRange &range, std::size_t index) {
  if (range.arenas[index].state.fetch_or(arena_retired) == 0) release_arena(range, index);
}

// An arena to fill: an emptied one, or the next one of the range made
// usable.  False when there is none.
bool take_arena(SmallRange &range, std::size_t granule, std::size_t &index) {
  bool found = false;
  {
    const std::lock_guard<std::mutex> lock(range.free_mutex);
    if (!range.free_arenas.empty()) {
      index = range.free_arenas.back();
      range.free_arenas.pop_back();
      found = true;
    }
  }
  if (!found) {
    index = range.next_arena.fetch_add(1);
    if (index >= arena_count) return false;
#if defined(_WIN32)
    if (::VirtualAlloc(range.base + index * arena_size, arena_size, MEM_COMMIT, PAGE_READWRITE) == nullptr)
      return false;
#else
    if (::mprotect(range.base + index * arena_size, arena_size, PROT_READ | PROT_WRITE) != 0) return false;
#endif
  }
  Arena &arena = range.arenas[index];
  arena.granule = granule;
  arena.state.store(0);
  return true;
}

// A small block of `size` bytes, or null when there is none to be had.
unsigned char *small_allocate(std::size_t size) {
  SmallRange &range = small_range();
  if (range.base == nullptr) return nullptr;
  const std::size_t cls = (size + 1 + 15) / 16 - 1;
  const std::size_t granule = 16 * (cls + 1);
  SmallCursor &cursor = small_cursors[cls];
  if (static_cast<std::size_t>(cursor.end - cursor.next) < granule) {
    std::size_t index = 0;
    if (!take_arena(range, granule, index)) return nullptr;
    if (cursor.end != nullptr) retire(range, cursor.arena);
    unsigned char *start = range.base + index * arena_size;
    cursor = SmallCursor{start, start + arena_size, index};
  }
  unsigned char *block = cursor.next;
  cursor.next += granule;
  range.arenas[cursor.arena].state.fetch_add(1, std::memory_order_relaxed);
  block[granule - 1] = static_cast<unsigned char>(size);
  return block;
}

// When `block` is a small block: its size, and it is freed.
bool small_release(void *block, std::size_t &size) {
  SmallRange &range = small_range();
  auto *p = static_cast<unsigned char *>(block);
  if (range.base == nullptr || p < range.base || p >= range.base + arena_size * arena_count) return false;
  const auto index = static_cast<std::size_t>(p - range.base) / arena_size;
  Arena &arena = range.arenas[index];
  size = p[arena.granule - 1];
  if (arena.state.fetch_sub(1) == (arena_retired | 1)) release_arena(range, index);
  return true;
}

void count_plain_allocation(std::size_t size) {
  plain_blocks.fetch_add(1, std::memory_order_relaxed);
  const std::size_t now = plain_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = plain_peak.load(std::memory_order_relaxed);
  while (now > peak && !plain_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void *plain_allocate(std::size_t size) {
  if (size <= largest_small) {
    if (unsigned char *block = small_allocate(size)) {
      count_plain_allocation(size);
      return block;
    }
  }
  auto *raw = static_cast<unsigned char *>(std::malloc(size + plain_header + plain_trailer));
  if (raw == nullptr) return nullptr;
  std::memcpy(plain_size_slot(raw), &size, sizeof size);
  count_plain_allocation(size);
  return raw + plain_header;
}

void plain_release(void *block) {
  if (block == nullptr) return;
  std::size_t size = 0;
  if (!small_release(block, size)) {
    unsigned char *raw = static_cast<unsigned char *>(block) - plain_header;
    std::memcpy(&size, plain_size_slot(raw), sizeof size);
    std::free(raw);
  }
  plain_blocks.fetch_sub(1, std::memory_order_relaxed);
  plain_bytes.fetch_sub(size, std::memory_order_relaxed);
}

// Made on first use and never destroyed: services may be called from static
// constructors and destructors of other libraries, before or after ours.
Heap &heap() {
  static Heap *const instance = new Heap;
  return *instance;
}

// --- per-thread state ------------------------------------------------------

// Kept trivially destructible on purpose: a thread_local with a destructor
// could be gone while another thread_local object still frees memory during
// thread exit.
struct ThreadState {
  long requests = 0;
  long alloc_countdown = 0;  // 0: disarmed
  long wide_countdown = 0;
  long action_countdown = 0;
  Action action = nullptr;
  void *action_context = nullptr;
  Capture *capture_top = nullptr;
  Recorder *recorder_top = nullptr;
};

// The initial-exec model: the library is linked at start-up, never loaded
// later, so each access is one load instead of a call.
__attribute__((tls_model("initial-exec"))) thread_local ThreadState this_thread;

// Advances an armed countdown; true when this request is the one to fail.
bool fires(long &countdown) {
  return countdown > 0 && --countdown == 0;
}

// Runs the armed action when this request is its one.
void act_on_request(ThreadState &state) {
  if (fires(state.action_countdown)) state.action(state.action_context);
}

const char *tag_or_empty(const char *unit) {
  return unit ? unit : "";
}

}  // namespace

namespace detail {

// Captures and recorders form intrusive doubly linked lists per thread, so
// one can leave its list in any order without any allocation.
struct Stacks {
  template <typename T>
  static void push(T *item, T *&top) {
    item->below_ = top;
    item->above_ = nullptr;
    if (top != nullptr) top->above_ = item;
    top = item;
  }

  template <typename T>
  static void remove(T *item, T *&top) {
    if (item->above_ != nullptr) {
      item->above_->below_ = item->below_;
    } else {
      top = item->below_;
    }
    if (item->below_ != nullptr) item->below_->above_ = item->above_;
    item->below_ = item->above_ = nullptr;
  }

  // Hands a message to the innermost capture; false when there is none.
  static bool deliver(Report::Via via, int number, std::string text) {
    Capture *capture = this_thread.capture_top;
    if (capture == nullptr) return false;
    capture->reports_.push_back(Report{via, number, std::move(text)});
    return true;
  }

  static void record(HeapEvent::Kind kind, const void *block, std::size_t size, const char *unit, int line,
                     const std::string &alloc_unit) {
    for (Recorder *r = this_thread.recorder_top; r != nullptr; r = r->below_) {
      try {
        r->events_.push_back(HeapEvent{kind, block, size, unit, line, alloc_unit});
      } catch (const std::exception &) {
        // Out of memory while logging: the heap service itself must not
        // fail because of it.
      }
    }
  }
};

}  // namespace detail

namespace {

// Allocates and books a block; no failure injection here.
void *allocate(std::size_t size, const char *unit, int line) {
  if (mode() == HeapMode::plain) return plain_allocate(size);
  // malloc(0) may return NULL; the library wants a block for 0 bytes too.
  void *block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr || mode() == HeapMode::malloc_only) return block;
  const char *tag = tag_or_empty(unit);
  const std::string *alloc_unit = nullptr;
  try {
    Heap &h = heap();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = h.units.find(std::string_view(tag));
    if (it == h.units.end()) it = h.units.emplace(tag, Usage{}).first;
    h.blocks.emplace(block, LiveBlock{size, &*it});
    // Counters change only once the block is booked, so a throw above
    // leaves them consistent.
    ++it->second.blocks;
    it->second.bytes += size;
    ++h.total.blocks;
    h.total.bytes += size;
    h.peak_bytes = std::max(h.peak_bytes, h.total.bytes);
    alloc_unit = &it->first;
  } catch (const std::exception &) {
    std::free(block);
    return nullptr;
  }
  if (this_thread.recorder_top != nullptr) {
    detail::Stacks::record(HeapEvent::Kind::alloc, block, size, tag, line, *alloc_unit);
  }
  return block;
}

void release(void *block, const char *unit, int line) {
  if (mode() == HeapMode::plain) {
    plain_release(block);
    return;
  }
  if (mode() == HeapMode::malloc_only) {
    std::free(block);
    return;
  }
  Heap &h = heap();
  LiveBlock info{};
  {
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = block == nullptr ? h.blocks.end() : h.blocks.find(block);
    if (it == h.blocks.end()) {
      ++h.bad_frees;
      return;
    }
    info = it->second;
    h.blocks.erase(it);
    info.unit->second.blocks -= 1;
    info.unit->second.bytes -= info.size;
    h.total.blocks -= 1;
    h.total.bytes -= info.size;
  }
  // Logged while the memory is still ours: once free() returns, the address
  // may be handed out again, even to another thread.
  if (this_thread.recorder_top != nullptr) {
    detail::Stacks::record(HeapEvent::Kind::free, block, info.size, tag_or_empty(unit), line, info.unit->first);
  }
  std::free(block);
}

// Length of the well-formed UTF-8 sequence at p and its code point, or 0
// when the bytes at p do not start one.  Only the shortest form of a scalar
// value is accepted: C0, C1 and F5..FF never lead, E0 and F0 need a second
// byte high enough to rule out overlong forms, ED stops below the
// surrogates, F4 stops at U+10FFFF.  A NUL where a continuation byte belongs
// fails the range check, so reading never passes the terminator.
std::size_t decode_one(const unsigned char *p, char32_t &code_point) {
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;  // a stray continuation byte or a byte that never leads
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char byte = p[i];
    if (byte < low || byte > high) return 0;
    value = (value << 6) | (byte & 0x3Fu);
    low = 0x80;  // the tighter bounds apply to the second byte only
    high = 0xBF;
  }
  code_point = value;
  return length;
}

// Fills in a printf format; a null one is empty, one vsnprintf cannot
// format is shown raw.
std::string format_text(const char *format, std::va_list args) {
  if (format == nullptr) return std::string();
  return gfclient::vformat(format, args).value_or(format);
}

// One write per message, so lines of different threads do not interleave.
void write_stderr(const std::string &line) {
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  (void)std::fflush(stderr);
}

}  // namespace

// --- C++ API ---------------------------------------------------------------

Usage live(std::string_view unit) {
  Heap &h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  const auto it = h.units.find(unit);
  return it == h.units.end() ? Usage{} : it->second;
}

Usage live_total() {
  if (mode() == HeapMode::malloc_only) return Usage{};
  if (mode() == HeapMode::plain) {
    return Usage{plain_blocks.load(std::memory_order_relaxed), plain_bytes.load(std::memory_order_relaxed)};
  }
  Heap &h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.total;
}

std::size_t peak_total_bytes() {
  if (mode() == HeapMode::malloc_only) return 0;
  if (mode() == HeapMode::plain) return plain_peak.load(std::memory_order_relaxed);
  Heap &h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.peak_bytes;
}

void reset_peak() {
  if (mode() == HeapMode::malloc_only) return;
  if (mode() == HeapMode::plain) {
    plain_peak.store(plain_bytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return;
  }
  Heap &h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.peak_bytes = h.total.bytes;
}

namespace {

// Leaves the booked heap for `wanted`, when no booked block is live.
bool switch_heap(HeapMode wanted) {
  Heap &h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  if (heap_mode.load() == wanted) return true;
  if (heap_mode.load() != HeapMode::booked || h.total.blocks != 0) return false;
  heap_mode.store(wanted);
  return true;
}

}  // namespace

bool use_plain_heap() {
  return switch_heap(HeapMode::plain);
}

bool use_malloc_heap() {
  return switch_heap(HeapMode::malloc_only);
}

std::size_t bad_frees() {
  Heap &h = heap();
  std::lock_guard<std::mutex> lock(h.mutex);
  return h.bad_frees;
}

void fail_nth_alloc(long n) {
  this_thread.alloc_countdown = n > 0 ? n : 0;
}

void fail_nth_wide(long n) {
  this_thread.wide_countdown = n > 0 ? n : 0;
}

void act_before_nth_alloc(long n, Action action, void *context) {
  this_thread.action_countdown = n > 0 && action != nullptr ? n : 0;
  this_thread.action = action;
  this_thread.action_context = context;
}

long alloc_requests() {
  return this_thread.requests;
}

Capture::Capture() {
  detail::Stacks::push(this, this_thread.capture_top);
}

Capture::~Capture() {
  detail::Stacks::remove(this, this_thread.capture_top);
}

std::vector<std::string> Capture::texts() const {
  std::vector<std::string> out;
  out.reserve(reports_.size());
  for (const Report &report : reports_) out.push_back(report.text);
  return out;
}

Recorder::Recorder() {
  detail::Stacks::push(this, this_thread.recorder_top);
}

Recorder::~Recorder() {
  detail::Stacks::remove(this, this_thread.recorder_top);
}

}  // namespace minihost

// --- the host services -----------------------------------------------------

extern "C" {

MINIHOST_API void *MyHeapAlloc(size_t size, const char *unit, int line) {
  ++minihost::this_thread.requests;
  minihost::act_on_request(minihost::this_thread);
  if (minihost::fires(minihost::this_thread.alloc_countdown)) return nullptr;
  return minihost::allocate(size, unit, line);
}

MINIHOST_API void MyHeapFree(void *block, const char *unit, int line) {
  minihost::release(block, unit, line);
}

MINIHOST_API int Krelerror(int number, const char *format, ...) {
  std::string text;
  bool formatted = false;
  std::va_list args;
  va_start(args, format);
  try {
    text = minihost::format_text(format, args);
    formatted = true;
  } catch (const std::exception &) {
    // Out of memory: reported below, after va_end.
  }
  va_end(args);
  if (!formatted) {
    (void)std::fputs("error: message lost (out of memory)\n", stderr);
    return 0;
  }
  try {
    if (!minihost::detail::Stacks::deliver(minihost::Report::Via::krelerror, number, text)) {
      std::string line = "error " + std::to_string(number) + ": " + text;
      if (line.back() != '\n') line.push_back('\n');
      minihost::write_stderr(line);
    }
  } catch (const std::exception &) {
    // No memory to format or keep the message: say at least that much.
    (void)std::fputs("error: message lost (out of memory)\n", stderr);
  }
  return 0;
}

MINIHOST_API int cerro(const char *message) {
  try {
    std::string text = message != nullptr ? message : "";
    if (!minihost::detail::Stacks::deliver(minihost::Report::Via::cerro, 0, text)) {
      text.push_back('\n');
      minihost::write_stderr(text);
    }
  } catch (const std::exception &) {
    (void)std::fputs("error: message lost (out of memory)\n", stderr);
  }
  return 0;
}

MINIHOST_API wchar_t *to_wide_string(const char *text) {
  if (text == nullptr) return nullptr;
  const auto *bytes = reinterpret_cast<const unsigned char *>(text);

  // First pass: validate and count, so the block has exactly the size needed.
  // With a 16-bit wchar_t a code point above the BMP takes two units, a
  // surrogate pair.
  constexpr bool utf16 = sizeof(wchar_t) == 2;
  std::size_t count = 0;
  char32_t code_point = 0;
  for (std::size_t at = 0; bytes[at] != 0;) {
    const std::size_t length = minihost::decode_one(bytes + at, code_point);
    if (length == 0) return nullptr;
    at += length;
    count += utf16 && code_point > 0xFFFF ? 2 : 1;
  }

  minihost::ThreadState &state = minihost::this_thread;
  ++state.requests;
  minihost::act_on_request(state);
  // Both countdowns advance on every to_wide_string request.
  const bool fail_any = minihost::fires(state.alloc_countdown);
  const bool fail_wide = minihost::fires(state.wide_countdown);
  if (fail_any || fail_wide) return nullptr;

  auto *wide = static_cast<wchar_t *>(minihost::allocate((count + 1) * sizeof(wchar_t), "to_wide_string", 0));
  if (wide == nullptr) return nullptr;
  std::size_t out = 0;
  for (std::size_t at = 0; bytes[at] != 0;) {
    at += minihost::decode_one(bytes + at, code_point);
    if (utf16 && code_point > 0xFFFF) {
      const char32_t above = code_point - 0x10000;
      wide[out++] = static_cast<wchar_t>(0xD800 + (above >> 10));
      wide[out++] = static_cast<wchar_t>(0xDC00 + (above & 0x3FF));
    } else {
      wide[out++] = static_cast<wchar_t>(code_point);
    }
  }
  wide[out] = L'\0';
  return wide;
}

#if defined(_WIN32)
// The message catalogue, which on Linux is the C library's: here the
// minimal host has none, and every message is shown as the library gives it.
// Served as the gettext DLL (minihost/windows/), as `gettext`, which the
// library imports, and as `libintl_gettext`, which GNU gettext's libintl.h
// makes of a host's own calls.
MINIHOST_API char *gettext(const char *msgid) {
  return const_cast<char *>(msgid);
}

MINIHOST_API char *libintl_gettext(const char *msgid) {
  return const_cast<char *>(msgid);
}
#endif

}  // extern "C"
