// Tests of the four name exports: my_basename, my_dirname, StripGraph and
// CheckGraphName.
//
// Every block that my_dirname or StripGraph returns is checked as it comes
// from the host heap (one block, exactly the result's length plus one bytes,
// tagged "files") and released here with MyHeapFree, after which no "files"
// block may be left alive.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "graphfile.h"
#include "minihost.h"

namespace {

using minihost::HeapEvent;

// Disarms an injected failure when a test ends, even a failing one.
struct DisarmFailures {
  ~DisarmFailures() { minihost::fail_nth_alloc(0); }
};

// A NUL-terminated, writable copy of a string, as the exports take it.
std::vector<char> buffer_of(const std::string &text) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  return buf;
}

// How large the one block of each export must be: my_dirname's holds exactly
// its result, StripGraph's is as long as its argument, whatever it strips.
enum class BlockSize { result, argument };

// Calls `fn` (my_dirname or StripGraph) on `arg` and returns the text of its
// result, or nullopt for null.  Checks along the way that the argument is
// left as it was, that a result is the one block the call allocated, of the
// given size plus one and tagged "files", that a null result allocated
// nothing, and that releasing the block leaves no "files" block alive.
std::optional<std::string> call_and_release(char *(*fn)(char *), const std::string &arg,
                                            BlockSize size = BlockSize::result) {
  std::vector<char> buf = buffer_of(arg);
  const std::vector<char> before = buf;
  const std::size_t bad_frees = minihost::bad_frees();
  const minihost::Recorder recorder;
  char *result = fn(buf.data());
  EXPECT_EQ(buf, before) << "the argument was written to";
  if (result == nullptr) {
    EXPECT_TRUE(recorder.events().empty()) << "a null result left heap events";
    return std::nullopt;
  }
  const std::string text(result);
  EXPECT_EQ(recorder.events().size(), 1u);
  if (!recorder.events().empty()) {
    const HeapEvent &e = recorder.events().front();
    EXPECT_EQ(e.kind, HeapEvent::Kind::alloc);
    EXPECT_EQ(e.block, result) << "the result is not the block that was allocated";
    EXPECT_EQ(e.size, (size == BlockSize::result ? text.size() : arg.size()) + 1);
    EXPECT_EQ(e.unit, "files");
    EXPECT_GT(e.line, 0);
  }
  MyHeapFree(result, "names_test", __LINE__);
  EXPECT_EQ(minihost::live("files").blocks, 0u);
  EXPECT_EQ(minihost::live("files").bytes, 0u);
  EXPECT_EQ(minihost::bad_frees(), bad_frees) << "the block was not a live block";
  return text;
}

std::string show(const std::optional<std::string> &s) {
  return s ? '"' + *s + '"' : "null";
}

struct PathCase {
  std::string path;
  std::string base;                // file-name part
  std::optional<std::string> dir;  // directory part; nullopt: none
};

const std::vector<PathCase> &path_cases() {
  static const std::vector<PathCase> cases = {
      {"dir/sub/g.graph", "g.graph", "dir/sub"},
      {"C:\\data\\g.graph", "g.graph", "C:\\data"},
      {"/g.graph", "g.graph", ""},
      {"\\g.graph", "g.graph", ""},
      {"/", "", ""},
      {"dir/", "", "dir"},
      {"dir\\", "", "dir"},
      {"a//b", "b", "a/"},
      {"a\\\\b", "b", "a\\"},
      {"g.graph", "g.graph", std::nullopt},
      {"C:g.graph", "g.graph", std::nullopt},
      {"z:g", "g", std::nullopt},
      {"C:", "", std::nullopt},
      {"C:/g.graph", "g.graph", "C:"},
      {"C:\\", "", "C:"},
      {"1:g.graph", "1:g.graph", std::nullopt},
      {":g", ":g", std::nullopt},
      {"\xe9:g", "\xe9:g", std::nullopt},  // a byte above 127 is no drive letter
      {"", "", std::nullopt},
      // Both kinds of separator: the parts meet at the last one of either kind.
      {"a\\b/c", "c", "a\\b"},
      {"a/b\\c", "c", "a/b"},
      {"a/b\\", "", "a/b"},
      {"x\\y/z\\w/g.graph", "g.graph", "x\\y/z\\w"},
      {"C:\\data/g.graph", "g.graph", "C:\\data"},
      // A separator after the drive prefix, and a prefix deeper in the path.
      {"dir/C:g", "C:g", "dir"},
      {"g .graph", "g .graph", std::nullopt},
  };
  return cases;
}

TEST(NamesTest, BasenameIsTheFileNamePartAsAPointerIntoThePath) {
  for (const PathCase &c : path_cases()) {
    SCOPED_TRACE("path \"" + c.path + "\"");
    std::vector<char> buf = buffer_of(c.path);
    const std::vector<char> before = buf;
    char *base = my_basename(buf.data());
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base, c.base.c_str());
    // Not a copy: the result points at the file-name part of the argument.
    EXPECT_EQ(base, buf.data() + (c.path.size() - c.base.size()));
    EXPECT_EQ(buf, before);
  }
}

TEST(NamesTest, BasenameFollowsWritesThroughTheArgument) {
  const minihost::Recorder recorder;
  char path[] = "dir/file";
  char *base = my_basename(path);
  path[4] = 'F';
  EXPECT_STREQ(base, "File");
  EXPECT_TRUE(recorder.events().empty()) << "my_basename allocated";
}

TEST(NamesTest, BasenameOfNullIsNull) {
  EXPECT_EQ(my_basename(nullptr), nullptr);
}

