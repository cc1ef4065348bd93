// The benchmark's checks on the fields of one graph as the graph exports
// hand them out (the call layer's LoadOutputs): the library's outputs and
// the baseline's are both kept in that shape, so the two can be compared
// array by array.
#ifndef GRAPHFILE_BENCH_ARRAYS_H
#define GRAPHFILE_BENCH_ARRAYS_H

#include <cstddef>
#include <string>

#include "client/client.h"

namespace bench {

// Bytes the arrays and names of `a` take as asked for: what a load hands
// to its caller.
std::size_t output_bytes(const gfclient::LoadOutputs &a);

// The first difference between `a` and `b` (every scalar, array element and
// name byte compared exactly; the graph name is not compared), or an empty
// string when they are the same.
std::string first_difference(const gfclient::LoadOutputs &a, const gfclient::LoadOutputs &b);

}  // namespace bench

#endif  // GRAPHFILE_BENCH_ARRAYS_H
