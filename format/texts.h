// The texts of a ".graph" file and its line counts.
//
// The file is positional: a reader finds every value by counting lines, so
// each header text is exactly one line, an arc two lines and a node three.
#ifndef GRAPHFILE_FORMAT_TEXTS_H
#define GRAPHFILE_FORMAT_TEXTS_H

#include <string_view>

namespace graphfile::format {

inline constexpr std::string_view type_line =
    "GRAPH TYPE (0 = UNDIRECTED, 1 = DIRECTED), DEFAULTS (NODE DIAMETER, NODE BORDER, ARC WIDTH, "
    "HILITED ARC WIDTH, FONTSIZE):\n";
inline constexpr std::string_view arc_count_directed = "NUMBER OF ARCS:\n";
inline constexpr std::string_view arc_count_undirected = "NUMBER OF EDGES:\n";
inline constexpr std::string_view node_count_line = "NUMBER OF NODES:\n";
inline constexpr std::string_view rule = "****************************************\n";
inline constexpr std::string_view arcs_directed =
    "DESCRIPTION OF ARCS:\n"
    "ARC NAME, TAIL NODE NAME, HEAD NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n";
inline constexpr std::string_view arcs_undirected =
    "DESCRIPTION OF EDGES:\n"
    "EDGE NAME, NODE NAME, NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n";
inline constexpr std::string_view arc_reals = "COST, MIN CAP, MAX CAP, LENGTH, Q WEIGHT, Q ORIGIN, WEIGHT\n\n";
inline constexpr std::string_view nodes_header =
    "****************************************\n"
    "DESCRIPTION OF NODES:\n"
    "NODE NAME, POSSIBLE TYPE (1 = SINK, 2 = SOURCE)\n"
    "X, Y, COLOR, DIAMETER, BORDER, FONTSIZE\n"
    "DEMAND\n"
    "\n";

// Lines before the first arc, lines of the node section's header, and lines
// per arc and per node.
inline constexpr long long header_lines = 11;
inline constexpr long long node_header_lines = 6;
inline constexpr long long lines_per_arc = 2;
inline constexpr long long lines_per_node = 3;

// Lines a file with these counts has.
constexpr long long line_count(long long arcs, long long nodes) {
  return header_lines + lines_per_arc * arcs + node_header_lines + lines_per_node * nodes;
}

// The number (from 1) of the first line of arc `i`, and of node `j` in a
// file of `arcs` arcs (both counted from 0).
constexpr long long arc_line(long long i) {
  return header_lines + lines_per_arc * i + 1;
}
constexpr long long node_line(long long arcs, long long j) {
  return line_count(arcs, j) + 1;
}

// The fewest bytes a readable file's lines from the first arc on take.  An
// arc needs three names and seven reals, each a byte at least, with a blank
// between neighbours and two line feeds: 20 bytes.  The node section's
// header needs its six line feeds.  A node needs a name and a real, and
// three line feeds, the file's last of which may be missing: 5 bytes.
inline constexpr long long least_arc_bytes = 20;
inline constexpr long long least_node_bytes = 5;
constexpr long long least_record_bytes(long long arcs, long long nodes) {
  return least_arc_bytes * arcs + node_header_lines + least_node_bytes * nodes - (nodes > 0 ? 1 : 0);
}

}  // namespace graphfile::format

#endif  // GRAPHFILE_FORMAT_TEXTS_H
