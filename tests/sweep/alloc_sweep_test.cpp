// Allocation-failure sweeps: a save and a load of a graph of a few dozen
// nodes and arcs, with the k-th host-heap request failing, for every k from
// 1 until the call needs no more requests than it makes.  Each run must
// either succeed or make exactly one report; it must release every
// temporary block; a failed save must leave the directory as it was; and a
// failed load must leave its outputs exactly as far as it had got: the
// arrays taken before the failure stored and filled as far as reading had
// gone, the one being set null, the outputs not reached as the caller had
// them, and every name entry not read null so that the caller can release
// what it was given.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "graphfile.h"
#include "minihost.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *out_of_memory = "Running out of memory";

// Disarms the injected failure when a test ends, even one that fails.
struct DisarmFailures {
  ~DisarmFailures() { minihost::fail_nth_alloc(0); }
};

constexpr int unset = gfclient::unset;

// The indices of the two name arrays among the 23 in the order the loader
// takes them (gfclient::array_fields()).
constexpr int node_name_array = 0, arc_name_array = 9;
constexpr int array_count = static_cast<int>(gfclient::array_count);

// One load with every output preset to what a caller might hold (gfclient's
// marker and `unset`), released when the object goes: arrays that were set,
// their name entries up to the first null one, and the graph's name.
struct Outputs : gfclient::Loaded {
  explicit Outputs(const std::string &path)
      : gfclient::Loaded(gfclient::load(path, {.preset = gfclient::Preset::marked, .unit = "test"})) {}

  std::array<void *, gfclient::array_count> arrays() const { return gfclient::arrays(*this); }
  static bool is_set(const void *array) { return !gfclient::no_block(array); }
  std::array<int, 5> defaults() const {
    return {default_node_diameter, default_node_border, default_arc_width, default_hilited_arc_width,
            default_font_size};
  }
};

// The graph of the sweeps, saved as dir/g.graph.
gfclient::Graph sweep_graph() {
  return fixture::generated(30, 40, 11);
}

// Node i and arc i of a load, compared field by field with those of a load
// that had all the memory it asked for.
void expect_node(const Outputs &got, const Outputs &want, int i) {
  SCOPED_TRACE("node " + std::to_string(i + 1));
  ASSERT_NE(got.node_name[i], nullptr);
  EXPECT_STREQ(got.node_name[i], want.node_name[i]);
  EXPECT_EQ(got.node_type[i], want.node_type[i]);
  EXPECT_EQ(got.node_x[i], want.node_x[i]);
  EXPECT_EQ(got.node_y[i], want.node_y[i]);
  EXPECT_EQ(got.node_color[i], want.node_color[i]);
  EXPECT_EQ(got.node_diameter[i], want.node_diameter[i]);
  EXPECT_EQ(got.node_border[i], want.node_border[i]);
  EXPECT_EQ(got.node_font_size[i], want.node_font_size[i]);
  EXPECT_EQ(got.demand[i], want.demand[i]);
}

void expect_arc_integers(const Outputs &got, const Outputs &want, int i) {
  EXPECT_EQ(got.arc_color[i], want.arc_color[i]);
  EXPECT_EQ(got.arc_width[i], want.arc_width[i]);
  EXPECT_EQ(got.arc_hiwidth[i], want.arc_hiwidth[i]);
  EXPECT_EQ(got.arc_font_size[i], want.arc_font_size[i]);
}

void expect_arc(const Outputs &got, const Outputs &want, int i) {
  SCOPED_TRACE("arc " + std::to_string(i + 1));
  ASSERT_NE(got.arc_name[i], nullptr);
  EXPECT_STREQ(got.arc_name[i], want.arc_name[i]);
  EXPECT_EQ(got.tail[i], want.tail[i]);
  EXPECT_EQ(got.head[i], want.head[i]);
  expect_arc_integers(got, want, i);
  for (const auto &[a, b] : {std::pair{got.cost[i], want.cost[i]},
                             {got.min_cap[i], want.min_cap[i]},
                             {got.max_cap[i], want.max_cap[i]},
                             {got.length[i], want.length[i]},
                             {got.q_weight[i], want.q_weight[i]},
                             {got.q_origin[i], want.q_origin[i]},
                             {got.weight[i], want.weight[i]}}) {
    EXPECT_EQ(a, b);
  }
}

// Name entries from `from` on must be null: not read, nothing to release.
void expect_names_null(char *const *names, int from, int count, const char *what) {
  for (int i = from; i < count; ++i) {
    EXPECT_EQ(names[i], nullptr) << what << " entry " << i << " holds a pointer that was never handed out";
  }
}

