// End-to-end runs of the graphfile program: every subcommand with its exit
// status and its output, run as a separate process the way a user runs it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "graph_fixture.h"
#include "graph_model.h"

// Runs the built program in child processes and compares exit status, standard output, standard
// error and the files left behind. A test gets its own temporary directory from the Cli fixture,
// whose run() hands the arguments to spawn(); graphs are built and saved in this process, or the
// program's output is loaded back here, so that both sides can be compared. Faults adds a runner
// for tables of command lines. Tests that must signal the program, show it a terminal or kill its
// child start it themselves, because spawn() returns after the program has ended. The declaration
// below gives them the environment to pass on.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the program could not be started, a value no ended program gives. A
// program ended by a signal gets the number a shell would show: SIGKILL, signal 9, becomes 137, so
// it cannot be taken for the exit statuses 1 and 2 that the tests look for.
struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

// Runs `program` with `args`, standard input from `input`, standard output
// and standard error kept.  `env` entries are added to the environment.
Result spawn(const std::string &program, const std::vector<std::string> &args, const fs::path &scratch,
             const std::string &input = "", const std::vector<std::string> &env = {}) {
  // The three streams are files, not pipes. The child therefore cannot block on a full pipe while
  // this process waits for it, and its standard error is not a terminal. The files lie in the
  // test's own directory, so they are removed again before the return; tests that list the
  // directory would otherwise find them.
  const fs::path in = scratch / ".stdin", out = scratch / ".stdout", err = scratch / ".stderr";
  fixture::write_file(in, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  // posix_spawn wants writable, null-ended arrays of pointers. The pointers lead into the strings
  // of words, so that vector must be complete first: a later insertion could move the strings and
  // leave the pointers dangling. The same holds for variables and envp below.
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The caller's entries stand before the inherited ones. When a name occurs twice, for example
  // TMPDIR set by the test and by the user's shell, a lookup that stops at the first match finds
  // the test's value.
  std::vector<std::string> variables = env;
  for (char **e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
  std::vector<char *> envp;
  for (std::string &variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  Result result;
  // The program is given by its full path, with no search of PATH. An error number comes back as
  // the result, not in errno, and a failed start skips the wait: there is no child, and pid would
  // still be 0.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot run " << program;
    return result;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = fixture::read_file(out);
  result.err = fixture::read_file(err);
  fs::remove(in), fs::remove(out), fs::remove(err);
  return result;
}

bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// A graph whose nodes are named `names`, on a diagonal, each with an arc to
// the next.
gfprog::Graph named(const std::vector<std::string> &names) {
  // Node i gets the type i % 3, so three names give types 0, 1 and 2, and the position (40 i, 25
  // i). The demands grow by 0.25 a node. Other tests rely on these numbers, such as the 40 units
  // between two neighbours in the scaling test.
  gfprog::Graph g;
  int i = 0;
  for (const std::string &name : names) {
    g.add_node(name, i % 3, 40 * i, 25 * i, i, 20, 2, 12, 0.25 * i);
    ++i;
  }
  for (int k = 0; k < g.node_count(); ++k) {
    // The arcs form a ring, each named after the node it leaves. With two names the heads are 2
    // and 1, so the arcs are 1 to 2 and 2 to 1; a single name gives a loop from 1 to 1. With no
    // names the loop body does not run, so the remainder is not taken by zero.
    g.add_arc(names[static_cast<std::size_t>(k)], k + 1, (k + 1) % g.node_count() + 1, k, 1, 3, 12, 1.5, 0, 10, 2, 0, 0,
              1);
  }
  return g;
}

// Names that every format must escape: quotes, backslashes, markup,
// apostrophes, non-ASCII text, DOT and XML punctuation.
const std::vector<std::string> awkward_names = {
    "a\"b", "d\\\"e", "&amp;", "<x>", "\xC3\xA9t\xC3\xA9", "q'uote", "\\N", "]]>", "--", "->", "x;y}", "node"};

// Google Test makes a new fixture object for each test, so each starts with an empty directory and
// no test sees another's files. Streams of the program pass through this directory too, which is
// why the path of the directory is given to spawn().
class Cli : public ::testing::Test {
 protected:
  fixture::TempDir dir;

  std::string path(const std::string &name) const { return (dir / name).string(); }

  Result run(const std::vector<std::string> &args, const std::string &input = "",
             const std::vector<std::string> &env = {}) const {
    return spawn(GRAPHFILE_CLI, args, dir.path(), input, env);
  }

  // Saves `g` in-process under `name` and returns its path.
  std::string save(const gfprog::Graph &g, const std::string &name) const {
    const std::string p = path(name);
    const std::vector<std::string> reports = gfprog::save(g, p);
    // The message after the operator is evaluated when the expectation fails, and it fails when
    // there is a report. front() is therefore not called on an empty vector.
    EXPECT_TRUE(reports.empty()) << reports.front();
    return p;
  }

  std::string write(const std::string &name, const std::string &text) const {
    fixture::write_file(dir / name, text);
    return path(name);
  }

  gfprog::Graph load(const std::string &p) const {
    gfprog::Graph g;
    const std::vector<std::string> reports = gfprog::load(p, g);
    EXPECT_TRUE(reports.empty()) << p << ": " << (reports.empty() ? "" : reports.front());
    return g;
  }

  // The library's own report for a file it refuses, as the program shows it.
  static std::string library_report(const std::string &p) {
    // Loads the bad file in this process to learn the report, so the tests need not spell out the
    // library's wording. They still show that the program passes the text on unchanged, with its
    // own prefix and reason around it.
    gfprog::Graph g;
    const std::vector<std::string> reports = gfprog::load(p, g);
    EXPECT_EQ(reports.size(), 1u) << p;
    return reports.empty() ? std::string() : reports.front();
  }
};

// ---------------------------------------------------------------------------
// Help and usage errors
// ---------------------------------------------------------------------------

const std::vector<std::string> command_names = {"info", "check", "convert", "generate", "export", "import", "draw"};

TEST_F(Cli, HelpListsEveryCommandAndEachCommandHasItsOwn) {
  for (const std::vector<std::string> &args : {std::vector<std::string>{"--help"}, {"help"}, {"-h"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const std::string &name : command_names) {
      // The newline and the two blanks before the name, and the blank after it, tie the match to
      // an entry of the command list. Without them the word "info" somewhere in a sentence would
      // satisfy the test.
      EXPECT_TRUE(contains(r.out, "\n  " + name + " ")) << name << " missing from\n" << r.out;
    }
  }
  for (const std::string &name : command_names) {
    const Result own = run({name, "--help"});
    const Result asked = run({"help", name});
    EXPECT_EQ(own.status, 0) << name;
    EXPECT_EQ(own.err, "") << name;
    // rfind with the start position 0 can match at the beginning alone, so this tests that the
    // text starts with the usage line. The same idiom is used for prefixes throughout the tests
    // below. Both ways of asking for a command's help must print the same bytes.
    EXPECT_EQ(own.out.rfind("Usage: graphfile " + name + " ", 0), 0u) << own.out;
    EXPECT_EQ(own.out, asked.out) << name;
  }
  // The palette is documented where the pictures are.
  const Result draw = run({"draw", "--help"});
  EXPECT_TRUE(contains(draw.out, " 4  #aa0000  red")) << draw.out;
  EXPECT_TRUE(contains(draw.out, "15  #ffffff  white")) << draw.out;

  const Result version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("graphfile ", 0), 0u);
}

TEST_F(Cli, UsageErrorsGoToStandardErrorWithStatus2) {
  const std::string in = write("in.graph", fixture::worked_example_text());
  const std::string out = path("out.graph");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Several values sit one step outside a range: 2147483648 is one more than the largest 32-bit
  // integer, and 18446744073709551616 one more than the largest 64-bit seed. "-1" after --nodes is
  // taken as that option's value and refused as a number, not reported as an unknown option. The
  // messages are parts of the text, so a case states just the words that matter.
  const std::vector<Case> cases = {
      {{"frobnicate"}, "no command \"frobnicate\""},
      {{"help", "frobnicate"}, "no command \"frobnicate\""},
      {{"info"}, "expected at least one FILE"},
      {{"check"}, "expected at least one FILE"},
      {{"convert", in}, "expected IN OUT, got 1"},
      {{"convert", in, out, "extra"}, "expected IN OUT, got 3"},
      {{"convert", "", out}, "a file name is empty"},
      {{"info", "--bogus", in}, "unknown option \"--bogus\""},
      {{"info", "-x", in}, "unknown option \"-x\""},
      {{"generate", "--arcs", "3", out}, "--nodes is required"},
      {{"generate", "--nodes", "3", out}, "--arcs is required"},
      {{"generate", "--nodes", "-1", "--arcs", "0", out}, "--nodes takes a whole number"},
      {{"generate", "--nodes", "ten", "--arcs", "0", out}, "--nodes takes a whole number"},
      {{"generate", "--nodes", "2147483648", "--arcs", "0", out}, "--nodes takes a whole number"},
      {{"generate", "--nodes=3", "--arcs=1.5", out}, "--arcs takes a whole number"},
      {{"generate", "--nodes", "0", "--arcs", "5", out}, "arcs need nodes"},
      {{"generate", "--nodes", "3", "--arcs", "2", "--seed", "-1", out}, "--seed takes"},
      {{"generate", "--nodes", "3", "--arcs", "2", "--seed", "18446744073709551616", out}, "--seed takes"},
      {{"generate", "--nodes", "3", "--nodes", "4", "--arcs", "2", out}, "--nodes is given twice"},
      {{"generate", "--nodes", "3", "--arcs", "2", "--undirected=yes", out}, "--undirected takes no value"},
      {{"generate", "--nodes", "3", "--arcs"}, "--arcs needs a value"},
      {{"generate", "--nodes", "3", "--arcs", "2"}, "expected OUT, got 0"},
      {{"export", in, out}, "--to is required"},
      {{"export", "--to", "svg", in, out},
       "--to takes dot, graphml, gml, gexf, csv, json, pajek, edgelist, ncol, html, not \"svg\""},
      {{"import", "--from", "svg", in, out},
       "--from takes dot, graphml, gml, gexf, csv, json, pajek, edgelist, ncol, not \"svg\""},
      {{"import", "--from", "graph", in, out}, "--from takes dot, graphml, gml"},
      {{"import", "--max-size", "lots", "--from", "gml", in, out}, "--max-size takes a number of bytes"},
      {{"export", "--to", "csv", in, "-"}, "csv writes several files, and standard output is one"},
      {{"draw", in, path("picture.txt")}, "pictures are svg, png or pdf, not \"txt\""},
      {{"draw", in, path("picture")}, "OUT must end in .svg, .png or .pdf"},
      {{"draw", "--format", "gif", in, path("p.svg")}, "not \"gif\""},
  };
  for (const Case &c : cases) {
    // The whole command line goes into the trace, because the cases share one loop and a failure
    // would otherwise not say which of them it belongs to.
    std::string shown;
    for (const std::string &a : c.args) shown += " " + a;
    SCOPED_TRACE(shown);
    const Result r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The checks together fix the form of a usage error: nothing on standard output, a message
    // that begins with the program's name, the reason, and a pointer to the help. Status 2 keeps
    // it apart from status 1, which the tests expect for files that cannot be read or written.
    EXPECT_EQ(r.err.rfind("graphfile: ", 0), 0u) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_TRUE(contains(r.err, "--help'")) << r.err;
  }
  // After all the cases the input is still alone in the directory. A command that opened its
  // output before it had checked its arguments would leave out.graph or one of the pictures here.
  EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{"in.graph"});

  const Result bare = run({});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_TRUE(contains(bare.err, "Usage: graphfile COMMAND"));
}

// ---------------------------------------------------------------------------
// A bad file, whatever the command
// ---------------------------------------------------------------------------

TEST_F(Cli, ABadFileIsReportedWithTheLibrarysMessageAndStatus1) {
  std::string text = fixture::worked_example_text();
  text.replace(text.find("\nB\n"), 3, "\nA\n");  // two nodes named A
  const std::vector<std::string> bad = {write("duplicate.graph", text), path("missing.graph")};
  for (const std::string &file : bad) {
    // The system's reason follows the library's message when the file
    // cannot be opened; the line of the second A follows the library's
    // report of names, which holds none.
    const std::string reason = file == path("missing.graph") ? ": No such file or directory" : " (line 23)";
    // For the missing file the pieces join to "graphfile: ", the path, the library's report, then
    // the system's reason. For the duplicate the line number takes the last place. The comparison
    // below is with the whole of standard error, so a second message from any command would fail
    // it.
    const std::string expected = "graphfile: " + file + ": " + library_report(file) + reason + "\n";
    const std::vector<std::vector<std::string>> commands = {
        {"info", file},
        {"convert", file, path("out.graph")},
        {"export", "--to", "dot", file, path("out.dot")},
        {"export", "--to", "graphml", file, path("out.graphml")},
        {"draw", file, path("out.svg")},
    };
    for (const std::vector<std::string> &args : commands) {
      SCOPED_TRACE(args[0] + " " + file);
      const Result r = run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, expected);
    }
  }
  // Read from the standard input through a private copy: the copy's line.
  const Result piped = run({"info", "-"}, text);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "graphfile: standard input: Bad graph file. Node \"A\" is duplicated (line 23)\n");
  // The second bad file does not exist, so the duplicate is the only entry to expect. Anything
  // else would be an output made although its input was refused.
  EXPECT_EQ(fixture::entries(dir.path()), std::vector<std::string>{"duplicate.graph"});
}

