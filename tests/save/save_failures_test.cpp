// What saveg_ refuses and how it fails: graphs it could not read back,
// impossible arguments, lack of memory, failed wide conversions, targets it
// cannot write, a current directory it cannot read.  Every refusal reports
// one exact message and leaves the file system and the caller's buffers as
// they were.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "graph_fixture.h"
#include "minihost.h"
#include "save_support.h"

namespace {

namespace fs = std::filesystem;
using savetest::SaveCall;

// Adds one node per name, in the given order, and no arcs. Repeated names are kept as they come,
// which the duplicate tests depend on; only the name is set, so the other node fields keep their
// defaults.
gfclient::Graph graph_with_nodes(const std::vector<std::string> &names) {
  gfclient::Graph g;
  for (const std::string &n : names) fixture::add_node(g, {.name = n});
  return g;
}

// A directory with an earlier file and a subdirectory, made the current
// directory, so that a refused save can be seen to have touched nothing.
class SaveRefusal : public ::testing::Test {
 protected:
  // The members are initialised before this body runs, so dir_ is already the current directory
  // and a bare "old.graph" in a test means the file written here. The second file sits where a
  // graph named "g" saved to the directory "sub" would go, so a save that slipped through would
  // change its content.
  SaveRefusal() {
    fixture::write_file(dir_ / "old.graph", "old content\n");
    fs::create_directory(dir_ / "sub");
    fixture::write_file(dir_ / "sub" / "g.graph", "other old content\n");
  }

  // Runs `call`, which a check must refuse with `message`, and checks that
  // nothing was touched: no file, no byte of the caller's buffers.
  void expect_refused(SaveCall &call, const std::string &message) {
    // Taken before the run because the save gets the call's own buffers. Comparing them with these
    // copies also catches a terminating NUL: a refusal of this kind must come before the save
    // terminates the path and the name. That is what separates it from expect_failed_after_checks.
    const std::vector<char> path_before = call.path_storage();
    const std::vector<char> name_before = call.name_storage();
    const savetest::Snapshot before = savetest::snapshot(dir_.path());
    minihost::Capture capture;
    savetest::guarded([&] { call.run(); });
    savetest::expect_cerro(capture, message);
    EXPECT_EQ(call.path_storage(), path_before) << "the caller's path buffer was written";
    EXPECT_EQ(call.name_storage(), name_before) << "the caller's graph-name buffer was written";
    EXPECT_EQ(savetest::snapshot(dir_.path()), before);
  }

  // Runs `call`, which must get past the checks and fail with `message`
  // before anything is written: the buffers get their NUL, no file changes.
  void expect_failed_after_checks(SaveCall &call, const std::string &path, const std::string &name,
                                  const std::string &message) {
    // No copy of the buffers is taken, since their expected content is worked out from `path` and
    // `name`. These must therefore be the same strings the call was built with, or the comparison
    // fails even for a correct save.
    const savetest::Snapshot before = savetest::snapshot(dir_.path());
    minihost::Capture capture;
    savetest::guarded([&] { call.run(); });
    savetest::expect_cerro(capture, message);
    EXPECT_EQ(call.path_storage(), SaveCall::terminated(path));
    EXPECT_EQ(call.name_storage(), SaveCall::terminated(name));
    EXPECT_EQ(savetest::snapshot(dir_.path()), before);
  }

