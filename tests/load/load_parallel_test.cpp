// Loads on several threads against loads on one: for the samples, for
// generated graphs whose records fall on every side of the chunks' edges,
// and for every bad file of the bad-file table with its bad record put at
// the first place of a chunk, the last, and split by a chunk's edge.  The
// two must give the same reports, the same host-heap requests in the same
// order with the same sizes, units and lines, and the same outputs.  A team
// whose threads cannot start loads all the same.
//
// The loads go through the loader itself (read/load.h), which takes the
// thread count and the chunk size from the test; through the exports they
// come from GRAPHFILE_THREADS, which these tests also read.  The suites'
// names hold "Thread", so that the ThreadSanitizer run takes them.
#include <gtest/gtest.h>

#include <sched.h>

#include <dirent.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bad_files.h"
#include "environment_setting.h"
#include "graph_fixture.h"
#include "host/services.h"
#include "load_support.h"
#include "minihost.h"
#include "read/load.h"
#include "runtime/threads.h"

namespace {

namespace fs = std::filesystem;

// One load through the loader, its outputs owned, with what the host saw.
struct CoreLoad {
  gfclient::Loaded out;
  std::vector<minihost::HeapEvent> events;
  std::vector<std::string> reports;
  long requests = 0;
};

CoreLoad core_load(const std::string &path, const graphfile::LoadThreads &threads) {
  CoreLoad r{gfclient::Loaded(path, {.preset = gfclient::Preset::marked, .unit = "test"}), {}, {}, 0};
  gfclient::Loaded &o = r.out;
  const graphfile::LoadTargets targets{&o.graph_name,
                                       &o.name_length,
                                       &o.directed,
                                       &o.node_count,
                                       &o.tail,
                                       &o.head,
                                       &o.node_name,
                                       &o.node_type,
                                       &o.node_x,
                                       &o.node_y,
                                       &o.node_color,
                                       &o.node_diameter,
                                       &o.node_border,
                                       &o.node_font_size,
                                       &o.demand,
                                       &o.arc_name,
                                       &o.arc_color,
                                       &o.arc_width,
                                       &o.arc_hiwidth,
                                       &o.arc_font_size,
                                       &o.length,
                                       &o.cost,
                                       &o.min_cap,
                                       &o.max_cap,
                                       &o.q_weight,
                                       &o.q_origin,
                                       &o.weight,
                                       &o.default_node_diameter,
                                       &o.default_node_border,
                                       &o.default_arc_width,
                                       &o.default_hilited_arc_width,
                                       &o.default_font_size,
                                       &o.node_count_copy,
                                       &o.arc_count};
  minihost::Capture capture;
  minihost::Recorder recorder;
  const long before = minihost::alloc_requests();
  try {
    graphfile::load_graph({o.path_storage.data(), o.path_length}, targets, threads);
  } catch (...) {
    graphfile::host::report_out_of_memory();  // as the export does
  }
  r.requests = minihost::alloc_requests() - before;
  r.events = recorder.events();
  r.reports = capture.texts();
  return r;
}

graphfile::LoadThreads one_thread() {
  return {.threads = 1};
}
graphfile::LoadThreads threads(int count, std::size_t chunk_bytes, int startable = INT_MAX) {
  return {.threads = count, .chunk_bytes = chunk_bytes, .startable = startable};
}

template <class T>
void expect_same_array(const T *want, const T *got, int from, int to, const char *what) {
  for (int i = from; i < to; ++i) {
    if (!(want[i] == got[i]) && !(std::is_floating_point_v<T> && loadtest::same_double(want[i], got[i]))) {
      ADD_FAILURE() << what << "[" << i << "] differs";
      return;
    }
  }
}

// The records of a section that a load stored whole: all of them after a
// load without a report; else those before the last one whose name it
// stored (that one, the load may have stopped inside).
int whole_records(char *const *names, int count, bool loaded) {
  if (loaded) return count;
  int last = -1;
  for (int i = 0; i < count; ++i) {
    if (names[i] != nullptr) last = i;
  }
  return last < 0 ? 0 : last;
}

// Expects the load on several threads to give what the one on one thread
// gave: reports, heap requests and outputs.
void expect_same_load(const CoreLoad &want, const CoreLoad &got) {
  EXPECT_EQ(got.reports, want.reports);
  EXPECT_EQ(got.requests, want.requests);
  ASSERT_EQ(got.events.size(), want.events.size()) << "heap events";
  for (std::size_t k = 0; k < want.events.size(); ++k) {
    const minihost::HeapEvent &w = want.events[k];
    const minihost::HeapEvent &g = got.events[k];
    EXPECT_TRUE(w.kind == g.kind && w.size == g.size && w.unit == g.unit && w.line == g.line &&
                w.alloc_unit == g.alloc_unit)
        << "heap event " << k << ": " << w.size << " " << w.unit << ":" << w.line << " against " << g.size << " "
        << g.unit << ":" << g.line;
  }
  const gfclient::LoadOutputs &w = want.out;
  const gfclient::LoadOutputs &g = got.out;
  for (const auto &[a, b] : {std::pair{w.directed, g.directed},
                             {w.node_count, g.node_count},
                             {w.node_count_copy, g.node_count_copy},
                             {w.arc_count, g.arc_count},
                             {w.default_node_diameter, g.default_node_diameter},
                             {w.default_node_border, g.default_node_border},
                             {w.default_arc_width, g.default_arc_width},
                             {w.default_hilited_arc_width, g.default_hilited_arc_width},
                             {w.default_font_size, g.default_font_size},
                             {w.name_length, g.name_length}}) {
    EXPECT_EQ(a, b);
  }
  const auto want_arrays = gfclient::arrays(w);
  const auto got_arrays = gfclient::arrays(g);
  for (std::size_t k = 0; k < want_arrays.size(); ++k) {
    EXPECT_EQ(gfclient::no_block(want_arrays[k]), gfclient::no_block(got_arrays[k])) << "array " << k;
    if (gfclient::no_block(want_arrays[k])) {
      EXPECT_EQ(want_arrays[k], got_arrays[k]) << "array " << k;
    }
  }
  if (gfclient::no_block(w.node_name) || gfclient::no_block(g.node_name) || gfclient::no_block(w.arc_name) ||
      gfclient::no_block(g.arc_name) || gfclient::no_block(w.weight)) {
    return;
  }
  const bool loaded = want.reports.empty();
  const int n = w.node_count_copy;
  const int a = w.arc_count;
  bool arcs_reached = false;
  for (int i = 0; i < a; ++i) arcs_reached = arcs_reached || w.arc_name[i] != nullptr;
  // Every name entry: the same name, or null in both.
  for (const auto &[names_w, names_g, count, what] :
       {std::tuple{w.node_name, g.node_name, n, "node name"}, std::tuple{w.arc_name, g.arc_name, a, "arc name"}}) {
    for (int i = 0; i < count; ++i) {
      if (names_w[i] == nullptr || names_g[i] == nullptr) {
        EXPECT_EQ(names_w[i], names_g[i]) << what << " " << i;
      } else {
        EXPECT_STREQ(names_w[i], names_g[i]) << what << " " << i;
      }
    }
  }
  const int nodes = whole_records(w.node_name, n, loaded || arcs_reached);
  const int arcs = whole_records(w.arc_name, a, loaded);
  // Every other array (the names' were compared above) over the records
  // stored whole: integers and reals.
  const auto &fields = gfclient::array_fields();
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const gfclient::ArrayField &f = fields[k];
    const int count = f.per_arc ? arcs : nodes;
    if (f.element == gfclient::Element::integer) {
      expect_same_array(static_cast<const int *>(want_arrays[k]), static_cast<const int *>(got_arrays[k]), 0, count,
                        f.name);
    } else if (f.element == gfclient::Element::real) {
      expect_same_array(static_cast<const double *>(want_arrays[k]), static_cast<const double *>(got_arrays[k]), 0,
                        count, f.name);
    }
  }
}

