// How saveg_ replaces a file: a save that fails mid-way keeps the old file
// and leaves no temporary behind; a replaced file keeps its permission bits;
// a symbolic link stays a link and the file it leads to gets the text; a
// target the process may not write is refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"
#include "runtime/replacement_file.h"
#include "save_support.h"

namespace {

namespace fs = std::filesystem;

// What a child that saved reports back: whether the host heap came back to
// where it was, and the reports it captured.
struct ChildSave {
  bool heap_back = false;
  std::vector<minihost::Report> reports;
};

// Runs `prepare` and then the save of `graph` to `path` in a forked child.
// `prepare` returns false when the child cannot be set up (for example
// cannot give up root); the result is then empty.
std::optional<ChildSave> save_in_child(const std::function<bool()> &prepare, const gfclient::Graph &graph,
                                       const std::string &path, const std::string &graph_name = "g") {
  const savetest::ChildResult child = savetest::in_child([&] {
    if (!prepare()) return std::string("unprepared");
    minihost::Capture capture;
    const minihost::Usage heap = minihost::live_total();
    const std::size_t bad = minihost::bad_frees();
    fixture::save(graph, path, graph_name);
    const bool back = minihost::live_total().blocks == heap.blocks && minihost::bad_frees() == bad;
    return std::string(back ? "1" : "0") + savetest::encode_reports(capture.reports());
  });
  EXPECT_TRUE(child.exited_normally) << child.output;
  if (child.output == "unprepared" || child.output.empty()) return std::nullopt;
  ChildSave out;
  out.heap_back = child.output[0] == '1';
  out.reports = savetest::decode_reports(child.output.substr(1));
  return out;
}

void expect_one_cerro(const ChildSave &save, const std::string &text) {
  EXPECT_TRUE(save.heap_back) << "host-heap blocks left behind in the child";
  ASSERT_EQ(save.reports.size(), 1u);
  EXPECT_EQ(save.reports[0].via, minihost::Report::Via::cerro);
  EXPECT_EQ(save.reports[0].text, text);
}

bool under_file_size_limit(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  ::signal(SIGXFSZ, SIG_IGN);
  return true;
}

TEST(SaveReplace, WriteFailureMidwayKeepsTheOldFile) {
  // A small limit fails the save in its first block; a large one after the
  // file's writeback to disk has been started twice (every 8 MiB written).
  struct Case {
    const char *what;
    rlim_t limit;
    int nodes, arcs;
  };
  const Case cases[] = {
      {"early", 64 * 1024, 3000, 6000},
      {"after writeback started", 20u << 20, 20000, 200000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir dir;
    const std::string old_text = fixture::worked_example_text();
    fixture::write_file(dir / "big.graph", old_text);
    const gfclient::Graph big = fixture::generated(c.nodes, c.arcs, 7);
    ASSERT_GT(savetest::reference_text(big).size(), c.limit + c.limit / 8) << "the graph must outgrow the limit";
    const savetest::Snapshot before = savetest::snapshot(dir.path());

    const std::string path = (dir / "big.graph").string();
    const auto save = save_in_child([&] { return under_file_size_limit(c.limit); }, big, path);
    ASSERT_TRUE(save.has_value());
    expect_one_cerro(*save, "Unable to write file \"" + path + "\": File too large");
    EXPECT_EQ(savetest::snapshot(dir.path()), before) << "old file changed or a temporary left";
    EXPECT_EQ(fixture::read_file(dir / "big.graph"), old_text);

    // Under the directory rule the report names the full file name too, and
    // a file that did not exist is not created.
    const auto fresh = save_in_child([&] { return under_file_size_limit(c.limit); }, big, dir.str(), "fresh");
    ASSERT_TRUE(fresh.has_value());
    expect_one_cerro(*fresh, "Unable to write file \"" + dir.str() + "/fresh.graph\": File too large");
    EXPECT_EQ(savetest::snapshot(dir.path()), before);

    // Without the limit the same save replaces the file.
    minihost::Capture capture;
    savetest::save(big, path);
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(fixture::read_file(dir / "big.graph"), savetest::reference_text(big));
    EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{"big.graph"});
  }
}

TEST(SaveReplace, ReplacedFileKeepsItsPermissionBits) {
  const savetest::Umask umask(022);
  for (const unsigned mode : {0640u, 0600u, 0755u, 0604u, 0666u}) {
    SCOPED_TRACE(::testing::Message() << std::oct << mode);
    fixture::TempDir dir;
    fixture::write_file(dir / "p.graph", "old\n");
    fs::permissions(dir / "p.graph", fs::perms(mode));
    minihost::Capture capture;
    savetest::save(fixture::worked_example(), (dir / "p.graph").string());
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    const savetest::Snapshot expected{
        {"p.graph", savetest::file_entry(fixture::worked_example_text(), fs::perms(mode))}};
    EXPECT_EQ(savetest::snapshot(dir.path()), expected);
  }
}

TEST(SaveReplace, NewFileGetsThePermissionsOfAPlainCreate) {
  for (const unsigned mask : {022u, 027u, 077u}) {
    SCOPED_TRACE(::testing::Message() << std::oct << mask);
    const savetest::Umask umask(mask);
    fixture::TempDir dir;
    savetest::save(fixture::worked_example(), (dir / "n.graph").string());
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / "n.graph").permissions()), 0666u & ~mask);
  }
}

