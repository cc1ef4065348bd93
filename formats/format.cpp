/*
 * Keeps the one table of exchange formats, finds a format by its name or by the ending of a path,
 * and works out the file names that the CSV tables share. Both lookups walk the table from the top
 * and hand out pointers into it; the table is a const static built once, so the pointers hold
 * until the program exits. The path helpers keep no state: csv_stem takes a table's suffix off,
 * and part_path and csv_input_path put one on, so the name of one table leads to the others.
 */
#include "formats/format.h"

#include <sys/stat.h>

#include <algorithm>

#include "formats/formats.h"
#include "formats/messages.h"

namespace gfformats {

// A null reader or writer marks a direction the format does not have (dot is only read, html only
// written). Test for it before calling, since Writer calls its function pointer as it is.
const std::vector<Format> &formats() {
  static const std::vector<Format> table = {
      {"graphml",
       {".graphml"},
       read_graphml,
       write_graphml,
       N_("every attribute under the shared names, declared with its type; reads the GraphML of NetworkX, igraph, "
          "yEd and Gephi, the nodes named by their attribute name (or the one --name-attr names), else id, else "
          "their GraphML id"),
       N_("nothing; names must be UTF-8 without control characters")},
      {"gml",
       {".gml"},
       read_gml,
       write_gml,
       N_("every attribute of the graph, its nodes and arcs under the shared names, the colours also as fill; "
          "reads NetworkX's and igraph's GML (igraph's keys without underscores, graphics x, y, w and fill)"),
       N_("nothing")},
      {"gexf",
       {".gexf"},
       read_gexf,
       write_gexf,
       N_("every attribute under the shared names as typed attvalues, the five defaults as the <default> of the "
          "attributes that take them, with viz:position, viz:size, viz:color and viz:thickness for Gephi; reads "
          "GEXF 1.1, 1.2 and 1.3"),
       N_("nothing; names must be UTF-8 without control characters")},
      {"csv",
       {".csv"},
       read_csv,
       write_csv,
       N_("every attribute under the shared names in three tables: NAME.nodes.csv, NAME.arcs.csv (source, target, "
          "name, ...) and NAME.graph.csv (directed and the five defaults); --neo4j writes the headers of Neo4j's "
          "bulk importer, which the reader takes too; an arcs table alone is read with its nodes from its ends"),
       N_("nothing; reals that are not finite are written NaN, Infinity, -Infinity")},
      {"json",
       {".json"},
       read_json,
       write_json,
       N_("every attribute under the shared names, in NetworkX's node-link layout (node ids are the names; "
          "\"links\" or \"edges\" read alike)"),
       N_("nothing; reals that are not finite are written as the strings \"NaN\", \"Infinity\", \"-Infinity\"")},
      {"pajek",
       {".net", ".pajek"},
       read_pajek,
       write_pajek,
       N_("names, positions, whether the graph is directed (*Arcs or *Edges), the arcs' weights, names (l) and "
          "widths (w); reads key value pairs of the shared names as NetworkX writes them, *Matrix sections, and "
          "the relations of a network of several as the arcs' colour numbers"),
       N_("the nodes' types, colours, sizes and demands, the arcs' colours, highlighted widths, font sizes, costs, "
          "capacities, lengths and q values, the graph's defaults; names with a double quote")},
      {"dot",
       {".dot", ".gv"},
       read_dot,
       nullptr,
       N_("read through Graphviz's cgraph: names (name, else xlabel, else the id), positions (x and y, else pos), "
          "every attribute of the shared names and of the program's DOT export, the arcs' names from their labels"),
       N_("Graphviz's drawing attributes (shapes, styles, fonts, colours other than fill), subgraphs as such")},
      {"edgelist",
       {".edgelist", ".edges"},
       read_edgelist,
       write_edgelist,
       N_("the arcs with every attribute, as NetworkX's write_edgelist(data=True) writes them (a Python "
          "dictionary after the ends), or key=value pairs, or a weight"),
       N_("the nodes' attributes, nodes without arcs, whether the graph is directed (read as directed), the "
          "graph's defaults")},
      {"ncol",
       {".ncol"},
       read_edgelist,
       write_ncol,
       N_("igraph's NCOL: the arcs' ends and weights"),
       N_("every other attribute, nodes without arcs, whether the graph is directed (read as directed), the "
          "graph's defaults")},
      {"html",
       {".html", ".htm"},
       nullptr,
       write_html,
       N_("a self-contained page that shows the graph in a browser (WebGL, no network): the stored positions "
          "(a graph without them is laid out in the page), colours, sizes, widths, arrows when directed, every "
          "attribute under the shared names when a node or arc is hovered, search by name, the neighbours of a "
          "clicked node, a legend of types and colours"),
       N_("nothing is read back: the page is for looking, not for exchange")},
  };
  return table;
}

// The match is exact and case-sensitive: "gml" is found, "GML" gives null. The result points into
// the static table and is not the caller's to free.
const Format *find_format(std::string_view name) {
  for (const Format &f : formats()) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

namespace {

// Only the letters of `path` are folded, so `suffix` must come in lower case: "A.GML" ends with
// ".gml", but nothing ends with ".GML". The folding covers A to Z alone and does not depend on the
// locale.
bool ends_with_lower(std::string_view path, std::string_view suffix) {
  // Without this test the subtraction below would step before the start of a short path.
  if (path.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), path.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b + 32 : b); });
}

}  // namespace

// The first match wins, but no two rows can compete: each extension has its only dot in front, so
// none is the tail of another.
const Format *format_of_path(std::string_view path) {
  for (const Format &f : formats()) {
    for (const std::string_view extension : f.extensions) {
      if (ends_with_lower(path, extension)) return &f;
    }
  }
  return nullptr;
}

std::string csv_stem(std::string_view path) {
  // The bare ".csv" must stay last. Tried first, it would cut "out.nodes.csv" to "out.nodes", and
  // the nodes table would then be sought as "out.nodes.nodes.csv".
  for (const std::string_view suffix : {".nodes.csv", ".arcs.csv", ".graph.csv", ".csv"}) {
    if (ends_with_lower(path, suffix)) return std::string(path.substr(0, path.size() - suffix.size()));
  }
  return std::string(path);
}

std::string csv_input_path(const std::string &path) {
  struct stat status {};
  // An existing file wins over the derived name, so an arcs table called "out.csv" is read as it
  // stands. A stat that fails for whatever reason counts as a missing file: "out.nodes.csv" then
  // becomes "out.arcs.csv".
  if (path == "-" || ::stat(path.c_str(), &status) == 0) return path;
  return csv_stem(path) + ".arcs.csv";
}

std::string part_path(std::string_view path, const Part &part) {
  // An empty suffix belongs to a format of one file, whose path must not lose its ending.
  // Otherwise the stem is taken first: "out.arcs.csv" with the part ".nodes.csv" gives
  // "out.nodes.csv".
  if (part.suffix.empty()) return std::string(path);
  return csv_stem(path) + part.suffix;
}

}  // namespace gfformats