// Loads `path` on one thread and on each of `teams`, and compares.
void expect_alike(const std::string &path, const std::vector<graphfile::LoadThreads> &teams) {
  const CoreLoad want = core_load(path, one_thread());
  for (const graphfile::LoadThreads &team : teams) {
    SCOPED_TRACE(std::to_string(team.threads) + " threads, chunks of " + std::to_string(team.chunk_bytes) + " bytes, " +
                 std::to_string(team.startable) + " startable");
    const CoreLoad got = core_load(path, team);
    expect_same_load(want, got);
  }
}

std::vector<graphfile::LoadThreads> some_teams() {
  return {threads(2, 64), threads(4, 100), threads(3, 333), threads(8, 4096), threads(4, 0)};
}

TEST(ThreadedLoad, SamplesAndCorporaLoadAsOnOneThread) {
  std::vector<fs::path> files{fs::path(GRAPHFILE_SOURCE_DIR) / "tests/data/worked_example.graph"};
  for (const char *dir : {"samples", "fuzz/corpus/load"}) {
    for (const auto &entry : fs::directory_iterator(fs::path(GRAPHFILE_SOURCE_DIR) / dir)) files.push_back(entry);
  }
  fixture::TempDir dir;
  for (const fs::path &file : files) {
    SCOPED_TRACE(file.string());
    fs::copy_file(file, dir / "g.graph", fs::copy_options::overwrite_existing);
    expect_alike((dir / "g").string(), some_teams());
  }
}

