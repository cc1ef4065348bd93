// What the Octave and R packages check in the values they are given: a
// number that must be one of the library's 32-bit integers, and how a
// refusal shows it.
#ifndef GRAPHFILE_BINDINGS_VALUES_H
#define GRAPHFILE_BINDINGS_VALUES_H

#include <optional>
#include <string>

namespace gfbind {

// The integer `value` is, when it is a whole number that fits in 32 bits.
std::optional<int> integer_of(double value);

// A number as a message shows it: the shortest form that reads back
// ("1.5", "2147483648", "NaN").
std::string number_text(double value);

}  // namespace gfbind

#endif  // GRAPHFILE_BINDINGS_VALUES_H
