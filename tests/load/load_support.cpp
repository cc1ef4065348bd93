/*
 * Runs one load and audits its use of memory, and supplies the text and comparison helpers that
 * load tests build on. run() records the host-heap events of the call, then check_ownership()
 * replays them and matches the blocks still live against the pointers in the outputs. The
 * destructor releases those outputs and, for a call that was alone, compares the heap totals with
 * the ones taken before the call. The audit raises non-fatal failures, so a test goes on after
 * them.
 */
#include "load_support.h"

#include <gtest/gtest.h>

#include <malloc.h>
#if defined(_WIN32)
#include <windows.h>
extern "C" double __mingw_strtod(const char *text, char **stop);
#endif

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

namespace loadtest {

std::vector<char> LoadCall::guarded(const std::string &text, char at_nul) {
  return gfclient::Text::bytes(text, at_nul, true);
}

// Both a/g and a/g.graph give the file_ a/g.graph, which located() needs to find the line of a
// report. With `alone` false the process-wide counts of files and heap blocks are not compared, as
// other work in the process may change them.
LoadCall::LoadCall(const std::string &path_text, bool alone)
    : gfclient::Loaded(gfclient::Text(path_text, true), {.preset = gfclient::Preset::marked, .unit = "test"}),
      file_(path_text.ends_with(".graph") ? path_text : path_text + ".graph"),
      alone_(alone) {}

void LoadCall::run() {
  ran_ = true;
  live_before_ = minihost::live_total();
  bad_frees_before_ = minihost::bad_frees();
  const int fds_before = alone_ ? open_descriptors() : 0;
  {
    minihost::Capture capture;
    minihost::Recorder recorder;
    // Taken once the capture and the recorder stand, so that the difference holds the requests of
    // the call and not of their setup.
    const long requests_before = minihost::alloc_requests();
    call();
    requests = minihost::alloc_requests() - requests_before;
    reports = capture.reports();
    events = recorder.events();
  }
  if (alone_) {
    EXPECT_EQ(open_descriptors(), fds_before) << "the load left a file open";
  }
  check_ownership();
}

std::vector<std::string> LoadCall::texts() const {
  std::vector<std::string> out;
  for (const auto &r : reports) out.push_back(r.text);
  return out;
}

std::vector<std::string> LoadCall::located() const {
  std::vector<std::string> out = texts();
  for (std::string &text : out) {
    if (const auto line = gfclient::report_line(file_, text)) text += " (line " + std::to_string(*line) + ")";
  }
  return out;
}

std::array<void *, gfclient::array_count> LoadCall::arrays() const {
  return gfclient::arrays(*this);
}

const std::array<const char *, gfclient::array_count> &LoadCall::array_names() {
  static const std::array<const char *, gfclient::array_count> names = [] {
    std::array<const char *, gfclient::array_count> out;
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = gfclient::array_fields()[k].name;
    return out;
  }();
  return names;
}

void LoadCall::check_ownership() {
  // Blocks allocated by the call and not released by it, with their units.
  std::map<const void *, minihost::HeapEvent> live;
  for (const auto &e : events) {
    if (e.kind == minihost::HeapEvent::Kind::alloc) {
      // An address given out again after a release gets a fresh entry, since the release erased
      // the old one: alloc, release, alloc at one address leaves one live block.
      live.emplace(e.block, e);
    } else if (live.erase(e.block) == 0) {
      ADD_FAILURE() << "the load released a block it did not allocate (unit " << e.unit << ", line " << e.line << ")";
    }
  }
  handed_out.clear();
  for (const auto &[block, e] : live) {
    handed_out.insert(block);
    EXPECT_EQ(e.alloc_unit, "loadg") << "handed-out block of " << e.size << " bytes allocated at line " << e.line;
  }

  std::set<const void *> reachable;
  // Null and the preset mark are no blocks and pass without a failure. True comes back for live
  // blocks alone, so a caller may read through the pointer after it.
  const auto reach = [&](const void *block, const char *what) {
    if (block == nullptr || block == marker()) return false;
    if (handed_out.count(block) == 0) {
      ADD_FAILURE() << what << " holds a pointer that is not a block the load allocated";
      return false;
    }
    reachable.insert(block);
    return true;
  };
  const auto arrays_now = arrays();
  for (std::size_t k = 0; k < arrays_now.size(); ++k) reach(arrays_now[k], array_names()[k]);
  for (auto [names, what] : {std::pair{node_name, "node_name"}, std::pair{arc_name, "arc_name"}}) {
    if (names == nullptr || names == marker() || live.count(names) == 0) continue;
    // The block's size gives the number of slots, whatever count the load reported: 24 bytes of
    // 8-byte pointers are 3 entries. Null slots are passed over.
    const std::size_t entries = live.at(names).size / sizeof(char *);
    for (std::size_t i = 0; i < entries; ++i) {
      if (names[i] != nullptr && reach(names[i], what)) {
        EXPECT_EQ(std::strlen(names[i]) + 1, live.at(names[i]).size) << what << "[" << i << "]";
      }
    }
  }
  for (const void *block : handed_out) {
    EXPECT_EQ(reachable.count(block), 1u) << "a block of " << live.at(block).size << " bytes (line "
                                          << live.at(block).line << ") was handed to no output: it is lost";
  }

  if (graph_name != nullptr && !untouched(graph_name)) {
    EXPECT_EQ(live.count(graph_name), 0u) << "graph_name must not come from the host heap";
    for (const auto &e : events) EXPECT_NE(e.block, graph_name) << "graph_name must not come from the host heap";
      // Asks malloc itself about the block (the sanitizers check the pointer).
#if defined(_WIN32)
    EXPECT_GE(::_msize(graph_name), std::strlen(graph_name) + 1);
#else
    // malloc may round a block up, so the size it tells can only be held to a minimum.
    EXPECT_GE(::malloc_usable_size(graph_name), std::strlen(graph_name) + 1);
#endif
    if (name_length != unset) {
      EXPECT_EQ(std::strlen(graph_name), static_cast<std::size_t>(name_length));
    }
  }
}

// The outputs are released before the totals are read, since blocks still handed out would count
// as left behind. A call that never ran skips both steps.
LoadCall::~LoadCall() {
  if (!ran_) return;
  release();
  handed_out.clear();
  if (!alone_) return;
  const minihost::Usage now = minihost::live_total();
  EXPECT_EQ(now.blocks, live_before_.blocks) << "host-heap blocks left behind by the load";
  EXPECT_EQ(now.bytes, live_before_.bytes) << "host-heap bytes left behind by the load";
  EXPECT_EQ(minihost::bad_frees(), bad_frees_before_);
}

int open_descriptors() {
#if defined(_WIN32)
  // The process's handles: an open file holds one.
  DWORD handles = 0;
  (void)::GetProcessHandleCount(::GetCurrentProcess(), &handles);
  return static_cast<int>(handles);
#endif
  // The directory iterator holds a descriptor of its own, which is counted in each call and
  // cancels out when two counts are compared.
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

// Blank lines are kept, and a last line without its feed still counts: a, two feeds and b give
// three lines, the middle one empty. An empty text gives none.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

std::string join_lines(const std::vector<std::string> &lines) {
  std::string text;
  for (const auto &line : lines) text += line + "\n";
  return text;
}

// `number` counts from one; 0 or a number past the end makes at() throw. The joined text ends in a
// line feed even where `text` did not.
std::string with_line(const std::string &text, int number, const std::string &replacement) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(static_cast<std::size_t>(number - 1)) = replacement;
  return join_lines(lines);
}

std::string first_lines(const std::string &text, int count) {
  std::vector<std::string> lines = lines_of(text);
  lines.resize(static_cast<std::size_t>(count));
  return join_lines(lines);
}

double c_strtod(const std::string &text) {
#if defined(_WIN32)
  // MinGW's strtod, which reads hexadecimal reals, in a C locale of this
  // thread's own.
  const int per_thread = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  const double value = ::__mingw_strtod(text.c_str(), nullptr);
  std::setlocale(LC_NUMERIC, previous.c_str());
  ::_configthreadlocale(per_thread);
#else
  // An explicit locale keeps the decimal point a point without touching the program's own locale;
  // under one with a decimal comma, 1.5 would be read as 1.
  const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const double value = ::strtod_l(text.c_str(), nullptr, c);
  ::freelocale(c);
#endif
  return value;
}

// Zeros of unlike sign differ here, although == calls them equal. Two NaNs match when their signs
// do, whatever their other bits.
bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void expect_same_graph(const gfclient::Graph &e, const gfclient::Graph &a) {
  EXPECT_EQ(e.directed, a.directed);
  EXPECT_EQ(std::tie(e.default_node_diameter, e.default_node_border, e.default_arc_width, e.default_hilited_arc_width,
                     e.default_font_size),
            std::tie(a.default_node_diameter, a.default_node_border, a.default_arc_width, a.default_hilited_arc_width,
                     a.default_font_size));
  // The loops index both graphs by the counts of the first, so unequal sizes must end the
  // comparison here.
  ASSERT_EQ(e.node_name.size(), a.node_name.size());
  ASSERT_EQ(e.arc_name.size(), a.arc_name.size());
  for (std::size_t i = 0; i < e.node_name.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    const fixture::Node x = fixture::node(e, i);
    const fixture::Node y = fixture::node(a, i);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(std::tie(x.type, x.x, x.y, x.color, x.diameter, x.border, x.font_size),
              std::tie(y.type, y.x, y.y, y.color, y.diameter, y.border, y.font_size));
    EXPECT_PRED2(same_double, x.demand, y.demand);
  }
  for (std::size_t i = 0; i < e.arc_name.size(); ++i) {
    SCOPED_TRACE("arc " + std::to_string(i));
    const fixture::Arc x = fixture::arc(e, i);
    const fixture::Arc y = fixture::arc(a, i);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(std::tie(x.tail, x.head, x.color, x.width, x.hiwidth, x.font_size),
              std::tie(y.tail, y.head, y.color, y.width, y.hiwidth, y.font_size));
    EXPECT_PRED2(same_double, x.cost, y.cost);
    EXPECT_PRED2(same_double, x.min_cap, y.min_cap);
    EXPECT_PRED2(same_double, x.max_cap, y.max_cap);
    EXPECT_PRED2(same_double, x.length, y.length);
    EXPECT_PRED2(same_double, x.q_weight, y.q_weight);
    EXPECT_PRED2(same_double, x.q_origin, y.q_origin);
    EXPECT_PRED2(same_double, x.weight, y.weight);
  }
}

// The text is read into the returned string before the temporary directory goes.
std::string saved_text(const gfclient::Graph &graph) {
  fixture::TempDir dir;
  fixture::save(graph, (dir / "g.graph").string());
  return fixture::read_file(dir / "g.graph");
}

}  // namespace loadtest