TEST(ThreadedLoad, GeneratedGraphsOfManySizesLoadAsOnOneThread) {
  fixture::TempDir dir;
  const std::string path = (dir / "g").string();
  struct Size {
    int nodes, arcs;
  };
  for (const Size size : {Size{0, 0}, {1, 0}, {2, 1}, {3, 7}, {7, 3}, {17, 40}, {60, 250}, {400, 2500}}) {
    SCOPED_TRACE(std::to_string(size.nodes) + " nodes, " + std::to_string(size.arcs) + " arcs");
    fixture::save(fixture::generated(size.nodes, size.arcs, static_cast<unsigned>(size.arcs + 5)), path);
    const CoreLoad want = core_load(path, one_thread());
    ASSERT_TRUE(want.reports.empty()) << want.reports.front();
    // Chunks from a few bytes, less than a line, to more than the file.
    std::vector<graphfile::LoadThreads> teams;
    for (const std::size_t chunk : {1, 37, 64, 65, 150, 1000, 6000, 100000}) {
      for (const int count : {2, 5}) teams.push_back(threads(count, chunk));
    }
    expect_alike(path, teams);
  }
}

TEST(ThreadedLoad, AGraphWithoutTrailingLineFeedOrWithTrailingLinesLoadsAsOnOneThread) {
  fixture::TempDir dir;
  const std::string path = (dir / "g").string();
  fixture::save(fixture::generated(20, 50, 3), path);
  const std::string text = fixture::read_file(dir / "g.graph");
  for (const std::string &changed : {text.substr(0, text.size() - 1), text + "more\nlines\n\n", text + "x"}) {
    fixture::write_file(dir / "g.graph", changed);
    expect_alike(path, {threads(3, 64), threads(2, 200), threads(4, 1)});
  }
}

// The lines of a file: the header, the arc records, the node header, the
// node records, and what follows, as a bad file of the table has them.
struct Sections {
  std::vector<std::string> header, arcs, node_header, nodes, rest;
};

Sections sections_of(const std::string &text) {
  const std::vector<std::string> lines = loadtest::lines_of(text);
  const int a = std::stoi(lines[3]);
  const int n = std::stoi(lines[5]);
  Sections s;
  std::size_t at = 0;
  const auto take = [&](std::vector<std::string> &into, std::size_t count) {
    for (std::size_t k = 0; k < count && at < lines.size(); ++k) into.push_back(lines[at++]);
  };
  take(s.header, 11);
  take(s.arcs, 2 * static_cast<std::size_t>(a));
  take(s.node_header, 6);
  take(s.nodes, 3 * static_cast<std::size_t>(n));
  take(s.rest, lines.size());
  return s;
}

