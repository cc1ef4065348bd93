// Node names picked to crowd the node index, as a hostile file would pick
// them, and ordinary names to compare them with.  The benchmark's flood
// cases and the node index's tests use them.
//
// The index searches a flat table from the slot a name's hash gives, and
// goes on slot by slot past the names already there.  Names whose searches
// all start among a few slots make one long run, and every insert and
// every lookup walks it: n names cost n^2/2 steps.  Whoever knows the hash
// can pick such names by drawing names at random and keeping those that
// start within a window of slots at the table's beginning; a window far
// smaller than the number of names is enough.
//
// The names are picked against the hashes the index had before it was
// keyed, or against the keyed hashes under a key given here.  An index
// with a key of its own spreads either set like any names.
#ifndef GRAPHFILE_BENCH_FLOOD_NAMES_H
#define GRAPHFILE_BENCH_FLOOD_NAMES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "read/node_index.h"

namespace flood {

// What the names are picked against.
struct Against {
  bool unkeyed = true;                    // the hashes before they were keyed
  graphfile::NodeIndex::Secret secret{};  // else: the keyed hashes under this key
};

// The key under which the keyed hashes of names of up to 12 bytes are the
// hashes the index had before it was keyed (names of up to 7 bytes: the
// finaliser alone; 8 to 12: the second word times the golden ratio's
// number, xored into the first).  Longer names were hashed with std::hash.
graphfile::NodeIndex::Secret unkeyed_secret();

// A key drawn from `seed`: a fixed key for a benchmark or a test.
graphfile::NodeIndex::Secret fixed_secret(std::uint64_t seed);

// Where `name`'s search starts in the table of `slots` slots that its class
// gets, under `against`.
std::size_t start_of(const std::string &name, std::size_t slots, const Against &against);

// `count` distinct names of `length` bytes (printable ASCII, no blank)
// whose searches, in the full-size table for `count` nodes, all start
// among its first `window` slots under `against`.  Drawn from `seed`.
std::vector<std::string> crowded_names(std::size_t count, std::size_t length, std::size_t window,
                                       const Against &against, std::uint64_t seed);

// `count` distinct names of `length` bytes drawn at random from the same
// bytes: what a file of ordinary names of that length looks like to the
// index.
std::vector<std::string> ordinary_names(std::size_t count, std::size_t length, std::uint64_t seed);

}  // namespace flood

#endif  // GRAPHFILE_BENCH_FLOOD_NAMES_H
