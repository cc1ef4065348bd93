// The benchmark's calls of the library: one loadg_ or saveg_ through the
// call layer, with the minimal host's messages captured.
#ifndef GRAPHFILE_BENCH_CALLS_H
#define GRAPHFILE_BENCH_CALLS_H

#include <string>
#include <vector>

#include "client/client.h"

namespace bench {

// One loadg_ call: its outputs, in the host heap until released, and what
// it reported.
struct HostLoad {
  gfclient::Loaded a{"", {.unit = "bench"}};
  std::vector<std::string> reports;
};

// Loads `file` into `out`.
void library_load(const std::string &file, HostLoad &out);

// Saves `g` as `file` under the graph name "generated"; returns the reports.
std::vector<std::string> library_save(const gfclient::GraphView &g, const std::string &file);

}  // namespace bench

#endif  // GRAPHFILE_BENCH_CALLS_H