// `s` with `before` and `after` records of well-formed filler put around
// its own arcs and nodes (filler nodes m1, m2, ...; filler arcs between
// them), and the counts set to match.
std::string padded(const Sections &s, int arcs_before, int arcs_after, int nodes_before, int nodes_after) {
  const auto filler_node = [](int k) {
    return std::vector<std::string>{"m" + std::to_string(k), "10 20 3 20 2 12", "1.250000e+00"};
  };
  const auto filler_arc = [](int k) {
    return std::vector<std::string>{"f" + std::to_string(k) + " m1 m2 1 2 3 12",
                                    "1.000000e+00 2.000000e+00 3.000000e+00 4.000000e+00 5.000000e+00 6.000000e+00 "
                                    "7.500000e-01"};
  };
  std::vector<std::string> lines = s.header;
  lines[3] = std::to_string(static_cast<int>(s.arcs.size() / 2) + arcs_before + arcs_after);
  lines[5] = std::to_string(static_cast<int>(s.nodes.size() / 3) + nodes_before + nodes_after);
  int k = 0;
  const auto append = [&lines](const std::vector<std::string> &more) {
    lines.insert(lines.end(), more.begin(), more.end());
  };
  for (int i = 0; i < arcs_before; ++i) append(filler_arc(++k));
  append(s.arcs);
  for (int i = 0; i < arcs_after; ++i) append(filler_arc(++k));
  append(s.node_header);
  // Filler nodes are numbered from 1 on either side, so m1 and m2 always
  // exist for the filler arcs.
  k = 0;
  for (int i = 0; i < nodes_before; ++i) append(filler_node(++k));
  append(s.nodes);
  for (int i = 0; i < nodes_after; ++i) append(filler_node(++k));
  append(s.rest);
  return loadtest::join_lines(lines);
}

// The offset of line `number` (from 1) of `text`.
std::size_t line_offset(const std::string &text, std::size_t number) {
  std::size_t at = 0;
  for (std::size_t line = 1; line < number; ++line) at = text.find('\n', at) + 1;
  return at;
}

TEST(ThreadedLoad, EveryBadRecordAtTheEdgesOfAChunkGivesWhatOneThreadGives) {
  fixture::TempDir dir;
  const std::string path = (dir / "g").string();
  int placed = 0;
  for (const loadtest::BadFile &row : loadtest::bad_files()) {
    SCOPED_TRACE(row.name);
    if (row.stage == loadtest::Stage::header) {
      // Fails before the records: on any team as on one thread.
      fixture::write_file(dir / "g.graph", row.text);
      expect_alike(path, {threads(3, 64)});
      continue;
    }
    const Sections s = sections_of(row.text);
    const bool in_nodes = row.stage == loadtest::Stage::nodes;
    // Four filler records on each side of the table's own.
    const std::string text = padded(s, 4, 4, in_nodes ? 4 : 2, in_nodes ? 4 : 2);
    fixture::write_file(dir / "g.graph", text);
    // The line numbers of the first arc and of each of the table's records.
    const std::size_t first_arc_line = 12;
    const std::size_t arcs_before = 4;
    const std::size_t nodes_before = in_nodes ? 4 : 2;
    const std::size_t total_arcs = s.arcs.size() / 2 + 8;
    std::vector<std::size_t> record_lines;
    const std::size_t own = in_nodes ? s.nodes.size() / 3 : s.arcs.size() / 2;
    for (std::size_t r = 0; r < own; ++r) {
      record_lines.push_back(in_nodes ? first_arc_line + 2 * total_arcs + 6 + 3 * (nodes_before + r)
                                      : first_arc_line + 2 * (arcs_before + r));
    }
    const std::size_t begin = line_offset(text, first_arc_line);
    const std::size_t record_size = in_nodes ? 3 : 2;
    for (const std::size_t line : record_lines) {
      const std::size_t start = line_offset(text, line) - begin;
      const std::size_t end = line_offset(text, line + record_size) - begin;
      // A chunk's edge at the record's start (it is the first of its
      // chunk), at its end (the last), and a few bytes into it.
      for (const std::size_t edge : {start, end, start + 3}) {
        if (edge == 0) continue;
        SCOPED_TRACE("line " + std::to_string(line) + ", chunks of " + std::to_string(edge) + " bytes");
        expect_alike(path, {threads(3, edge), threads(2, edge)});
        ++placed;
      }
    }
  }
  EXPECT_GT(placed, 100);
}