  // The order of these members matters: cwd_ is initialised from dir_.path(), so dir_ has to be
  // declared first. Destruction runs the other way round, so the directory outlives the cwd_
  // object that was made from it.
  fixture::TempDir dir_;
  fixture::CurrentDir cwd_{dir_.path()};
  savetest::DisarmFailures disarm_;
};

// The name reported is the smallest in byte order among those that occur more than once, whatever
// their order in the input. For x, y, z, w, z, y the sorted names are w, x, y, y, z, z, and the
// first equal neighbours are the two y, although z is the first name to repeat in the input.
TEST_F(SaveRefusal, DuplicatedNodeNamesReportTheSmallestDuplicate) {
  struct Case {
    std::vector<std::string> names;
    const char *reported;
  };
  // The last two rows pin down the byte comparison. 'B' is 0x42 and 'a' is 0x61, so B wins without
  // regard to alphabet or case. The byte 0xc3 must compare as 195 and sort after 'z' (0x7a);
  // compared as a signed char it would be -61, and the wrong name would be reported.
  const Case cases[] = {
      {{"b", "a", "b"}, "b"},
      {{"c", "c", "a", "a"}, "a"},
      {{"a", "b", "a"}, "a"},
      {{"b", "b", "a", "a"}, "a"},
      {{"x", "y", "z", "w", "z", "y"}, "y"},
      {{"B", "a", "a", "B"}, "B"},                   // byte order: 'B' < 'a'
      {{"\xc3\xa9", "z", "\xc3\xa9", "z"}, "z"},     // bytes above 0x7f sort last
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    // A blank path, a directory and an existing file must all give the same message, so the
    // duplicate check may not depend on what kind of target the path names.
    for (const char *path : {" ", "sub", "old.graph"}) {
      SaveCall call(graph_with_nodes(c.names), path);
      expect_refused(call, std::string("Bad graph file. Node \"") + c.reported + "\" is duplicated");
    }
  }
}

TEST_F(SaveRefusal, TailOrHeadOutsideTheNodesIsRefused) {
  struct Case {
    bool tail;
    int value;
  };
  // Node numbers start at 1 and the graph has two nodes, so 0 and 3 are the nearest values outside
  // the range on either side. INT_MIN and INT_MAX cover the ends of the type.
  for (const Case c : {Case{true, 0}, Case{true, 3}, Case{true, -1}, Case{true, INT_MIN}, Case{false, 0},
                       Case{false, 3}, Case{false, -7}, Case{false, INT_MAX}}) {
    SCOPED_TRACE(::testing::Message() << (c.tail ? "tail " : "head ") << c.value);
    gfclient::Graph g = fixture::worked_example();
    fixture::add_arc(g, {.name = "ok", .tail = 2, .head = 1});
    // Added with valid ends and spoilt on the next line. The worked example brings one arc and
    // "ok" is the second, so "bad" has index 2. The two valid arcs before it show that the report
    // names the offending arc and not simply the first one.
    fixture::add_arc(g, {.name = "bad", .tail = 1, .head = 2});
    (c.tail ? g.tail[2] : g.head[2]) = c.value;
    SaveCall call(g, "old.graph");
    expect_refused(call, std::string("Unable to save graph. Arc \"bad\" has ") + (c.tail ? "tail" : "head") +
                             " node " + std::to_string(c.value) + ", not between 1 and 2");
  }
  // An arc in a graph without nodes has no node to name.
  gfclient::Graph g;
  fixture::add_arc(g, {.name = "lonely", .tail = 1, .head = 1});
  SaveCall call(g, "old.graph");
  // With no nodes the valid range is empty, hence "between 1 and 0" in the message. Both ends of
  // the arc are wrong here, and the report names the tail, so the tail has to be checked before
  // the head.
  call.node_count = 0;
  expect_refused(call, "Unable to save graph. Arc \"lonely\" has tail node 1, not between 1 and 0");
}

TEST_F(SaveRefusal, MissingEmptyAndBlankNamesAreRefused) {
  struct Case {
    const char *what;
    // Spoils a call that is already built. Where a text is replaced, the matching pointer is set
    // again from data(), because changing a std::string may move its characters and leave the old
    // pointer dangling.
    std::function<void(SaveCall &)> change;
    const char *message;
  };
  // An item without a name is reported by its number, which is one more than its index:
  // node_names[1] is "Node 2". An item with white space in its name is reported by that name, with
  // the tab, newline or carriage return copied into the message unchanged.
  const Case cases[] = {
      {"null node name", [](SaveCall &c) { c.node_names[1] = nullptr; }, "Unable to save graph. Node 2 has no name"},
      {"empty node name", [](SaveCall &c) { c.node_texts[0].clear(); c.node_names[0] = c.node_texts[0].data(); },
       "Unable to save graph. Node 1 has no name"},
      {"null arc name", [](SaveCall &c) { c.arc_names[0] = nullptr; }, "Unable to save graph. Arc 1 has no name"},
      {"empty arc name", [](SaveCall &c) { c.arc_texts[1].clear(); c.arc_names[1] = c.arc_texts[1].data(); },
       "Unable to save graph. Arc 2 has no name"},
      {"blank in node name", [](SaveCall &c) { c.node_texts[0] = "A B"; c.node_names[0] = c.node_texts[0].data(); },
       "Unable to save graph. Node \"A B\" has white space in its name"},
      {"tab in node name", [](SaveCall &c) { c.node_texts[1] = "B\t"; c.node_names[1] = c.node_texts[1].data(); },
       "Unable to save graph. Node \"B\t\" has white space in its name"},
      {"newline in node name",
       [](SaveCall &c) { c.node_texts[1] = "\nB"; c.node_names[1] = c.node_texts[1].data(); },
       "Unable to save graph. Node \"\nB\" has white space in its name"},
      {"carriage return in node name",
       [](SaveCall &c) { c.node_texts[1] = "B\r"; c.node_names[1] = c.node_texts[1].data(); },
       "Unable to save graph. Node \"B\r\" has white space in its name"},
      {"blank in arc name", [](SaveCall &c) { c.arc_texts[0] = " AB"; c.arc_names[0] = c.arc_texts[0].data(); },
       "Unable to save graph. Arc \" AB\" has white space in its name"},
      {"tab in arc name", [](SaveCall &c) { c.arc_texts[1] = "B\tA"; c.arc_names[1] = c.arc_texts[1].data(); },
       "Unable to save graph. Arc \"B\tA\" has white space in its name"},
      {"newline in arc name", [](SaveCall &c) { c.arc_texts[1] = "BA\n"; c.arc_names[1] = c.arc_texts[1].data(); },
       "Unable to save graph. Arc \"BA\n\" has white space in its name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gfclient::Graph g = fixture::worked_example();
    // The second arc is what the rows that change arc_texts[1] and arc_names[1] work on.
    fixture::add_arc(g, {.name = "BA", .tail = 2, .head = 1});
    SaveCall call(g, "old.graph");
    c.change(call);
    expect_refused(call, c.message);
  }
}

TEST_F(SaveRefusal, NegativeCountsAreRefused) {
  {
    SaveCall call(fixture::worked_example(), "old.graph");
    // Changed in the call and not in the graph, so the arrays stay as they were and the count is
    // the only thing wrong.
    call.node_count = -1;
    expect_refused(call, "Unable to save graph. The number of nodes -1 is negative");
  }
  {
    SaveCall call(fixture::worked_example(), "old.graph");
    call.arc_count = INT_MIN;
    expect_refused(call, "Unable to save graph. The number of arcs -2147483648 is negative");
  }
}

TEST_F(SaveRefusal, NegativeLengthsWriteNothingOutsideTheBuffers) {
  // The guard bytes before and after each buffer must stay as they are.
  for (const int length : {-1, -2, INT_MIN}) {
    SCOPED_TRACE(length);
    {
      SaveCall call(fixture::worked_example(), "old.graph");
      // The save ends the path with a NUL at the position given by its length. A length of -1
      // would put that byte just before the buffer, so the length has to be checked before the NUL
      // is written.
      call.path_length = length;
      expect_refused(call, "Unable to save graph. The path length " + std::to_string(length) + " is negative");
    }
    {
      // The blank path makes the save name the file after the graph, so the graph name is really
      // needed here.
      SaveCall call(fixture::worked_example(), " ");
      call.name_length = length;
      expect_refused(call,
                     "Unable to save graph. The graph name length " + std::to_string(length) + " is negative");
    }
  }
}

TEST_F(SaveRefusal, NullArraysWithPositiveCountsAreRefused) {
  struct Case {
    const char *name;
    std::function<void(SaveCall &)> clear;
  };
  // The two "node_name" rows clear different pointers of the call, and so do the two "arc_name"
  // rows. Either one being null must give the same message, under the same array name.
  const Case cases[] = {
      {"tail", [](SaveCall &c) { c.tail = nullptr; }},
      {"head", [](SaveCall &c) { c.head = nullptr; }},
      {"node_name", [](SaveCall &c) { c.node_name = nullptr; }},
      {"node_name", [](SaveCall &c) { c.node_name_array = nullptr; }},
      {"node_type", [](SaveCall &c) { c.node_type = nullptr; }},
      {"node_x", [](SaveCall &c) { c.node_x = nullptr; }},
      {"node_y", [](SaveCall &c) { c.node_y = nullptr; }},
      {"node_color", [](SaveCall &c) { c.node_color = nullptr; }},
      {"node_diameter", [](SaveCall &c) { c.node_diameter = nullptr; }},
      {"node_border", [](SaveCall &c) { c.node_border = nullptr; }},
      {"node_font_size", [](SaveCall &c) { c.node_font_size = nullptr; }},
      {"demand", [](SaveCall &c) { c.demand = nullptr; }},
      {"arc_name", [](SaveCall &c) { c.arc_name = nullptr; }},
      {"arc_name", [](SaveCall &c) { c.arc_name_array = nullptr; }},
      {"arc_color", [](SaveCall &c) { c.arc_color = nullptr; }},
      {"arc_width", [](SaveCall &c) { c.arc_width = nullptr; }},
      {"arc_hiwidth", [](SaveCall &c) { c.arc_hiwidth = nullptr; }},
      {"arc_font_size", [](SaveCall &c) { c.arc_font_size = nullptr; }},
      {"length", [](SaveCall &c) { c.length = nullptr; }},
      {"cost", [](SaveCall &c) { c.cost = nullptr; }},
      {"min_cap", [](SaveCall &c) { c.min_cap = nullptr; }},
      {"max_cap", [](SaveCall &c) { c.max_cap = nullptr; }},
      {"q_weight", [](SaveCall &c) { c.q_weight = nullptr; }},
      {"q_origin", [](SaveCall &c) { c.q_origin = nullptr; }},
      {"weight", [](SaveCall &c) { c.weight = nullptr; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The worked example has two nodes and one arc, so both counts are positive and neither the
    // node arrays nor the arc arrays may be missing.
    SaveCall call(fixture::worked_example(), "old.graph");
    c.clear(call);
    expect_refused(call, std::string("Unable to save graph. The array ") + c.name + " is missing");
  }
}

TEST_F(SaveRefusal, NoMemoryForTheSortedCopyTouchesNothing) {
  SaveCall call(fixture::worked_example(), "old.graph");
  // Armed after the call is built, so that the failure hits the save itself. The request comes
  // before the buffers are terminated, which is why expect_refused is the right check.
  minihost::fail_nth_alloc(1);
  expect_refused(call, "Running out of memory");
}

TEST_F(SaveRefusal, EachFailedHeapRequestIsReportedAndTouchesNothing) {
  // Count the requests of a save that succeeds, then fail each in turn.
  const long start = minihost::alloc_requests();
  savetest::save(fixture::worked_example(), (dir_ / "count.graph").string());
  const long requests = minihost::alloc_requests() - start;
  // A mismatch does not stop the test: the loop below still runs over the number of requests that
  // was measured. If a change to the save adds or drops a request, update this number and look
  // again at which message each request should give.
  EXPECT_EQ(requests, 3) << "the sorted copy and two wide strings";
  fs::remove(dir_ / "count.graph");

  for (long n = 1; n <= requests; ++n) {
    SCOPED_TRACE(n);
    SaveCall call(fixture::worked_example(), "old.graph");
    minihost::fail_nth_alloc(n);
    // The first request is the sorted copy, made while the graph is still being checked, so the
    // buffers are untouched. The later ones are the wide strings for opening the file; by then the
    // buffers have their NULs, and the failure is reported as a directory that cannot be written.
    if (n == 1) {
      expect_refused(call, "Running out of memory");
    } else {
      expect_failed_after_checks(call, "old.graph", "g",
                                 "Unable to write file in directory " + dir_.str() + ", check access");
    }
  }
}

TEST_F(SaveRefusal, FailedWideConversionReportsTheDirectory) {
  // The first conversion is that of the file name and the second that of the open mode. Both must
  // fail with the same report.
  for (const long n : {1L, 2L}) {
    SCOPED_TRACE(n == 1 ? "file name" : "mode");
    {
      SaveCall call(fixture::worked_example(), "sub");
      minihost::fail_nth_wide(n);
      // The directory is reported as the caller wrote it, here the relative "sub". With a blank
      // path there is nothing to repeat, so the next block expects the full path of the current
      // directory.
      expect_failed_after_checks(call, "sub", "g", "Unable to write file in directory sub, check access");
    }
    {
      SaveCall call(fixture::worked_example(), " ");
      minihost::fail_nth_wide(n);
      expect_failed_after_checks(call, " ", "g", "Unable to write file in directory " + dir_.str() + ", check access");
    }
  }
  // A name the host cannot convert (not UTF-8) fails the same way.
  SaveCall call(fixture::worked_example(), "sub/r\xe9seau.graph");
  // The byte 0xe9 opens a three-byte UTF-8 sequence, but the 's' after it is no continuation byte,
  // so the name is invalid. This is a real conversion failure, with nothing armed beforehand.
  expect_failed_after_checks(call, "sub/r\xe9seau.graph", "g", "Unable to write file in directory sub, check access");
}

TEST_F(SaveRefusal, DirectoryThatDoesNotExistIsReported) {
  struct Case {
    std::string path;
    std::string directory;
  };
  // The directory reported is the part of the path before its last slash: "none/" gives "none",
  // and a path ending in "/none/deeper/h" keeps everything up to "deeper". It is not shortened to
  // the first part that is missing.
  const Case cases[] = {
      {"none/h.graph", "none"},
      {"none/", "none"},
      {dir_.str() + "/none/deeper/h", dir_.str() + "/none/deeper"},
      {"old.graph/h.graph", "old.graph"},  // a file where a directory should be
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    SaveCall call(fixture::worked_example(), c.path);
    expect_failed_after_checks(call, c.path, "g", "Unable to write file in directory " + c.directory + ", check access");
  }
}

TEST_F(SaveRefusal, TargetThatIsADirectoryIsReported) {
  fs::create_directory(dir_ / "x.graph");
  // Gives the directory some content, so that the snapshots would also show a save that emptied or
  // replaced it.
  fixture::write_file(dir_ / "x.graph" / "inside", "kept\n");
  {
    SaveCall call(fixture::worked_example(), "x");
    expect_failed_after_checks(call, "x", "g", "Unable to write file in directory " + dir_.str() + ", check access");
  }
  {
    // Reaches the same target by the other route: the blank path takes the file name from the
    // graph name "x", whereas above it came from the path "x". Both end at x.graph.
    SaveCall call(fixture::worked_example(), " ", "x");
    expect_failed_after_checks(call, " ", "x", "Unable to write file in directory " + dir_.str() + ", check access");
  }
#if !defined(_WIN32)  // links there need a privilege
  {
    // A link to a directory is no better.
    fs::create_directory_symlink("sub", dir_ / "tosub.graph");
    SaveCall call(fixture::worked_example(), dir_.str() + "/tosub");
    expect_failed_after_checks(call, dir_.str() + "/tosub", "g",
                               "Unable to write file in directory " + dir_.str() + ", check access");
  }
#endif
}

TEST_F(SaveRefusal, AGraphNameThatIsNoFileNameAndAnEmptyPathAreRefused) {
  // A blank path or a directory names the file after the graph: the name
  // must be one file name there.  The buffers get their NULs, as for every
  // target that cannot be written, and no file is touched.
  struct Case {
    std::string path;
    std::string name;
    std::string report;
  };
  const std::string empty_name = "Unable to save graph. The graph name is empty";
  const auto separator = [](const std::string &name) {
    return "Unable to save graph. The graph name \"" + name + "\" holds a path separator";
  };
  const auto directory = [](const std::string &name) {
    return "Unable to save graph. The graph name \"" + name + "\" names a directory";
  };
  // The second row is built with an explicit length so that its leading NUL is kept: the path is
  // four bytes long, yet counts as empty because it ends at the first NUL. "." and ".." hold no
  // separator and need a check of their own, while "../escaped" is reported for its separator. A
  // backslash counts as a separator on every platform.
  const Case cases[] = {
      {"", "g", "Unable to save graph. The path is empty"},
      {std::string("\0sub", 4), "g", "Unable to save graph. The path is empty"},
      {" ", "", empty_name},
      {"sub", "", empty_name},
      {" ", ".", directory(".")},
      {"sub", "..", directory("..")},
      {"sub", "../escaped", separator("../escaped")},
      {" ", "sub/g", separator("sub/g")},
      {dir_.str(), "sub\\g", separator("sub\\g")},
      {"sub", dir_.str() + "/escaped", separator(dir_.str() + "/escaped")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("path \"" + c.path + "\", graph name \"" + c.name + "\"");
    SaveCall call(fixture::worked_example(), c.path, c.name);
    expect_failed_after_checks(call, c.path, c.name, c.report);
  }
  // A file path names the file itself: the graph's name plays no part.
  for (const std::string name : {"", "..", "../escaped"}) {
    SCOPED_TRACE("file path, graph name \"" + name + "\"");
    // Removes what the previous pass wrote, so that the content read below can only come from this
    // pass. On the first pass there is no such file, and fs::remove then just returns false.
    fs::remove(dir_ / "sub" / "h.graph");
    SaveCall call(fixture::worked_example(), "sub/h", name);
    minihost::Capture capture;
    savetest::guarded([&] { call.run(); });
    EXPECT_TRUE(capture.reports().empty()) << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(fixture::read_file(dir_ / "sub" / "h.graph"), fixture::worked_example_text());
  }
}

TEST(SaveCurrentDirectory, UnreadableCurrentDirectoryGoesToKrelerror) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows lets no one remove a process's current directory";
#else
  // The current directory is removed under the process; the save runs in a
  // child so that the test process keeps a current directory.
  fixture::TempDir dir;
  fs::create_directory(dir / "gone");
  const savetest::ChildResult child = savetest::in_child([&] {
    fs::current_path(dir / "gone");
    // POSIX lets a process remove its own current directory. Asking for its path afterwards fails
    // with ENOENT, and the blank path below forces the save to ask.
    fs::remove(dir / "gone");
    minihost::Capture capture;
    SaveCall call(fixture::worked_example(), " ");
    // Counted after the call is built, so that blocks the call may hold itself are not taken for a
    // leak of the save.
    const minihost::Usage heap = minihost::live_total();
    call.run();
    std::string out = minihost::live_total().blocks == heap.blocks ? "heap ok\n" : "heap leak\n";
    out += call.path_storage() == SaveCall::terminated(" ") && call.name_storage() == SaveCall::terminated("g")
               ? "buffers terminated\n"
               : "buffers wrong\n";
    // The child's findings travel back as text: two fixed lines first, then the encoded reports,
    // which the parent splits off by the length of those lines.
    return out + savetest::encode_reports(capture.reports());
  });
  ASSERT_TRUE(child.exited_normally) << child.output;
  const std::string head = "heap ok\nbuffers terminated\n";
  // This has to be an ASSERT. If the child's output were shorter than the two lines, the
  // substr(head.size()) below would throw, while the substr from 0 here accepts a short string.
  ASSERT_EQ(child.output.substr(0, head.size()), head) << child.output;
  const std::vector<minihost::Report> reports = savetest::decode_reports(child.output.substr(head.size()));
  ASSERT_EQ(reports.size(), 1u);
  // This failure goes through krelerror with a number, unlike the refusals above, which
  // expect_cerro checks. Its text also ends with a newline.
  EXPECT_EQ(reports[0].via, minihost::Report::Via::krelerror);
  EXPECT_EQ(reports[0].number, 999);
  EXPECT_EQ(reports[0].text, "Could not get current working directory: No such file or directory\n");
  // The child removed "gone", so the directory must be empty; an entry here would mean that the
  // save had written a file somewhere other than its current directory.
  EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{});
#endif
}

}  // namespace
