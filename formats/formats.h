// The readers and writers of each format, for the table of format.cpp
// (and the fuzz targets, which call a reader directly).
#ifndef GRAPHFILE_FORMATS_FORMATS_H
#define GRAPHFILE_FORMATS_FORMATS_H

#include <string>
#include <vector>

#include "formats/format.h"

namespace gfformats {

Imported read_gml(Input &input, const ReadOptions &options);
std::vector<std::string> write_gml(const Graph &graph, const WriteOptions &options, Sink &sink);

Imported read_gexf(Input &input, const ReadOptions &options);
std::vector<std::string> write_gexf(const Graph &graph, const WriteOptions &options, Sink &sink);

Imported read_graphml(Input &input, const ReadOptions &options);
std::vector<std::string> write_graphml(const Graph &graph, const WriteOptions &options, Sink &sink);

Imported read_json(Input &input, const ReadOptions &options);
std::vector<std::string> write_json(const Graph &graph, const WriteOptions &options, Sink &sink);

// The CSV reader takes the tables beside the input's path (or the arcs
// table alone from standard input or text).
Imported read_csv(Input &input, const ReadOptions &options);
std::vector<std::string> write_csv(const Graph &graph, const WriteOptions &options, Sink &sink);
// The tables themselves, each from its own Input (`nodes` and `graph` may
// be null): what read_csv does once it has found them.
Imported read_csv_tables(Input *graph, Input *nodes, Input &arcs, const ReadOptions &options);

Imported read_pajek(Input &input, const ReadOptions &options);
std::vector<std::string> write_pajek(const Graph &graph, const WriteOptions &options, Sink &sink);

Imported read_dot(Input &input, const ReadOptions &options);

Imported read_edgelist(Input &input, const ReadOptions &options);
std::vector<std::string> write_edgelist(const Graph &graph, const WriteOptions &options, Sink &sink);
std::vector<std::string> write_ncol(const Graph &graph, const WriteOptions &options, Sink &sink);

// One self-contained interactive page (written only).
std::vector<std::string> write_html(const Graph &graph, const WriteOptions &options, Sink &sink);

}  // namespace gfformats

#endif  // GRAPHFILE_FORMATS_FORMATS_H
