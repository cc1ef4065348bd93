// graphfile_flood_bench: loads and saves of files whose node names were
// picked to crowd the node index (flood_names.h), against the same files
// with ordinary names.  Prints Markdown tables.  Not a test: nothing here
// is checked against a time; it prints the ratios and whether each meets
// its target.
//
//   graphfile_flood_bench [--nodes N[,N...]] [--lengths L[,L...]] [--runs N] [--dir DIR] [--keep]
//                         [--no-index]
//
// For each node count (10^5 and 10^6 by default) and each class of name
// (7, 12 and 16 bytes), three files that differ only in their node names:
// ordinary names, names picked against the hashes as they were before they
// were keyed, and names picked against the keyed hashes under a fixed key.
// Each has 10 arcs.  A file of the same names with ten arcs per node, every
// one ending at the last node, shows the arcs' lookups.  Then the node
// index alone, under the key its names were picked against: what its
// ordered tree saves.
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/client.h"
#include "files.h"
#include "flood_names.h"
#include "measure.h"
#include "minihost.h"
#include "options.h"
#include "read/node_index.h"

namespace {

using bench::fail;
using graphfile::NodeIndex;

struct Options {
  std::vector<long long> nodes = {100'000, 1'000'000};
  std::vector<long long> lengths = {7, 12, 16};  // one of each class
  int runs = 5;
  std::string dir;
  bool keep = false;
  bool index = true;  // the index alone, after the files
};

void usage() {
  std::puts(
      "usage: graphfile_flood_bench [--nodes N[,N...]] [--lengths L[,L...]] [--runs N] [--dir DIR] [--keep] "
      "[--no-index]\n"
      "  --nodes N,...  node counts of the files (default 1e5,1e6)\n"
      "  --lengths L,.. name lengths in bytes (default 7,12,16: one of each class)\n"
      "  --runs N       timed loads and saves of each file (5)\n"
      "  --dir DIR      put the files in a new directory under DIR (default: under $TMPDIR or /tmp)\n"
      "  --keep         leave the files and their directory in place\n"
      "  --no-index     skip the index alone");
}

Options parse_options(int argc, char **argv) {
  Options o;
  bench::CommandLine line(argc, argv);
  while (line.next()) {
    const std::string &arg = line.option();
    const auto value = [&line] { return line.value(); };
    if (arg == "--nodes" || arg == "--lengths") {
      (arg == "--nodes" ? o.nodes : o.lengths) = bench::parse_counts(arg, value(), 1e8);
    } else if (arg == "--runs") {
      o.runs = static_cast<int>(bench::parse_count(arg, value(), 1e8));
    } else if (arg == "--dir") {
      o.dir = value();
    } else if (arg == "--keep") {
      o.keep = true;
    } else if (arg == "--no-index") {
      o.index = false;
    } else if (arg == "--help" || arg == "-h") {
      usage();
      std::exit(0);
    } else {
      usage();
      fail("unknown option " + arg);
    }
  }
  return o;
}

// --- the files ---------------------------------------------------------------

enum class Kind { ordinary, unkeyed, fixed_key };
constexpr Kind kinds[] = {Kind::ordinary, Kind::unkeyed, Kind::fixed_key};

const char *kind_name(Kind kind) {
  switch (kind) {
    case Kind::ordinary:
      return "ordinary";
    case Kind::unkeyed:
      return "unkeyed";
    case Kind::fixed_key:
      return "fixed key";
  }
  return "";
}

// The fixed key that names are picked against.
const NodeIndex::Secret &the_fixed_key() {
  static const NodeIndex::Secret secret = flood::fixed_secret(20261221);
  return secret;
}

// Names picked to start within the first 1/64 of as many slots as there
// are names: all of them form one run.
std::size_t window_for(std::size_t count) {
  return std::max<std::size_t>(1, count / 64);
}

std::vector<std::string> names_of(Kind kind, std::size_t count, std::size_t length) {
  const std::uint64_t seed = count * 100 + length;
  switch (kind) {
    case Kind::ordinary:
      return flood::ordinary_names(count, length, seed);
    case Kind::unkeyed:
      return flood::crowded_names(count, length, window_for(count), {}, seed);
    case Kind::fixed_key:
      return flood::crowded_names(count, length, window_for(count), {.unkeyed = false, .secret = the_fixed_key()},
                                  seed);
  }
  return {};
}

// A graph of these nodes and `arcs` arcs: with `to_last`, every arc goes
// from a node drawn at random to the last node; else from node i to node
// count - i.
gfclient::Graph graph_of(const std::vector<std::string> &names, long long arcs, bool to_last) {
  gfclient::Graph g;
  g.name = "flood";
  const int n = static_cast<int>(names.size());
  for (int i = 0; i < n; ++i) g.add_node(names[static_cast<std::size_t>(i)], 0, i % 1000, i / 1000, 1, 20, 2, 12, 0.5);
  std::mt19937_64 random(static_cast<std::uint64_t>(arcs));
  for (long long i = 0; i < arcs; ++i) {
    const int tail =
        to_last ? 1 + static_cast<int>(random() % static_cast<std::uint64_t>(n)) : 1 + static_cast<int>(i % n);
    const int head = to_last ? n : n - static_cast<int>(i % n);
    g.add_arc("a" + std::to_string(i + 1), tail, head, 1, 1, 3, 12, 1.5, 0, 10, 2.25, 0.5, 0.5, 1);
  }
  return g;
}

void write_graph(const gfclient::Graph &g, const std::string &file) {
  const minihost::Capture capture;
  gfclient::save(g, file, "flood");
  if (!capture.texts().empty()) fail("saveg_ " + file + ": " + capture.texts().front());
}

// --- timing ------------------------------------------------------------------

double seconds_of(const std::function<void()> &work) {
  return bench::timed(work).wall;
}

// One timed load of `file`, checked.
double timed_load(const std::string &file, int nodes) {
  const minihost::Capture capture;
  gfclient::Loaded loaded("");
  const double s = seconds_of([&] { loaded = gfclient::load(file, {.unit = "flood"}); });
  if (!capture.texts().empty()) fail("loadg_ " + file + ": " + capture.texts().front());
  if (loaded.node_count != nodes) fail("loadg_ " + file + ": wrong node count");
  return s;
}

// One timed save of the graph loaded from `file`, beside it.
double timed_save(const std::string &file) {
  const minihost::Capture capture;
  const gfclient::Loaded loaded = gfclient::load(file, {.unit = "flood"});
  const std::string out = file + ".saved";
  const double s = seconds_of([&] { gfclient::save(gfclient::view_of(loaded), out, "flood"); });
  if (!capture.texts().empty()) fail("saveg_ " + out + ": " + capture.texts().front());
  std::filesystem::remove(out);
  return s;
}

// Medians of `runs` loads and saves of each file, the files taken in turn
// and in another order each round.
struct Times {
  double load[3], save[3];
};

Times time_files(const std::string (&files)[3], int nodes, int runs, bool saves) {
  std::vector<double> loads[3], save_times[3];
  for (int run = 0; run < runs; ++run) {
    for (int k = 0; k < 3; ++k) {
      const int f = (k + run) % 3;
      loads[f].push_back(timed_load(files[f], nodes));
      if (saves) save_times[f].push_back(timed_save(files[f]));
    }
  }
  Times t{};
  for (int f = 0; f < 3; ++f) {
    t.load[f] = bench::median(loads[f]);
    t.save[f] = saves ? bench::median(save_times[f]) : 0;
  }
  return t;
}

// --- the index alone ---------------------------------------------------------

struct IndexRun {
  double seconds;
  std::size_t longest_probe;
  bool ordered;
};

// Enters `names` into an index under `tuning`, then looks each up ten times.
IndexRun index_alone(const std::vector<std::string> &picked, const NodeIndex::Tuning &tuning) {
  // Copied first, so that the names lie in memory in their order as a
  // load's do, not among the freed blocks of the names left out.
  const std::vector<std::string> names = picked;
  std::vector<const char *> blocks;
  for (const std::string &name : names) blocks.push_back(name.c_str());
  IndexRun r{};
  std::size_t found = 0;
  r.seconds = seconds_of([&] {
    NodeIndex index(names.size(), blocks.data(), tuning);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (!index.insert(index.key(names[i]), static_cast<std::uint32_t>(i + 1))) fail("a name entered twice");
    }
    for (int round = 0; round < 10; ++round) {
      for (const std::string &name : names) found += index.find(index.key(name)) != 0;
    }
    r.longest_probe = index.longest_probe();
    r.ordered = index.ordered();
  });
  if (found != 10 * names.size()) fail("the index lost a name");
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  minihost::use_plain_heap();
#if defined(__GLIBC__)
  (void)mallopt(M_MMAP_MAX, 0);
  (void)mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
  const Options o = parse_options(argc, argv);
  const bench::WorkDir dir(o.dir, o.keep);
  std::fprintf(stderr, "files in %s\n", dir.path().c_str());