TEST(ThreadedLoad, ATeamWhoseThreadsCannotStartLoadsAsOneThread) {
  fixture::TempDir dir;
  const std::string path = (dir / "g").string();
  fixture::save(fixture::generated(50, 300, 9), path);
  // No thread starts: the caller's alone, the load on one thread.  One
  // starts of three: a team of two.
  expect_alike(path, {threads(4, 64, 0), threads(4, 64, 1), threads(8, 500, 2)});
  // A bad file too: a NUL byte half way.
  std::string text = fixture::read_file(dir / "g.graph");
  text.insert(text.find("\n", text.size() / 2), std::string(1, '\0'));
  fixture::write_file(dir / "g.graph", text);
  expect_alike(path, {threads(4, 64, 0), threads(4, 64, 1)});
}

TEST(ThreadedLoad, HeapFailuresOnATeamGiveWhatOneThreadGives) {
  loadtest::DisarmFailures disarm;
  fixture::TempDir dir;
  const std::string path = (dir / "g").string();
  fixture::save(fixture::generated(20, 60, 4), path);
  const CoreLoad whole = core_load(path, one_thread());
  for (long k = 1; k <= whole.requests + 1; ++k) {
    SCOPED_TRACE("request " + std::to_string(k) + " fails");
    minihost::fail_nth_alloc(k);
    const CoreLoad want = core_load(path, one_thread());
    for (const graphfile::LoadThreads &team : {threads(3, 64), threads(2, 300)}) {
      minihost::fail_nth_alloc(k);
      const CoreLoad got = core_load(path, team);
      expect_same_load(want, got);
    }
    minihost::fail_nth_alloc(0);
  }
}

TEST(ThreadedLoad, TheThreadCountComesFromTheFileSizeOrTheSetting) {
  using graphfile::LoadThreads;
  const LoadThreads chosen{};
  EXPECT_EQ(chosen.threads_for(0), 1);
  EXPECT_EQ(chosen.threads_for(graphfile::rt::parallel_bytes - 1), 1);
  const int processors = graphfile::rt::usable_processors();
  EXPECT_GE(processors, 1);
  // A large file: the processors, at most eight, and none beside the
  // caller's when that would be fewer than min_auto_threads (two).
  const int most = std::min(processors, graphfile::rt::max_auto_threads);
  EXPECT_EQ(chosen.threads_for(std::uint64_t{1} << 40), most >= graphfile::rt::min_auto_threads ? most : 1);
  for (std::uint64_t mib = 4; mib <= 16; ++mib) {
    const int t = chosen.threads_for(mib << 20);
    EXPECT_TRUE(t == 1 ||
                (t >= graphfile::rt::min_auto_threads &&
                 static_cast<std::uint64_t>(t) <= std::min<std::uint64_t>(mib, static_cast<std::uint64_t>(most))))
        << mib << " MiB: " << t;
  }
  // A setting holds for any size, up to the processors.
  EXPECT_EQ(LoadThreads{.threads = 4}.threads_for(10), std::min(4, processors));
  EXPECT_EQ(LoadThreads{.threads = 1}.threads_for(std::uint64_t{1} << 40), 1);
  // Chunks: a sixteenth of a thread's share, within their bounds, or as set.
  EXPECT_EQ(chosen.chunk_bytes_for(1000, 4), 64u);
  EXPECT_EQ(chosen.chunk_bytes_for(std::uint64_t{1} << 40, 8), LoadThreads::max_chunk_bytes);
  // 64,000 bytes on 2 threads: a sixteenth of a share is 2,000 bytes, but
  // the six blocks of the fewest may take only a hundredth of the file.
  EXPECT_EQ(chosen.chunk_bytes_for(64000, 2), 64000u / 100 / 6);
  EXPECT_EQ(chosen.chunk_bytes_for(std::uint64_t{120} << 20, 8), std::uint64_t{120 << 20} / 100 / 18);
  EXPECT_EQ(LoadThreads{.chunk_bytes = 5}.chunk_bytes_for(1 << 30, 8), 5u);
}

