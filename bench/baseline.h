// The benchmark's yardstick: the same load and save done the straightforward
// way: fgets for every line, one sscanf call for every field, an ordered map
// of strings for the node names, and fprintf with "%e" for the reals.
#ifndef GRAPHFILE_BENCH_BASELINE_H
#define GRAPHFILE_BENCH_BASELINE_H

#include <string>

#include "arrays.h"

namespace bench {

// Reads the ".graph" file `file` into `out` in two passes: the header and
// the nodes first (the arc lines only counted past), then the arcs, each end
// resolved through a std::map<std::string, int> of the node names.  Every
// array and name is a new malloc block; arrays stored before a failure stay
// in `out`.  Returns an empty string on success, else what went wrong.
std::string baseline_load(const std::string &file, gfclient::LoadOutputs &out);

// Writes `g` to `file` with fopen and one fprintf per line, after the checks
// a save makes: names present and free of white space, node names distinct
// (a qsort'ed copy of the name pointers), tails and heads in range.
std::string baseline_save(const gfclient::LoadOutputs &g, const std::string &file);

// Releases every block of `a` with free() and clears it.
void release_malloc(gfclient::LoadOutputs &a);

}  // namespace bench

#endif  // GRAPHFILE_BENCH_BASELINE_H