  bool met = true;
  std::string nodes_table =
      "| nodes | name bytes | ordinary load | unkeyed picks | × | fixed-key picks | × | ordinary save | unkeyed "
      "picks | × | fixed-key picks | × |\n|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  std::string arcs_table =
      "| nodes | arcs | name bytes | ordinary load | unkeyed picks | × | fixed-key picks | × |\n"
      "|---:|---:|---:|---:|---:|---:|---:|---:|\n";
  for (const long long nodes : o.nodes) {
    for (const auto length : o.lengths) {
      std::string files[3], arc_files[3];
      const bool with_arcs = nodes <= 100'000;
      for (int k = 0; k < 3; ++k) {
        std::fprintf(stderr, "== %lld nodes of %lld bytes, %s: picking names\n", nodes, length, kind_name(kinds[k]));
        const std::vector<std::string> names =
            names_of(kinds[k], static_cast<std::size_t>(nodes), static_cast<std::size_t>(length));
        const std::string stem =
            dir.path() + "/n" + std::to_string(nodes) + "-" + std::to_string(length) + "-" + std::to_string(k);
        files[k] = stem + ".graph";
        write_graph(graph_of(names, 10, false), files[k]);
        if (with_arcs) {
          arc_files[k] = stem + "-arcs.graph";
          write_graph(graph_of(names, 10 * nodes, true), arc_files[k]);
        }
      }
      std::fprintf(stderr, "   timing\n");
      const Times t = time_files(files, static_cast<int>(nodes), o.runs, true);
      const auto cell = [&](double value, double base, bool target) {
        if (target && value > 2 * base) met = false;
        return " " + bench::seconds(value) + " | " + bench::times(value / base, 2) + " |";
      };
      nodes_table += "| " + bench::power_of_ten(nodes) + " | " + std::to_string(length) + " | " +
                     bench::seconds(t.load[0]) + " |" + cell(t.load[1], t.load[0], true) +
                     cell(t.load[2], t.load[0], true) + " " + bench::seconds(t.save[0]) + " |" +
                     cell(t.save[1], t.save[0], false) + cell(t.save[2], t.save[0], false) + "\n";
      if (with_arcs) {
        const Times a = time_files(arc_files, static_cast<int>(nodes), o.runs, false);
        arcs_table += "| " + bench::power_of_ten(nodes) + " | " + bench::power_of_ten(10 * nodes) + " | " +
                      std::to_string(length) + " | " + bench::seconds(a.load[0]) + " |" +
                      cell(a.load[1], a.load[0], true) + cell(a.load[2], a.load[0], true) + "\n";
      }
      for (const std::string *set : {files, arc_files}) {
        for (int k = 0; k < 3; ++k) {
          if (!set[k].empty() && !o.keep) std::filesystem::remove(set[k]);
        }
      }
    }
  }

