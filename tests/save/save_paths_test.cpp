// Where saveg_ puts the file: the one-blank path, directories, file paths
// with and without ".graph", both kinds of separator, long paths, UTF-8
// names; the NUL it writes into the caller's buffers; and that the current
// directory stays where it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"
#include "save_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *too_large_prefix = "Unable to write file \"";
constexpr const char *too_large_suffix = "\": File too large";

// The full file name that a save of `path` and `graph_name` writes to, as
// the report of a failed write names it: the save runs in a child under a
// file-size limit of 0, so its first write fails and nothing is replaced.
std::string full_name_written(const std::string &path, const std::string &graph_name) {
  const savetest::ChildResult child = savetest::in_child([&] {
    const rlimit limit{0, 0};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    ::signal(SIGXFSZ, SIG_IGN);
    minihost::Capture capture;
    fixture::save(fixture::worked_example(), path, graph_name);
    return savetest::encode_reports(capture.reports());
  });
  EXPECT_TRUE(child.exited_normally);
  const std::vector<minihost::Report> reports = savetest::decode_reports(child.output);
  if (reports.size() != 1) {
    ADD_FAILURE() << "child output: " << child.output;
    return {};
  }
  const std::string &text = reports[0].text;
  const std::string prefix = too_large_prefix, suffix = too_large_suffix;
  if (!text.starts_with(prefix) || !text.ends_with(suffix)) {
    ADD_FAILURE() << "unexpected report: " << text;
    return {};
  }
  return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

std::string replace_cwd(std::string text, const std::string &cwd) {
  const std::string token = "{cwd}";
  for (std::size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), cwd);
  return text;
}

TEST(SavePaths, EachPathFormLandsTheFileWhereItBelongs) {
  struct Case {
    const char *path;
    const char *full_name;  // as formed; {cwd} stands for the current directory
    const char *file;       // where it lands, relative to the current directory
  };
  const Case cases[] = {
      {" ", "{cwd}/g.graph", "g.graph"},
      {"  ", "{cwd}/  .graph", "  .graph"},
      {"sub", "sub/g.graph", "sub/g.graph"},
      {"{cwd}/sub", "{cwd}/sub/g.graph", "sub/g.graph"},
      {".", "./g.graph", "g.graph"},
      {"sub/", "sub//g.graph", "sub/g.graph"},
      {"{cwd}/sub/", "{cwd}/sub//g.graph", "sub/g.graph"},
      {"sub/h.graph", "sub/h.graph", "sub/h.graph"},
      {"sub/h", "sub/h.graph", "sub/h.graph"},
      {"{cwd}/sub/h.graph", "{cwd}/sub/h.graph", "sub/h.graph"},
      {"{cwd}/sub/h", "{cwd}/sub/h.graph", "sub/h.graph"},
      {"h.graph", "{cwd}/h.graph", "h.graph"},
      {"h", "{cwd}/h.graph", "h.graph"},
      {"x..graph", "{cwd}/x..graph", "x..graph"},
      {"h.graph.graph", "{cwd}/h.graph.graph", "h.graph.graph"},
      {"sub/h.GRAPH", "sub/h.GRAPH.graph", "sub/h.GRAPH.graph"},
      {"sub/.graph", "sub/.graph.graph", "sub/.graph.graph"},
      {"sub\\h.graph", "sub/h.graph", "sub/h.graph"},
      {"sub/x\\h.graph", "sub/x/h.graph", "sub/x/h.graph"},
      {"sub\\x/h.graph", "sub\\x/h.graph", "sub\\x/h.graph"},
      {"C:h.graph", "{cwd}/h.graph", "h.graph"},
  };
  const savetest::Umask umask(022);
  for (const Case &c : cases) {
    fixture::TempDir dir;
    fs::create_directories(dir / "sub/x");
    fs::create_directory(dir / "sub\\x");
    const fixture::CurrentDir cwd(dir.path());
    const std::string path = replace_cwd(c.path, dir.str());
    SCOPED_TRACE("path \"" + path + "\"");

    EXPECT_EQ(full_name_written(path, "g"), replace_cwd(c.full_name, dir.str()));

    const savetest::Snapshot before = savetest::snapshot(dir.path());
    minihost::Capture capture;
    const gfclient::SaveBuffers buffers = savetest::save(fixture::worked_example(), path, "g");
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(buffers.path, gfclient::Text::bytes(path, '\0', false));
    EXPECT_EQ(buffers.graph_name, gfclient::Text::bytes("g", '\0', false));

    savetest::Snapshot expected = before;
    expected[c.file] = savetest::file_entry(fixture::worked_example_text(), fs::perms(0644));
    EXPECT_EQ(savetest::snapshot(dir.path()), expected);
  }
}

