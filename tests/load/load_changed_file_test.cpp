// A file that changes while it is loaded: rewritten in place it may give a
// mix of two versions, so the load reports it; replaced by a rename, as a
// save replaces a file, the open file is still read whole, and the load
// gives the version it opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "graph_fixture.h"
#include "load_support.h"
#include "minihost.h"

namespace {

namespace fs = std::filesystem;
using loadtest::LoadCall;

// Writes `text` over the start of `path` in place, without truncating it.
void write_in_place(const fs::path &path, const std::string &text) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

// Sets the file's modification time to a moment long past, so that any
// write the test makes afterwards moves it, however coarse the clock.
void date_back(const fs::path &path) {
  const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Runs `change` once, on the loading thread, at an allocation request of
// the load.
struct Change {
  std::function<void()> change;
  static void run(void *self) { static_cast<Change *>(self)->change(); }
};

TEST(LoadChangedFile, ARewriteInPlaceIsReportedAndARenameOverTheFileIsNot) {
  fixture::TempDir dir;
  const fs::path file = dir / "g.graph";
  const gfclient::Graph first = fixture::generated(40, 90, 5);
  // Another version of the same size, fields swapped on each line: only
  // the time can tell the two apart.
  gfclient::Graph second = first;
  std::swap(second.node_x, second.node_y);
  std::swap(second.cost, second.weight);
  const std::string first_text = loadtest::saved_text(first);
  const std::string second_text = loadtest::saved_text(second);
  ASSERT_EQ(second_text.size(), first_text.size());
  ASSERT_NE(second_text, first_text);
  // The first version as it reads back, its reals in seven digits.
  gfclient::Graph expected;
  {
    fixture::write_file(file, first_text);
    LoadCall call((dir / "g").string());
    call.run();
    ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
    expected = call.graph();
  }
  // The first version with a digit of its last real made a letter.
  std::string damaged_text = first_text;
  damaged_text[damaged_text.rfind("e+0") - 1] = 'x';
  const std::string changed = "Unable to load graph. The file \"" + dir.str() + "/g.graph\" changed while it was read";

  struct Case {
    const char *name;
    std::function<void()> change;
    bool reported;
  };
  const Case cases[] = {
      {"rewritten in place, the same size", [&] { write_in_place(file, second_text); }, true},
      {"the same bytes written again", [&] { write_in_place(file, first_text); }, true},
      {"a line added after the last node", [&] { fixture::write_file(file, first_text + "more\n"); }, true},
      // What the load then reads is damaged: the change is reported, not
      // the damage.
      {"cut short", [&] { fs::resize_file(file, first_text.size() / 2); }, true},
      {"a real of the last node damaged in place", [&] { write_in_place(file, damaged_text); }, true},
      {"replaced by a rename",
       [&] {
         fixture::write_file(dir / "other.tmp", second_text);
         fs::rename(dir / "other.tmp", file);
       },
       false},
      {"saved over by saveg_ on another thread",
       [&] {
         std::thread saver([&] { fixture::save(second, file.string()); });
         saver.join();
       },
       false},
  };
  // The first requests are the file name's and the mode's conversions, the
  // third the first array, once the lines are counted; later ones are the
  // names of nodes and arcs, read after the nodes' and the arcs' seeks.
  for (const long request : {3L, 3L + 23 + 20, 3L + 23 + 40 + 50}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", at request " + std::to_string(request));
      fixture::write_file(file, first_text);
      date_back(file);
      Change change{c.change};
      LoadCall call((dir / "g").string());
      minihost::act_before_nth_alloc(request, &Change::run, &change);
      call.run();
      minihost::act_before_nth_alloc(0, nullptr, nullptr);
      if (c.reported) {
        EXPECT_EQ(call.texts(), std::vector<std::string>{changed});
        continue;
      }
      ASSERT_TRUE(call.loaded()) << ::testing::PrintToString(call.texts());
      loadtest::expect_same_graph(expected, call.graph());
    }
  }
}

}  // namespace
