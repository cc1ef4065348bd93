// What the library does on Windows alone: names beyond ASCII reach the
// system as UTF-16, paths may use backslashes, the file's bytes are those
// of every other system, a replaced file keeps its attributes, and a file
// that another process holds open is reported and left as it was.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"

namespace {

namespace fs = std::filesystem;

// A UTF-8 text as the narrow string that the library and its host take.
std::string narrow(std::u8string_view text) {
  return {reinterpret_cast<const char *>(text.data()), text.size()};
}

// The path as the library is given it: UTF-8, which the minimal host's
// to_wide_string turns into UTF-16.
std::string utf8(const fs::path &path) {
  return narrow(path.u8string());
}

std::string worked_example_file() {
  return fixture::read_file(fs::path(GRAPHFILE_SOURCE_DIR) / "tests" / "data" / "worked_example.graph");
}

// One report through cerro, its text.
std::vector<std::string> saved_with_reports(const gfclient::Graph &g, const std::string &path) {
  minihost::Capture capture;
  fixture::save(g, path);
  return capture.texts();
}

class WindowsNames : public ::testing::TestWithParam<std::u8string> {};

TEST_P(WindowsNames, SaveAndLoadByTheirUtf16Names) {
  // The name is both a directory and the file's own name.
  fixture::TempDir dir;
  const fs::path folder = dir.path() / fs::path(GetParam());
  fs::create_directory(folder);
  const fs::path file = folder / fs::path(GetParam() + u8".graph");
  const std::string path = utf8(folder / fs::path(GetParam()));

  EXPECT_EQ(saved_with_reports(fixture::worked_example(), path), std::vector<std::string>{});
  ASSERT_TRUE(fs::exists(file)) << "no file by the wide name";
  EXPECT_EQ(fixture::read_file(file), worked_example_file());
  EXPECT_EQ(fixture::entries(folder), std::vector<std::string>{file.filename().string()}) << "a temporary was left";

  const gfclient::Loaded loaded = fixture::load(path);
  ASSERT_NE(loaded.graph_name, nullptr);
  EXPECT_EQ(std::string(loaded.graph_name), narrow(GetParam()));
  fixture::expect_same_graph(loaded.graph(), fixture::worked_example());
}

// Accents, CJK and characters beyond the BMP (surrogate pairs in UTF-16).
INSTANTIATE_TEST_SUITE_P(Scripts, WindowsNames,
                         ::testing::Values(u8"gr\u00FC\u00DFe", u8"\u00E9t\u00E9 \u00E0 Z\u00FCrich", u8"\u56FE\u8868",
                                           u8"\u30B0\u30E9\u30D5", u8"\U0001F600\U0001D11E"));

TEST(WindowsPaths, BackslashesAndTheDriveLetterNameTheFile) {
  fixture::TempDir dir;
  fs::create_directory(dir.path() / "sub");
  // The temporary directory's name as the system gives it: "C:\...".
  const std::string base = dir.str();
  ASSERT_EQ(base.substr(1, 2), ":\\");
  for (const std::string &path : {base + "\\sub\\a", base + "/sub\\b.graph", base + "\\sub/c"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(saved_with_reports(fixture::worked_example(), path), std::vector<std::string>{});
  }
  EXPECT_EQ(fixture::entries(dir.path() / "sub"), (std::vector<std::string>{"a.graph", "b.graph", "c.graph"}));
  const gfclient::Loaded loaded = fixture::load(base + "\\sub\\b");
  ASSERT_NE(loaded.graph_name, nullptr);
  EXPECT_STREQ(loaded.graph_name, "b");
  fixture::expect_same_graph(loaded.graph(), fixture::worked_example());
}

TEST(WindowsText, LinesEndInALineFeedAloneAsOnEverySystem) {
  fixture::TempDir dir;
  const gfclient::Graph g = fixture::generated(200, 400, 7);
  fixture::save(g, dir.str() + "\\g");
  const std::string text = fixture::read_file(dir / "g.graph");
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.find('\x1A'), std::string::npos);
  fixture::save(fixture::worked_example(), dir.str() + "\\w");
  EXPECT_EQ(fixture::read_file(dir / "w.graph"), worked_example_file());
}

class WindowsReplace : public ::testing::Test {
 protected:
  WindowsReplace() { fixture::write_file(target(), "old\n"); }
  fs::path target() const { return dir_ / "g.graph"; }
  std::string path() const { return dir_.str() + "\\g"; }
  DWORD attributes() const { return ::GetFileAttributesW(target().c_str()); }
  fixture::TempDir dir_;
};

// Its creation time is given over too, but Wine, on a Linux file system,
// keeps none that could be set.
TEST_F(WindowsReplace, TheReplacedFileKeepsItsAttributes) {
  ASSERT_TRUE(::SetFileAttributesW(target().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(saved_with_reports(fixture::worked_example(), path()), std::vector<std::string>{});
  EXPECT_EQ(fixture::read_file(target()), worked_example_file());
  EXPECT_NE(attributes() & FILE_ATTRIBUTE_HIDDEN, 0u) << "the file lost its attributes";
  EXPECT_EQ(fixture::entries(dir_.path()), std::vector<std::string>{"g.graph"});
}

TEST_F(WindowsReplace, AReadOnlyFileIsRefusedAndKept) {
  ASSERT_TRUE(::SetFileAttributesW(target().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(saved_with_reports(fixture::worked_example(), path()),
            std::vector<std::string>{"Unable to write file in directory " + dir_.str() + ", check access"});
  ::SetFileAttributesW(target().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(fixture::read_file(target()), "old\n");
  EXPECT_EQ(fixture::entries(dir_.path()), std::vector<std::string>{"g.graph"});
}

TEST_F(WindowsReplace, AFileHeldOpenElsewhereIsReportedAndKept) {
  // Opened as most programs open a file: others may read it, but neither
  // write nor delete nor rename it while it is open.
  const HANDLE held = ::CreateFileW(target().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::vector<std::string> reports = saved_with_reports(fixture::worked_example(), path());
  ::CloseHandle(held);
  EXPECT_EQ(reports, std::vector<std::string>{"Unable to write file \"" + dir_.str() +
                                              "/g.graph\": another program "
                                              "has it open"});
  EXPECT_EQ(fixture::read_file(target()), "old\n");
  EXPECT_EQ(fixture::entries(dir_.path()), std::vector<std::string>{"g.graph"});
  // Once it is closed the save goes through.
  EXPECT_EQ(saved_with_reports(fixture::worked_example(), path()), std::vector<std::string>{});
  EXPECT_EQ(fixture::read_file(target()), worked_example_file());
}

TEST_F(WindowsReplace, AFileBeingLoadedMayBeReplaced) {
  // The library's own reads let others delete and rename: a save over a
  // file that a load holds open goes through, and the load reads the file
  // it opened.
  fixture::save(fixture::worked_example(), path());
  const HANDLE held =
      ::CreateFileW(target().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  gfclient::Graph g = fixture::worked_example();
  fixture::add_node(g, {.name = "C", .demand = 0.25});
  EXPECT_EQ(saved_with_reports(g, path()), std::vector<std::string>{});
  ::CloseHandle(held);
  fixture::expect_same_graph(fixture::load(path()).graph(), g);
}

TEST(WindowsLoad, DevicesAreNoGraphFiles) {
  // NUL opens on Windows as a file would; the load refuses what is not a
  // file on disk.
  minihost::Capture capture;
  const gfclient::Loaded loaded = fixture::load("NUL");
  EXPECT_EQ(capture.texts().size(), 1u);
  EXPECT_EQ(loaded.node_count, gfclient::unset);
}

}  // namespace
