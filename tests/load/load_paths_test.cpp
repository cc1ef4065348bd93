// Which file a load opens for a path, the graph name it gives back, and what
// it does with the caller's path buffer.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"

namespace {

namespace fs = std::filesystem;
using loadtest::LoadCall;

// A graph that tells the files apart: its node B lies at `x`.
std::string text_with_x(int x) {
  return loadtest::with_line(fixture::worked_example_text(), 24, std::to_string(x) + " 200 0 20 2 12");
}

// Lays out files whose graphs differ in one value, so that a test learns from node_x[1] which file
// was opened: 1 means dir/g.graph, 5 the g.graph one level up.
class LoadPaths : public ::testing::Test {
 protected:
  LoadPaths() {
    fs::create_directories(dir_ / "dir");
    fixture::write_file(dir_ / "dir" / "g.graph", text_with_x(1));
    fixture::write_file(dir_ / "dir" / "g.graph.graph", text_with_x(2));
    // The path dir/.graph leads here: a name that is nothing but the suffix stays whole as the
    // graph's name and gets a second suffix.
    fixture::write_file(dir_ / "dir" / ".graph.graph", text_with_x(3));
    // A UTF-8 name on every system (a narrow name is the ANSI code page's
    // on Windows).
    fixture::write_file(dir_ / "dir" / fs::path(u8"gr\u00FC\u00DFe.graph"), text_with_x(4));
    fixture::write_file(dir_ / "g.graph", text_with_x(5));
    fixture::write_file(dir_ / "dir" / "g", text_with_x(6));  // never the file opened
  }
  fixture::TempDir dir_;
};

TEST_F(LoadPaths, EachPathFormOpensItsFileAndNamesTheGraph) {
  const std::string d = dir_.str();
  struct Case {
    std::string path;
    std::string graph_name;
    int x;  // which file
  };
  // The literals are split before the last e because a hex escape takes every hex digit that
  // follows it, the e included.
  const Case cases[] = {
      {d + "/dir/g", "g", 1},
      {d + "/dir/g.graph", "g", 1},
      {d + "/dir\\g", "g", 1},
      {d + "//dir//g.graph", "g", 1},
      {d + "/dir/../dir/./g", "g", 1},
      {d + "/dir/g.graph.graph", "g.graph", 2},
      {d + "/dir/.graph", ".graph", 3},
      {d + "/dir/gr\xC3\xBC\xC3\x9F" "e", "gr\xC3\xBC\xC3\x9F" "e", 4},
      {d + "/g", "g", 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    LoadCall call(c.path);
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    EXPECT_EQ(call.graph_name, c.graph_name);
    // The length counts bytes, not characters: the name with two non-ASCII letters has five
    // characters and a length of 7.
    EXPECT_EQ(call.name_length, static_cast<int>(c.graph_name.size()));
    EXPECT_EQ(call.node_x[1], c.x);
  }
}

TEST_F(LoadPaths, APathWithoutADirectoryUsesTheCurrentDirectory) {
  const fixture::CurrentDir here(dir_.path());
  // Asked of the system instead of taken from dir_, since the two may spell one directory
  // differently, for example where a link is resolved.
  const std::string cwd = fs::current_path().string();
  for (const std::string path : {"g", "g.graph", "dir/g", "dir\\g.graph"}) {
    SCOPED_TRACE(path);
    LoadCall call(path);
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    EXPECT_STREQ(call.graph_name, "g");
    EXPECT_EQ(call.name_length, 1);
    EXPECT_EQ(call.node_x[1], path.starts_with("dir") ? 1 : 5);
  }
  // The report of a missing file shows the directory that was searched.
  LoadCall missing("nothere.graph");
  missing.run();
  EXPECT_EQ(missing.texts(), std::vector<std::string>{"Unable to open file \"" + cwd + "/nothere.graph\""});
}

TEST_F(LoadPaths, TheNulGoesIntoTheBufferAtThePathLength) {
  const std::string file = dir_.str() + "/dir/g.graph";
  {
    SCOPED_TRACE("the whole text");
    LoadCall call(file);
    call.run();
    EXPECT_TRUE(call.loaded());
    EXPECT_EQ(call.path_storage, LoadCall::guarded(file, '\0'));
  }
  {
    SCOPED_TRACE("a length short of the text: the rest is not part of the path");
    const std::string text = file + "JUNK";
    LoadCall call(text);
    call.path_length = static_cast<int>(file.size());
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    EXPECT_EQ(call.node_x[1], 1);
    // The X after the text still stands, because the NUL goes to the given length and not to the
    // end of the text.
    std::vector<char> expected = LoadCall::guarded(text, 'X');
    // Storage begins with one guard byte, so the byte at offset file.size() of the text, the J of
    // JUNK, sits one index further on.
    expected[1 + file.size()] = '\0';
    EXPECT_EQ(call.path_storage, expected);
  }
}

TEST_F(LoadPaths, ANegativePathLengthIsRefusedAndNothingIsWritten) {
  const std::string file = dir_.str() + "/dir/g";
  // INT_MIN has no positive counterpart in an int, so a check that negated the length would go
  // wrong on it.
  for (const int length : {-1, INT_MIN}) {
    SCOPED_TRACE(length);
    LoadCall call(file);
    call.path_length = length;
    call.run();
    EXPECT_EQ(call.texts(), std::vector<std::string>{"Unable to load graph. The path length " +
                                                     std::to_string(length) + " is negative"});
    EXPECT_EQ(call.path_storage, LoadCall::guarded(file, 'X'));
    // The refusal comes before the first request to the host heap, and the outputs below keep the
    // marks they were preset with.
    EXPECT_EQ(call.requests, 0);
    EXPECT_TRUE(LoadCall::untouched(call.graph_name));
    EXPECT_EQ(call.name_length, LoadCall::unset);
    EXPECT_EQ(call.directed, LoadCall::unset);
    const auto arrays = call.arrays();
    for (std::size_t k = 0; k < arrays.size(); ++k) {
      EXPECT_TRUE(LoadCall::untouched(arrays[k])) << LoadCall::array_names()[k];
    }
  }
}

}  // namespace