// While the new text is written it is its owner's alone, whatever the
// target's bits: a watcher of the directory cannot open the temporary and
// read a private graph's text.  It gets the target's bits, or a new file's,
// when it takes the target's place.
TEST(SaveReplace, TheTemporaryIsPrivateUntilItTakesTheTargetsPlace) {
  struct Case {
    std::optional<unsigned> existing;  // the target's bits, or no target
    unsigned mask;
    unsigned after;
  };
  const Case cases[] = {{0644u, 022u, 0644u},        {0600u, 022u, 0600u},        {0666u, 077u, 0666u},
                        {std::nullopt, 022u, 0644u}, {std::nullopt, 002u, 0664u}, {std::nullopt, 077u, 0600u}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << std::oct << c.existing.value_or(0) << " " << c.mask);
    const savetest::Umask umask(c.mask);
    fixture::TempDir dir;
    const fs::path target = dir / "t.graph";
    if (c.existing) {
      fixture::write_file(target, "old\n");
      fs::permissions(target, fs::perms(*c.existing));
    }
    graphfile::rt::ReplacementFile file;
    ASSERT_TRUE(file.open(target.string()));
    ASSERT_TRUE(file.write("new\n"));
    std::vector<std::string> temporaries = fixture::entries(dir.path());
    std::erase(temporaries, "t.graph");
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_EQ(static_cast<unsigned>(fs::status(dir / temporaries[0]).permissions()), 0600u);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()), c.after);
    EXPECT_EQ(fixture::read_file(target), "new\n");
    EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{"t.graph"});
  }
}

TEST(SaveReplace, SymbolicLinkStaysALinkAndItsFileGetsTheText) {
  struct Case {
    const char *what;
    const char *link;       // where the link is, relative to the test's directory
    std::string link_text;  // what it holds; "{dir}" stands for the test's directory
    const char *file;       // the file that gets the text
  };
  const Case cases[] = {
      {"relative link", "l.graph", "real/target.graph", "real/target.graph"},
      {"relative link upwards", "links/l.graph", "../real/target.graph", "real/target.graph"},
      {"absolute link", "links/l.graph", "{dir}/real/target.graph", "real/target.graph"},
      {"dangling link", "l.graph", "real/new.graph", "real/new.graph"},
      {"link to a link", "links/l.graph", "../hop.graph", "real/target.graph"},
  };
  const savetest::Umask umask(022);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fixture::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    fixture::write_file(dir / "real/target.graph", "old\n");
    fs::permissions(dir / "real/target.graph", fs::perms(0640));
    fs::create_symlink("real/target.graph", dir / "hop.graph");
    std::string link_text = c.link_text;
    if (link_text.starts_with("{dir}")) link_text.replace(0, 5, dir.str());
    fs::create_symlink(link_text, dir / c.link);
    savetest::Snapshot expected = savetest::snapshot(dir.path());

    minihost::Capture capture;
    std::string path = (dir / c.link).string();
    path.resize(path.size() - 6);  // without ".graph": the suffix is added back
    savetest::save(fixture::worked_example(), path);
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    const bool existed = expected.count(c.file) != 0;
    expected[c.file] = savetest::file_entry(fixture::worked_example_text(), fs::perms(existed ? 0640 : 0644));
    EXPECT_EQ(savetest::snapshot(dir.path()), expected);
  }
}

