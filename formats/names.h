// The names a ".graph" file can hold, and where nodes go that a file gave
// no position: the rules every reader of another format applies, GraphML's
// included.
#ifndef GRAPHFILE_FORMATS_NAMES_H
#define GRAPHFILE_FORMATS_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "client/client.h"

namespace gfformats {

// The longest node or arc name a ".graph" file holds.
inline constexpr std::size_t max_name_bytes = 79;

enum class NameFault { none, empty, white_space, nul, too_long, not_xml };

// Why `name` cannot be a name in a ".graph" file, or none.  With `xml`, for
// the names of an XML document, also when it is no text an XML document can
// hold (not UTF-8, or a control character), so that what was read from one
// can be written to one again.
NameFault name_fault(std::string_view name, bool xml = false);

// The message for a `kind` ("node" or "arc") name with `fault`: what is
// wrong and what --rename does about it.
std::string name_fault_message(const char *kind, std::string_view name, NameFault fault);

// `name` as --rename makes it fit: white space and bytes 0 made "_" (with
// `xml`, also what XML cannot hold), cut to the longest length the file
// holds (where a character ends), "_" for none.
std::string fitted_name(std::string name, bool xml = false);

// For the formats whose text is UTF-8 (and that the graph may be exported
// to again): the message for a `kind` name that is not UTF-8, and the name
// as --rename makes it, each byte that is not part of a well-formed
// character made "_".
std::string not_utf8_message(const char *kind, std::string_view name);
std::string utf8_fitted(std::string_view name);

// The k-th other form of a name given twice: "name_k", cut so it fits.
std::string numbered_name(const std::string &name, long long k);

// Places the nodes whose `positioned` entry is false evenly on a circle
// large enough that they do not overlap.  Returns how many it placed.
int place_on_circle(gfclient::Graph &graph, const std::vector<bool> &positioned);

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_NAMES_H
