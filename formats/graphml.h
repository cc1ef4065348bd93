// GraphML: writing a graph with every attribute declared and typed, and
// reading the GraphML that other graph tools write.  It stands beside the
// formats of formats(), outside their table, since its reader takes options
// of its own (the attribute that names nodes and edges).
#ifndef GRAPHFILE_FORMATS_GRAPHML_H
#define GRAPHFILE_FORMATS_GRAPHML_H

#include <string>
#include <string_view>
#include <vector>

#include "formats/format.h"

namespace gfcli {

// The GraphML text of `graph`, with the attributes of vocabulary.h.  Throws
// gfformats::Error when a node or arc name cannot stand in an XML document (it is not
// UTF-8 or holds a control character); what it leaves out (a graph name that
// XML cannot hold) is added to `notes`.
std::string to_graphml(const gfformats::Graph &graph, std::vector<std::string> &notes);
// The same text written into `sink` as it is made.
void write_graphml(const gfformats::Graph &graph, gfformats::Sink &sink, std::vector<std::string> &notes);

struct ImportOptions {
  std::string name_attribute = "name";  // the attribute that names nodes and edges
  // Map the names a ".graph" file cannot hold instead of refusing them, as
  // gfformats::ReadOptions::rename does; a note lists them.
  bool rename = false;
};

struct Imported {
  gfformats::Graph graph;
  std::vector<std::string> notes;  // what was ignored or changed on the way
};

// Reads GraphML text (from `source`, named in messages) into a graph, built
// by the formats' Builder as every other format's is.  Attributes the file
// leaves out take their defaults; nodes without a position are placed on a
// circle; every loss is noted.  Throws gfformats::Error, with a message that
// names `source` and says why, for a document that is not GraphML or holds
// what a ".graph" file cannot: several graphs, nested graphs, hyperedges,
// ports, a mix of directed and undirected edges, node names that are empty,
// hold white space, are longer than 79 bytes or are given twice, and values
// that are not numbers of the attribute's kind.  `text` is parsed in place.
Imported from_graphml(std::string text, const std::string &source, const ImportOptions &options);

}  // namespace gfcli

#endif  // GRAPHFILE_FORMATS_GRAPHML_H
