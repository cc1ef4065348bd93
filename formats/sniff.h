// Telling a file's format from its first bytes, for an input whose name
// says nothing of it (the standard input, a name without a known
// extension).
#ifndef GRAPHFILE_FORMATS_SNIFF_H
#define GRAPHFILE_FORMATS_SNIFF_H

#include <cstddef>
#include <string_view>

namespace gfformats {

// How many bytes of the start of a file format_of_head() needs at most.
inline constexpr std::size_t head_bytes = std::size_t{16} << 10;

// The format whose start `head` (the first bytes of a file, up to
// head_bytes) is: "graphml" or "gexf" for an XML document of that root
// element, "gml" for "graph [", "json" for "{", "pajek" for "*Vertices" (or
// "*Network", "*Arcs", "*Edges"), "dot" for "graph {", "digraph" or
// "strict", "csv" for a header of arcs (source and target, in any case, or
// Neo4j's :START_ID and :END_ID).  A byte-order mark, white space and the
// formats' comments before them are skipped.  Empty when the start fits no
// format or several (an edge list is one of these).
std::string_view format_of_head(std::string_view head);

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_SNIFF_H