  // The index alone, its names picked against its own key: the damage its
  // bound on a search leaves, and without the bound.
  std::fprintf(stderr, "== the index alone\n");
  std::string index_table =
      "| names | name bytes | names | key | longest search | ordered tree | time |\n"
      "|---:|---:|---|---|---:|---|---:|\n";
  const NodeIndex::Secret &key = the_fixed_key();
  for (const std::size_t count : {std::size_t{20'000}, std::size_t{100'000}}) {
    if (!o.index) break;
    for (const auto lengths : o.lengths) {
      const auto length = static_cast<std::size_t>(lengths);
      const std::vector<std::string> ordinary = flood::ordinary_names(count, length, 1);
      const std::vector<std::string> picked =
          flood::crowded_names(count, length, window_for(count), {.unkeyed = false, .secret = key}, 2);
      struct Row {
        const char *names, *key;
        const std::vector<std::string> *set;
        NodeIndex::Tuning tuning;
      };
      std::vector<Row> rows = {
          {"ordinary", "its own", &ordinary, {}},
          {"picked against the key", "its own", &picked, {}},
          {"picked against the key", "the one picked against", &picked, {.secret = &key}},
      };
      // Unbounded, the picked names cost n^2/2 steps: only the smaller count.
      if (count <= 20'000) {
        rows.push_back({"picked against the key",
                        "the one picked against, no bound on a search",
                        &picked,
                        {.longest_probe = ~std::size_t{0}, .secret = &key}});
      }
      for (const Row &row : rows) {
        std::vector<double> times;
        IndexRun r{};
        for (int run = 0; run < o.runs; ++run) {
          r = index_alone(*row.set, row.tuning);
          times.push_back(r.seconds);
        }
        index_table += "| " + std::to_string(count) + " | " + std::to_string(length) + " | " + row.names + " | " +
                       row.key + " | " + std::to_string(r.longest_probe) + " | " + (r.ordered ? "yes" : "no") + " | " +
                       bench::seconds(bench::median(times)) + " |\n";
      }
    }
  }

  std::printf("## Names picked to crowd the node index\n\n");
  std::printf("Loads and saves, medians of %d runs; × is the time over the ordinary file's.\n\n%s\n", o.runs,
              nodes_table.c_str());
  std::printf("Every arc ending at the last node, medians of %d loads:\n\n%s\n", o.runs, arcs_table.c_str());
  if (o.index) {
    std::printf("The index alone: enter the names, then look each up ten times; medians of %d runs.\n\n%s\n", o.runs,
                index_table.c_str());
  }
  std::printf("Target, every load of picked names within 2× of the ordinary file's: %s\n", met ? "met" : "NOT met");
  return 0;
}
