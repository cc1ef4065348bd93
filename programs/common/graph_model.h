// The graph of our own programs (the command-line tool and the benchmark),
// the call layer's gfclient::Graph, with calls that save and load it through
// the library's exports with the minimal host's messages captured, and a
// deterministic generator.
#ifndef GRAPHFILE_PROGRAMS_GRAPH_MODEL_H
#define GRAPHFILE_PROGRAMS_GRAPH_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "client/client.h"

namespace gfprog {

// The graph type is the call layer's.
using Graph = gfclient::Graph;

// The library returns nothing from its exports and tells of a failure only
// through the host's error functions.  These two calls run an export with
// the minimal host's messages captured and return them: empty means the
// call succeeded.

// Saves `graph` through saveg_ under `path` (a file path, a directory or a
// single blank, as saveg_ takes it).
std::vector<std::string> save(const Graph &graph, const std::string &path);

// Loads the file `path` names through loadg_ into `graph`.  After a failure
// `graph` is left as it was and the partial outputs are released.
std::vector<std::string> load(const std::string &path, Graph &graph);

// What check() found: the load's reports, and the writer's refusals of what
// was read.  Both empty: the file loads and saveg_ would save its graph.
struct CheckReports {
  std::vector<std::string> load;
  std::vector<std::string> save;  // empty when the load failed
};

// Loads the file `path` names through loadg_ and runs saveg_'s checks on
// the outputs as they came, writing no file.
CheckReports check(const std::string &path);

struct GenerateOptions {
  int nodes = 10;
  int arcs = 20;
  std::uint64_t seed = 1;
  bool directed = true;
};

// A deterministic random graph with every attribute filled: the same options
// give the same graph on every platform.  Node names are "n1", "n2", ...;
// arc names "a1", "a2", ...; positions lie on a square canvas of 1000 up to
// 200 nodes, about 70·√n a side beyond, so that large graphs are not crowded.
Graph generate(const GenerateOptions &options);

}  // namespace gfprog

#endif  // GRAPHFILE_PROGRAMS_GRAPH_MODEL_H