// ---------------------------------------------------------------------------
// info
// ---------------------------------------------------------------------------

TEST_F(Cli, InfoDescribesTheWorkedExample) {
  const std::string file = write("worked.graph", fixture::worked_example_text());
  const Result r = run({"info", file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The values follow from the two nodes and the one arc. A has type 2 and is the source; B has
  // type 0 and is neither source nor sink, hence "sinks: 0" with no names. The arc from A to B
  // gives B the in-degree 1 and A the out-degree 1, and the demands 0 and -0.5 add up to -0.5.
  EXPECT_EQ(r.out, "file: " + file +
                       "\n"
                       "name: worked\n"
                       "type: directed\n"
                       "nodes: 2\n"
                       "arcs: 1\n"
                       "defaults: node diameter 20, node border 2, arc width 1, highlighted arc width 3, font size 12\n"
                       "sources: 1: A\n"
                       "sinks: 0\n"
                       "total demand: -0.5\n"
                       "largest in-degree: 1 (B)\n"
                       "largest out-degree: 1 (A)\n"
                       "self-loops: 0\n"
                       "parallel arcs: 0\n");
}

TEST_F(Cli, InfoCountsDegreesLoopsAndParallelArcsByTheGraphsKind) {
  // a->b twice and b->a: parallel once when directed, twice when not; c->c
  // is a loop (2 towards c's degree when undirected).
  struct Case {
    int directed;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {7,
       {"type: directed (7)", "arcs: 5", "largest in-degree: 2 (b)", "largest out-degree: 3 (a)", "self-loops: 1",
        "parallel arcs: 1"}},
      {0, {"type: undirected", "arcs: 5", "largest degree: 4 (a)", "self-loops: 1", "parallel arcs: 2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.directed);
    gfprog::Graph g;
    g.directed = c.directed;
    g.default_node_diameter = 31, g.default_node_border = -1, g.default_arc_width = 4, g.default_hilited_arc_width = 5,
    g.default_font_size = 9;
    g.add_node("a", 2, 0, 0, 0, 20, 2, 12, -7.25);
    g.add_node("b", 1, 0, 0, 0, 20, 2, 12, 3);
    g.add_node("c", 5, 0, 0, 0, 20, 2, 12, 1e-9);
    // Counted by hand: b is the head of two arcs, and so is c through its loop and the arc from a;
    // the earlier node is named. a is the tail of three arcs. Without directions a touches four
    // arcs, b three, and c three since its loop counts twice. The three arcs between a and b are
    // then two more than one, which gives the 2 parallel arcs.
    for (const auto &[tail, head] : std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {1, 2}, {3, 3}, {1, 3}}) {
      g.add_arc("x", tail, head, 0, 1, 3, 12, 0, 0, 0, 0, 0, 0, 0);
    }
    const Result r = run({"info", save(g, "kinds.graph")});
    EXPECT_EQ(r.status, 0);
    for (const std::string &line : c.lines) EXPECT_TRUE(contains(r.out, "\n" + line + "\n")) << line << "\n" << r.out;
    // Types 2 and 1 are listed as source and sink, and type 5 is counted among the others. The
    // demand 1e-9 is too small to show: -7.25 + 3 + 0.000000001 is printed as -4.25.
    EXPECT_TRUE(contains(r.out, "\nsources: 1: a\nsinks: 1: b\nnodes of other types: 1\ntotal demand: -4.25\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out,
                         "defaults: node diameter 31, node border -1, arc width 4, highlighted arc width 5, "
                         "font size 9\n"));
  }
}

TEST_F(Cli, InfoNamesTenSourcesAtMostAndGoesOnPastABadFile) {
  gfprog::GenerateOptions options;
  options.nodes = 300;
  options.arcs = 10;
  const gfprog::Graph g = gfprog::generate(options);
  std::vector<std::string> sources;
  for (int i = 0; i < g.node_count(); ++i) {
    if (g.node_type[static_cast<std::size_t>(i)] == 2) sources.push_back(g.node_name[static_cast<std::size_t>(i)]);
  }
  // There must be more than ten, or the subtraction below would wrap round, being unsigned, and
  // the loop that copies ten names would read past the end.
  ASSERT_GT(sources.size(), 10u);
  std::string expected = "\nsources: " + std::to_string(sources.size()) + ":";
  for (std::size_t i = 0; i < 10; ++i) expected += " " + sources[i];
  expected += " and " + std::to_string(sources.size() - 10) + " more\n";

  const std::string good = save(g, "many.graph");
  const std::string bad = write("short.graph", "1 20 2 1 3 12\n");
  // The bad file stands between two good ones, so the second description proves that the command
  // went on after the failure, and status 1 that it did not forget it.
  const Result r = run({"info", good, bad, good});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.out, expected)) << r.out;
  // A description has 13 lines, from "file:" to "parallel arcs:", as the worked example shows in
  // full. Two of them and the blank line between make 27 line ends; the bad file adds nothing to
  // standard output.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2 * 13 + 1) << "two descriptions and a blank line";
  EXPECT_EQ(r.err, "graphfile: " + bad + ": " + library_report(bad) + "\n");
}

TEST_F(Cli, InfoShowsControlCharactersInNamesEscaped) {
  const Result r = run({"info", save(named({"red\x1b[31m", "bell\x07"}), "escapes.graph")});
  EXPECT_EQ(r.status, 0);
  // A raw escape byte would be obeyed by a terminal: the name here would turn the text after it
  // red. The name must appear with the byte spelled out instead. Both nodes have the in-degree 1
  // in the ring of two, and the first is the one named.
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
  EXPECT_TRUE(contains(r.out, "largest in-degree: 1 (red\\x1b[31m)")) << r.out;
}

// ---------------------------------------------------------------------------
// check
// ---------------------------------------------------------------------------

TEST_F(Cli, CheckPrintsOkOrTheLibrarysReportPerFile) {
  const std::string text = fixture::worked_example_text();
  // Changes the first place where the text occurs. The text must be there: find would otherwise
  // return npos, and replace throws for a position past the end. A change of the worked example's
  // wording thus stops this test and does not quietly check an unchanged file.
  const auto with = [&](const std::string &from, const std::string &to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  const std::string good = write("good.graph", text);
  const std::vector<std::string> bad = {
      write("duplicate.graph", with("\nB\n", "\nA\n")),
      write("unknown.graph", with("AB A B", "AB A C")),
      write("short.graph", text.substr(0, text.find("\nB\n"))),
      write("large.graph", with("300 200", "99999999999 200")),
      write("nodemand.graph", with("-5.000000e-01", "")),
      path("absent.graph"),
  };
  std::vector<std::string> args = {"check", good};
  std::string expected = good + ": ok\n";
  for (const std::string &file : bad) {
    args.push_back(file);
    // The program adds the line to the library's two reports of names.
    const std::map<std::string, std::string> added = {{path("absent.graph"), ": No such file or directory"},
                                                      {path("duplicate.graph"), " (line 23)"},
                                                      {path("unknown.graph"), " (line 12)"}};
    expected += file + ": " + library_report(file) + (added.contains(file) ? added.at(file) : "") + "\n";
  }
  // The program's temporary directory is moved into the test's own, where it starts empty.
  // Whatever check puts there must be gone when it ends, after good files and bad ones alike, and
  // this can be seen without looking through the system's shared directory.
  const fs::path scratch = dir / "tmp";
  fs::create_directory(scratch);
  const Result r = run(args, "", {"TMPDIR=" + scratch.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected);
  // The reports are the result that check was asked for, so they go to standard output in the
  // order of the arguments, and standard error stays empty. The other commands put the same
  // reports on standard error. The status is 1 as soon as one file is bad.
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(fs::is_empty(scratch)) << "check leaves its copies behind";
  EXPECT_FALSE(fs::exists(dir / "tmp.graph"));

  const Result ok = run({"check", good, good});
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.out, good + ": ok\n" + good + ": ok\n");
}

TEST_F(Cli, CheckPassesEveryBundledSample) {
  // args[0] is the command itself, so args[1], args[2] and args[3] below are the transport, campus
  // and empty samples in the order of the loop. A change to that order must be followed in the
  // three info runs.
  std::vector<std::string> args = {"check"};
  for (const char *name : {"transport", "campus", "empty"}) {
    args.push_back(std::string(GRAPHFILE_SOURCE_DIR) + "/samples/" + name + ".graph");
  }
  const Result r = run(args);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);

  const Result transport = run({"info", args[1]});
  EXPECT_TRUE(contains(transport.out, "\nsources: 2: mill_north mill_south\n")) << transport.out;
  EXPECT_TRUE(contains(transport.out, "\nsinks: 3: store_a store_b store_c\n")) << transport.out;
  const Result campus = run({"info", args[2]});
  EXPECT_TRUE(contains(campus.out, "\ntype: undirected\n")) << campus.out;
  const Result empty = run({"info", args[3]});
  EXPECT_TRUE(contains(empty.out, "\nnodes: 0\narcs: 0\n")) << empty.out;
}

// ---------------------------------------------------------------------------
// convert
// ---------------------------------------------------------------------------

TEST_F(Cli, ConvertNormalisesTheTextAndKeepsTheData) {
  // The worked example as a careless writer might leave it: other header
  // texts, CRLF line ends, runs of blanks and tabs, defaults left out,
  // fields after the last, and a plain node's type written as 0.
  const std::string messy =
      "header\r\n1\r\narcs\r\n 1\r\nnodes\r\n2\t\r\n***\r\nx\r\ny\r\nz\r\n\r\n"
      "AB   A\tB 0 1 3 12 extra\r\n1.5 0 10 2 0 0 1\r\n"
      "***\r\n-\r\n-\r\n-\r\n-\r\n\r\n"
      "A 2\r\n100 200 0 20 2 12\r\n0\r\nB 0\r\n300  200 0 20 2 12\r\n-0.5\r\n";
  const std::string in = write("messy.graph", messy);
  const Result r = run({"convert", in, path("clean")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  // The comparison is byte for byte with the text a save writes, so line ends, blanks, header
  // texts and defaults must all have been set right. OUT was given as "clean", and the file is
  // clean.graph: the extension is added when it is missing.
  EXPECT_EQ(fixture::read_file(dir / "clean.graph"), fixture::worked_example_text());
  fixture::expect_same_graph(load(in), load(path("clean.graph")));
}

TEST_F(Cli, ConvertIntoAMissingDirectoryFailsWithTheLibrarysMessage) {
  const std::string in = write("in.graph", fixture::worked_example_text());
  const std::string out = path("no/such/dir/out.graph");
  const Result r = run({"convert", in, out});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The message names the directory and not the file, because it is the directory that cannot be
  // written in. The file asked for stands in front of it, and the system's reason at the end, in
  // the same form as for a file that cannot be read.
  EXPECT_EQ(r.err, "graphfile: " + out + ": Unable to write file in directory " + path("no/such/dir") +
                       ", check access: No such file or directory\n");
}

// ---------------------------------------------------------------------------
// generate
// ---------------------------------------------------------------------------

TEST_F(Cli, GenerateWritesTheGeneratorsGraphTheSameEveryTime) {
  struct Case {
    std::vector<std::string> options;
    gfprog::GenerateOptions expected;
  };
  // The expected options are listed as nodes, arcs, seed and directed. The second case leaves out
  // the seed and expects 1. The third uses the largest 64-bit seed, which a signed or 32-bit parse
  // would spoil. The last two are the edges: no nodes with no arcs, and one node whose three arcs
  // can lead nowhere but back to it.
  const std::vector<Case> cases = {
      {{"--nodes", "50", "--arcs", "120", "--seed", "9"}, {50, 120, 9, true}},
      {{"--nodes=50", "--arcs=120"}, {50, 120, 1, true}},  // the seed is 1 unless given
      {{"--undirected", "--nodes", "40", "--arcs", "70", "--seed", "18446744073709551615"},
       {40, 70, UINT64_MAX, false}},
      {{"--nodes", "0", "--arcs", "0"}, {0, 0, 1, true}},
      {{"--nodes", "1", "--arcs", "3"}, {1, 3, 1, true}},
  };
  int k = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(k);
    const std::string expected = save(gfprog::generate(c.expected), "expected" + std::to_string(k) + ".graph");
    // Each command line runs twice, in two processes, and both files must equal the one made in
    // this process. That covers two promises at once: the program passes its options to the
    // generator unchanged, and the result does not depend on anything that differs between runs.
    for (const char *copy : {"a", "b"}) {
      std::vector<std::string> args = {"generate"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const std::string out = path(std::string(copy) + std::to_string(k) + ".graph");
      args.push_back(out);
      const Result r = run(args);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out + r.err, "");
      EXPECT_EQ(fixture::read_file(out), fixture::read_file(expected));
    }
    const gfprog::Graph g = load(expected);
    EXPECT_EQ(g.node_count(), c.expected.nodes);
    EXPECT_EQ(g.arc_count(), c.expected.arcs);
    EXPECT_EQ(g.directed, c.expected.directed ? 1 : 0);
    ++k;
  }
  // These two cases differ in their seeds alone, so equal files would mean that the seed had no
  // effect. The comparisons inside the loop would not notice that, because both sides there use
  // the same generator.
  EXPECT_NE(fixture::read_file(path("a0.graph")), fixture::read_file(path("a1.graph"))) << "seeds 9 and 1 agree";
}

// ---------------------------------------------------------------------------
// export and import
// ---------------------------------------------------------------------------

TEST_F(Cli, GraphmlExportThenImportGivesBackTheSameGraph) {
  gfprog::GenerateOptions undirected;
  undirected.nodes = 30, undirected.arcs = 90, undirected.seed = 4, undirected.directed = false;
  // A graph of values at the edges of what the fields hold: a graph type other than 0 and 1,
  // negative sizes, the smallest and the largest 32-bit integer as positions, and reals near the
  // ends of the range of a double. The reals have seven significant digits, as many as a .graph
  // file keeps, so they come back equal.
  gfprog::Graph odd = named({"p", "q"});
  odd.directed = 7;
  odd.default_node_diameter = -1, odd.default_node_border = 9, odd.default_arc_width = 8,
  odd.default_hilited_arc_width = -3, odd.default_font_size = 100;
  odd.node_x[0] = -2147483647 - 1, odd.node_y[1] = 2147483647, odd.demand[1] = -1.234567e-300;
  odd.cost[0] = 9.999999e+307, odd.node_diameter[0] = 0, odd.arc_width[1] = -4;
  const std::vector<std::pair<std::string, gfprog::Graph>> graphs = {
      {"generated", gfprog::generate({60, 200, 3, true})},
      {"undirected", gfprog::generate(undirected)},
      {"awkward", named(awkward_names)},
      {"odd", odd},
      {"empty", gfprog::Graph{}},
  };
  for (const auto &[name, graph] : graphs) {
    SCOPED_TRACE(name);
    const std::string original = save(graph, name + ".graph");
    const std::string exported = path(name + ".graphml");
    const std::string imported = path(name + "-back.graph");
    const Result e = run({"export", "--to", "graphml", original, exported});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_EQ(e.out + e.err, "");
    const Result i = run({"import", "--from", "graphml", exported, imported});
    ASSERT_EQ(i.status, 0) << i.err;
    EXPECT_EQ(i.out + i.err, "");
    // The two files are compared as bytes, so the graph must survive both directions with every
    // attribute and default. The line after it compares the loaded graphs, which names the field
    // when something is lost.
    EXPECT_EQ(fixture::read_file(imported), fixture::read_file(original));
    fixture::expect_same_graph(load(imported), load(original));
  }
}

TEST_F(Cli, ExportRefusesNamesTheFormatCannotHoldAndLeavesTheOldFile) {
  struct Case {
    std::string format, name, message;
  };
  const std::vector<Case> cases = {
      {"graphml", "bell\x07", "an XML file cannot hold the node name \"bell\\x07\""},
      {"graphml", "latin\xE9", "an XML file cannot hold the node name \"latin\\xe9\""},
      {"graphml", "\xEF\xBF\xBF", "an XML file cannot hold"},  // U+FFFF
      {"dot", "latin\xE9", "a DOT file holds UTF-8 text only, and the node name \"latin\\xe9\" is not UTF-8"},
      {"dot", "\xED\xA0\x80", "is not UTF-8"},  // a surrogate
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format + " " + c.message);
    const std::string in = save(named({"fine", c.name}), "in.graph");
    // The output exists before the command runs. A refusal must leave it as it was, so the names
    // have to be checked before the old file is touched; the comparison with "earlier" below would
    // otherwise find an emptied or half-written file.
    const std::string out = write("out." + c.format, "earlier\n");
    const Result r = run({"export", "--to", c.format, in, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("graphfile: " + in + ": ", 0), 0u) << r.err;
    EXPECT_TRUE(contains(r.err, c.message)) << r.err;
    EXPECT_EQ(fixture::read_file(out), "earlier\n");
  }
  // The listing shows that no temporary file stays beside the outputs after the refusals. The two
  // old files are still there, and the input was rewritten for each case under one name.
  EXPECT_EQ(fixture::entries(dir.path()), (std::vector<std::string>{"in.graph", "out.dot", "out.graphml"}));
  // A control character is fine in DOT, which quotes every byte.
  const Result r = run({"export", "--to", "dot", save(named({"bell\x07"}), "in.graph"), path("out.dot")});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(Cli, ExportIntoADirectoryFailsAndLeavesNothingBehind) {
  const std::string in = write("in.graph", fixture::worked_example_text());
  fs::create_directory(dir / "target");
  const Result r = run({"export", "--to", "dot", in, path("target")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "cannot write \"" + path("target") + "\"")) << r.err;
  // The target is a directory, so the finished text has nowhere to go. Neither the place beside it
  // nor the directory itself may keep a partly written file.
  EXPECT_EQ(fixture::entries(dir.path()), (std::vector<std::string>{"in.graph", "target"}));
  EXPECT_TRUE(fs::is_empty(dir / "target"));
}

const char *const graphml_head =
    "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
    "<key id=\"k_name\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n"
    "<key id=\"k_color\" for=\"node\" attr.name=\"color\" attr.type=\"int\"/>\n"
    "<key id=\"k_cost\" for=\"edge\" attr.name=\"cost\" attr.type=\"double\"/>\n";

TEST_F(Cli, ImportRefusesWhatAGraphFileCannotHold) {
  const std::string head = graphml_head;
  const auto graph = [&](const std::string &body, const std::string &kind = "directed") {
    return head + "<graph edgedefault=\"" + kind + "\">\n" + body + "</graph>\n</graphml>\n";
  };
  const std::string two = "<node id=\"a\"/><node id=\"b\"/>";
  struct Case {
    std::string what, document, message;
  };
  // Each refusal names the line, the node or edge by its id where it has
  // one, and the reason; names are checked as every reader's are.
  const std::vector<Case> cases = {
      {"not XML", "<graphml><graph>", "not a well-formed XML document: Start-end tags mismatch at byte 15"},
      {"NUL", graph("<node id=\"a&#x0000;b\"/>"), "not a well-formed XML document: it refers to the character U+0000"},
      {"not GraphML", "<?xml version=\"1.0\"?><svg/>",
       "not a GraphML document: its root element is <svg>, not <graphml>"},
      {"content after the root", head + "<graph/></graphml>\n<junk/>\n",
       "not a well-formed XML document: a second root element at byte 294"},
      {"text after the root", head + "<graph/></graphml>\njunk\n",
       "not a well-formed XML document: text outside the root element at byte 294"},
      {"no graph", head + "</graphml>", "the document holds no <graph>"},
      {"two graphs", head + "<graph/><graph/></graphml>", "the document holds 2 graphs, and a .graph file holds one"},
      {"hyperedge", graph(two + "<hyperedge><endpoint node=\"a\"/></hyperedge>"),
       "line 7: the graph holds hyperedges, which a .graph file cannot hold"},
      {"nested graph", graph("<node id=\"a\">\n<graph/></node>"),
       "line 8: the node holds a nested graph, which a .graph file cannot hold"},
      {"mixed kinds", graph(two + "<edge id=\"e\" source=\"a\" target=\"b\" directed=\"false\"/>"),
       "line 7, edge \"e\": the edge is undirected, but the graph's edges are directed; a .graph file holds edges of "
       "one kind"},
      {"mixed kinds", graph(two + "\n<edge source=\"a\" target=\"b\" directed=\"true\"/>", "undirected"),
       "line 8: the edge is directed, but the graph's edges are undirected; a .graph file holds edges of one kind"},
      {"white space in an id", graph("<node id=\"a b\"/>"),
       "line 7, node \"a b\": the node name \"a b\" holds white space, which a .graph file cannot hold; --rename "
       "makes it \"a_b\""},
      {"white space in a name", graph("<node id=\"a\"><data key=\"k_name\">new\tline</data></node>"),
       "line 7, node \"a\": the node name \"new\\x09line\" holds white space, which a .graph file cannot hold; "
       "--rename makes it \"new_line\""},
      {"empty name", graph("<node id=\"a\"><data key=\"k_name\"></data></node>"),
       "line 7, node \"a\": the node has an empty name; --rename calls it \"_\""},
      {"long name", graph("<node id=\"" + std::string(80, 'n') + "\"/>"),
       "line 7, node \"" + std::string(80, 'n') + "\": the node name \"" + std::string(80, 'n') +
           "\" is longer than 79 bytes; --rename cuts it"},
      {"name not UTF-8", graph("<node id=\"caf\xE9\"/>"),
       "line 7, node \"caf\\xe9\": the node name \"caf\\xe9\" is not UTF-8 or holds a control character, which an "
       "XML file cannot hold; --rename makes those bytes \"_\""},
      {"edge name not UTF-8", graph(two + "<edge id=\"\xFF\" source=\"a\" target=\"b\"/>"),
       "line 7, edge \"\\xff\": the arc name \"\\xff\" is not UTF-8 or holds a control character, which an XML file "
       "cannot hold; "
       "--rename makes those bytes \"_\""},
      {"name given twice", graph(two + "\n<node id=\"c\"><data key=\"k_name\">a</data></node>"),
       "line 8, node \"c\": the node name \"a\" is given to two nodes (the first is node 1); --rename numbers the "
       "second"},
      {"id given twice", graph("<node id=\"a\"/>\n<node id=\"a\"><data key=\"k_name\">z</data></node>"),
       "line 8, node \"a\": two nodes have the id \"a\""},
      {"no target", graph(two + "<edge source=\"a\"/>"), "line 7: the edge has no target"},
      {"not a number", graph("<node id=\"a\"><data key=\"k_color\">red</data></node>"),
       "line 7, node \"a\": the color \"red\" is not a number"},
      {"not whole", graph("<node id=\"a\"><data key=\"k_color\">2.5</data></node>"),
       "line 7, node \"a\": the color \"2.5\" is not a whole number"},
      {"too large", graph("<node id=\"a\"><data key=\"k_color\">2147483648</data></node>"),
       "line 7, node \"a\": the color \"2147483648\" does not fit in 32 bits"},
      {"real not a number", graph(two + "<edge source=\"a\" target=\"b\"><data key=\"k_cost\">cheap</data></edge>"),
       "line 7: the cost \"cheap\" is not a number"},
      {"real out of range", graph(two + "<edge source=\"a\" target=\"b\"><data key=\"k_cost\">1e999</data></edge>"),
       "line 7: the cost \"1e999\" is not a number"},
      {"undeclared key", graph("<node id=\"a\">\n<data key=\"nope\">1</data></node>"),
       "line 8: data for the key \"nope\", which no <key> declares"},
      {"key of edges on a node", graph("<node id=\"a\"><data key=\"k_cost\">1</data></node>"),
       "line 7: data for the key \"k_cost\", which is declared for other elements"},
      {"edgedefault", graph("", "sideways"),
       "line 6: the graph's edgedefault is \"sideways\", neither \"directed\" nor \"undirected\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = write("in.graphml", c.document);
    const Result r = run({"import", "--from", "graphml", in, path("out.graph")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The whole of standard error is compared, so each refusal is a single message of one line,
    // and the first fault found ends the import. Bytes that are not printable appear in it as
    // escapes: the byte E9 as \xe9 and a tab as \x09.
    EXPECT_EQ(r.err, "graphfile: " + in + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(dir / "out.graph"));
  }
}

// A format of several files says which it wrote (unless -q): CSV's tables
// are named from OUT, which itself is not written.
TEST_F(Cli, ExportSaysWhichFilesItWrote) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  const Result r = run({"export", in, path("edges.csv")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The name before the extension is kept and each table puts its own word after it: edges.csv
  // becomes edges.nodes.csv, edges.arcs.csv and edges.graph.csv. The user asked for a file that is
  // not made, which is why the note is printed without being asked for. A format of one file
  // prints none.
  EXPECT_EQ(r.err, "graphfile: note: " + path("edges.csv") + ": 3 files were written: " + path("edges.nodes.csv") +
                       ", " + path("edges.arcs.csv") + ", " + path("edges.graph.csv") + "\n");
  EXPECT_FALSE(fs::exists(dir / "edges.csv"));
  const Result quiet = run({"export", "-q", in, path("edges.csv")});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  const Result one = run({"export", in, path("one.gml")});
  EXPECT_EQ(one.err, "");
}

// The program's own inputs: only regular files or standard input, whole
// documents within a limit, names quoted in part, and names a .graph file
// cannot hold mapped on request.
TEST_F(Cli, ImportReadsOnlyRegularFilesWithinItsLimitAndQuotesNamesInPart) {
  const std::string fifo = path("fifo.graphml");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // /dev/zero has no end, and opening a pipe without a writer would wait for one. The program must
  // refuse both by their kind before it reads. A failure here can therefore show as a test that
  // hangs, not as a wrong message.
  for (const std::string &in : {std::string("/dev/zero"), fifo, dir.str()}) {
    const Result r = run({"import", "--from", "graphml", in, path("out.graph")});
    EXPECT_EQ(r.status, 1) << in;
    EXPECT_EQ(r.err, "graphfile: cannot read \"" + in + "\": it is " +
                         (in == dir.str() ? "a directory\n" : "not a regular file\n"));
  }
  const std::string two = "<node id=\"a\"/><node id=\"b\"/>";
  // The third node's name has 100000 letters, a blank and a last letter, so it breaks two rules at
  // once: it holds white space and is longer than 79 bytes. The document is also far beyond the
  // limit of 1K, which is 1024 bytes, used in the first run.
  const std::string document = std::string(graphml_head) + "<graph edgedefault=\"directed\">" + two + "<node id=\"" +
                               std::string(100000, 'x') + " y\"/></graph>\n</graphml>\n";
  const std::string in = write("long.graphml", document);
  const Result limited = run({"import", "--max-size", "1K", in, path("out.graph")});
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err, "graphfile: " + in +
                             ": the input is larger than 1024 bytes, the most this format is read "
                             "with; --max-size raises it\n");
  const Result quoted = run({"import", in, path("out.graph")});
  EXPECT_EQ(quoted.status, 1);
  // The message quotes the first 200 bytes of the name and then an ellipsis, the three bytes E2 80
  // A6. A name taken from a document can thus not fill the user's screen with 100000 letters.
  EXPECT_LT(quoted.err.size(), 1000u);
  EXPECT_TRUE(contains(quoted.err, std::string(200, 'x') + "\xE2\x80\xA6")) << quoted.err.substr(0, 400);
  const Result renamed = run({"import", "--rename", in, path("renamed.graph")});
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_TRUE(contains(renamed.err, "1 name was changed to fit a .graph file")) << renamed.err.substr(0, 400);
  // The cut to 79 bytes falls long before the blank, so the result is nothing but letters. The
  // first two nodes have good names, so the note counts one changed name.
  EXPECT_EQ(load(path("renamed.graph")).node_name[2], std::string(79, 'x'));
}

// A document type's entities are neither expanded (no billion laughs) nor
// fetched (no external file): a reference stays the text it is, as in GEXF.
TEST_F(Cli, ImportExpandsNoXmlEntity) {
  const std::string document =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE graphml [<!ENTITY x \"aaaaaaaa\"><!ENTITY y \"&x;&x;&x;&x;\">"
      "<!ENTITY z SYSTEM \"/etc/passwd\">]>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"
      "<graph edgedefault=\"directed\"><node id=\"&y;\"/><node id=\"&z;\"/></graph></graphml>\n";
  const std::string out = path("entities.graph");
  const Result r = run({"import", "-q", write("entities.graphml", document), out});
  ASSERT_EQ(r.status, 0) << r.err;
  // Expanded, the first name would be 32 letters, four times the eight of x, and the second the
  // text of a file on this machine. Both must stay the references that were written. -q silences
  // the notes, so that they do not get in the way.
  EXPECT_EQ(load(out).node_name, (std::vector<std::string>{"&y;", "&z;"}));
}

TEST_F(Cli, ImportFillsAbsentAttributesWithTheDefaults) {
  const std::string document = std::string(graphml_head) +
                               "<key id=\"gd\" for=\"graph\" attr.name=\"default_node_diameter\" attr.type=\"int\"/>\n"
                               "<key id=\"gf\" for=\"graph\" attr.name=\"default_font_size\" attr.type=\"int\"/>\n"
                               "<key id=\"x\" for=\"node\" attr.name=\"x\" attr.type=\"double\"/>\n"
                               "<key id=\"y\" for=\"node\" attr.name=\"y\" attr.type=\"double\"/>\n"
                               "<key id=\"dm\" for=\"node\" attr.name=\"demand\" attr.type=\"double\"><default>2.5"
                               "</default></key>\n"
                               "<key id=\"label\" for=\"all\" attr.name=\"label\" attr.type=\"string\"/>\n"
                               "<graph>\n"
                               "<data key=\"gd\">25</data><data key=\"gf\">9</data>\n"
                               "<node id=\"p\"><data key=\"x\">10.4</data><data key=\"y\"> 20 </data>"
                               "<data key=\"label\">ignored</data></node>\n"
                               "<node id=\"q\"/>\n"
                               "<node id=\"r\"><data key=\"k_color\">5</data><data key=\"dm\">-1</data></node>\n"
                               "<edge source=\"p\" target=\"q\"/>\n"
                               "<edge id=\"link\" source=\"q\" target=\"r\"/>\n"
                               "<edge id=\"e9\" source=\"r\" target=\"p\"><data key=\"k_cost\">7.25</data></edge>\n"
                               "</graph></graphml>\n";
  const std::string out = path("imported.graph");
  const Result r = run({"import", write("defaults.graphml", document), out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // q and r have no coordinates, while p has 10.4 and 20 and is rounded to 10 and 20. The string
  // attribute "label" has no field in a graph, so it is reported as left out and its value is
  // dropped.
  EXPECT_TRUE(contains(r.err, "2 nodes had no position and were placed on a circle")) << r.err;
  EXPECT_TRUE(contains(r.err, "positions that were not whole numbers were rounded")) << r.err;
  EXPECT_TRUE(contains(r.err, "left out: node \"label\"")) << r.err;

  const gfprog::Graph g = load(out);
  EXPECT_EQ(g.directed, 1);  // no edgedefault: directed
  EXPECT_EQ(g.default_node_diameter, 25);
  EXPECT_EQ(g.default_node_border, 2);
  EXPECT_EQ(g.default_arc_width, 1);
  EXPECT_EQ(g.default_hilited_arc_width, 3);
  EXPECT_EQ(g.default_font_size, 9);
  EXPECT_EQ(g.node_name, (std::vector<std::string>{"p", "q", "r"}));
  EXPECT_EQ(g.node_type, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(g.node_x[0], 10);
  EXPECT_EQ(g.node_y[0], 20);
  EXPECT_TRUE(g.node_x[1] != g.node_x[2] || g.node_y[1] != g.node_y[2]) << "unplaced nodes on top of each other";
  EXPECT_NE(g.node_x[1] + g.node_y[1], 0);
  EXPECT_EQ(g.node_color, (std::vector<int>{0, 0, 5}));
  // Three sources of a missing value meet in these checks. The document's graph data gives
  // diameter 25 and font size 9 for nodes that have none. What the document does not mention at
  // all, such as the border, falls back to the usual 2. A key's own default, 2.5 for the demand,
  // applies to p and q, while r overrides it with -1.
  EXPECT_EQ(g.node_diameter, (std::vector<int>{25, 25, 25}));
  EXPECT_EQ(g.node_border, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(g.node_font_size, (std::vector<int>{9, 9, 9}));
  EXPECT_EQ(g.demand, (std::vector<double>{2.5, 2.5, -1}));
  // An edge takes its id as its name. The first edge has no id and is numbered by its place
  // instead, which gives "a1"; the others keep "link" and "e9".
  EXPECT_EQ(g.arc_name, (std::vector<std::string>{"a1", "link", "e9"}));
  EXPECT_EQ(g.tail, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g.head, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(g.arc_width, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(g.arc_hiwidth, (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(g.arc_font_size, (std::vector<int>{9, 9, 9}));
  EXPECT_EQ(g.cost, (std::vector<double>{0, 0, 7.25}));
  EXPECT_EQ(g.weight, (std::vector<double>{0, 0, 0}));
}

TEST_F(Cli, ExportAndImportUseStandardStreamsForADash) {
  const std::string in = save(named({"u", "v", "w"}), "in.graph");
  const Result file = run({"export", "--to", "graphml", in, path("in.graphml")});
  ASSERT_EQ(file.status, 0);
  const Result out = run({"export", "--to", "graphml", in, "-"});
  EXPECT_EQ(out.status, 0);
  // A dash must give the same bytes as a file. The output is then fed back through standard input
  // with no --from, so the reader has to recognise the format, and the graph that returns must
  // equal the first one byte for byte.
  EXPECT_EQ(out.out, fixture::read_file(path("in.graphml")));
  const Result back = run({"import", "-", path("back.graph")}, out.out);
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(fixture::read_file(path("back.graph")), fixture::read_file(in));
}

#ifdef GRAPHFILE_DOT
TEST_F(Cli, GraphvizReadsTheDotExportOfEveryKindOfGraph) {
  gfprog::GenerateOptions undirected;
  undirected.directed = false;
  const std::vector<std::pair<std::string, gfprog::Graph>> graphs = {
      {"generated", gfprog::generate({40, 100, 2, true})},
      {"undirected", gfprog::generate(undirected)},
      {"awkward", named(awkward_names)},
      {"backslash", named({"ends\\", "a\\\\\"b"})},  // not quotable: nodes go by number
      {"empty", gfprog::Graph{}},
  };
  for (const auto &[name, graph] : graphs) {
    SCOPED_TRACE(name);
    const std::string dot = path(name + ".dot");
    const Result e = run({"export", "--to", "dot", save(graph, name + ".graph"), dot});
    ASSERT_EQ(e.status, 0) << e.err;
    // Graphviz parses the file and prints it again in its own regular form. An empty standard
    // error means that it had no complaint, and its form has one connector for an arc with fixed
    // blanks around it, which makes the count below possible.
    const Result canon = spawn(GRAPHFILE_DOT, {"-Tcanon", dot}, dir.path());
    EXPECT_EQ(canon.status, 0);
    EXPECT_EQ(canon.err, "");
    // Graphviz found as many nodes and arcs as the graph has.
    const std::string connector = graph.directed != 0 ? " -> " : " -- ";
    std::size_t arcs = 0;
    // The blanks belong to the pattern. One of the awkward names is "->" and another "--", both
    // without blanks, so a name is not counted as an arc. The search goes on one byte after each
    // match.
    for (std::size_t at = canon.out.find(connector); at != std::string::npos; at = canon.out.find(connector, at + 1)) {
      ++arcs;
    }
    EXPECT_EQ(arcs, static_cast<std::size_t>(graph.arc_count()));
  }
}
#endif

// ---------------------------------------------------------------------------
// draw
// ---------------------------------------------------------------------------

#ifdef GRAPHFILE_DRAWS

// The width and height of an SVG in points, and of a PNG in pixels.
std::pair<double, double> svg_size(const std::string &svg) {
  // The size is read from the opening tag and must be given in points. When the tag does not have
  // this form the result is negative, so the callers' tests for a positive size fail and nothing
  // is thrown.
  static const std::regex size(R"(<svg width="([0-9.]+)pt" height="([0-9.]+)pt")");
  std::smatch m;
  if (!std::regex_search(svg, m, size)) return {-1, -1};
  return {std::stod(m[1]), std::stod(m[2])};
}

std::pair<double, double> png_size(const std::string &png) {
  // A PNG begins with an eight-byte signature, followed by the header chunk: four bytes of length,
  // four of type, then the width at byte 16 and the height at byte 20, each as four bytes with the
  // highest first. 24 bytes are therefore the least that can be read here.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {-1, -1};
  const auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
    return static_cast<double>(v);
  };
  return {be32(16), be32(20)};
}

TEST_F(Cli, DrawWritesPicturesWhoseSizeFollowsTheNodePositions) {
  // Makes the same two nodes and one arc with only the distance changed. Margins, labels and node
  // sizes are then alike in two such pictures and cancel when their sizes are subtracted.
  const auto spread = [&](int dx, int dy, const std::string &name) {
    gfprog::Graph g;
    g.add_node("left", 0, 50, 50, 2, 20, 2, 12, 0);
    g.add_node("right", 0, 50 + dx, 50 + dy, 4, 20, 2, 12, 0);
    g.add_arc("link", 1, 2, 0, 2, 3, 12, 0, 0, 0, 0, 0, 0, 0);
    return save(g, name);
  };
  const std::string small = spread(200, 100, "small.graph");
  const std::string large = spread(1200, 700, "large.graph");
  std::map<std::string, std::pair<double, double>> sizes;
  for (const char *kind : {"svg", "png"}) {
    for (const std::string &in : {small, large}) {
      const std::string out = in + "." + kind;
      const Result r = run({"draw", in, out});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.out + r.err, "");
      const std::string picture = fixture::read_file(out);
      sizes[out] = std::string(kind) == "svg" ? svg_size(picture) : png_size(picture);
      EXPECT_GT(sizes[out].first, 0) << out;
    }
    // One point is one pixel: the pictures grow as the nodes move apart.
    const auto a = sizes[small + "." + kind], b = sizes[large + "." + kind];
    // The nodes lie 1200 apart in one graph and 200 in the other, so the width must differ by
    // 1000; the heights use 700 and 100 and differ by 600. The tolerance of 30 leaves room for
    // rounding and for the placing of labels.
    EXPECT_NEAR(b.first - a.first, 1000, 30) << kind;
    EXPECT_NEAR(b.second - a.second, 600, 30) << kind;
    EXPECT_GE(a.first, 200) << kind;
    EXPECT_GE(a.second, 100) << kind;
  }
  // A bitmap is bounded, whatever the positions ask for; a vector picture
  // is not.
  const std::string wide = spread(60000, 10, "wide.graph");
  ASSERT_EQ(run({"draw", wide, wide + ".png"}).status, 0);
  ASSERT_EQ(run({"draw", wide, wide + ".svg"}).status, 0);
  const auto wide_png = png_size(fixture::read_file(wide + ".png"));
  // At one pixel a point this picture would be 60000 pixels wide. It must be brought down to at
  // most 8192, yet not much further, hence the lower bound of 8000. The SVG of the same graph
  // keeps its full width.
  EXPECT_LE(wide_png.first, 8192);
  EXPECT_GE(wide_png.first, 8000);
  EXPECT_GE(svg_size(fixture::read_file(wide + ".svg")).first, 60000);

  // The capital letters show that the extension is compared without regard to case. With a dash as
  // output there is no extension, so the run after it has to name the format, and it must give the
  // bytes of the file drawn earlier.
  const Result pdf = run({"draw", large, path("large.PDF")});
  EXPECT_EQ(pdf.status, 0) << pdf.err;
  EXPECT_EQ(fixture::read_file(path("large.PDF")).rfind("%PDF-", 0), 0u);

  const Result piped = run({"draw", "--format", "svg", large, "-"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, fixture::read_file(large + ".svg"));
}

TEST_F(Cli, DrawShowsEveryNameAndArcAsWellFormedSvg) {
  const std::vector<std::pair<std::string, gfprog::Graph>> graphs = {
      {"awkward", named(awkward_names)},
      {"unshowable", named({"bell\x07", "latin\xE9", "ends\\", "ok"})},
      {"empty", gfprog::Graph{}},
      {"sample", load(std::string(GRAPHFILE_SOURCE_DIR) + "/samples/transport.graph")},
  };
  for (const auto &[name, graph] : graphs) {
    SCOPED_TRACE(name);
    const std::string out = path(name + ".svg");
    const Result r = run({"draw", save(graph, name + ".graph"), out});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = fixture::read_file(out);
    EXPECT_TRUE(contains(svg, "</svg>"));
    const auto count = [&](const std::string &part) {
      std::size_t n = 0;
      for (std::size_t at = svg.find(part); at != std::string::npos; at = svg.find(part, at + 1)) ++n;
      return n;
    };
    // Each node and arc is one element of its class, and each has one text. The twelve awkward
    // names make twelve nodes and a ring of twelve arcs, so 24 texts. The empty graph must still
    // give a complete document, with none of these elements.
    EXPECT_EQ(count("class=\"node\""), static_cast<std::size_t>(graph.node_count()));
    EXPECT_EQ(count("class=\"edge\""), static_cast<std::size_t>(graph.arc_count()));
    EXPECT_EQ(count("<text "), static_cast<std::size_t>(graph.node_count() + graph.arc_count()));
#ifdef GRAPHFILE_XMLLINT
    const Result lint = spawn(GRAPHFILE_XMLLINT, {"--noout", "--nonet", out}, dir.path());
    EXPECT_EQ(lint.status, 0) << lint.err;
#endif
  }
  // Names are shown as they are, escaped for XML.
  const std::string awkward = fixture::read_file(path("awkward.svg"));
  for (const char *shown :
       {">a&quot;b<", ">d\\&quot;e<", ">&amp;amp;<", ">&lt;x&gt;<", ">\xC3\xA9t\xC3\xA9<", ">\\N<", ">]]&gt;<"}) {
    EXPECT_TRUE(contains(awkward, shown)) << shown;
  }
}

#endif  // GRAPHFILE_DRAWS

// ---------------------------------------------------------------------------
// Faults found by using the program for real work, one case each
// ---------------------------------------------------------------------------

// A command line, what it reads on standard input, and what it must give.
struct CommandCase {
  std::string what;
  std::vector<std::string> args;  // "@name" stands for the path of a file of the test's directory
  std::string input;
  // The status is compared exactly. In the tables 0 stands for success, 1 for an input or output
  // that failed and 2 for a command line that was refused.
  int status;
  std::string out;       // standard output must begin with this ("*" at the end: and hold anything after)
  std::string err_part;  // standard error holds this ("" : is empty)
  std::vector<std::string> absent = {};  // files that must not be made
};

class Faults : public Cli {
 protected:
  void run_cases(const std::vector<CommandCase> &cases) {
    for (const CommandCase &c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<std::string> args;
      // The paths are filled in here because a table of cases cannot know the temporary directory
      // in its literals. A file named with "@" can be created after the table is built, as long as
      // it exists when run_cases is called.
      for (const std::string &a : c.args) args.push_back(a.starts_with("@") ? path(a.substr(1)) : a);
      const Result r = run(args, c.input);
      EXPECT_EQ(r.status, c.status) << r.err;
      // The star is removed before the comparison and just as many bytes of the output are taken.
      // "-: ok" and a line end must match in full, while "<?xml*" accepts any document that begins
      // with those five characters. An output shorter than the prefix does not match either.
      if (c.out.ends_with("*")) {
        EXPECT_EQ(r.out.substr(0, c.out.size() - 1), c.out.substr(0, c.out.size() - 1));
      } else {
        EXPECT_EQ(r.out, c.out);
      }
      if (c.err_part.empty()) {
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_TRUE(contains(r.err, c.err_part)) << r.err;
      }
      for (const std::string &file : c.absent) EXPECT_FALSE(fs::exists(path(file))) << file;
      EXPECT_FALSE(fs::exists(path("-.graph")));
      EXPECT_FALSE(fs::exists(dir / "-"));
    }
  }
};

TEST_F(Faults, ADashIsStandardInputOrOutputForEveryCommand) {
  const std::string text = fixture::worked_example_text();
  write("worked.graph", text);
  const std::string graphml = run({"export", "--to", "graphml", path("worked.graph"), "-"}).out;
  const std::string dot = run({"export", "--to", "dot", path("worked.graph"), "-"}).out;
  ASSERT_FALSE(graphml.empty());
  // The seed is left at its default here and is not given in the command line below, so both make
  // the same graph. Its saved text is the output that "generate -n 5 -a 7 -" must print.
  gfprog::GenerateOptions small;
  small.nodes = 5, small.arcs = 7;
  const std::string generated = fixture::read_file(save(gfprog::generate(small), "generated.graph"));
  const std::vector<CommandCase> cases = {
      {"convert to stdout", {"convert", "@worked.graph", "-"}, "", 0, text, ""},
      {"convert from stdin", {"convert", "-", "@copy.graph"}, text, 0, "", ""},
      {"convert stdin to stdout", {"convert", "-", "-"}, text, 0, text, ""},
      {"generate to stdout", {"generate", "-n", "5", "-a", "7", "-"}, "", 0, generated, ""},
      {"info from stdin", {"info", "-"}, text, 0, "file: -\nname: stdin\ntype: directed\nnodes: 2\n*", ""},
      {"info of /dev/stdin", {"info", "/dev/stdin"}, text, 0, "file: /dev/stdin\nname: stdin\n*", ""},
      {"check from stdin", {"check", "-"}, text, 0, "-: ok\n", ""},
      {"check of a bad stdin", {"check", "-"}, "1 20 2 1 3 12\n", 1, "-: Bad graph file.*", ""},
      {"export from stdin", {"export", "--to", "graphml", "-", "-"}, text, 0, "<?xml*", ""},
      {"export to DOT from stdin",
       {"export", "-t", "dot", "-", "-"},
       text,
       0,
       dot.substr(0, dot.find("digraph")) + "*",
       ""},
      {"import to stdout", {"import", "-", "-"}, graphml, 0, text, ""},
      {"import from stdin to a file", {"import", "-", "@back.graph"}, graphml, 0, "", ""},
      {"the library's reason for stdin", {"info", "-"}, "junk\n", 1, "", "graphfile: standard input: Bad graph file"},
      {"a file given by its own name", {"info", "@worked.graphml"}, "", 1, "", "worked.graphml: Bad graph file"},
  };
  write("worked.graphml", graphml);  // not a .graph file: read as it is, refused by the reader
  run_cases(cases);
  EXPECT_EQ(fixture::read_file(path("copy.graph")), text);
  EXPECT_EQ(fixture::read_file(path("back.graph")), text);
  // A private copy of standard input does not stay behind.
  const fs::path scratch = dir / "tmp";
  fs::create_directory(scratch);
  // Once with a good input and once with a bad one, since the two leave the command by different
  // ways. The copy must be gone after both.
  EXPECT_EQ(run({"info", "-"}, text, {"TMPDIR=" + scratch.string()}).status, 0);
  EXPECT_EQ(run({"info", "-"}, "junk", {"TMPDIR=" + scratch.string()}).status, 1);
  EXPECT_TRUE(fs::is_empty(scratch));
}

// The private copy of the standard input and the private directory of a
// save to the standard output are never left in the temporary directory:
// not when a signal ends the command while they exist, nor when making the
// copy fails.
TEST_F(Faults, NoSignalOrFailureLeavesAPrivateCopyOrDirectoryBehind) {
  const fs::path scratch = dir / "tmp";
  fs::create_directory(scratch);
  // The environment is built once and shared by the programs started in this test. It has to
  // outlive the lambda below, which passes the pointers on. TMPDIR comes first, as in spawn(), so
  // that it counts before an inherited one.
  std::vector<std::string> variables = {"TMPDIR=" + scratch.string()};
  for (char **e = environ; *e != nullptr; ++e) variables.emplace_back(*e);
  std::vector<char *> envp;
  for (std::string &variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  // Starts the program with `args`, its standard input and output on the
  // descriptors given (closed in the child: `others`), and `signal` as a
  // shell's foreground command gets it: not ignored.
  const auto start = [&](std::vector<std::string> words, int in, int out, std::vector<int> others, int signal) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order. The pipe ends must be on descriptors 0 and 1
    // before the others are closed. The closing matters: a child that kept the writing end of its
    // own input would hold that pipe open and would not see its end.
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    for (const int fd : others) posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    // A signal that is ignored stays ignored across the start of a new program. If the test itself
    // runs with SIGHUP or SIGPIPE ignored, the child would not be ended by it and the test would
    // wait for ever. The signal under test is therefore set back to its default action.
    sigemptyset(&defaults);
    sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    words.insert(words.begin(), GRAPHFILE_CLI);
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // An EXPECT, because a failed ASSERT returns from the function without a value, and this
    // lambda has to return the process number.
    EXPECT_EQ(posix_spawn(&pid, GRAPHFILE_CLI, &actions, &attributes, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
  };
  // Sends `signal` to `pid` once `ready`, and expects the program ended by
  // it with the temporary directory empty.
  const auto signal_when = [&](pid_t pid, int signal, const std::function<bool()> &ready) {
    while (!ready()) ::usleep(1000);
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The program must clean up and then still end by the signal itself, not with an exit status
    // of its own, so that a shell sees an interrupted command as interrupted. The directory is
    // looked at after the wait, when no cleaning can be under way any more.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_TRUE(fs::is_empty(scratch)) << fixture::entries(scratch).front();
  };
  // Open for both reading and writing, since it serves as output in the first loop and as input in
  // the second. The flag keeps this descriptor itself out of the children; the copies made on 0
  // and 1 do not inherit it.
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(null, 0);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    // The copy of the standard input, while it waits for more of it.
    int feed[2];
    ASSERT_EQ(::pipe(feed), 0);
    const pid_t copying = start({"info", "-"}, feed[0], null, {feed[1]}, signal);
    ::close(feed[0]);
    // 100 bytes are a beginning and not a whole graph, and they fit in the pipe, so this write
    // does not block. The writing end stays open afterwards, which keeps the program reading: it
    // has made its copy and waits for more when the signal comes.
    const std::string first = fixture::worked_example_text().substr(0, 100);
    ASSERT_EQ(::write(feed[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    signal_when(copying, signal, [&] { return !fs::is_empty(scratch); });
    ::close(feed[1]);
  }
  // The private directory that a save to the standard output is made in,
  // while its copy out waits on a pipe no one reads.
  const std::string large = path("large.graph");
  // The text of 5000 arcs is much larger than what a pipe holds. The program therefore stops in
  // the middle of writing its output, with the private directory still there, for as long as no
  // one reads.
  ASSERT_EQ(run({"generate", "--nodes", "1000", "--arcs", "5000", large}).status, 0);
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    int drain[2];
    ASSERT_EQ(::pipe(drain), 0);
    const pid_t saving = start({"convert", large, "-"}, null, drain[1], {drain[0]}, signal);
    ::close(drain[1]);
    // The signal is sent when a directory inside the temporary one holds out.graph, which shows
    // that the save has begun there. The reading end must remain open until the program has ended;
    // without a reader the write would raise SIGPIPE and end the program by another signal than
    // the one under test.
    signal_when(saving, signal, [&] {
      for (const fs::directory_entry &entry : fs::directory_iterator(scratch)) {
        if (fs::exists(entry.path() / "out.graph")) return true;
      }
      return false;
    });
    ::close(drain[0]);
  }
  ::close(null);

  // Failures: the standard input closed (the copy would be descriptor 0
  // and read itself), a directory, and more than the limit.
  const std::string big(3000, '\n');
  // The cases go through a shell because spawn() always connects a regular file to standard input.
  // The shell's own syntax closes it, makes it a directory or opens a file of 3000 line ends,
  // which is more than the 1024 bytes that the last case allows.
  struct Case {
    const char *what;
    std::vector<std::string> args;
    std::string shell_input;  // how the shell gives the standard input
    std::string err;
  };
  const std::vector<Case> cases = {
      {"closed", {"info", "-"}, "<&-", "graphfile: cannot read \"standard input\": Bad file descriptor\n"},
      {"a directory", {"info", "-"}, "< /", "graphfile: cannot read \"standard input\": Is a directory\n"},
      {"over the limit",
       {"convert", "--max-size", "1K", "-", path("o.graph")},
       "< " + write("big.graph", big),
       "graphfile: standard input: the input is larger than 1024 bytes, the most a graph file is copied with\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The word after the command text becomes $0 in the shell, so the program's path need not be
    // quoted into the text. The arguments are put between single quotes, which works as long as
    // none of them holds one.
    std::string command = "\"$0\"";
    for (const std::string &arg : c.args) command += " '" + arg + "'";
    const Result r = spawn("/bin/sh", {"-c", command + " " + c.shell_input, GRAPHFILE_CLI}, dir.path(), "",
                           {"TMPDIR=" + scratch.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(fs::is_empty(scratch)) << fixture::entries(scratch).front();
  }
  EXPECT_FALSE(fs::exists(path("o.graph")));
}

TEST_F(Faults, ExportTakesItsFormatFromTheExtensionAndRefusesAContradiction) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  // An extension decides the format without regard to case, so .GraphML works like .graphml. When
  // the option and the extension disagree the program does not choose: it ends with status 2 and
  // makes no file, which the list of absent files checks.
  const std::vector<CommandCase> cases = {
      {"by .dot", {"export", "@worked.graph", "@out.dot"}, "", 0, "", ""},
      {"by .gv", {"export", "@worked.graph", "@out.gv"}, "", 0, "", ""},
      {"by .GraphML", {"export", "@worked.graph", "@out.GraphML"}, "", 0, "", ""},
      {"nothing to go by", {"export", "@worked.graph", "@out.txt"}, "", 2, "", "--to is required", {"out.txt"}},
      {"a dash needs --to", {"export", "@worked.graph", "-"}, "", 2, "", "--to is required"},
      {"--to against the extension",
       {"export", "--to", "dot", "@worked.graph", "@x.graphml"},
       "",
       2,
       "",
       "--to dot does not agree with OUT's extension .graphml",
       {"x.graphml"}},
      {"--format against the extension",
       {"draw", "--format", "svg", "@worked.graph", "@x.png"},
       "",
       2,
       "",
       "--format svg does not agree with OUT's extension .png",
       {"x.png"}},
  };
  run_cases(cases);
  EXPECT_TRUE(contains(fixture::read_file(path("out.dot")), "digraph"));
  EXPECT_TRUE(contains(fixture::read_file(path("out.gv")), "digraph"));
  EXPECT_TRUE(contains(fixture::read_file(path("out.GraphML")), "<graphml"));
}

TEST_F(Faults, HelpAndShortOptions) {
  const Result overview = run({"--help"});
  EXPECT_TRUE(contains(overview.out, "\n  import [-f|--from FORMAT] ")) << overview.out;
  const Result help_help = run({"help", "--help"});
  EXPECT_EQ(help_help.status, 0);
  EXPECT_EQ(help_help.out, overview.out);
  // Short options and bundled flags do what the long ones do.
  const Result long_form = run({"generate", "--nodes", "9", "--arcs", "4", "--seed", "3", "--undirected", "-"});
  const Result short_form = run({"generate", "-n9", "-a", "4", "-s", "3", "-u", "-"});
  EXPECT_EQ(short_form.status, 0) << short_form.err;
  EXPECT_EQ(short_form.out, long_form.out);
  const std::string in = write("worked.graph", fixture::worked_example_text());
  EXPECT_EQ(run({"info", "-j", in}).out, run({"info", "--json", in}).out);
  // Two flags in one word: j is known and z is not. The message must name "-z", the flag at fault,
  // and not the whole word as it was typed.
  const Result unknown = run({"info", "-jz", in});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(contains(unknown.err, "unknown option \"-z\"")) << unknown.err;
}

TEST_F(Faults, InfoJsonHoldsTheFactsOfInfo) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  const Result r = run({"info", "--json", in, in});
  EXPECT_EQ(r.status, 0);
  const std::string one =
      "{\"file\": \"" + in +
      "\", \"name\": \"worked\", \"directed\": true, \"graph_type\": 1, \"default_node_diameter\": 20, "
      "\"default_node_border\": 2, \"default_arc_width\": 1, \"default_hilited_arc_width\": 3, \"default_font_size\": "
      "12, \"nodes\": 2, \"arcs\": 1, \"sources\": [\"A\"], \"sinks\": [], \"other_types\": 0, \"total_demand\": -0.5, "
      "\"largest_in_degree\": {\"degree\": 1, \"node\": \"B\"}, \"largest_out_degree\": {\"degree\": 1, \"node\": "
      "\"A\"}, \"self_loops\": 0, \"parallel_arcs\": 0}\n";
  // The same file is given twice and gives the same object twice, one to a line, with no blank
  // line between them as in the plain form. A reader can therefore take the output line by line.
  EXPECT_EQ(r.out, one + one);
  const Result odd = run({"info", "-j", save(named({"q\"uote", "back\\slash", "bell\x07", "latin\xE9"}), "odd.graph")});
  EXPECT_TRUE(contains(odd.out, "\"q\\\"uote\"")) << odd.out;
  EXPECT_TRUE(contains(odd.out, "\"back\\\\slash\"")) << odd.out;
  EXPECT_TRUE(contains(odd.out, "bell\\u0007")) << odd.out;
}

TEST_F(Faults, InfoAddsTheDemandsAsTheDecimalsTheFileHolds) {
  // Added one by one, these doubles give 0.30000000000000004 and
  // -38188.44000000021.
  const std::vector<std::pair<std::vector<double>, std::string>> cases = {
      {{0.1, 0.2}, "0.3"},
      {{-30000.11, -8188.33, 0}, "-38188.44"},
      {{1e-300, 1}, "1"},
      {{0.5, 0.25, 0.125}, "0.875"},
  };
  for (const auto &[demands, total] : cases) {
    SCOPED_TRACE(total);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < demands.size(); ++i) names.push_back("n" + std::to_string(i));
    gfprog::Graph g = named(names);
    // The names are made to match the number of demands, so the replaced vector has as many
    // entries as the graph has nodes. named() would otherwise have set its own demands, 0, 0.25
    // and so on. The JSON and the plain form must agree on the total.
    g.demand = demands;
    const std::string in = save(g, "demands.graph");
    EXPECT_TRUE(contains(run({"info", "-j", in}).out, "\"total_demand\": " + total + ","))
        << run({"info", "-j", in}).out;
    EXPECT_TRUE(contains(run({"info", in}).out, "total demand: " + total + "\n"));
  }
}

TEST_F(Faults, GraphmlUsesTheSharedNames) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  const std::string graphml = run({"export", in, "-t", "graphml", "-"}).out;
  // The worked example has the colour index 0 throughout, which is written as the fill #000000
  // beside it. The keys carry a prefix by element, g, n or e, because an id must be unique in the
  // document while nodes and edges both have a fill.
  for (const char *part : {"<key id=\"g_graph_type\" for=\"graph\" attr.name=\"graph_type\" attr.type=\"int\"/>",
                           "<key id=\"n_name\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>",
                           "<key id=\"n_fill\" for=\"node\" attr.name=\"fill\" attr.type=\"string\"/>",
                           "<key id=\"e_fill\" for=\"edge\" attr.name=\"fill\" attr.type=\"string\"/>",
                           "<data key=\"n_name\">A</data>", "<data key=\"n_fill\">#000000</data>"}) {
    EXPECT_TRUE(contains(graphml, part)) << part;
  }
  // The kind of graph is carried by the number graph_type, so no second attribute may say the same
  // under another name.
  EXPECT_FALSE(contains(graphml, "attr.name=\"directed\""));
  const std::string dot = run({"export", in, "-t", "dot", "-"}).out;
  for (const char *part : {"layout=nop", "margin=0", "graph_type=1", "xlabel=\"A\"", "fill=\"#000000\"",
                           "color_index=0", ", width=1, hiwidth=3", "weight=\"1\""}) {
    EXPECT_TRUE(contains(dot, part)) << part << "\n" << dot;
  }
  // A node's name is its id and xlabel: pydot refuses a node attribute "name".
  EXPECT_FALSE(contains(dot, "name=\"A\"")) << dot;
}

TEST_F(Faults, ImportWarnsOfEveryLossAndTakesNamesFromAnotherAttribute) {
  const std::string document =
      "<?xml version=\"1.0\"?>\n<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
      "<key id=\"l\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>\n"
      "<key id=\"el\" for=\"edge\" attr.name=\"label\" attr.type=\"string\"/>\n"
      "<key id=\"f\" for=\"node\" attr.name=\"fill\" attr.type=\"string\"/>\n"
      "<key id=\"c\" for=\"edge\" attr.name=\"cost\" attr.type=\"double\"/>\n"
      "<graph edgedefault=\"directed\">\n"
      "<node id=\"0\"><data key=\"l\">Paris</data><data key=\"f\">#ab0001</data></node>\n"
      "<node id=\"1\"><data key=\"l\">Lyon</data><data key=\"f\">#5555ff</data></node>\n"
      "<edge source=\"0\" target=\"1\"><data key=\"el\">A6</data><data key=\"c\">0.1234567891</data></edge>\n"
      "</graph></graphml>\n";
  const std::string in = write("yed.graphml", document);
  const Result r = run({"import", "--name-attr", "label", in, path("yed.graph")});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each note belongs to one loss in the document. No node has a position, the cost 0.1234567891
  // has ten digits where a .graph file keeps seven, and #ab0001 is not in the palette, whose red
  // is #aa0000.
  for (const char *note : {"graphfile: warning: ", "2 nodes had no position", "1 real was rounded to 7 significant",
                           "fill colours outside the 16-colour palette were given the nearest"}) {
    EXPECT_TRUE(contains(r.err, note)) << note << "\n" << r.err;
  }
  std::size_t lines = 0;
  // Counts the warnings and compares them with the number of lines. Equal numbers mean that each
  // line of standard error carries the prefix, so no note runs over into a second line and nothing
  // else is printed.
  for (std::size_t at = r.err.find("graphfile: warning: "); at != std::string::npos;
       at = r.err.find("graphfile: warning: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, static_cast<std::size_t>(std::count(r.err.begin(), r.err.end(), '\n'))) << r.err;
  const gfprog::Graph g = load(path("yed.graph"));
  // The names come from the label attribute and not from the ids 0 and 1, and the edge's from its
  // own label. The colours are the nearest in the palette: #ab0001 becomes index 4, red, and
  // #5555ff index 9.
  EXPECT_EQ(g.node_name, (std::vector<std::string>{"Paris", "Lyon"}));
  EXPECT_EQ(g.node_color, (std::vector<int>{4, 9}));
  EXPECT_EQ(g.arc_name, (std::vector<std::string>{"A6"}));
  const Result quiet = run({"import", "-q", "--name-attr", "label", in, path("yed.graph")});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(Faults, OutputsKeepLinksAndModes) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  write("real.dot", "old");
  // The link's target is relative and is looked up from the directory of the link. An export to
  // the link must change real.dot and leave the link a link; replacing the name itself by a new
  // file would turn link.dot into a regular file and leave the old text in real.dot.
  fs::create_symlink("real.dot", dir / "link.dot");
  write("priv.graphml", "old");
  fs::permissions(dir / "priv.graphml", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(run({"export", in, path("link.dot")}).status, 0);
  EXPECT_EQ(run({"export", in, path("priv.graphml")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "link.dot"));
  EXPECT_TRUE(contains(fixture::read_file(path("real.dot")), "digraph"));
  // The mode set above lets the owner alone read and write. An output written as a new file with
  // the usual mode would become readable to others, so the old file's mode has to be carried over.
  EXPECT_EQ(fs::status(dir / "priv.graphml").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(contains(fixture::read_file(path("priv.graphml")), "<graphml"));
#ifdef GRAPHFILE_DRAWS
  write("priv.svg", "old");
  fs::permissions(dir / "priv.svg", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("priv.svg", dir / "shown.svg");
  EXPECT_EQ(run({"draw", in, path("shown.svg")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "shown.svg"));
  EXPECT_EQ(fs::status(dir / "priv.svg").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(contains(fixture::read_file(path("priv.svg")), "</svg>"));
#endif
  // Nothing is left beside them.
  EXPECT_EQ(fixture::entries(dir.path()).size(), 4u + (fs::exists(dir / "priv.svg") ? 2u : 0u));
}

TEST_F(Faults, OutputsFollowNoOtherUsersLinkInASharedDirectory) {
  // In a sticky directory that everyone may write, an output follows a
  // link only of the process's user or of the directory's owner, as the
  // library's saves do: another user's link planted there leaves the file
  // it leads to as it was.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  const std::string in = write("worked.graph", fixture::worked_example_text());
  fs::create_directory(dir / "shared");
  fs::permissions(dir / "shared", fs::perms::all | fs::perms::sticky_bit);
  write("mine.dot", "old");
  const fs::path link = dir / "shared" / "planted.dot";
  fs::create_symlink("../mine.dot", link);
  constexpr uid_t nobody = 65534;
  // lchown changes the link itself and not the file behind it. mine.dot thus still belongs to the
  // user of the test, and the refusal can have no other cause than the owner of the link.
  ASSERT_EQ(::lchown(link.c_str(), nobody, nobody), 0);
  const Result refused = run({"export", in, link.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "graphfile: cannot write \"" + link.string() + "\": Permission denied\n");
  EXPECT_EQ(fixture::read_file(path("mine.dot")), "old");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fixture::entries(dir / "shared"), std::vector<std::string>{"planted.dot"});
  // The directory's owner's link is followed.
  ASSERT_EQ(::lchown(link.c_str(), ::geteuid(), ::getegid()), 0);
  EXPECT_EQ(run({"export", in, link.string()}).status, 0);
  EXPECT_TRUE(contains(fixture::read_file(path("mine.dot")), "digraph"));
  EXPECT_TRUE(fs::is_symlink(link));

  // The rule holds for a link the path goes through as a directory, for
  // every command that writes a file.
  fs::create_directory(dir / "real");
  const fs::path through = dir / "shared" / "evildir";
  // Here the foreign link is in the middle of the path and not at its end, so a check of the last
  // name alone would miss it. The target is a directory of the test's user, in which a write would
  // succeed if the link were followed.
  fs::create_symlink("../real", through);
  ASSERT_EQ(::lchown(through.c_str(), nobody, nobody), 0);
  std::vector<std::vector<std::string>> writers = {{"export", in, (through / "v.dot").string()},
                                                   {"convert", in, (through / "v.graph").string()}};
#ifdef GRAPHFILE_DRAWS
  writers.push_back({"draw", in, (through / "v.svg").string()});
#endif
  for (const std::vector<std::string> &args : writers) {
    SCOPED_TRACE(args[0]);
    const Result r = run(args);
    EXPECT_EQ(r.status, 1);
    // The commands word their messages differently, so the check asks for the link's path and no
    // more. The final look into the real directory is what counts: no command may have left a file
    // there.
    EXPECT_NE(r.err.find(through.string()), std::string::npos) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(dir / "real")) << "a file was written through the planted link";
}

TEST_F(Faults, GenerateSpreadsLargeGraphsOverALargerCanvas) {
  // 9899 and 22136 are 70 times the square root of the number of nodes, rounded. For 200 nodes
  // that would give 990, and the side expected is 1000. There are no arcs, which keeps the largest
  // case quick.
  for (const auto &[nodes, side] : std::vector<std::pair<int, int>>{{200, 1000}, {20000, 9899}, {100000, 22136}}) {
    SCOPED_TRACE(nodes);
    const gfprog::Graph g = gfprog::generate({nodes, 0, 1, true});
    const int largest = std::max(*std::max_element(g.node_x.begin(), g.node_x.end()),
                                 *std::max_element(g.node_y.begin(), g.node_y.end()));
    EXPECT_LE(largest, side);
    // Positions are spread at random, so the largest of them need not touch the side. It must come
    // within one percent of it, which shows that the whole canvas is used and not just a part.
    EXPECT_GE(largest, side * 99 / 100);
  }
}

#ifdef GRAPHFILE_DRAWS
TEST_F(Faults, DrawingsOfNodesFarApartHaveSaneSizesAndFailuresAreMessages) {
  // Two nodes are near each other and the third is a million units or more away. Drawn at one
  // scale, such a graph is a very long and flat picture, which is what the checks below are about.
  const auto far = [&](int x, const std::string &name) {
    gfprog::Graph g;
    g.add_node("near", 0, 0, 50, 2, 20, 2, 12, 0);
    g.add_node("next", 0, 100, 60, 3, 20, 2, 12, 0);
    g.add_node("far", 0, x, 50, 4, 20, 2, 12, 0);
    g.add_arc("a", 1, 3, 0, 1, 3, 12, 0, 0, 0, 0, 0, 0, 0);
    return save(g, name);
  };
  for (const int x : {1000000, 10000000}) {
    SCOPED_TRACE(x);
    const std::string in = far(x, "far" + std::to_string(x) + ".graph");
    for (const char *kind : {"png", "pdf", "svg"}) {
      SCOPED_TRACE(kind);
      const std::string out = in + "." + kind;
      const Result r = run({"draw", in, out});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(contains(r.err, "graphfile: note: ")) << r.err;
      EXPECT_GT(fs::file_size(out), 100u);
    }
    const auto png = png_size(fixture::read_file(in + ".png"));
    // Shrinking a width of 1000000 to 8192 by one factor would leave well under a pixel of the few
    // dozen units of height. The picture must nevertheless be at least 20 pixels high, so width
    // and height cannot simply be scaled down together.
    EXPECT_LE(png.first, 8192);
    EXPECT_GE(png.second, 20) << "a picture one pixel high";
  }
  // PDF pages are the size of the SVG pictures.
  const std::string sample = std::string(GRAPHFILE_SOURCE_DIR) + "/samples/transport.graph";
  ASSERT_EQ(run({"draw", sample, path("t.svg")}).status, 0);
  ASSERT_EQ(run({"draw", sample, path("t.pdf")}).status, 0);
  const auto svg = svg_size(fixture::read_file(path("t.svg")));
  // A PDF page gives its size in points in its MediaBox, the same unit as the SVG. The tolerance
  // of 1.5 allows for rounding to whole points.
  static const std::regex media(R"(/MediaBox \[ *0 0 ([0-9.]+) ([0-9.]+) *\])");
  std::smatch m;
  const std::string pdf = fixture::read_file(path("t.pdf"));
  ASSERT_TRUE(std::regex_search(pdf, m, media));
  EXPECT_NEAR(std::stod(m[1]), svg.first, 1.5);
  EXPECT_NEAR(std::stod(m[2]), svg.second, 1.5);
  // Graphviz without its plugins: a whole message that says what is missing
  // and where it comes from.
  const Result missing = run({"draw", sample, path("none.svg")}, "", {"GVBINDIR=" + path("no-plugins")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.err, "plugins are missing or not registered")) << missing.err;
  EXPECT_TRUE(contains(missing.err, "libgvc6")) << missing.err;
  EXPECT_FALSE(fs::exists(path("none.svg")));
}

TEST_F(Faults, DrawChoosesLabelsAndLayouts) {
  // Above 300 nodes names are left out by default, and a note says so.
  gfprog::GenerateOptions many;
  // 301 is the first count above the limit of 300, so a limit that is off by one would show names
  // here.
  many.nodes = 301, many.arcs = 10;
  const std::string big = save(gfprog::generate(many), "big.graph");
  const Result quiet_default = run({"draw", big, path("big.svg")});
  EXPECT_EQ(quiet_default.status, 0);
  EXPECT_TRUE(contains(quiet_default.err, "graphfile: note: ")) << quiet_default.err;
  const auto texts = [&](const std::string &svg) {
    std::size_t n = 0;
    for (std::size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(texts(fixture::read_file(path("big.svg"))), 0u);
  const std::string small = save(named({"p", "q", "r"}), "small.graph");
  // The small graph is a ring of three nodes and three arcs, so the counts are 3 for one kind and
  // 6 for both. -q is given, so that a note about labels cannot disturb the check of standard
  // error.
  const std::vector<std::pair<std::string, std::size_t>> label_cases = {
      {"all", 6}, {"nodes", 3}, {"arcs", 3}, {"none", 0}};
  for (const auto &[labels, count] : label_cases) {
    SCOPED_TRACE(labels);
    const Result r = run({"draw", "-q", "--labels", labels, small, path("s.svg")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(texts(fixture::read_file(path("s.svg"))), count);
  }
  EXPECT_EQ(run({"draw", "--labels", "some", small, path("s.svg")}).status, 2);
  // Every node at one place: a layout engine spreads them (a note says
  // which); --layout picks one, and a PNG without labels is drawn too.
  gfprog::Graph stacked = named({"a", "b", "c", "d"});
  for (int i = 0; i < 4; ++i)
    stacked.node_x[static_cast<std::size_t>(i)] = stacked.node_y[static_cast<std::size_t>(i)] = 7;
  const std::string in = save(stacked, "stacked.graph");
  for (const char *layout : {"", "neato", "sfdp", "circo", "dot", "stored"}) {
    SCOPED_TRACE(layout);
    std::vector<std::string> args = {"draw", "-l", "none", in, path("stacked.png")};
    // The option goes after "draw", which must stay the first word. An empty layout stands for the
    // run without the option, which has to spread the nodes as the named engines do.
    if (*layout != '\0') args.insert(args.begin() + 1, {"--layout", layout});
    const Result r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto size = png_size(fixture::read_file(path("stacked.png")));
    // "stored" keeps the positions, so the four nodes cover one another and the picture is as
    // small as one node with its margin. In the other cases the area must exceed 80 by 80, because
    // a row of nodes could be wide and still low.
    if (std::string(layout) == "stored") {
      EXPECT_LT(size.first, 80) << "four nodes on one spot";
    } else {
      EXPECT_GT(size.first * size.second, 80.0 * 80) << "the engine left the nodes on one spot";
    }
  }
  EXPECT_TRUE(contains(run({"draw", in, path("s.svg")}).err, "laid out by neato"));
  // --scale, --dpi and --size change the picture's size.
  const std::string two = save(named({"left", "right"}), "two.graph");
  // Draws the same two nodes with the options given and returns the size of the result. The
  // options are taken by value since the command and the two file names are added around them.
  const auto png_of = [&](std::vector<std::string> options) {
    options.insert(options.begin(), "draw");
    options.push_back(two);
    options.push_back(path("two.png"));
    EXPECT_EQ(run(options).status, 0);
    return png_size(fixture::read_file(path("two.png")));
  };
  const auto plain = png_of({"-l", "none"});
  // Twice the scale: twice the 40 units between the nodes, and twice their
  // 20-point diameter.
  EXPECT_NEAR(png_of({"-l", "none", "--scale", "2"}).first - plain.first, 40 + 20, 4);
  // 144 dots an inch are twice the 72 points of an inch, so everything doubles, the margin
  // included. That is the difference from --scale above, where just the distances and the node
  // sizes grow. --size is an upper bound in pixels.
  EXPECT_NEAR(png_of({"-l", "none", "--dpi", "144"}).first, 2 * plain.first, 3);
  EXPECT_LE(png_of({"-l", "none", "--size", "50"}).first, 50);
}
#endif

#ifndef GRAPHFILE_DRAWS
TEST_F(Faults, WithoutGraphvizDrawSaysSo) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  const Result r = run({"draw", in, path("out.svg")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "built without Graphviz")) << r.err;
  EXPECT_FALSE(fs::exists(path("out.svg")));
  EXPECT_EQ(run({"export", in, path("out.dot")}).status, 0);
}
#endif

// ---------------------------------------------------------------------------
// Rough edges of the program
// ---------------------------------------------------------------------------

TEST_F(Faults, AnInputWithoutAKnownExtensionIsReadInTheFormatItsFirstBytesShow) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  const std::string gml = run({"export", "-t", "gml", in, "-"}).out;
  const std::string json = run({"export", "-t", "json", in, "-"}).out;
  // -q because this format cannot hold everything and the export would print notes. The run is
  // still wanted for its output.
  const std::string pajek = run({"export", "-q", "-t", "pajek", in, "-"}).out;
  ASSERT_TRUE(gml.starts_with("graph [")) << gml;
  // The extension .txt says nothing about the format, so the program has to look at the first
  // bytes, as it does for standard input. An edge list has no such mark, and the case for it
  // expects a question for --from instead of a guess.
  write("worked.txt", gml);
  const std::vector<CommandCase> cases = {
      {"GML on standard input", {"import", "-", "@gml.graph"}, gml, 0, "", ""},
      {"JSON on standard input", {"import", "-", "@json.graph"}, json, 0, "", ""},
      {"Pajek on standard input", {"import", "-q", "-", "@pajek.graph"}, pajek, 0, "", ""},
      {"a CSV table of arcs", {"import", "-q", "-", "@csv.graph"}, "source,target\r\na,b\r\n", 0, "", ""},
      {"GML in a file of another extension", {"import", "@worked.txt", "@txt.graph"}, "", 0, "", ""},
      {"GML into convert", {"convert", "-", "@convert.json"}, gml, 0, "", ""},
      {"a .graph file into convert still", {"convert", "-", "@copy.graph"}, fixture::worked_example_text(), 0, "", ""},
      {"an edge list cannot be told",
       {"import", "-", "@edges.graph"},
       "a b {'weight': 1.0}\n",
       2,
       "",
       "the format of standard input cannot be told from its first bytes: give --from",
       {"edges.graph"}},
      {"--from still decides", {"import", "--from", "edgelist", "-q", "-", "@edges.graph"}, "a b {}\n", 0, "", ""},
  };
  run_cases(cases);
  for (const char *name : {"gml.graph", "json.graph", "pajek.graph", "txt.graph"}) {
    // Only the names are compared: the formats differ in what else they keep, but each has to
    // recognise both nodes in their order.
    EXPECT_EQ(load(path(name)).node_name, load(in).node_name) << name;
  }
  EXPECT_TRUE(fixture::read_file(path("convert.json")).starts_with("{\"directed\": true"));
  EXPECT_EQ(load(path("csv.graph")).node_name, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Faults, ADirectoryAsInputGetsOneMessageWhateverTheCommand) {
  fs::create_directory(dir / "d");
  fs::create_directory(dir / "e.graph");
  fs::create_directory(dir / "f.gml");
  std::vector<CommandCase> cases;
  // Each pair is the name typed and the name the message must show. "e" does not exist, and is
  // completed to e.graph, which does, so the message names that one. "d" exists as it is and is
  // not completed.
  for (const auto &[name, shown] : std::vector<std::pair<std::string, std::string>>{
           {"d", "d"}, {"e", "e.graph"}, {"e.graph", "e.graph"}, {"f.gml", "f.gml"}}) {
    const std::string message = "cannot read \"" + path(shown) + "\": it is a directory";
    for (const std::vector<std::string> &command :
         std::vector<std::vector<std::string>>{{"info", "@" + name},
                                               {"convert", "@" + name, "@x.graph"},
                                               {"export", "-t", "gml", "@" + name, "@x.gml"},
                                               {"import", "@" + name, "@x.graph"},
                                               {"draw", "@" + name, "@x.svg"}}) {
      if (command[0] == "import" && shown == "e.graph") continue;  // import takes no .graph file
      // Every command must give the same text after the prefix, whatever it does with its input
      // later. The three possible outputs are listed for each case, so that none of them is made
      // by any command.
      cases.push_back(
          {command[0] + " " + name, command, "", 1, "", "graphfile: " + message + "\n", {"x.graph", "x.gml", "x.svg"}});
    }
  }
  run_cases(cases);
}

#ifdef GRAPHFILE_DRAWS
TEST_F(Faults, AnSvgPictureWithoutLabelsHasEveryNodeAndArc) {
  gfprog::GenerateOptions options;
  options.nodes = 400, options.arcs = 1200;
  for (const bool directed : {true, false}) {
    SCOPED_TRACE(directed);
    options.directed = directed;
    gfprog::Graph g = gfprog::generate(options);
    // The added loop makes 1201 arcs. It needs a shape of its own in the picture, and it is the
    // arc that gets no arrowhead, which the upper bound below depends on.
    g.add_arc("loop", 1, 1, 0, 1, 3, 12, 0, 0, 0, 0, 0, 0, 0);
    const std::string in = save(g, "g.graph"), out = path("g.svg");
    const Result r = run({"draw", in, out});  // above 300 nodes: no labels
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = fixture::read_file(out);
    const auto count = [&](const std::string &part) {
      std::size_t n = 0;
      for (std::size_t at = svg.find(part); at != std::string::npos; at = svg.find(part, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("class=\"node\""), static_cast<std::size_t>(g.node_count()));
    EXPECT_EQ(count("class=\"edge\""), static_cast<std::size_t>(g.arc_count()));
    // An arrowhead for every arc of a directed graph that is not a loop.
    if (directed) {
      // With 1201 arcs the count has to lie above 1080 and below 1201. The upper bound is strict
      // because of the loop. An undirected graph has no arrowheads, and since no other shape is a
      // polygon, the count there must be zero.
      EXPECT_GT(count("<polygon "), static_cast<std::size_t>(g.arc_count()) * 9 / 10);
      EXPECT_LT(count("<polygon "), static_cast<std::size_t>(g.arc_count()));
    } else {
      EXPECT_EQ(count("<polygon "), 0u);
    }
    EXPECT_GT(svg_size(svg).first, 100);
    EXPECT_EQ(run({"draw", "-q", "--format", "svg", in, "-"}).out, svg);
#ifdef GRAPHFILE_XMLLINT
    const Result lint = spawn(GRAPHFILE_XMLLINT, {"--noout", "--nonet", out}, dir.path());
    EXPECT_EQ(lint.status, 0) << lint.err;
#endif
  }
}

TEST_F(Faults, DrawWritesNoBinaryPictureToATerminal) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  // A pseudo-terminal: this side is held by the test, and the other side, opened by its name in
  // the child, looks like a real terminal to the program. O_NOCTTY keeps it from becoming the
  // controlling terminal of either process.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const std::string pts = ::ptsname(terminal);
  for (const char *format : {"png", "pdf", "svg"}) {
    SCOPED_TRACE(format);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, pts.c_str(), O_WRONLY | O_NOCTTY, 0);
    const std::string err = path("err");
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words = {GRAPHFILE_CLI, "draw", "-q", "--format", format, in, "-"};
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, GRAPHFILE_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // What the program shows on the terminal, read while it runs.
    std::string shown;
    int status = 0;
    // The terminal must be emptied while the program runs, since it holds little and the program
    // would block on a long SVG. Reading must not block either, as the program may print nothing.
    // So each round reads until nothing is left, and then looks whether the program has ended.
    for (;;) {
      char buffer[4096];
      const int flags = ::fcntl(terminal, F_GETFL);
      ::fcntl(terminal, F_SETFL, flags | O_NONBLOCK);
      const ssize_t got = ::read(terminal, buffer, sizeof buffer);
      if (got > 0) shown.append(buffer, static_cast<std::size_t>(got));
      if (got > 0) continue;
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      ::usleep(10000);
    }
    const std::string message = fixture::read_file(err);
    // SVG is text and may be shown. The two binary formats must be refused with status 1 before a
    // single byte of the picture is written, so neither signature may appear in what the terminal
    // received.
    if (std::string(format) == "svg") {
      EXPECT_EQ(WEXITSTATUS(status), 0) << message;
      EXPECT_TRUE(contains(shown, "<svg")) << shown.substr(0, 200);
    } else {
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_TRUE(contains(message, "picture is not written to a terminal")) << message;
      EXPECT_FALSE(contains(shown, "PNG") || contains(shown, "%PDF")) << shown.substr(0, 200);
    }
  }
  ::close(terminal);
}
#endif

TEST_F(Faults, HelpFitsEightyColumnsAndTheManualHasItsSections) {
  std::vector<std::vector<std::string>> asked = {{"--help"}};
  for (const char *command : {"info", "check", "convert", "generate", "export", "import", "draw"}) {
    asked.push_back({command, "--help"});
  }
  for (const std::vector<std::string> &args : asked) {
    SCOPED_TRACE(args[0]);
    const Result r = run(args);
    EXPECT_EQ(r.status, 0);
    std::size_t start = 0;
    while (start < r.out.size()) {
      // The search gives npos for a last line without a line end, and the smaller of the two is
      // then the end of the text. Otherwise the length would be enormous and the check would fail
      // for a short line.
      const std::size_t end = std::min(r.out.find('\n', start), r.out.size());
      EXPECT_LE(end - start, 80u) << r.out.substr(start, end - start);
      start = end + 1;
    }
  }
  // DOT is written by export, not read only.
  EXPECT_FALSE(contains(run({"export", "--help"}).out, "(.dot, .gv, read only)"));
  const std::string manual = fixture::read_file(fs::path(GRAPHFILE_CLI).parent_path() / "graphfile.1");
  // Each search starts where the last heading was found, so the sections must be there in this
  // order and not just somewhere. A missing one leaves the position as it is, so that the rest are
  // still checked and one gap gives one failure.
  std::size_t at = 0;
  for (const char *section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES"}) {
    const std::size_t found = manual.find(std::string("\n.SH ") + section + "\n", at);
    EXPECT_NE(found, std::string::npos) << section;
    if (found != std::string::npos) at = found;
  }
  // Options are tagged paragraphs, not lines of a block kept as it is.
  EXPECT_TRUE(contains(manual, ".TP\n.B \\-l, \\-\\-labels all|nodes|arcs|none\n"));
}

#ifdef GRAPHFILE_DRAWS
TEST_F(Faults, LayoutsKeepNodesApartAndGraphvizAttributesPassThrough) {
  // A star of 149 arcs, every node at one place: neato (the default then)
  // and sfdp put the leaves on a circle too small for them unless overlaps
  // are removed.
  std::vector<std::string> names = {"hub"};
  for (int i = 1; i <= 149; ++i) names.push_back("leaf" + std::to_string(i));
  gfprog::Graph star;
  for (const std::string &name : names) star.add_node(name, 0, 5, 5, 0, 20, 2, 12, 0);
  // The arcs lead from node 1, the hub, to the nodes 2 to 150, so there are 149 of them. All nodes
  // have the position (5, 5), so no stored position can help the layout.
  for (int i = 2; i <= 150; ++i) star.add_arc("spoke" + std::to_string(i), 1, i, 0, 1, 3, 12, 0, 0, 0, 0, 0, 0, 0);
  const std::string in = save(star, "star.graph");
  static const std::regex circle(R"re(<circle class="node" cx="([-0-9.]+)" cy="([-0-9.]+)" r="([0-9.]+)")re");
  for (const char *layout : {"neato", "sfdp"}) {
    SCOPED_TRACE(layout);
    const Result r = run({"draw", "-q", "-l", "none", "-L", layout, in, path("star.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string svg = fixture::read_file(path("star.svg"));
    std::vector<std::array<double, 3>> nodes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator(); ++it) {
      nodes.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3])});
    }
    ASSERT_EQ(nodes.size(), 150u);
    int overlapping = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      for (std::size_t j = i + 1; j < nodes.size(); ++j) {
        // Two circles touch when their centres are as far apart as the sum of the radii. The
        // factor 0.9 forgives a slight overlap: with two radii of 10 points, a distance under 18
        // counts. All 11175 pairs of the 150 nodes are compared.
        const double apart = std::hypot(nodes[i][0] - nodes[j][0], nodes[i][1] - nodes[j][1]);
        if (apart < 0.9 * (nodes[i][2] + nodes[j][2])) ++overlapping;
      }
    }
    EXPECT_EQ(overlapping, 0);
  }
  // -G, -N and -E reach Graphviz, over what the program sets.
  const Result given = run({"draw", "-q", "-l", "none", "-G", "bgcolor=#abcdef", "-N", "fillcolor=#123456",
                            "--edge-attr=color=#654321", "-E", "penwidth=3", in, "-", "--format", "svg"});
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_TRUE(contains(given.out, "fill=\"#abcdef\"")) << given.out.substr(0, 800);
  EXPECT_TRUE(contains(given.out, "fill=\"#123456\""));
  EXPECT_TRUE(contains(given.out, "stroke=\"#654321\" stroke-width=\"3\""));
  const Result bad = run({"draw", "-G", "bgcolor", in, path("x.svg")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(contains(bad.err, "--graph-attr takes NAME=VALUE, not \"bgcolor\"")) << bad.err;
}

TEST_F(Faults, DrawShowsTheArcsNamesOnlyWhenTheyWereNotMadeUp) {
  const auto texts = [](const std::string &svg) {
    std::size_t n = 0;
    for (std::size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) ++n;
    return n;
  };
  gfprog::GenerateOptions small;
  small.nodes = 5, small.arcs = 7;
  const gfprog::Graph generated = gfprog::generate(small);  // arcs a1..a7
  // One arc name that does not follow the pattern a1, a2 and so on is enough to show all of them.
  // The generated graph has 5 texts, for its nodes alone; the other has 12, which is 5 nodes and 7
  // arcs.
  gfprog::Graph renamed = generated;
  renamed.arc_name[3] = "bridge";
  for (const auto &[name, graph, count] : std::vector<std::tuple<std::string, gfprog::Graph, std::size_t>>{
           {"made up", generated, 5}, {"named", renamed, 12}}) {
    SCOPED_TRACE(name);
    const Result r = run({"draw", "-q", save(graph, "g.graph"), path("g.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(texts(fixture::read_file(path("g.svg"))), count);
  }
}
#endif

// Runs the program with standard error on a terminal and standard input a
// pipe that is written only after `delay`: what the terminal showed.
std::string shown_on_a_terminal(const std::vector<std::string> &args, const std::string &input,
                                std::chrono::milliseconds delay) {
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  // The failures return a text, since this is a plain function and not a test. It differs from
  // everything the callers expect, so their checks fail and print it.
  if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return "(no terminal)";
  const std::string pts = ::ptsname(terminal);
  int fds[2];
  if (::pipe(fds) != 0) return "(no pipe)";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The child must not keep the writing end of its own input: it would then wait for an end of
  // file that cannot come, even after this process has closed its side below.
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, pts.c_str(), O_WRONLY | O_NOCTTY, 0);
  std::vector<std::string> words = {GRAPHFILE_CLI};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, GRAPHFILE_CLI, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[0]);
  if (spawned != 0) return "(not run)";
  // During this pause the program is waiting for its input, which makes the command a long one
  // without any heavy work. The input is small enough to fit in the pipe at once.
  std::this_thread::sleep_for(delay);
  [[maybe_unused]] const ssize_t written = ::write(fds[1], input.data(), input.size());
  ::close(fds[1]);
  std::string shown;
  ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
  int status = 0;
  // After the program has ended the terminal is read once more, because it may have printed
  // between the last read and its end. Only when that read finds nothing does the loop stop;
  // leaving at once could lose the closing line.
  for (bool done = false;;) {
    char buffer[4096];
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (done) break;
    done = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(terminal);
  return shown;
}

TEST_F(Faults, ALongCommandShowsItsProgressOnATerminalOnly) {
  const std::string in = write("worked.graph", fixture::worked_example_text());
  const std::string gml = run({"export", "-t", "gml", in, "-"}).out;
  // Waiting for its input, import has taken more than a second.
  const std::string shown =
      shown_on_a_terminal({"import", "-f", "gml", "-", path("back.graph")}, gml, std::chrono::milliseconds(1600));
  EXPECT_TRUE(contains(shown, "graphfile: import standard input: reading standard input")) << shown;
  EXPECT_TRUE(contains(shown, "graphfile: import standard input: done in ")) << shown;
  EXPECT_EQ(load(path("back.graph")).node_name, load(in).node_name);
  EXPECT_EQ(shown_on_a_terminal({"import", "-q", "-f", "gml", "-", path("quiet.graph")}, gml,
                                std::chrono::milliseconds(1200)),
            "");
}

#ifdef GRAPHFILE_DRAWS
TEST_F(Faults, ADrawingWhoseProcessIsKilledSaysWhyAndIsNotDone) {
  gfprog::GenerateOptions options;
  options.nodes = 3000, options.arcs = 6000;
  const std::string in = save(gfprog::generate(options), "g.graph");
  const fs::path err = dir / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Labels of thousands of nodes keep Graphviz busy for long.
  std::vector<std::string> words = {GRAPHFILE_CLI, "draw", "--labels", "all", in, path("g.svg")};
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, GRAPHFILE_CLI, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The drawing's process, killed as the system kills one out of memory.
  bool killed = false;
  // The kernel lists the children of a process in this file. It is empty until the program has
  // started its drawing process, so the test asks again every 5 milliseconds, at most 2000 times,
  // which makes about ten seconds. stoi reads the first number of the list. A kill that fails is
  // tried again.
  for (int tries = 0; tries < 2000 && !killed; ++tries) {
    std::string children =
        fixture::read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    if (!children.empty()) killed = ::kill(std::stoi(children), SIGKILL) == 0;
    if (!killed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Checked after the wait, so that the program is collected even when no child was caught and the
  // test stops here.
  ASSERT_TRUE(killed);
  const std::string message = fixture::read_file(err);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(contains(message,
                       "the drawing was killed (signal 9, Killed), most likely by the system for want of "
                       "memory"))
      << message;
  // A progress line that ends in "done" would contradict the failure, and a picture cut off in the
  // middle must not be left under the name the user gave.
  EXPECT_FALSE(contains(message, "done")) << message;
  EXPECT_FALSE(fs::exists(path("g.svg")));
}
#endif

}  // namespace
