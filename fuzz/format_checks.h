// The contracts of the exchange formats' readers, shared by their fuzz
// targets and by the test that replays every input kept for them.
//
// Each check gives the bytes of one input to one reader.  The reader must
// either refuse them with a gfformats::Error that names the input, or give
// a graph that a ".graph" file can hold: names non-empty, without white
// space, at most 79 bytes, node names unique, every arc's ends among the
// nodes; saveg_ must take it without a report.  For the formats that hold
// every attribute (GML, GEXF, JSON, CSV, GraphML) the graph written back in
// the format and read again must be the same graph, field for field.
#ifndef GRAPHFILE_FUZZ_FORMAT_CHECKS_H
#define GRAPHFILE_FUZZ_FORMAT_CHECKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace formatcheck {

using Findings = std::vector<std::string>;

// The check of the reader of `format` ("gml", "gexf", "json", "csv",
// "pajek", "dot", "edgelist", "graphml").  For "csv", a line holding only a
// form feed divides the nodes' table (before) from the arcs' table (after).
Findings check_format(std::string_view format, const std::uint8_t *data, std::size_t size);

// The formats that have a fuzz target: one for each reader the program
// registers, under the first name of the formats that share it, in the
// formats' order.
const std::vector<std::string> &format_target_names();

}  // namespace formatcheck

#endif  // GRAPHFILE_FUZZ_FORMAT_CHECKS_H
