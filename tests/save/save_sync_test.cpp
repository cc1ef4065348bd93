// A save's flushes to disk.  The new file's content is flushed before it is
// renamed over the target, and the directory that holds the name after, so
// that the new name survives a power failure too.  A failed flush of the
// file is a failed save that keeps the old file; a failed flush of the
// directory is reported too, the new file then in place; a file system that
// cannot flush a directory, or a directory the process may not read, is no
// failure.
//
// An executable of its own: it puts its own fsync in front of the C
// library's, which sees each flush the library makes, records what the
// target's directory holds at that moment, and fails it when a test asks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"
#include "save_support.h"

namespace {

namespace fs = std::filesystem;

// One flush as the library asked for it.
struct Flush {
  bool directory = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::optional<std::string> target_text;  // the watched file's text then, if it existed
  bool temporary_present = false;          // a ".tmp" file stood in the watched file's directory
};

// Watches the flushes of one test: records them, and fails those of a
// directory or of a file with the errno given.  One at a time, on the test's
// thread.
class Flushes {
 public:
  explicit Flushes(fs::path watched) : watched_(std::move(watched)) { active = this; }
  ~Flushes() { active = nullptr; }
  Flushes(const Flushes &) = delete;
  Flushes &operator=(const Flushes &) = delete;

  int fail_directory_with = 0;
  int fail_file_with = 0;
  std::vector<Flush> seen;

  static Flushes *active;

  // Records the flush of `fd` and returns the errno to fail it with, or 0.
  int record(int fd) {
    struct stat st {};
    Flush flush;
    if (::fstat(fd, &st) == 0) {
      flush.directory = S_ISDIR(st.st_mode);
      flush.device = st.st_dev;
      flush.inode = st.st_ino;
    }
    std::error_code ignored;
    if (fs::is_regular_file(watched_, ignored)) flush.target_text = fixture::read_file(watched_);
    for (const auto &entry : fs::directory_iterator(watched_.parent_path(), ignored)) {
      if (entry.path().extension() == ".tmp") flush.temporary_present = true;
    }
    seen.push_back(flush);
    return flush.directory ? fail_directory_with : fail_file_with;
  }

 private:
  fs::path watched_;
};

Flushes *Flushes::active = nullptr;

}  // namespace