TEST(ThreadedLoad, GraphfileThreadsTakesOnlyANumberFromOneTo256) {
  struct Case {
    const char *value;
    int threads;
  };
  const Case cases[] = {{nullptr, 0}, {"", 0},     {"1", 1},   {"4", 4},   {"256", 256}, {"257", 0},
                        {"0", 0},     {"-2", 0},   {"+2", 0},  {" 2", 0},  {"2 ", 0},    {"2x", 0},
                        {"008", 8},   {"0008", 0}, {"1e2", 0}, {"four", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value != nullptr ? std::string("\"") + c.value + "\"" : std::string("unset"));
    const fixture::ThreadsSetting setting(c.value);
    EXPECT_EQ(graphfile::rt::threads_from_environment(), c.threads);
    EXPECT_EQ(graphfile::LoadThreads::from_environment().threads, c.threads);
  }
}

#if defined(__linux__)
// A forced count above the processors the process may run on is cut to
// them, so that a count of hundreds costs no more stacks and arenas than
// the processors can use: loads and saves of one file then fail or pass
// alike whatever the count.  (The affinity mask is set through Linux's
// calls.)
TEST(ThreadedLoad, AForcedCountIsCappedAtTheUsableProcessors) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  const int processors = CPU_COUNT(&all);
  constexpr std::uint64_t large = std::uint64_t{1} << 30;
  for (const int forced : {1, 2, 8, 256}) {
    SCOPED_TRACE(forced);
    EXPECT_EQ(graphfile::rt::choose_threads(large, forced), std::min(forced, processors));
    EXPECT_EQ(graphfile::rt::choose_threads(0, forced), std::min(forced, processors));
  }
  // On one processor every forced count is one thread.
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu() >= 0 ? ::sched_getcpu() : 0, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const int on_one = graphfile::rt::choose_threads(large, 256);
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(on_one, 1);
}
#endif

TEST(ThreadedLoad, TheExportsTakeTheSettingOfEachCall) {
  // loadg_ reads GRAPHFILE_THREADS on every call: the same file loads the
  // same whatever it says.
  fixture::TempDir dir;
  const std::string path = (dir / "g").string();
  const gfclient::Graph g = fixture::generated(30, 90, 2);
  fixture::save(g, path);
  std::optional<gfclient::Graph> alone;
  for (const char *value : {"1", "3", "16", "bad"}) {
    SCOPED_TRACE(value);
    const fixture::ThreadsSetting setting(value);
    loadtest::LoadCall call(path);
    call.run();
    ASSERT_TRUE(call.loaded());
    if (!alone) alone = call.graph();
    loadtest::expect_same_graph(*alone, call.graph());
  }
}

// The threads of the process now.
int thread_count() {
  int count = 0;
  if (DIR *dir = ::opendir("/proc/self/task")) {
    while (const dirent *entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count;
}

// The threads of the process once those that have ended are gone from its
// list: a joined thread has ended, but the system may list it for a moment
// after.
int threads_settled(int expected) {
  int count = thread_count();
  for (int wait = 0; wait < 200 && count != expected; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    count = thread_count();
  }
  return count;
}

TEST(ThreadedLoad, NoThreadOutlivesTheCall) {
  fixture::TempDir dir;
  const std::string path = (dir / "g").string();
  fixture::save(fixture::generated(40, 200, 6), path);
  // A first load: a sanitizer's runtime may start a thread of its own with
  // the process's first new thread, and keep it.
  (void)core_load(path, threads(2, 64));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int before = thread_count();
  ASSERT_GT(before, 0);
  for (const graphfile::LoadThreads &team : {threads(8, 64), threads(3, 1000)}) {
    const CoreLoad loaded = core_load(path, team);
    EXPECT_TRUE(loaded.reports.empty());
    EXPECT_EQ(threads_settled(before), before);
  }
  // A failed load too.
  fixture::write_file(dir / "g.graph", "GRAPH\n1\n");
  const CoreLoad failed = core_load(path, threads(8, 64));
  EXPECT_EQ(failed.reports.size(), 1u);
  EXPECT_EQ(threads_settled(before), before);
}

}  // namespace
