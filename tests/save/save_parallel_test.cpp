// Saves on several threads against saves on one: the text byte for byte
// for graphs of many sizes in each form of the names, chunks whose text
// does not fit their block, a sink that fails part way, and teams whose
// threads cannot start; through saveg_, the same file and the same heap
// calls whatever GRAPHFILE_THREADS says.  The suite's name holds "Thread",
// so that the ThreadSanitizer run takes it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "environment_setting.h"
#include "graph_fixture.h"
#include "minihost.h"
#include "save_support.h"
#include "write/writer.h"
#include "writer_text.h"

namespace {

using fixture::writer_text;

graphfile::SaveThreads threads(int count, std::size_t block_bytes, int startable = INT_MAX) {
  return {.threads = count, .block_bytes = block_bytes, .startable = startable};
}

const graphfile::NameForms slotted{};
const graphfile::NameForms packed{.slotted = 0};
const graphfile::NameForms in_place{.slotted = 0, .packed = 0};

TEST(ThreadedSave, TheTextIsTheOneThreadsTextByteForByte) {
  struct Size {
    int nodes, arcs;
  };
  for (const Size size : {Size{0, 0}, {1, 0}, {2, 1}, {5, 3}, {40, 90}, {300, 2000}}) {
    const gfclient::Graph g = fixture::generated(size.nodes, size.arcs, static_cast<unsigned>(size.nodes + 1));
    for (const auto &[forms, what] : {std::pair{slotted, "slots"}, {packed, "packed"}, {in_place, "in place"}}) {
      SCOPED_TRACE(std::to_string(size.nodes) + " nodes, " + std::to_string(size.arcs) + " arcs, names " + what);
      const std::string alone = writer_text(g, forms, {.threads = 1});
      EXPECT_EQ(alone, savetest::reference_text(g));
      for (const graphfile::SaveThreads &team : {threads(2, 1024), threads(4, 3000), threads(3, 0), threads(8, 1)}) {
        EXPECT_EQ(writer_text(g, forms, team), alone)
            << team.threads << " threads, blocks of " << team.block_bytes << " bytes";
      }
    }
  }
}

TEST(ThreadedSave, ChunksWhoseTextDoesNotFitTheirBlockAreWrittenByTheCaller) {
  // A few names longer than a block among short ones, and a graph of long
  // names only.
  gfclient::Graph some = fixture::generated(30, 200, 3);
  some.arc_name[17] = std::string(5000, 'a');
  some.arc_name[150] = std::string(1500, 'b');
  some.node_name[4] = std::string(3000, 'n');
  gfclient::Graph all = fixture::generated(20, 60, 4);
  for (std::size_t i = 0; i < all.node_name.size(); ++i) all.node_name[i] = std::string(900, 'm') + std::to_string(i);
  for (const gfclient::Graph *g : {&some, &all}) {
    for (const graphfile::NameForms &forms : {slotted, packed, in_place}) {
      const std::string alone = writer_text(*g, forms, {.threads = 1});
      EXPECT_EQ(alone, savetest::reference_text(*g));
      for (const graphfile::SaveThreads &team : {threads(3, 1024), threads(5, 2048)}) {
        EXPECT_EQ(writer_text(*g, forms, team), alone);
      }
    }
  }
}

TEST(ThreadedSave, ASinkThatFailsStopsTheWriteWithItsErrno) {
  const gfclient::Graph g = fixture::generated(100, 800, 5);
  const fixture::WriterView view(g);
  const std::string whole = writer_text(g, slotted, {.threads = 1});
  for (const std::size_t limit : {std::size_t{0}, std::size_t{100}, whole.size() / 3, whole.size() - 1}) {
    for (const graphfile::SaveThreads &team : {threads(1, 0), threads(4, 1024), threads(2, 4096)}) {
      SCOPED_TRACE("fails past " + std::to_string(limit) + " bytes on " + std::to_string(team.threads) + " threads");
      fixture::TextSink sink;
      sink.limit = limit;
      errno = 0;
      EXPECT_FALSE(graphfile::write_graph_text(view.view(), sink, slotted, team));
      EXPECT_EQ(errno, ENOSPC);
      EXPECT_EQ(sink.writes_after_failure, 0);
      EXPECT_EQ(sink.text, whole.substr(0, sink.text.size()));
    }
  }
}

TEST(ThreadedSave, ATeamWhoseThreadsCannotStartWritesOnTheCallersThread) {
  const gfclient::Graph g = fixture::generated(60, 400, 6);
  const std::string alone = writer_text(g, slotted, {.threads = 1});
  for (const int startable : {0, 1}) {
    EXPECT_EQ(writer_text(g, slotted, threads(6, 1024, startable)), alone) << startable << " startable";
  }
}

TEST(ThreadedSave, SavegWritesTheSameFileWithTheSameHeapCallsOnAnyTeam) {
  fixture::TempDir dir;
  const gfclient::Graph g = fixture::generated(200, 1500, 7);
  std::optional<std::string> first_text;
  std::vector<std::string> first_calls;
  for (const char *value : {"1", "2", "4", "9"}) {
    SCOPED_TRACE(std::string("GRAPHFILE_THREADS=") + value);
    const fixture::ThreadsSetting setting(value);
    const std::string file = (dir / "g.graph").string();
    std::filesystem::remove(file);
    minihost::Capture capture;
    minihost::Recorder recorder;
    fixture::save(g, file);
    EXPECT_TRUE(capture.texts().empty());
    std::vector<std::string> calls;
    for (const minihost::HeapEvent &e : recorder.events()) {
      calls.push_back(std::string(e.kind == minihost::HeapEvent::Kind::alloc ? "alloc " : "free ") +
                      std::to_string(e.size) + " " + e.unit + ":" + std::to_string(e.line));
    }
    const std::string text = fixture::read_file(file);
    if (!first_text) {
      first_text = text;
      first_calls = calls;
    }
    EXPECT_EQ(text, *first_text);
    EXPECT_EQ(calls, first_calls);
  }
}

}  // namespace