// In front of the C library's: the library's calls come here.
extern "C" int fsync(int fd) {
  if (Flushes::active != nullptr) {
    if (const int error = Flushes::active->record(fd); error != 0) {
      errno = error;
      return -1;
    }
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

struct Identity {
  dev_t device;
  ino_t inode;
};

Identity identity_of(const fs::path &path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat failed: " + path.string());
  return {st.st_dev, st.st_ino};
}

TEST(SaveSync, TheDirectoryIsFlushedAfterTheRename) {
  const std::string text = fixture::worked_example_text();
  struct Case {
    const char *what;
    std::string old_text;  // empty: no file there before
    bool through_link;     // the path is a link in "links/" to the file in "real/"
    bool directory_form;   // the path names the directory, the graph's name the file
  };
  const Case cases[] = {
      {"a new file", "", false, false},
      {"a replaced file", "old\n", false, false},
      {"a new file named by its directory", "", false, true},
      {"a file replaced through a link in another directory", "old\n", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir dir;
    fs::create_directory(dir / "real");
    fs::create_directory(dir / "links");
    const fs::path file = dir / "real/g.graph";
    if (!c.old_text.empty()) fixture::write_file(file, c.old_text);
    if (c.through_link) fs::create_symlink(file, dir / "links/g.graph");
    const std::string path = c.directory_form ? (dir / "real").string()
                             : c.through_link ? (dir / "links/g").string()
                                              : (dir / "real/g").string();

    Flushes flushes(file);
    minihost::Capture capture;
    savetest::save(fixture::worked_example(), path, "g");
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(fixture::read_file(file), text);

    // The file's content first, while the old file is still in place; then
    // the directory of the file, which now holds the new name.
    ASSERT_EQ(flushes.seen.size(), 2u);
    const Flush &content = flushes.seen[0];
    EXPECT_FALSE(content.directory);
    EXPECT_EQ(content.target_text, c.old_text.empty() ? std::nullopt : std::optional<std::string>(c.old_text));
    EXPECT_TRUE(content.temporary_present);
    const Flush &name = flushes.seen[1];
    EXPECT_TRUE(name.directory);
    const Identity real = identity_of(dir / "real");
    EXPECT_EQ(name.device, real.device);
    EXPECT_EQ(name.inode, real.inode) << "not the directory that holds the file";
    EXPECT_EQ(name.target_text, text) << "the directory was flushed before the rename";
    EXPECT_FALSE(name.temporary_present);
  }
}

TEST(SaveSync, AFailedFlushOfTheFileKeepsTheOldFile) {
  fixture::TempDir dir;
  fixture::write_file(dir / "g.graph", "old\n");
  const savetest::Snapshot before = savetest::snapshot(dir.path());
  Flushes flushes(dir / "g.graph");
  flushes.fail_file_with = EIO;
  minihost::Capture capture;
  savetest::save(fixture::worked_example(), (dir / "g").string(), "g");
  savetest::expect_cerro(capture, "Unable to write file \"" + dir.str() + "/g.graph\": Input/output error");
  EXPECT_EQ(savetest::snapshot(dir.path()), before) << "the old file changed or a temporary was left";
  ASSERT_EQ(flushes.seen.size(), 1u) << "the directory was flushed after a failed save";
}

// The new file is in place, but its name may not survive a crash: the save
// is reported as failed, so that the caller does not take the graph as
// safely on disk.
TEST(SaveSync, AFailedFlushOfTheDirectoryIsReportedWithTheNewFileInPlace) {
  struct Case {
    int error;
    const char *text;
  };
  const Case cases[] = {{EIO, "Input/output error"}, {ENOSPC, "No space left on device"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    fixture::TempDir dir;
    fixture::write_file(dir / "g.graph", "old\n");
    Flushes flushes(dir / "g.graph");
    flushes.fail_directory_with = c.error;
    minihost::Capture capture;
    savetest::save(fixture::worked_example(), (dir / "g").string(), "g");
    savetest::expect_cerro(capture, "Unable to write file \"" + dir.str() + "/g.graph\": " + c.text);
    EXPECT_EQ(flushes.seen.size(), 2u);
    const savetest::Snapshot expected{
        {"g.graph", savetest::file_entry(fixture::worked_example_text(), fs::status(dir / "g.graph").permissions())}};
    EXPECT_EQ(savetest::snapshot(dir.path()), expected) << "the new file is not in place, or a temporary was left";
  }
}

TEST(SaveSync, AFileSystemThatCannotFlushADirectoryIsNoFailure) {
  for (const int error : {EINVAL, EROFS}) {
    SCOPED_TRACE(std::strerror(error));
    fixture::TempDir dir;
    Flushes flushes(dir / "g.graph");
    flushes.fail_directory_with = error;
    minihost::Capture capture;
    savetest::save(fixture::worked_example(), (dir / "g").string(), "g");
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(flushes.seen.size(), 2u);
    EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{"g.graph"});
    EXPECT_EQ(fixture::read_file(dir / "g.graph"), fixture::worked_example_text());
  }
}

// A directory that the process may write and search but not read cannot be
// opened to flush it; the save goes on without that flush, as before there
// was one.  Root reads every directory, so the save runs as nobody.
TEST(SaveSync, ADirectoryTheProcessMayNotReadIsSavedWithoutItsFlush) {
  fixture::TempDir dir;
  fs::permissions(dir.path(), fs::perms(0733));
  const savetest::ChildResult child = savetest::in_child([&] {
    if (!savetest::become_nobody()) return std::string("no nobody");
    Flushes flushes(dir / "g.graph");
    minihost::Capture capture;
    fixture::save(fixture::worked_example(), (dir / "g").string(), "g");
    std::string out;
    for (const std::string &text : capture.texts()) out += text + "\n";
    for (const Flush &flush : flushes.seen) out += flush.directory ? "directory flushed\n" : "file flushed\n";
    return out;
  });
  ASSERT_TRUE(child.exited_normally) << child.output;
  if (child.output == "no nobody") GTEST_SKIP() << "cannot become the user nobody";
  EXPECT_EQ(child.output, "file flushed\n");
  EXPECT_EQ(fixture::read_file(dir / "g.graph"), fixture::worked_example_text());
}

}  // namespace