void expect_header(const Outputs &got, const Outputs &want) {
  EXPECT_EQ(got.directed, want.directed);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(got.defaults()[k], want.defaults()[k]) << "default " << k;
  EXPECT_EQ(got.node_count, want.node_count);
  EXPECT_EQ(got.node_count_copy, want.node_count_copy);
  EXPECT_EQ(got.arc_count, want.arc_count);
}

TEST(AllocSweep, LoadFailingAtEveryHeapRequestLeavesExactlyWhatItHadRead) {
  DisarmFailures disarm;
  fixture::TempDir dir;
  const gfclient::Graph graph = sweep_graph();
  const int n = graph.node_count();
  const int a = graph.arc_count();
  fixture::save(graph, (dir / "g.graph").string());
  const std::string path = (dir / "g").string();
  const std::string open_failure = "Unable to open file \"" + dir.str() + "/g.graph\"";

  // A load with all the memory it asks for, and the order of its requests:
  // the wide file name and mode, the 23 arrays, a copy of each node name,
  // the sorted copy of the name check, a copy of each arc name.
  std::unique_ptr<const Outputs> whole_load;
  long requests = 0;
  std::vector<minihost::HeapEvent> allocations;
  {
    minihost::Recorder recorder;
    const long first = minihost::alloc_requests();
    whole_load = std::make_unique<const Outputs>(path);
    requests = minihost::alloc_requests() - first;
    for (const minihost::HeapEvent &e : recorder.events()) {
      if (e.kind == minihost::HeapEvent::Kind::alloc) allocations.push_back(e);
    }
  }
  const Outputs &whole = *whole_load;
  const int first_array = 2;
  const int first_node_name = first_array + array_count;
  const int sorted_copy = first_node_name + n;
  const int first_arc_name = sorted_copy + 1;
  ASSERT_EQ(requests, first_arc_name + a);
  ASSERT_EQ(static_cast<long>(allocations.size()), requests);
  for (int r = 0; r < first_array; ++r) EXPECT_EQ(allocations[static_cast<std::size_t>(r)].unit, "to_wide_string");
  for (int j = 0; j < array_count; ++j) {
    const minihost::HeapEvent &e = allocations[static_cast<std::size_t>(first_array + j)];
    EXPECT_EQ(e.unit, "loadg") << "array " << j;
    const gfclient::ArrayField &field = gfclient::array_fields()[static_cast<std::size_t>(j)];
    EXPECT_EQ(e.size, field.element_size * static_cast<std::size_t>(field.per_arc ? a : n)) << "array " << j;
  }
  EXPECT_EQ(allocations[static_cast<std::size_t>(sorted_copy)].size, sizeof(char *) * static_cast<std::size_t>(n));
  ASSERT_FALSE(HasFailure()) << "the load's requests are not in the order the sweep expects";

  // One load with request k failing, and what it must have left.
  const auto load_failing_at = [&](long k) {
    const int r = static_cast<int>(k - 1);  // index of the failing request
    minihost::Capture capture;
    minihost::fail_nth_alloc(k);
    const long before = minihost::alloc_requests();
    const Outputs got(path);
    minihost::fail_nth_alloc(0);
    const std::vector<std::string> reports = capture.texts();

    if (k == requests + 1) {
      EXPECT_TRUE(reports.empty()) << reports.front();
      EXPECT_EQ(minihost::alloc_requests() - before, requests);
      expect_header(got, whole);
      for (int i = 0; i < n; ++i) expect_node(got, whole, i);
      for (int i = 0; i < a; ++i) expect_arc(got, whole, i);
      return;
    }
    EXPECT_EQ(reports, std::vector<std::string>{r < first_array ? open_failure : out_of_memory});
    ASSERT_TRUE(Outputs::is_set(got.graph_name));
    EXPECT_STREQ(got.graph_name, "g");
    EXPECT_EQ(got.name_length, 1);

    if (r < first_array) {  // the file was never opened
      EXPECT_EQ(got.directed, unset);
      EXPECT_EQ(got.node_count_copy, unset);
      EXPECT_EQ(got.arc_count, unset);
      for (const void *array : got.arrays()) EXPECT_EQ(array, gfclient::marker());
      return;
    }
    expect_header(got, whole);
    const std::array<void *, gfclient::array_count> arrays = got.arrays();
    if (r < first_node_name) {  // array `failed` could not be had
      const int failed = r - first_array;
      for (int j = 0; j < array_count; ++j) {
        const void *array = arrays[static_cast<std::size_t>(j)];
        if (j < failed) {
          EXPECT_TRUE(Outputs::is_set(array)) << "array " << j << " taken before the failure";
        } else if (j == failed) {
          EXPECT_EQ(array, nullptr) << "array " << j << " that could not be had";
        } else {
          EXPECT_EQ(array, gfclient::marker()) << "array " << j << " not reached";
        }
      }
      if (failed > node_name_array) expect_names_null(got.node_name, 0, n, "node_name");
      if (failed > arc_name_array) expect_names_null(got.arc_name, 0, a, "arc_name");
      return;
    }
    for (int j = 0; j < array_count; ++j) {
      ASSERT_TRUE(Outputs::is_set(arrays[static_cast<std::size_t>(j)])) << "array " << j;
    }
    if (r < sorted_copy) {  // the copy of node i's name could not be had
      const int i = r - first_node_name;
      for (int m = 0; m < i; ++m) expect_node(got, whole, m);
      EXPECT_EQ(got.node_name[i], nullptr);
      EXPECT_EQ(got.node_type[i], whole.node_type[i]) << "node " << i + 1 << " was read up to its name";
      expect_names_null(got.node_name, i + 1, n, "node_name");
      expect_names_null(got.arc_name, 0, a, "arc_name");
      return;
    }
    for (int m = 0; m < n; ++m) expect_node(got, whole, m);
    if (r == sorted_copy) {  // the name check had no memory
      expect_names_null(got.arc_name, 0, a, "arc_name");
      return;
    }
    const int i = r - first_arc_name;  // the copy of arc i's name could not be had
    for (int m = 0; m < i; ++m) expect_arc(got, whole, m);
    EXPECT_EQ(got.arc_name[i], nullptr);
    expect_arc_integers(got, whole, i);
    expect_names_null(got.arc_name, i + 1, a, "arc_name");
  };

  const std::size_t blocks = minihost::live_total().blocks;
  const std::size_t bad_frees = minihost::bad_frees();
  for (long k = 1; k <= requests + 1; ++k) {
    SCOPED_TRACE("heap request " + std::to_string(k) + " of " + std::to_string(requests) + " fails");
    load_failing_at(k);
    EXPECT_EQ(minihost::live_total().blocks, blocks) << "blocks left behind";
    EXPECT_EQ(minihost::bad_frees(), bad_frees) << "releasing the outputs freed pointers never handed out";
  }
  RecordProperty("load_requests_swept", std::to_string(requests));
}