TEST(NamesTest, DirnameIsTheDirectoryPartInAFilesBlock) {
  for (const PathCase &c : path_cases()) {
    SCOPED_TRACE("path \"" + c.path + "\"");
    const auto dir = call_and_release(my_dirname, c.path);
    EXPECT_EQ(dir, c.dir) << "got " << show(dir) << ", want " << show(c.dir);
  }
}

TEST(NamesTest, DirnameGivesUpBeyond1024Characters) {
  const std::string a1000(1000, 'a');
  const struct {
    const char *what;
    std::size_t length;
    std::string path;
    std::optional<std::string> dir;
  } cases[] = {
      {"separator inside", 1024, a1000 + "/" + std::string(23, 'b'), a1000},
      {"separator last", 1024, std::string(1023, 'a') + "/", std::string(1023, 'a')},
      {"separator first", 1024, "/" + std::string(1023, 'b'), ""},
      {"backslash inside", 1024, a1000 + "\\" + std::string(23, 'b'), a1000},
      {"no separator", 1024, std::string(1024, 'a'), std::nullopt},
      {"separator inside", 1025, a1000 + "/" + std::string(24, 'b'), std::nullopt},
      {"separator last", 1025, std::string(1024, 'a') + "/", std::nullopt},
      {"separator first", 1025, "/" + std::string(1024, 'b'), std::nullopt},
      {"separator inside", 5000, a1000 + "/" + std::string(3999, 'b'), std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " characters, " + c.what);
    ASSERT_EQ(c.path.size(), c.length);
    const auto dir = call_and_release(my_dirname, c.path);
    EXPECT_EQ(dir, c.dir) << "got " << (dir ? std::to_string(dir->size()) + " characters" : "null");
  }
}

TEST(NamesTest, BasenameHasNoLengthLimit) {
  std::string path = std::string(1000, 'a') + "/" + std::string(3999, 'b');
  char *base = my_basename(path.data());
  EXPECT_EQ(base, path.data() + 1001);
}

TEST(NamesTest, StripGraphRemovesOneTrailingSuffix) {
  const struct {
    std::string name, stripped;
  } cases[] = {
      {"g.graph", "g"},
      {"g", "g"},
      {"", ""},
      {".graph", ".graph"},
      {"..graph", "."},
      {"/.graph", "/"},
      {"a.b.graph", "a.b"},
      {"a.graph.graph", "a.graph"},
      {"a.graphs", "a.graphs"},
      {"a.GRAPH", "a.GRAPH"},
      {"a.Graph", "a.Graph"},
      {"a.grap", "a.grap"},
      {"a.graph.b", "a.graph.b"},
      {"agraph", "agraph"},
      {"graph", "graph"},
      {"x..graph", "x."},
      {"x...graph", "x.."},
      {"a.", "a."},
      {"a..", "a.."},
      {"g.graph ", "g.graph "},
      {"dir/g.graph", "dir/g"},
      {"g.graph/", "g.graph/"},
      {std::string(5000, 'n') + ".graph", std::string(5000, 'n')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("name \"" + c.name.substr(0, 40) + "\"");
    const auto stripped = call_and_release(StripGraph, c.name, BlockSize::argument);
    ASSERT_TRUE(stripped.has_value()) << "StripGraph returned null";
    EXPECT_EQ(*stripped, c.stripped);
  }
}

TEST(NamesTest, AFailedHeapRequestGivesNull) {
  const DisarmFailures disarm;
  const struct {
    const char *what;
    char *(*fn)(char *);
    std::string arg;
  } cases[] = {
      {"my_dirname", my_dirname, "dir/g.graph"},
      {"StripGraph", StripGraph, "g.graph"},
      {"StripGraph, nothing to strip", StripGraph, "g"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const long requests = minihost::alloc_requests();
    minihost::fail_nth_alloc(1);
    EXPECT_EQ(call_and_release(c.fn, c.arg), std::nullopt);
    EXPECT_EQ(minihost::alloc_requests() - requests, 1) << "the export did not ask the heap exactly once";
    minihost::fail_nth_alloc(0);
  }
}

TEST(NamesTest, CheckGraphNameIsZeroAndTouchesNothing) {
  const minihost::Recorder recorder;
  const minihost::Capture capture;
  EXPECT_EQ(CheckGraphName(), 0);
  EXPECT_EQ(CheckGraphName(), 0);
  EXPECT_TRUE(recorder.events().empty());
  EXPECT_TRUE(capture.reports().empty());
}

// The exports keep no shared state: threads splitting different paths at
// the same time each get their own directory part.
TEST(NamesTest, DirnameAndStripGraphCanRunOnSeveralThreads) {
  constexpr int threads = 8;
  constexpr int rounds = 2000;
  std::vector<int> wrong(threads, 0);
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([t, &wrong] {
        const std::string dir = "dir" + std::to_string(t) + std::string(static_cast<std::size_t>(t) * 37, 'x');
        std::string path = dir + "/g" + std::to_string(t) + ".graph";
        std::string file = "g" + std::to_string(t) + ".graph";
        for (int i = 0; i < rounds; ++i) {
          char *d = my_dirname(path.data());
          char *s = StripGraph(file.data());
          if (d == nullptr || dir != d) ++wrong[t];
          if (s == nullptr || "g" + std::to_string(t) != s) ++wrong[t];
          if (d != nullptr) MyHeapFree(d, "names_test", __LINE__);
          if (s != nullptr) MyHeapFree(s, "names_test", __LINE__);
        }
      });
    }
  }
  for (int t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
  EXPECT_EQ(minihost::live("files").blocks, 0u);
}

}  // namespace
