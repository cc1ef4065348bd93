// Eight threads at once saving and loading different graphs in different
// directories, through every form of path, relative ones included, while
// they also load one shared file, load bad files, have saves refused and
// run out of memory on purpose.  Each thread must get exactly its own
// results and its own reports; the process's current directory must never
// change, not even for a moment (relative paths of the other threads would
// land elsewhere, and a watcher thread looks at it all the while).  Built
// with ThreadSanitizer (the tsan preset), the test also shows that no two
// calls share memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"

namespace {

namespace fs = std::filesystem;

constexpr int thread_count = 8;
constexpr int rounds = 12;

bool same_real(double want, double got) {
  if (std::isnan(want)) return std::isnan(got);
  if (std::isinf(want)) return want == got;
  return std::fabs(want - got) <= 5.000001e-7 * std::fabs(want) + 5e-324;
}

// The differences between a graph and the one loaded back, empty when none.
std::string differences(const gfclient::Graph &want, const gfclient::Graph &got) {
  std::ostringstream out;
  if (want.directed != got.directed) out << "directed " << got.directed << "; ";
  if (want.node_name.size() != got.node_name.size() || want.arc_name.size() != got.arc_name.size()) {
    out << "counts " << got.node_name.size() << " " << got.arc_name.size();
    return out.str();
  }
  for (std::size_t i = 0; i < want.node_name.size(); ++i) {
    const fixture::Node w = fixture::node(want, i);
    const fixture::Node g = fixture::node(got, i);
    if (w.name != g.name || w.type != g.type || w.x != g.x || w.y != g.y || w.color != g.color ||
        w.diameter != g.diameter || w.border != g.border || w.font_size != g.font_size ||
        !same_real(w.demand, g.demand)) {
      out << "node " << i + 1 << "; ";
    }
  }
  for (std::size_t i = 0; i < want.arc_name.size(); ++i) {
    const fixture::Arc w = fixture::arc(want, i);
    const fixture::Arc g = fixture::arc(got, i);
    if (w.name != g.name || w.tail != g.tail || w.head != g.head || w.color != g.color || w.width != g.width ||
        w.hiwidth != g.hiwidth || w.font_size != g.font_size || !same_real(w.cost, g.cost) ||
        !same_real(w.min_cap, g.min_cap) || !same_real(w.max_cap, g.max_cap) || !same_real(w.length, g.length) ||
        !same_real(w.q_weight, g.q_weight) || !same_real(w.q_origin, g.q_origin) || !same_real(w.weight, g.weight)) {
      out << "arc " << i + 1 << "; ";
    }
  }
  return out.str();
}

std::string reports_of(const minihost::Capture &capture) {
  std::string text;
  for (const std::string &t : capture.texts()) text += "[" + t + "]";
  return text;
}

// A graph file of thread t that must fail to load, and the report it must
// give: a duplicated node for even threads, an arc to a missing node for
// odd ones.  The names carry the thread's number, so a report that crossed
// threads, or was formatted in memory that another thread shares, shows.
struct BadFile {
  gfclient::Graph graph;
  std::string report;
};

BadFile bad_file(int t) {
  const std::string id = std::to_string(t);
  gfclient::Graph g = fixture::generated(12, 20, static_cast<unsigned>(300 + t));
  if (t % 2 == 0) {
    g.node_name[3] = "dup" + id;
    g.node_name[9] = "dup" + id;
    return {g, "Bad graph file. Node \"dup" + id + "\" is duplicated"};
  }
  g.arc_name[5] = "arc" + id;
  return {g, "Bad graph file. Node \"ghost" + id + "\" referenced by arc \"arc" + id + "\" not found"};
}

// The text of a bad file: the graph saved, then one name changed in the
// text, since the writer refuses to write such a graph.
std::string bad_text(int t, const BadFile &bad, const fs::path &scratch) {
  gfclient::Graph g = bad.graph;
  if (t % 2 == 0) g.node_name[9] = "other";
  fixture::save(g, (scratch / "bad.graph").string());
  std::string text = fixture::read_file(scratch / "bad.graph");
  fs::remove(scratch / "bad.graph");
  const fixture::Arc arc = fixture::arc(g, 5);
  if (t % 2 == 0) {
    const std::string from = "\nother";  // the first line of node 10, its name and maybe its type
    text.replace(text.find(from), from.size(), "\ndup" + std::to_string(t));
  } else {
    const std::string line = arc.name + " " + g.node_name[static_cast<std::size_t>(arc.tail - 1)] + " " +
                             g.node_name[static_cast<std::size_t>(arc.head - 1)] + " ";
    const std::size_t at = text.find("\n" + line) + 1;
    text.replace(
        at, line.size(),
        arc.name + " " + g.node_name[static_cast<std::size_t>(arc.tail - 1)] + " ghost" + std::to_string(t) + " ");
  }
  return text;
}

// One worker: every check runs on the thread; what went wrong comes back.
std::string work(int t, const fs::path &root, const gfclient::Graph &shared, const std::atomic<bool> &go) {
  std::ostringstream problems;
  const std::string id = std::to_string(t);
  const std::string sub = "t" + id;  // relative to the process's current directory
  const gfclient::Graph graph = fixture::generated(40 + 9 * t, 120 + 17 * t, static_cast<unsigned>(100 + t));
  gfclient::Graph refused = graph;
  refused.node_name.back() = refused.node_name.front();
  const std::string refusal = "Bad graph file. Node \"" + refused.node_name.front() + "\" is duplicated";
  const std::string bad_report = bad_file(t).report;
  const std::string open_name = sub + "/g" + id;

  while (!go.load()) std::this_thread::yield();
  for (int round = 0; round < rounds; ++round) {
    const std::string at = "round " + std::to_string(round) + ": ";
    minihost::Capture capture;

    // Save through one of the three forms of path, all naming t<t>/g<t>.graph.
    switch (round % 3) {
      case 0:
        fixture::save(graph, open_name + ".graph", "unused");
        break;
      case 1:
        fixture::save(graph, sub, "g" + id);
        break;
      default:
        fixture::save(graph, (root / open_name).string(), "unused");
        break;
    }
    if (!capture.texts().empty()) problems << at << "save reported " << reports_of(capture) << "\n";
    {
      const gfclient::Loaded loaded = fixture::load(open_name);
      if (!capture.texts().empty()) {
        problems << at << "load reported " << reports_of(capture) << "\n";
      } else if (const std::string d = differences(graph, loaded.graph()); !d.empty()) {
        problems << at << "loaded back with differences: " << d << "\n";
      }
    }
    {
      const gfclient::Loaded common = fixture::load("common/shared.graph");
      if (!capture.texts().empty()) {
        problems << at << "shared load reported " << reports_of(capture) << "\n";
      } else if (const std::string d = differences(shared, common.graph()); !d.empty()) {
        problems << at << "shared file loaded with differences: " << d << "\n";
      }
    }
    {
      minihost::Capture bad;
      const gfclient::Loaded loaded = fixture::load(sub + "/bad");
      if (bad.texts() != std::vector<std::string>{bad_report}) {
        problems << at << "bad file reported " << reports_of(bad) << "\n";
      }
    }
    {
      minihost::Capture refusal_capture;
      fixture::save(refused, sub + "/refused.graph");
      if (refusal_capture.texts() != std::vector<std::string>{refusal}) {
        problems << at << "refused save reported " << reports_of(refusal_capture) << "\n";
      }
      if (fs::exists(sub + "/refused.graph")) problems << at << "a refused save wrote its file\n";
    }
    if (round == 3) {
      // This thread's own failure: request 3 + t is one of the 23 arrays.
      minihost::Capture oom;
      minihost::fail_nth_alloc(3 + t);
      { const gfclient::Loaded loaded = fixture::load(open_name); }
      minihost::fail_nth_alloc(0);
      if (oom.texts() != std::vector<std::string>{"Running out of memory"}) {
        problems << at << "injected failure reported " << reports_of(oom) << "\n";
      }
    }
    if (!capture.texts().empty()) problems << at << "reports reached the wrong capture\n";
  }
  return problems.str();
}

TEST(Concurrency, EightThreadsSaveAndLoadAtOnceAndTheCurrentDirectoryStays) {
  fixture::TempDir root;
  const fixture::CurrentDir in_root(root.path());
  const fs::path cwd = fs::current_path();

  const gfclient::Graph shared = fixture::generated(60, 150, 7);
  fs::create_directory(root / "common");
  fixture::save(shared, (root / "common" / "shared.graph").string());
  for (int t = 0; t < thread_count; ++t) {
    const fs::path sub = root / ("t" + std::to_string(t));
    fs::create_directory(sub);
    fixture::write_file(sub / "bad.graph", bad_text(t, bad_file(t), sub));
  }

  const minihost::Usage before = minihost::live_total();
  const std::size_t bad_frees = minihost::bad_frees();
  std::vector<std::string> problems(thread_count);
  std::atomic<bool> go{false};
  std::atomic<bool> done{false};
  std::atomic<long> looks{0};
  std::atomic<long> moved{0};
  {
    std::thread watcher([&] {
      while (!done.load()) {
        std::error_code error;
        if (fs::current_path(error) != cwd) ++moved;
        ++looks;
        std::this_thread::yield();
      }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < thread_count; ++t) {
      workers.emplace_back([&, t] { problems[static_cast<std::size_t>(t)] = work(t, root.path(), shared, go); });
    }
    go = true;
    for (std::thread &w : workers) w.join();
    done = true;
    watcher.join();
  }

  for (int t = 0; t < thread_count; ++t) EXPECT_EQ(problems[static_cast<std::size_t>(t)], "") << "thread " << t;
  EXPECT_EQ(fs::current_path(), cwd);
  EXPECT_GT(looks.load(), 0);
  EXPECT_EQ(moved.load(), 0) << "the current directory changed while the threads ran";
  EXPECT_EQ(minihost::live_total().blocks, before.blocks);
  EXPECT_EQ(minihost::live_total().bytes, before.bytes);
  EXPECT_EQ(minihost::bad_frees(), bad_frees);
  for (int t = 0; t < thread_count; ++t) {
    const std::string sub = "t" + std::to_string(t);
    EXPECT_EQ(fixture::entries(root / sub),
              (std::vector<std::string>{"bad.graph", "g" + std::to_string(t) + ".graph"}));
  }
}

}  // namespace
