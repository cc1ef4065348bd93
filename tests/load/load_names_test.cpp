// Turning the node names an arc gives into node numbers: names of every
// length, names that are prefixes of each other or differ in one byte, bytes
// above 0x7F, many nodes; and the duplicates and missing names among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"

namespace {

using loadtest::LoadCall;

// Nodes whose names come close to each other in every way: for each length
// from 1 to 40, a run of 'a', the same with its last byte 'b', the same with
// its first byte 'b', and a run of 0xFF.
std::vector<std::string> close_names() {
  std::vector<std::string> names;
  for (std::size_t n = 1; n <= 40; ++n) {
    const std::string run(n, 'a');
    names.push_back(run);
    if (n > 1) {
      names.push_back(run.substr(0, n - 1) + "b");
      names.push_back("b" + run.substr(1));
    }
    names.push_back(std::string(n, '\xFF'));
  }
  return names;
}

gfclient::Graph close_names_graph() {
  gfclient::Graph g;
  for (const std::string &name : close_names()) fixture::add_node(g, {.name = name, .x = g.node_count()});
  const int n = g.node_count();
  for (int k = 0; k < n; ++k) {
    fixture::add_arc(g, {.name = "e" + std::to_string(k), .tail = k + 1, .head = (k * 7 + 3) % n + 1});
    fixture::add_arc(g, {.name = "f" + std::to_string(k), .tail = (k * 13 + 5) % n + 1, .head = k + 1});
  }
  return g;
}

class LoadNames : public ::testing::Test {
 protected:
  std::string write(const std::string &text) {
    fixture::write_file(dir_ / "g.graph", text);
    return (dir_ / "g").string();
  }
  fixture::TempDir dir_;
};

TEST_F(LoadNames, EveryArcEndFindsItsOwnNodeAmongCloseNames) {
  const gfclient::Graph g = close_names_graph();
  LoadCall call(write(loadtest::saved_text(g)));
  call.run();
  ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
  loadtest::expect_same_graph(g, call.graph());
}

TEST_F(LoadNames, ANameThatIsNoNodesNameIsNotFound) {
  const gfclient::Graph g = close_names_graph();
  const std::string text = loadtest::saved_text(g);
  const std::string a12(12, 'a');
  const std::string missing[] = {
      std::string(41, 'a'),       // longer than every run
      a12 + "c",                  // a 13-byte name whose first 12 bytes are a node's
      "c" + a12,                  // differs in its first byte
      std::string(8, 'a') + "c",  // differs in byte 8
      std::string(7, 'a') + "c" + std::string(5, 'a'),
      std::string(11, '\xFF') + "\xFE",
      "A",  // another case
      std::string(40, 'a') + std::string(1000, 'a'),
  };
  for (const std::string &name : missing) {
    SCOPED_TRACE(name.substr(0, 50));
    // The last arc's head.
    const int last_arc_line = 12 + 2 * (g.arc_count() - 1);
    LoadCall call(write(loadtest::with_line(text, last_arc_line, "zz aa " + name + " 1 2 3 4")));
    call.run();
    EXPECT_EQ(call.located(), std::vector<std::string>{"Bad graph file. Node \"" + name +
                                                       "\" referenced by arc \"zz\" not found (line " +
                                                       std::to_string(last_arc_line) + ")"});
  }
}

TEST_F(LoadNames, ADuplicateOfAnyLengthIsFound) {
  for (const std::size_t n : {1u, 7u, 8u, 9u, 12u, 13u, 16u, 64u, 1000u}) {
    SCOPED_TRACE(n);
    const std::string name(n, 'm');
    gfclient::Graph g;
    for (const std::string &other :
         {std::string("l"), name, std::string(n + 1, 'm'), std::string(n, 'n'), name + "x"}) {
      fixture::add_node(g, {.name = other});
    }
    std::string text = loadtest::saved_text(g);
    // The last node takes the name of the second.
    text = loadtest::with_line(text, 17 + 3 * 4 + 1, name);
    LoadCall call(write(text));
    call.run();
    EXPECT_EQ(call.located(),
              std::vector<std::string>{"Bad graph file. Node \"" + name + "\" is duplicated (line 30)"});
  }
}

TEST_F(LoadNames, ManyNodesAndArcsResolveExactly) {
  const gfclient::Graph g = fixture::generated(20000, 60000, 17);
  LoadCall call(write(loadtest::saved_text(g)));
  call.run();
  ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
  ASSERT_EQ(call.arc_count, 60000);
  int wrong = 0;
  for (std::size_t i = 0; i < g.arc_name.size(); ++i) {
    if (call.tail[i] != g.tail[i] || call.head[i] != g.head[i]) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  for (std::size_t i = 0; i < g.node_name.size(); ++i) {
    ASSERT_STREQ(call.node_name[i], g.node_name[i].c_str());
  }
}

}  // namespace
