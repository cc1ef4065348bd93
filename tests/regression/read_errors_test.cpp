// A ".graph" file that cannot be read is reported as one that cannot be
// opened, whatever stands in its place: a directory, a file that is gone, a
// file the process may not read, a file whose reads fail.  Nothing of it is
// taken as graph text, the only outputs set are the graph's name and its
// length, and no host-heap block is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"
#include "tests/save/save_support.h"

namespace {

namespace fs = std::filesystem;
using gfclient::Loaded;

std::string open_failure(const fs::path &dir) {
  return "Unable to open file \"" + dir.string() + "/x.graph\"";
}

// Everything but the graph's name keeps the value the caller had in it.
void expect_only_the_name_set(const Loaded &loaded) {
  ASSERT_NE(loaded.graph_name, nullptr);
  EXPECT_STREQ(loaded.graph_name, "x");
  EXPECT_EQ(loaded.name_length, 1);
  for (const int value : {loaded.directed, loaded.node_count, loaded.node_count_copy, loaded.arc_count,
                          loaded.default_node_diameter, loaded.default_node_border, loaded.default_arc_width,
                          loaded.default_hilited_arc_width, loaded.default_font_size}) {
    EXPECT_EQ(value, gfclient::unset);
  }
  for (const void *array : {static_cast<const void *>(loaded.node_name), static_cast<const void *>(loaded.arc_name),
                            static_cast<const void *>(loaded.tail), static_cast<const void *>(loaded.head),
                            static_cast<const void *>(loaded.node_type), static_cast<const void *>(loaded.demand),
                            static_cast<const void *>(loaded.weight)}) {
    EXPECT_EQ(array, nullptr);
  }
}

struct Case {
  const char *what;
  // Puts something that cannot be read in place of dir/x.graph; false when
  // this system cannot make it.
  std::function<bool(const fs::path &dir)> make;
};

const std::vector<Case> &cases() {
  static const std::vector<Case> all = {
      {"a directory named x.graph",
       [](const fs::path &dir) {
         fs::create_directory(dir / "x.graph");
         fixture::write_file(dir / "x.graph" / "g.graph", fixture::worked_example_text());
         return true;
       }},
      {"a link to a directory",
       [](const fs::path &dir) {
         fs::create_directory(dir / "real");
         fs::create_directory_symlink("real", dir / "x.graph");
         return true;
       }},
      {"a file removed before the load",
       [](const fs::path &dir) {
         fixture::save(fixture::worked_example(), (dir / "x.graph").string());
         fs::remove(dir / "x.graph");
         return true;
       }},
      {"a link whose file is gone",
       [](const fs::path &dir) {
         fixture::save(fixture::worked_example(), (dir / "gone.graph").string());
         fs::create_symlink("gone.graph", dir / "x.graph");
         fs::remove(dir / "gone.graph");
         return true;
       }},
      {"a file that opens but whose first read fails",
       [](const fs::path &dir) {
         // Offset 0 of the process's own memory is never mapped: the open
         // succeeds and every read fails with EIO.
         if (!fs::exists("/proc/self/mem")) return false;
         fs::create_symlink("/proc/self/mem", dir / "x.graph");
         return true;
       }},
  };
  return all;
}

TEST(ReadErrors, AnythingThatCannotBeReadIsReportedAsAnOpenFailure) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.what);
    fixture::TempDir dir;
    if (!c.make(dir.path())) {
      ADD_FAILURE() << "cannot make " << c.what << " here";
      continue;
    }
    const std::size_t blocks = minihost::live_total().blocks;
    {
      minihost::Capture capture;
      const Loaded loaded = fixture::load((dir / "x").string());
      EXPECT_EQ(capture.texts(), std::vector<std::string>{open_failure(dir.path())});
      expect_only_the_name_set(loaded);
    }
    EXPECT_EQ(minihost::live_total().blocks, blocks);
  }
}