// The tests below need a permission denial, which root does not get: the
// save runs in a child that has become the user nobody.

TEST(SaveReplace, ReadOnlyTargetIsRefusedAndKept) {
  fixture::TempDir dir;
  // The directory is writable for everyone, so only the file's own
  // permissions stand in the way (a rename over it would succeed).
  fs::permissions(dir.path(), fs::perms(0777));
  fixture::write_file(dir / "ro.graph", "read-only content\n");
  ASSERT_EQ(::chown((dir / "ro.graph").c_str(), savetest::nobody, savetest::nobody), 0);
  fs::permissions(dir / "ro.graph", fs::perms(0444));
  const savetest::Snapshot before = savetest::snapshot(dir.path());

  const auto save = save_in_child(savetest::become_nobody, fixture::worked_example(), (dir / "ro.graph").string());
  if (!save) GTEST_SKIP() << "cannot run as nobody";
  expect_one_cerro(*save, "Unable to write file in directory " + dir.str() + ", check access");
  EXPECT_EQ(savetest::snapshot(dir.path()), before);
}

TEST(SaveReplace, UnwritableDirectoryIsReported) {
  fixture::TempDir dir;
  fs::permissions(dir.path(), fs::perms(0755));
  fs::create_directory(dir / "locked");
  fs::permissions(dir / "locked", fs::perms(0755));
  // A file that nobody may write, in a directory where nobody may not
  // create the temporary beside it.
  fixture::write_file(dir / "locked/own.graph", "nobody's\n");
  ASSERT_EQ(::chown((dir / "locked/own.graph").c_str(), savetest::nobody, savetest::nobody), 0);
  const savetest::Snapshot before = savetest::snapshot(dir.path());
  const std::string locked = (dir / "locked").string();

  struct Case {
    std::string path;
    std::string graph_name;
  };
  const Case cases[] = {{locked, "g"}, {locked + "/", "g"}, {locked + "/h.graph", "g"}, {locked + "/own", "g"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const auto save = save_in_child(savetest::become_nobody, fixture::worked_example(), c.path, c.graph_name);
    if (!save) GTEST_SKIP() << "cannot run as nobody";
    const std::string directory = c.path.ends_with("/") ? c.path : locked;
    expect_one_cerro(*save, "Unable to write file in directory " + directory + ", check access");
    EXPECT_EQ(savetest::snapshot(dir.path()), before);
  }
}

TEST(SaveReplace, DirectoryTheProcessMayNotEnterIsTakenAsAFilePath) {
  // Only a directory the process could enter is a directory path; any other
  // path names a file, here "closed.graph" beside the closed directory.
  fixture::TempDir dir;
  fs::permissions(dir.path(), fs::perms(0777));
  fs::create_directory(dir / "closed");
  fs::permissions(dir / "closed", fs::perms(0700));
  const savetest::Snapshot before = savetest::snapshot(dir.path());

  const auto save = save_in_child(
      [] {
        ::umask(022);
        return savetest::become_nobody();
      },
      fixture::worked_example(), (dir / "closed").string());
  if (!save) GTEST_SKIP() << "cannot run as nobody";
  EXPECT_TRUE(save->heap_back);
  EXPECT_TRUE(save->reports.empty()) << save->reports.size() << " reports, first: " << save->reports[0].text;
  savetest::Snapshot expected = before;
  expected["closed.graph"] = savetest::file_entry(fixture::worked_example_text(), fs::perms(0644));
  EXPECT_EQ(savetest::snapshot(dir.path()), expected);
}

}  // namespace