TEST(AllocSweep, SaveFailingAtEveryHeapRequestWritesNothingAndLeavesNothing) {
  DisarmFailures disarm;
  const gfclient::Graph graph = sweep_graph();
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "over an earlier file" : "a new file");
    fixture::TempDir dir;
    const std::string earlier = "an earlier file\n";
    if (replacing) fixture::write_file(dir / "g.graph", earlier);
    const std::string wide_failure = "Unable to write file in directory " + dir.str() + ", check access";

    // A save with all the memory it asks for, written elsewhere.
    fixture::TempDir reference_dir;
    minihost::Recorder recorder;
    const long first = minihost::alloc_requests();
    fixture::save(graph, (reference_dir / "g.graph").string());
    const long requests = minihost::alloc_requests() - first;
    std::vector<std::string> units;
    for (const minihost::HeapEvent &e : recorder.events()) {
      if (e.kind == minihost::HeapEvent::Kind::alloc) units.push_back(e.unit);
    }
    ASSERT_EQ(static_cast<long>(units.size()), requests);
    const std::string reference = fixture::read_file(reference_dir / "g.graph");

    const std::size_t blocks = minihost::live_total().blocks;
    const std::size_t bad_frees = minihost::bad_frees();
    const fs::path cwd = fs::current_path();
    for (long k = 1; k <= requests + 1; ++k) {
      SCOPED_TRACE("heap request " + std::to_string(k) + " of " + std::to_string(requests) + " fails");
      {
        minihost::Capture capture;
        minihost::fail_nth_alloc(k);
        fixture::save(graph, (dir / "g.graph").string());
        minihost::fail_nth_alloc(0);
        if (k == requests + 1) {
          EXPECT_TRUE(capture.texts().empty()) << capture.texts().front();
          EXPECT_EQ(fixture::read_file(dir / "g.graph"), reference);
        } else {
          const bool wide = units[static_cast<std::size_t>(k - 1)] == "to_wide_string";
          EXPECT_EQ(capture.texts(), std::vector<std::string>{wide ? wide_failure : out_of_memory});
          EXPECT_EQ(fixture::entries(dir.path()),
                    replacing ? std::vector<std::string>{"g.graph"} : std::vector<std::string>{});
          if (replacing) {
            EXPECT_EQ(fixture::read_file(dir / "g.graph"), earlier);
          }
        }
      }
      EXPECT_EQ(minihost::live_total().blocks, blocks) << "blocks left behind";
      EXPECT_EQ(minihost::bad_frees(), bad_frees);
      EXPECT_EQ(fs::current_path(), cwd);
    }
    RecordProperty("save_requests_swept", std::to_string(requests));
  }
}

}  // namespace
