// Loads and saves of different graphs on several threads at once each give
// what they give alone.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"

namespace {

using loadtest::LoadCall;

// What went wrong on one thread, empty when nothing did.  The checks run on
// the thread itself; the main thread reports them.
std::string load_and_save(int seed, const std::atomic<bool> &go) {
  std::ostringstream problems;
  const gfclient::Graph g = fixture::generated(200 + 37 * seed, 900 + 101 * seed, static_cast<unsigned>(seed));
  fixture::TempDir dir;
  const std::string file = (dir / "g.graph").string();
  while (!go.load()) std::this_thread::yield();
  for (int round = 0; round < 4; ++round) {
    fixture::save(g, file);
    const std::string first = fixture::read_file(file);
    LoadCall call((dir / "g").string(), false);
    call.run();
    if (!call.loaded()) {
      problems << "seed " << seed << ": " << ::testing::PrintToString(call.texts()) << "\n";
      break;
    }
    if (call.node_count_copy != g.node_count() || call.arc_count != g.arc_count()) {
      problems << "seed " << seed << ": counts " << call.node_count_copy << " " << call.arc_count << "\n";
      break;
    }
    for (std::size_t i = 0; i < g.arc_name.size(); ++i) {
      if (call.tail[i] != g.tail[i] || call.head[i] != g.head[i] || g.arc_name[i] != call.arc_name[i]) {
        problems << "seed " << seed << ": arc " << i << " differs\n";
        break;
      }
    }
    for (std::size_t i = 0; i < g.node_name.size(); ++i) {
      if (g.node_name[i] != call.node_name[i] || call.node_x[i] != g.node_x[i]) {
        problems << "seed " << seed << ": node " << i << " differs\n";
        break;
      }
    }
    // Every other field, to seven digits: the loaded graph saves as the same bytes.
    const std::string again = (dir / "again.graph").string();
    fixture::save(call.graph(), again);
    if (fixture::read_file(again) != first) problems << "seed " << seed << ": saved again, the file differs\n";
  }
  return problems.str();
}

TEST(LoadThreads, EightThreadsLoadAndSaveTheirOwnGraphsAtOnce) {
  constexpr int threads = 8;
  const minihost::Usage before = minihost::live_total();
  const std::size_t bad_before = minihost::bad_frees();
  std::vector<std::string> problems(threads);
  std::atomic<bool> go{false};
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([t, &problems, &go] { problems[static_cast<std::size_t>(t)] = load_and_save(t + 1, go); });
    }
    go = true;
    for (auto &w : workers) w.join();
  }
  for (int t = 0; t < threads; ++t) EXPECT_EQ(problems[static_cast<std::size_t>(t)], "") << "thread " << t;
  EXPECT_EQ(minihost::live_total().blocks, before.blocks);
  EXPECT_EQ(minihost::live_total().bytes, before.bytes);
  EXPECT_EQ(minihost::bad_frees(), bad_before);
}

}  // namespace