// Root reads every file whatever its mode, so the loads run in a child that
// has become the user nobody.
TEST(ReadErrors, FilesTheProcessMayNotReadAreReportedAsOpenFailures) {
  struct Denied {
    const char *what;
    fs::perms dir_mode, file_mode;
  };
  const Denied denied[] = {
      {"a file without read permission", fs::perms(0755), fs::perms(0200)},
      {"a directory without search permission", fs::perms(0700), fs::perms(0644)},
  };
  for (const Denied &d : denied) {
    SCOPED_TRACE(d.what);
    fixture::TempDir dir;
    fixture::save(fixture::worked_example(), (dir / "x.graph").string());
    fs::permissions(dir / "x.graph", d.file_mode);
    fs::permissions(dir.path(), d.dir_mode);
    const savetest::ChildResult child = savetest::in_child([&] {
      if (!savetest::become_nobody()) return std::string("no nobody");
      minihost::Capture capture;
      const Loaded loaded = fixture::load((dir / "x").string());
      std::string out;
      for (const std::string &text : capture.texts()) out += text + "\n";
      const bool only_name = loaded.graph_name != nullptr && std::string(loaded.graph_name) == "x" &&
                             loaded.name_length == 1 && loaded.node_count == gfclient::unset &&
                             loaded.arc_count == gfclient::unset && loaded.node_name == nullptr;
      return out + (only_name ? "only the name set" : "more than the name set");
    });
    ASSERT_TRUE(child.exited_normally) << child.output;
    if (child.output == "no nobody") GTEST_SKIP() << "cannot become the user nobody";
    EXPECT_EQ(child.output, open_failure(dir.path()) + "\nonly the name set");
  }
}

// A pipe cannot be read a second time from its start.  Whatever the loader
// makes of one, it must not hang, misread or leave blocks: either it reads
// the graph whole or it reports the file as one it could not open.
TEST(ReadErrors, APipeIsReadWholeOrReportedAsAnOpenFailure) {
  fixture::TempDir dir;
  const fs::path fifo = dir / "x.graph";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string text = fixture::worked_example_text();
  // A loader that refuses the pipe closes it, perhaps while the writer still
  // writes: the write must then fail, not end the test process.
  struct IgnorePipeSignal {
    struct sigaction old {};
    IgnorePipeSignal() {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGPIPE, &ignore, &old);
    }
    ~IgnorePipeSignal() { ::sigaction(SIGPIPE, &old, nullptr); }
  } const ignore_pipe_signal;
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the loader to open it
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  const std::size_t blocks = minihost::live_total().blocks;
  {
    minihost::Capture capture;
    const Loaded loaded = fixture::load((dir / "x").string());
    // Should the loader not have opened the pipe, this open lets the writer go.
    const int release = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (release >= 0) ::close(release);
    if (capture.texts().empty()) {
      ASSERT_EQ(loaded.arc_count, 1);
      ASSERT_EQ(loaded.node_count_copy, 2);
      EXPECT_STREQ(loaded.node_name[0], "A");
      EXPECT_STREQ(loaded.arc_name[0], "AB");
      EXPECT_EQ(loaded.tail[0], 1);
      EXPECT_EQ(loaded.head[0], 2);
      EXPECT_EQ(loaded.node_x[1], 300);
    } else {
      EXPECT_EQ(capture.texts(), std::vector<std::string>{open_failure(dir.path())});
    }
  }
  EXPECT_EQ(minihost::live_total().blocks, blocks);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GRAPHFILE_NO_ADDRESS_LIMIT 1  // the sanitizers reserve far more address space
#endif

// A file that never ends and never ends a line (here /dev/zero) must not
// take the host down: under a limit on the address space the load gives up
// with one report and returns.
TEST(ReadErrors, AnEndlessFileEndsWithOneReport) {
#ifdef GRAPHFILE_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "a limit on the address space does not work with the sanitizers";
#else
  if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  fixture::TempDir dir;
  fs::create_symlink("/dev/zero", dir / "x.graph");
  const savetest::ChildResult child = savetest::in_child([&] {
    const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return std::string("no limit");
    ::alarm(60);  // a load that never returns ends the child with SIGALRM
    minihost::Capture capture;
    { const Loaded loaded = fixture::load((dir / "x").string()); }
    return std::to_string(capture.texts().size()) + " reports";
  });
  ASSERT_TRUE(child.exited_normally) << "the load crashed or never returned: " << child.output;
  EXPECT_EQ(child.output, "1 reports");
#endif
}

}  // namespace