TEST(SavePaths, TheLengthsAndNotTheBufferContentsEndTheStrings) {
  fixture::TempDir dir;
  fs::create_directory(dir / "sub");
  const fixture::CurrentDir cwd(dir.path());
  {
    // A file path: the rest of the path buffer is not part of the name.
    savetest::SaveCall call(fixture::worked_example(), "sub/h.graphJUNK", "g");
    call.path_length = 11;
    savetest::guarded([&] { call.run(); });
    std::vector<char> expected = savetest::SaveCall::untouched("sub/h.graphJUNK");
    expected[1 + 11] = '\0';
    EXPECT_EQ(call.path_storage(), expected);
    EXPECT_EQ(call.name_storage(), savetest::SaveCall::terminated("g"));
  }
  {
    // A directory: the graph name is cut at its length.
    savetest::SaveCall call(fixture::worked_example(), "sub", "name-and-more");
    call.name_length = 4;
    savetest::guarded([&] { call.run(); });
    std::vector<char> expected = savetest::SaveCall::untouched("name-and-more");
    expected[1 + 4] = '\0';
    EXPECT_EQ(call.name_storage(), expected);
    EXPECT_EQ(call.path_storage(), savetest::SaveCall::terminated("sub"));
  }
  EXPECT_EQ(fixture::entries(dir / "sub"), (std::vector<std::string>{"h.graph", "name.graph"}));
  EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{"sub"});
}

TEST(SavePaths, PathsAndCurrentDirectoriesLongerThanAnyFixedBuffer) {
  fixture::TempDir dir;
  fs::path deep = dir.path();
  for (int i = 0; i < 14; ++i) deep /= std::string(100, static_cast<char>('a' + i));
  fs::create_directories(deep);
  ASSERT_GT(deep.string().size(), 1400u);

  // A long file path keeps its directory.
  minihost::Capture capture;
  savetest::save(fixture::worked_example(), (deep / "h.graph").string(), "g");
  // A long directory path.
  savetest::save(fixture::worked_example(), deep.string(), "dir");
  {
    // A long current directory.
    const fixture::CurrentDir cwd(deep);
    savetest::save(fixture::worked_example(), " ", "blank");
  }
  EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
  EXPECT_EQ(fixture::entries(deep), (std::vector<std::string>{"blank.graph", "dir.graph", "h.graph"}));
  EXPECT_EQ(fixture::read_file(deep / "h.graph"), fixture::worked_example_text());
  EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{std::string(100, 'a')});
}

TEST(SavePaths, LongGraphNameNamesTheFile) {
  fixture::TempDir dir;
  const std::string name(240, 'n');
  minihost::Capture capture;
  savetest::save(fixture::worked_example(), dir.str(), name);
  EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
  EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{name + ".graph"});
}

TEST(SavePaths, UTF8FileNamesAreCreatedAsGiven) {
  const std::string reseau = "r\xc3\xa9seau";              // réseau
  const std::string network = "\xe7\xbd\x91\xe7\xbb\x9c";  // 网络
  fixture::TempDir dir;
  minihost::Capture capture;
  // As a file path and as a graph name under a directory.
  savetest::save(fixture::worked_example(), (dir / (reseau + ".graph")).string(), "g");
  savetest::save(fixture::worked_example(), dir.str(), network);
  EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
  EXPECT_EQ(fixture::entries(dir.path()), (std::vector<std::string>{reseau + ".graph", network + ".graph"}));
  EXPECT_EQ(fixture::read_file(dir / (network + ".graph")), fixture::worked_example_text());

  fixture::TempDir sub_dir;
  fs::create_directory(sub_dir / network);
  savetest::save(fixture::worked_example(), (sub_dir / network / reseau).string(), "g");
  EXPECT_EQ(fixture::entries(sub_dir / network), std::vector<std::string>{reseau + ".graph"});
}

TEST(SavePaths, ThreadsSavingAtOnceEachWriteTheirOwnFile) {
  // The library keeps no state of its own: saves on several threads, also
  // through the directory rule and relative paths, do not meet.
  fixture::TempDir dir;
  const fixture::CurrentDir cwd(dir.path());
  constexpr int threads = 8;
  constexpr int rounds = 25;
  std::vector<gfclient::Graph> graphs;
  for (int t = 0; t < threads; ++t) {
    graphs.push_back(fixture::generated(20 + t, 40 + t, static_cast<unsigned>(t) + 10));
    fs::create_directory(dir / ("t" + std::to_string(t)));
  }
  std::vector<std::size_t> reports(threads, 0);
  savetest::guarded([&] {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        minihost::Capture capture;
        const std::string sub = "t" + std::to_string(t);
        for (int r = 0; r < rounds; ++r) {
          fixture::save(graphs[static_cast<std::size_t>(t)], sub, "by_dir");
          fixture::save(graphs[static_cast<std::size_t>(t)], sub + "/by_path.graph");
        }
        reports[static_cast<std::size_t>(t)] = capture.reports().size();
      });
    }
    for (std::thread &w : workers) w.join();
  });
  for (int t = 0; t < threads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(reports[static_cast<std::size_t>(t)], 0u);
    const fs::path sub = dir / ("t" + std::to_string(t));
    EXPECT_EQ(fixture::entries(sub), (std::vector<std::string>{"by_dir.graph", "by_path.graph"}));
    const std::string expected = savetest::reference_text(graphs[static_cast<std::size_t>(t)]);
    EXPECT_EQ(fixture::read_file(sub / "by_dir.graph"), expected);
    EXPECT_EQ(fixture::read_file(sub / "by_path.graph"), expected);
  }
}

}  // namespace
