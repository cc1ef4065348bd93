// The exchange formats called directly: a table of bad files per reader
// with the exact message each gets, round trips in memory, the names a
// ".graph" file cannot hold (refused, or mapped with rename), and the
// inputs that are refused before a byte is read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/format.h"
#include "formats/formats.h"
#include "formats/sniff.h"
#include "formats/text.h"
#include "formats/writing.h"
#include "graph_fixture.h"

namespace {

using gfformats::Graph;

// Wraps the text in an input called "in", which is why the messages expected below begin with "in:
// ". Options other than rename keep their defaults; a test that needs another option, such as
// graph or name_attribute, calls find_format itself. The result of find_format is dereferenced
// unchecked, so the format must be a name the table knows.
gfformats::Imported read(const std::string &format, const std::string &text, bool rename = false) {
  gfformats::Input input = gfformats::Input::of_text(text, "in");
  gfformats::ReadOptions options;
  options.rename = rename;
  return gfformats::find_format(format)->read(input, options);
}

// Turns a refusal into a string, so that a table can compare whole messages. Only gfformats::Error
// is caught: another exception leaves the function and fails the test. A file that is read without
// trouble gives a fixed sentence that matches no expected message, so the comparison then fails
// with a readable difference.
std::string refusal(const std::string &format, const std::string &text) {
  try {
    read(format, text);
  } catch (const gfformats::Error &error) {
    return error.what();
  }
  return "(read without a refusal)";
}

// One file that must be refused. The message is compared whole, including the "in: " prefix and
// the line, element or byte where the reader stopped.
struct BadFile {
  std::string format, text, message;
};

TEST(FormatReaders, RefuseBadFilesWithTheLineOrElement) {
  std::string deep_dot;  // subgraphs nested deeper than cgraph's parser goes
  for (int i = 0; i < 5000; ++i) deep_dot += "{ ";
  deep_dot += "x";
  for (int i = 0; i < 5000; ++i) deep_dot += " }";
  const std::string gexf_head =
      "<?xml version=\"1.0\"?>\n<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\">\n<graph>\n";
  // Lines count from 1 and JSON bytes from 0. In {"nodes": [1]} the brace is byte 0, the key takes
  // 1 to 7, the colon 8, the space 9 and the bracket 10, so the bad node is at byte 11. A byte
  // that is not UTF-8 is expected spelled out in the message, as the four characters \xe9. The
  // JSON integer 123456789012345678901 passes 64 bits and becomes a real first, so its message
  // shows the nearest double, 123456789012345683968.
  const std::vector<BadFile> cases = {
      // GML
      {"gml", "", "in: the file holds no \"graph [ … ]\""},
      {"gml", "graph [\n  node [ id 1 label \"a\" ]\n", "in: line 1: the graph's list is not closed"},
      {"gml", "graph [ node [ label \"a\" ] ]", "in: line 1: a node has no id"},
      {"gml", "graph [\nnode [ id 1 ]\nnode [ id 1 ]\n]", "in: line 3: two nodes have the id \"1\""},
      {"gml", "graph [\nnode [ id 1 label \"a b\" ]\n]",
       "in: line 2: the node name \"a b\" holds white space, which a .graph file cannot hold; --rename makes it "
       "\"a_b\""},
      {"gml", "graph [\nnode [ id 1 label \"a\" ]\nnode [ id 2 label \"a\" ]\n]",
       "in: line 3: the node name \"a\" is given to two nodes (the first is node 1); --rename numbers the second"},
      {"gml", "graph [\nnode [ id 1 label \"\" ]\n]",
       "in: line 2: the node has an empty name; --rename calls it \"_\""},
      {"gml", "graph [\nnode [ id 1 label \"" + std::string(80, 'n') + "\" ]\n]",
       "in: line 2: the node name \"" + std::string(80, 'n') + "\" is longer than 79 bytes; --rename cuts it"},
      {"gml", "graph [\nnode [ id 1 ]\nedge [ source 1 target 9 ]\n]",
       "in: line 3: the arc refers to the node \"9\", which the graph does not hold"},
      {"gml", "graph [\nnode [ id 1 ]\nedge [ target 1 ]\n]", "in: line 3: an edge has no source"},
      {"gml", "graph [\nnode [ id 1 color \"red\" ]\n]", "in: line 2: the color \"red\" is not a number"},
      {"gml", "graph [\nnode [ id 1 color 2.5 ]\n]", "in: line 2: the color \"2.5\" is not a whole number"},
      {"gml", "graph [\nnode [ id 1 type 4294967296 ]\n]",
       "in: line 2: the type \"4294967296\" does not fit in 32 bits"},
      {"gml", "graph [\nnode [ id 1 label \"a&#0;b\" ]\n]",
       "in: line 2: the character reference \"&#0;\" names no character a name can hold"},
      {"gml", "graph [ directed 1 directed 0 ]",
       "in: line 1: the graph is said to be undirected here and directed before"},
      {"gml", "graph [ directed \"yes\" ]", "in: line 1: \"directed\" is not 0 or 1"},
      {"gml", "graph [\nlabel \"x\nnode", "in: line 2: a string is not closed"},
      {"gml", "graph [ ] graph [ ]", "in: line 1: the file holds two graphs, and a .graph file holds one"},
      {"gml", "graph [ node [ id 1 ] ] ]", "in: line 1: a \"]\" closes no list"},
      {"gml", "graph [ @ ]", "in: line 1: the character \"@\" begins no GML key, number, string or list"},
      {"gml", "graph [ x 1.2.3 ]", "in: line 1: \"1.2.3\" is not a number"},
      {"gml", "graph [\nx 2x\n]", "in: line 2: \"2x\" is not a number"},
      {"gml", "graph [\nnode [ id 1 label \"caf\xe9\" ]\n]",
       "in: line 2: the node name \"caf\\xe9\" is not UTF-8 text; --rename makes its other bytes \"_\""},
      {"gml", "graph [\nnode [ id \"\xc3\" ]\n]",
       "in: line 2: the node name \"\\xc3\" is not UTF-8 text; --rename makes its other bytes \"_\""},
      {"gml", "graph [\nnode [ id 1 ]\nedge [ source 1 target 1 label \"\xff\" ]\n]",
       "in: line 3: the arc name \"\\xff\" is not UTF-8 text; --rename makes its other bytes \"_\""},
      {"gml", "graph [\nnode [ id 1 demand -2INF ]\n]", "in: line 2: \"-2INF\" is not a number"},
      {"gml", "graph [\nnode [ id 1 inf ]\n]", "in: line 2: a key has no value"},
      // GEXF
      {"gexf", "<gexf><graph>", "in: not a well-formed XML document: Start-end tags mismatch at byte 12"},
      {"gexf", "<graphml/>", "in: not a GEXF document: its root element is <graphml>, not <gexf>"},
      {"gexf", "<gexf/>", "in: the document holds no <graph>"},
      {"gexf", "<gexf><graph/><graph/></gexf>", "in: the document holds 2 graphs, and a .graph file holds one"},
      {"gexf", gexf_head + "<nodes><node id=\"a&#x0;\"/></nodes></graph></gexf>",
       "in: not a well-formed XML document: it refers to the character U+0000"},
      {"gexf", gexf_head + "<nodes>\n<node label=\"a\"/></nodes></graph></gexf>", "in: line 5: a <node> has no id"},
      {"gexf", gexf_head + "<nodes>\n<node id=\"a\" label=\"x y\"/></nodes></graph></gexf>",
       "in: line 5, node \"a\": the node name \"x y\" holds white space, which a .graph file cannot hold; --rename "
       "makes it \"x_y\""},
      {"gexf",
       gexf_head + "<nodes><node id=\"a\">\n<attvalues><attvalue for=\"9\" value=\"1\"/></attvalues></node>"
                   "</nodes></graph></gexf>",
       "in: line 5: an attvalue is for \"9\", which no <attribute> declares"},
      {"gexf",
       gexf_head + "<attributes class=\"node\"><attribute id=\"0\" title=\"type\" type=\"integer\"/>"
                   "</attributes>\n<nodes><node id=\"a\"><attvalues><attvalue for=\"0\" value=\"sink\"/>"
                   "</attvalues></node></nodes></graph></gexf>",
       "in: line 5, node \"a\": the type \"sink\" is not a number"},
      {"gexf",
       gexf_head + "<nodes><node id=\"a\"/></nodes>\n<edges><edge source=\"a\" target=\"a\" "
                   "type=\"undirected\"/></edges></graph></gexf>",
       "in: line 5: the edge is undirected, but the graph's edges are directed; a .graph file holds edges of one "
       "kind"},
      {"gexf", gexf_head + "<nodes>\n<node id=\"a\" label=\"caf\xE9\"/></nodes></graph></gexf>",
       "in: line 5, node \"a\": the node name \"caf\\xe9\" is not UTF-8 or holds a control character, which an XML "
       "file cannot "
       "hold; --rename makes those bytes \"_\""},
      {"gexf", "<gexf><graph/></gexf>\n<gexf/>",
       "in: not a well-formed XML document: a second root element at byte 22"},
      {"gexf", "<gexf><graph/></gexf> x",
       "in: not a well-formed XML document: text outside the root element at byte 22"},
      {"gexf", "<gexf><graph><nodes><node id=\"a\" lab",
       "in: not a well-formed XML document: Error parsing element attribute at byte 36"},
      {"gexf", "<!-- nothing -->", "in: not a well-formed XML document: No document element found at byte 16"},
      // GraphML
      {"graphml", "<graphml><graph>\n<node id=\"a\"><data key=\"k\">1</data></node></graph></graphml>",
       "in: line 2: data for the key \"k\", which no <key> declares"},
      {"graphml",
       "<graphml><key id=\"c\" for=\"node\" attr.name=\"color\"/><graph>\n<node id=\"a\"><data key=\"c\">"
       "2.5</data></node></graph></graphml>",
       "in: line 2, node \"a\": the color \"2.5\" is not a whole number"},
      {"graphml",
       "<graphml><key id=\"f\" for=\"node\" attr.name=\"fill\"/><graph>\n<node id=\"a\"><data key=\"f\">"
       "#0x1234</data></node></graph></graphml>",
       "in: line 2, node \"a\": the fill \"#0x1234\" is not a colour \"#rrggbb\""},
      {"gml", "graph [\nnode [ id 1 fill \"#-00001\" ]\n]",
       "in: line 2: the fill \"#-00001\" is not a colour \"#rrggbb\""},
      {"gexf", "<gexf><graph defaultedgetype=\"sideways\"/></gexf>",
       "in: line 1: the graph's defaultedgetype is \"sideways\", neither \"directed\" nor \"undirected\""},
      // JSON
      {"json", "", "in: not a valid node-link JSON document: Empty: no JSON found"},
      {"json", "[1, 2]", "in: the document is not a JSON object: it is not a node-link graph"},
      {"json", "{\"links\": []}", "in: the document holds no \"nodes\": it is not a node-link graph"},
      {"json", "{\"nodes\": [1]}", "in: the node at byte 11: a node is not an object"},
      {"json", "{\"nodes\": [{\"id\": \"a\"}, {\"id\": \"a\"}]}",
       "in: the node at byte 24: two nodes have the id \"a\""},
      {"json", "{\"nodes\": [{\"id\": \"a\"}], \"links\": [{\"source\": \"a\"}]}",
       "in: the link at byte 35: the link has no \"target\""},
      {"json", "{\"nodes\": [{\"id\": \"a\"}], \"links\": [{\"source\": \"a\", \"target\": \"b\"}]}",
       "in: the link at byte 35: the arc refers to the node \"b\", which the graph does not hold"},
      {"json", "{\"nodes\": [{\"id\": \"a\", \"x\": \"left\"}]}",
       "in: the node at byte 11: the x \"left\" is not a number"},
      {"json", "{\"nodes\": [{\"id\": true}]}", "in: the node at byte 11: an id is neither a string nor a number"},
      {"json", "{\"nodes\": [], \"links\": [], \"edges\": []}",
       "in: byte 36: the document holds both \"links\" and \"edges\""},
      {"json", "{\"directed\": 1, \"nodes\": []}", "in: byte 13: \"directed\" is neither true nor false"},
      {"json", "{\"multigraph\": \"no\", \"nodes\": []}", "in: byte 15: \"multigraph\" is neither true nor false"},
      {"json", "{\"nodes\": {\"a\": {}}}", "in: byte 10: \"nodes\" is not a list"},
      {"json", "{\"nodes\": [], \"edges\": 3}", "in: byte 23: \"edges\" is not a list"},
      {"json", "{\"graph\": \"g\", \"nodes\": []}",
       "in: byte 10: \"graph\" is neither an object nor a list of [key, value] pairs"},
      // a key given twice, which NetworkX takes the last of
      {"json", "{\"nodes\": [{\"id\": \"a\", \"id\": \"b\"}]}",
       "in: the node at byte 11: the key \"id\" is given twice"},
      {"json", "{\"nodes\": [{\"id\": \"a\"}], \"nodes\": [{\"id\": \"b\"}]}",
       "in: byte 34: the key \"nodes\" is given twice"},
      {"json", "{\"nodes\": [{\"id\": 1}, {\"id\": 2}], \"links\": [{\"source\": 1, \"target\": 2, \"source\": 2}]}",
       "in: the link at byte 44: the key \"source\" is given twice"},
      {"json", "{\"graph\": {\"name\": \"g\", \"name\": \"h\"}, \"nodes\": []}",
       "in: the graph's attributes, byte 32: the key \"name\" is given twice"},
      // an array or an object where the graph holds a number or a name
      {"json", "{\"nodes\": [{\"id\": \"a\", \"x\": [1]}]}",
       "in: the node at byte 11: the value of \"x\" is an array or an object, and it must be a number or a string"},
      {"json", "{\"nodes\": [{\"id\": [1, 2]}]}",
       "in: the node at byte 11: the value of \"id\" is an array or an object, and it must be a number or a string"},
      {"json", "{\"nodes\": [{\"id\": 1}], \"links\": [{\"source\": 1, \"target\": 1, \"cost\": {\"eur\": 2}}]}",
       "in: the link at byte 33: the value of \"cost\" is an array or an object, and it must be a number or a string"},
      {"json", "{\"graph\": {\"default_font_size\": [9]}, \"nodes\": []}",
       "in: the graph's attributes, byte 32: the value of \"default_font_size\" is an array or an object, and it must "
       "be a number or a string"},
      // numbers
      {"json", "{\"nodes\": [{\"id\": \"a\", \"demand\": 1e999}]}",
       "in: the node at byte 11: the number 1e999 is not one a 64-bit real can hold"},
      {"json", "{\"nodes\": [{\"id\": \"a\", \"x\": 123456789012345678901}]}",
       "in: the node at byte 11: the x \"123456789012345683968\" does not fit in 32 bits"},
      // reasons of the parser, with the byte where it found them
      {"json", "{\"nodes\": []} {\"nodes\": []}",
       "in: byte 14: not a valid node-link JSON document: text follows its end"},
      {"json", "{\"nodes\": []}\n]", "in: byte 14: not a valid node-link JSON document: text follows its end"},
      {"json", "{\"nodes\": [{\"id\": \"a}]}",
       "in: byte 18: not a valid node-link JSON document: A string is opened, but never closed."},
      {"json", "{\"nodes\": [{\"id\": \"a\"} {\"id\": \"b\"}]}",
       "in: byte 23: not a valid node-link JSON document: The JSON document has an improper structure: missing or "
       "superfluous commas, braces, missing keys, etc."},
      {"json", "{\"nodes\": [{\"id\": \"caf\xe9\"}]}",
       "in: byte 22: not a valid node-link JSON document: The input is not valid UTF-8"},
      {"json", "{\"graph\": [[\"name\"]], \"nodes\": []}",
       "in: the graph's attributes, byte 11: a graph attribute is not a [key, value] pair"},
      // CSV (an arcs table alone)
      {"csv", "", "in: the table is empty: it has no header row"},
      {"csv", "from,to\na,b\n", "in: line 1: the arcs' table has no columns \"source\" and \"target\""},
      {"csv", "source,target\na,b,c\n", "in: line 2: the row has 3 fields, and the header 2"},
      {"csv", "source,target\n\"a,b\n", "in: line 2: a quoted field is not closed"},
      {"csv", "source,target\n\"a\"x,b\n", "in: line 2: text follows the closing quote of a field"},
      {"csv", "source,target\na\"b,c\n", "in: line 2: a double quote inside a field that does not begin with one"},
      {"csv", "source,target,cost\na,b,cheap\n", "in: line 2: the cost \"cheap\" is not a number"},
      {"csv", "source,target\n,b\n", "in: line 2: the node has an empty name; --rename calls it \"_\""},
      {"csv", "Source,Target,Type\na,b,Directed\nb,a,Undirected\n",
       "in: line 3: the graph is said to be undirected here and directed before"},
      // Pajek
      {"pajek", "*Arcs\n1 2\n", "in: line 1: arcs come before *Vertices"},
      {"pajek", "1 2\n", "in: line 1: the file does not begin with *Vertices"},
      {"pajek", "*Vertices many\n", "in: line 1: *Vertices is not followed by a count"},
      {"pajek", "*Vertices 4 2\n", "in: line 1: a two-mode network, which a .graph file cannot hold"},
      {"pajek", "*Vertices 2\n2 \"b\"\n", "in: line 2: the vertex \"2\" is not numbered 1, the next"},
      {"pajek", "*Vertices 2\n*Arcs\n1 3\n", "in: line 3: \"3\" is no vertex number from 1 to 2"},
      {"pajek", "*Vertices 2\n*Arcs\n1 2\n*Edges\n2 1\n",
       "in: line 5: the file has both arcs and edges; a .graph file "
       "holds edges of one kind"},
      {"pajek", "*Vertices 2\n*Matrix\n0 1\n1\n",
       "in: line 4: the matrix's row has 1 entries, and the network 2 vertices"},
      {"pajek", "*Vertices 1\n*Matrix\n0\n1\n", "in: line 4: the matrix has more rows than the 1 vertices"},
      {"pajek", "*Vertices 1\n*Matrix\nx\n", "in: line 3: the entry \"x\" is not a number"},
      {"pajek", "*Vertices 2\n*Arcs :x\n", "in: line 2: the relation \":x\" is not a number"},
      {"pajek", "*Vertices 1\n1 \"a\n", "in: line 2: a quoted label is not closed"},
      {"pajek", "*Matrix\n", "in: line 1: arcs come before *Vertices"},
      {"pajek", "*Vertices 1\n*Partition x\n",
       "in: line 2: the section \"*Partition\" is not one a .graph file can hold"},
      {"pajek", "*Vertices 2\n*Arcs\n1 2 1 w\n", "in: line 3: the key \"w\" has no value"},
      // DOT
      {"dot", "digraph { a -> }", "in: not a DOT file that Graphviz reads: syntax error in line 1 near '}'"},
      {"dot", "", "in: not a DOT file that Graphviz reads: no graph in it"},
      // what cgraph reports is refused, not dropped with what it read before
      {"dot", "digraph { a -> 2x }",
       "in: not a DOT file that Graphviz reads: syntax ambiguity - badly delimited number '2x' in line 1 of input "
       "splits into two tokens"},
      {"dot", "digraph { a; " + deep_dot + " b }",
       "in: not a DOT file that Graphviz reads: memory exhausted in line 1 near '{'"},
      {"dot", "digraph { a } junk", "in: not a DOT file that Graphviz reads: syntax error in line 1 near 'junk'"},
      {"dot", "digraph one { a }\ndigraph two { b }\ngraph { c }",
       "in: the file holds 3 graphs (\"one\", \"two\", \"\"), and a .graph file holds one; --graph NAME reads the one "
       "of that "
       "name"},
      {"dot", "digraph { \"a b\" }",
       "in: node 1: the node name \"a b\" holds white space, which a .graph file cannot hold; --rename makes it "
       "\"a_b\""},
      {"dot", "digraph { a [pos=\"1\"] }", "in: node 1: the pos \"1\" is not \"x,y\""},
      {"dot", "digraph { a [type=sink] }", "in: node 1: the type \"sink\" is not a number"},
      // edge lists
      {"edgelist", "a\n", "in: line 1: the line holds one node, and an arc needs two"},
      {"edgelist", "a b 1 2\n", "in: line 1: \"2\" follows the arc's weight"},
      {"edgelist", "a b {'cost': 'x\n", "in: line 1: a string in the arc's data is not closed"},
      {"edgelist", "a b {'cost': [1]}\n",
       "in: line 1: the value \"[1]\" of \"cost\" is not a string, number or truth value"},
      {"edgelist", "a b {'cost': 1\n", "in: line 1: the arc's data is not closed by \"}\""},
      {"edgelist", "a b {'cost': 1} x\n", "in: line 1: text follows the arc's data"},
      {"edgelist", "a b weight=\n", "in: line 1: the weight \"\" is not a number"},
      {"edgelist", "a b =1\n", "in: line 1: \"=1\" is not key=value"},
  };
  // The checks are non-fatal, so one wrong message does not hide the rest of the table.
  for (const BadFile &c : cases) {
    // The trace is what tells which row failed, since the rows share one EXPECT_EQ.
    SCOPED_TRACE(c.format + ": " + c.text);
    EXPECT_EQ(refusal(c.format, c.text), c.message);
  }
}

// Node-link JSON as NetworkX's node_link_graph reads it: the keys a
// document leaves out take its defaults (and a note says which), nodes
// without an "id" are numbered by their place (D3's documents), NetworkX
// 1.x gives the graph's attributes as pairs, 3.4 and later "edges".
TEST(FormatReaders, NodeLinkJsonIsReadAsNetworkXReadsIt) {
  // The tails are written as node names in arc order, which keeps the cases readable; the loop
  // below translates the graph's numbers into names before it compares.
  struct Case {
    std::string text;
    int directed;
    std::vector<std::string> nodes, tails;
    // A filled note must be found among the notes, and others may stand beside it. An empty one
    // demands that no note mentions NetworkX.
    std::string note;  // one of the notes, or empty for none of ours
  };
  // The start of the note about defaults. A case appends the keys its document lacks, each with
  // the value taken: a document without "directed" and "multigraph" is read as undirected with
  // parallel links allowed.
  const std::string defaults = "keys the document does not give took NetworkX's defaults: ";
  // Places count from 0. In the Myriel document the link has source 1 and target 0, so its tail is
  // the second node, "Napoleon". In the mixed one only the second node lacks an id, and source 1
  // finds it by its place although the first node goes by "x". The document with "graph_type": 1
  // has no "directed" key, yet must come out directed and without a note about defaults.
  const std::vector<Case> cases = {
      {"{\"nodes\": [{\"id\": \"a\"}, {\"id\": \"b\"}], \"links\": [{\"source\": \"a\", \"target\": \"b\"}]}",
       0,
       {"a", "b"},
       {"a"},
       defaults + "\"directed\": false, \"multigraph\": true"},
      {"{\"directed\": true, \"nodes\": [{\"id\": \"a\"}]}", 1, {"a"}, {}, defaults + "\"multigraph\": true"},
      {"{\"graph\": {\"graph_type\": 1}, \"multigraph\": false, \"nodes\": []}", 1, {}, {}, ""},
      {"{\"nodes\": [{\"name\": \"Myriel\", \"group\": 1}, {\"name\": \"Napoleon\"}], \"links\": [{\"source\": 1, "
       "\"target\": 0, \"value\": 1}]}",
       0,
       {"Myriel", "Napoleon"},
       {"Napoleon"},
       "2 nodes had no \"id\" and were numbered by their place from 0, as NetworkX numbers them"},
      {"{\"nodes\": [{\"id\": \"x\"}, {\"name\": \"second\"}], \"links\": [{\"source\": 1, \"target\": \"x\"}]}",
       0,
       {"x", "second"},
       {"second"},
       "1 nodes had no \"id\" and were numbered by their place from 0, as NetworkX numbers them"},
      {"{\"directed\": true, \"multigraph\": false, \"graph\": [[\"name\", \"g\"], [\"default_font_size\", 14]], "
       "\"nodes\": [{\"id\": 0}], \"links\": []}",
       1,
       {"0"},
       {},
       ""},
      {"{\"directed\": false, \"multigraph\": true, \"graph\": {}, \"nodes\": [{\"id\": \"a\"}], \"edges\": "
       "[{\"source\": \"a\", \"target\": \"a\", \"key\": 0}, {\"source\": \"a\", \"target\": \"a\", \"key\": 1}]}",
       0,
       {"a"},
       {"a", "a"},
       ""},
      {"{\"directed\": true, \"multigraph\": false, \"nodes\": [{\"id\": \"a\"}, {\"id\": \"b\"}], \"links\": "
       "[{\"source\": \"a\", \"target\": \"b\"}, {\"source\": \"a\", \"target\": \"b\"}]}",
       1,
       {"a", "b"},
       {"a", "a"},
       "the document says \"multigraph\": false, yet links join the same nodes: they were kept as parallel arcs, "
       "which NetworkX would merge into one edge"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const gfformats::Imported in = read("json", c.text);
    EXPECT_EQ(in.graph.directed, c.directed);
    EXPECT_EQ(in.graph.node_name, c.nodes);
    std::vector<std::string> tails;
    // Arc ends are node numbers from 1 while node_name is indexed from 0: a tail of 2 is
    // node_name[1].
    for (const int t : in.graph.tail) tails.push_back(in.graph.node_name[static_cast<std::size_t>(t - 1)]);
    EXPECT_EQ(tails, c.tails);
    // Recognises the notes this test is about by the word "NetworkX". Unrelated notes, such as the
    // one about nodes placed on a circle, may still be present, so a case without a note cannot
    // ask for an empty list.
    const auto ours = [](const std::string &n) { return n.find("NetworkX") != std::string::npos; };
    if (c.note.empty()) {
      EXPECT_EQ(std::count_if(in.notes.begin(), in.notes.end(), ours), 0);
    } else {
      EXPECT_NE(std::find(in.notes.begin(), in.notes.end(), c.note), in.notes.end());
    }
  }
  // The table above shows that attributes given as pairs are accepted; this shows that a value
  // given that way reaches the graph.
  EXPECT_EQ(read("json", "{\"graph\": [[\"default_font_size\", 14]], \"nodes\": []}").graph.default_font_size, 14);
  // An integer too large for 64 bits is a real, as Python reads it.
  const Graph big = read("json", "{\"nodes\": [{\"id\": \"a\", \"demand\": 123456789012345678901234567890}]}").graph;
  // The 30-digit integer is about 1.23e29. The comparison allows a few units in the last place, so
  // it does not depend on how the last bit was rounded.
  EXPECT_DOUBLE_EQ(big.demand[0], 1.2345678901234568e29);
}

// Of a DOT file of several graphs, the one the option names is read, and a
// note says the others were not.
TEST(FormatReaders, DotGraphChosenByName) {
  // The third graph has no name and is therefore listed as "" in both the note and the refusal.
  const std::string text = "digraph one { a }\ndigraph \"two\" { b -> c }\ngraph { d }\n";
  gfformats::ReadOptions options;
  options.graph = "two";
  gfformats::Input input = gfformats::Input::of_text(text, "in");
  // The reader is called directly because the read helper sets no option but rename.
  const gfformats::Imported in = gfformats::find_format("dot")->read(input, options);
  // Nodes b and c belong to "two" alone, so an "a" or a "d" here would show that another graph was
  // read or mixed in.
  EXPECT_EQ(in.graph.node_name, (std::vector<std::string>{"b", "c"}));
  EXPECT_NE(std::find(in.notes.begin(), in.notes.end(),
                      "the file holds 3 graphs (\"one\", \"two\", \"\"): only \"two\" was read"),
            in.notes.end());
  // The first read has used up its input, so the second try needs a new one over the same text.
  options.graph = "three";
  gfformats::Input again = gfformats::Input::of_text(text, "in");
  try {
    gfformats::find_format("dot")->read(again, options);
    // Reached only when the read returns normally; without it a missing refusal would pass
    // unnoticed. EXPECT_THROW would not do here, as the message is checked too.
    ADD_FAILURE() << "no refusal";
  } catch (const gfformats::Error &error) {
    EXPECT_STREQ(error.what(), "in: the file holds no graph named \"three\"; its graphs are \"one\", \"two\", \"\"");
  }
}

// Each DOT file is read to its end, refused or not: the next one is read
// from its own first byte.
TEST(FormatReaders, DotRefusalsLeaveNothingForTheNextRead) {
  // The texts go wrong at different points: after whole graphs, in text between graphs, and inside
  // the first graph, with and without another graph after it. Each leaves a different remainder
  // that the parser could carry over.
  for (const char *bad : {"digraph { a } digraph { b } digraph { c }", "digraph { a } junk { x }", "digraph { a -> }",
                          "digraph { a -> } digraph { y }", "digraph { a -> 2x } digraph { y }"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(read("dot", bad), gfformats::Error);
    // Runs straight after the refusal. If part of the bad text were still waiting, its nodes (such
    // as "y") or a fresh syntax error would turn up here instead of the single node "z".
    EXPECT_EQ(read("dot", "digraph { z }").graph.node_name, std::vector<std::string>{"z"});
  }
}

// GML's words for the reals that are not finite are values only where a
// value stands: a key spelled "inf" or "nan" is a key.
TEST(FormatReaders, GmlWordsForRealsAreKeysWhereKeysStand) {
  // In node 1 the words alternate with values: inf has the value 2, nan has "x", Infinity has 3,
  // and demand has -inf. Taking the first inf for a value would shift each pair after it, and
  // demand would not get its number.
  const gfformats::Imported in =
      read("gml", "graph [\nnode [ id 1 inf 2 nan \"x\" Infinity 3 demand -inf ]\nnode [ id 2 demand NaN ]\n]");
  ASSERT_EQ(in.graph.node_count(), 2);
  EXPECT_EQ(in.graph.demand[0], -INFINITY);
  // NaN is unequal to itself, so EXPECT_EQ cannot check it.
  EXPECT_TRUE(std::isnan(in.graph.demand[1]));
  // The keys are listed in the order the file gives them and in their own spelling.
  EXPECT_NE(std::find(in.notes.begin(), in.notes.end(),
                      "attributes that a .graph file cannot hold were left out: node \"inf\", node \"nan\", node "
                      "\"Infinity\""),
            in.notes.end());
}

// A document type's entities are not expanded, and external ones are not
// fetched: a reference stays the text it is.
TEST(FormatReaders, XmlEntitiesStayUnexpanded) {
  // Expanded, "&y;" would become four times eight letters, 32 in all, and "&z;" the contents of a
  // file on disk. Both are expected as the three characters written in the attribute.
  const gfformats::Imported in =
      read("gexf",
           "<!DOCTYPE gexf [<!ENTITY x \"aaaaaaaa\"><!ENTITY y \"&x;&x;&x;&x;\"><!ENTITY z SYSTEM \"/etc/passwd\">]>\n"
           "<gexf><graph><nodes><node id=\"&y;\"/><node id=\"&z;\"/></nodes></graph></gexf>");
  EXPECT_EQ(in.graph.node_name, (std::vector<std::string>{"&y;", "&z;"}));
}

// A graph with every attribute, names that the formats must escape, a
// loop and parallel arcs.
Graph awkward(int directed) {
  // Starts from a generated graph and overwrites parts of it by index without a check, so the
  // generated graph must have at least 12 nodes and 5 arcs. A change to the names or indexes here
  // reaches the tests that rely on them, such as the one that replaces node_name[8].
  Graph g = fixture::generated(12, 30, 7);
  g.directed = directed;
  // The five defaults differ from one another, so a writer or reader that swaps two of them is
  // caught by expect_same.
  g.default_node_diameter = 21, g.default_node_border = 3, g.default_arc_width = 2;
  g.default_hilited_arc_width = 4, g.default_font_size = 11;
  // Each name holds something that has a meaning in one format or another: quotes and a backslash,
  // an entity, a tag, bytes outside ASCII, a comma, the end of a CDATA section, a comment sign, a
  // brace, a semicolon. None holds white space and all are short and distinct, so they are read
  // back without rename. "#hash" must stay at index 8.
  const std::vector<std::string> names = {"a\"b",   "d\\\"e", "&amp;", "<x>",   "\xc3\xa9t\xc3\xa9",
                                          "q'uote", "c,omma", "]]>",   "#hash", "{brace}",
                                          "x;y",    "%pct"};
  for (std::size_t i = 0; i < names.size(); ++i) g.node_name[i] = names[i];
  // A comma and double quotes are what a CSV field has to be quoted for.
  g.arc_name[0] = "a,rc";
  g.arc_name[1] = "\"quoted\"";
  // Nodes are numbered from 1 and arcs indexed from 0: arc 2 becomes a loop on node 1, and arcs 3
  // and 4 both run from node 2 to node 3. A format that keys arcs by their ends would merge the
  // last two.
  g.tail[2] = g.head[2] = 1;
  g.tail[3] = g.tail[4] = 2, g.head[3] = g.head[4] = 3;
  // A negative fraction, a very small real and one with 14 significant digits. They must come back
  // bit for bit, so these writers cannot stop at the seven digits a .graph file keeps.
  g.demand[0] = -0.5, g.cost[0] = 1e-300, g.weight[1] = 12345.678901234;
  return g;
}

// Compares two graphs field by field and exactly, reals included. A NaN in either graph makes it
// fail even when both hold it in the same place, so graphs with NaN need checks of their own. The
// checks are non-fatal, so one call reports all the fields that differ.
void expect_same(const Graph &a, const Graph &b) {
  EXPECT_EQ(a.directed, b.directed);
  EXPECT_EQ(std::vector<int>({a.default_node_diameter, a.default_node_border, a.default_arc_width,
                              a.default_hilited_arc_width, a.default_font_size}),
            std::vector<int>({b.default_node_diameter, b.default_node_border, b.default_arc_width,
                              b.default_hilited_arc_width, b.default_font_size}));
  EXPECT_EQ(a.node_name, b.node_name);
  EXPECT_EQ(a.arc_name, b.arc_name);
  EXPECT_EQ(a.tail, b.tail);
  EXPECT_EQ(a.head, b.head);
  // The pointers in one list must have one type, hence a loop for the whole-number attributes and
  // another for the reals. An attribute added to Graph is compared only once it is listed in one
  // of them. A failure prints the two vectors but not the attribute's name, which must be told
  // from the values.
  for (const auto field : {&Graph::node_type, &Graph::node_x, &Graph::node_y, &Graph::node_color, &Graph::node_diameter,
                           &Graph::node_border, &Graph::node_font_size, &Graph::arc_color, &Graph::arc_width,
                           &Graph::arc_hiwidth, &Graph::arc_font_size}) {
    EXPECT_EQ(a.*field, b.*field);
  }
  for (const auto field : {&Graph::demand, &Graph::cost, &Graph::min_cap, &Graph::max_cap, &Graph::length,
                           &Graph::q_weight, &Graph::q_origin, &Graph::weight}) {
    EXPECT_EQ(a.*field, b.*field);
  }
}

// Writes the graph and reads the text back with default options. As rename is off, a name that the
// trip makes unfit is refused with an exception instead of being mapped quietly. The written parts
// live until the function returns, longer than the inputs made over them.
Graph written_and_read(const std::string &format, const Graph &g) {
  const gfformats::Exported out = gfformats::find_format(format)->write(g, {});
  // CSV is three tables, written in the order nodes, arcs, graph. The reader takes them in the
  // order graph, nodes, arcs, so the parts are picked by index and must not be passed on in
  // sequence.
  if (format == "csv") {
    gfformats::Input nodes = gfformats::Input::of_text(out.parts[0].text, "nodes");
    gfformats::Input arcs = gfformats::Input::of_text(out.parts[1].text, "arcs");
    gfformats::Input graph = gfformats::Input::of_text(out.parts[2].text, "graph");
    return gfformats::read_csv_tables(&graph, &nodes, arcs, {}).graph;
  }
  gfformats::Input input = gfformats::Input::of_text(out.parts[0].text, "in");
  return gfformats::find_format(format)->read(input, {}).graph;
}

TEST(FormatRoundTrips, TheFormatsThatHoldEverythingGiveTheSameGraph) {
  // Four formats in two directions, eight round trips. These are the formats expected to keep all
  // that expect_same compares; the others are checked field by field in a test further on.
  for (const char *format : {"gml", "gexf", "json", "csv"}) {
    for (const int directed : {1, 0}) {
      SCOPED_TRACE(std::string(format) + (directed ? " directed" : " undirected"));
      const Graph g = awkward(directed);
      expect_same(written_and_read(format, g), g);
    }
  }
}

// NetworkX 2 and D3 read the links under "links", NetworkX 3.4 and later
// under "edges": the writer puts them under either, the reader takes both.
TEST(FormatRoundTrips, JsonLinksUnderEitherKey) {
  const Graph g = awkward(1);
  for (const bool edges : {false, true}) {
    gfformats::WriteOptions options;
    options.json_edges = edges;
    const std::string text = gfformats::find_format("json")->write(g, options).parts[0].text;
    // The newline in front ties the match to a key at the start of a line. The next check leaves
    // it out, so the other key may appear nowhere in the text; that holds only while no name in
    // the graph contains it.
    EXPECT_NE(text.find(edges ? "\n\"edges\": [" : "\n\"links\": ["), std::string::npos);
    EXPECT_EQ(text.find(edges ? "\"links\"" : "\"edges\""), std::string::npos);
    expect_same(read("json", text).graph, g);
  }
}

TEST(FormatRoundTrips, NonFiniteRealsComeBack) {
  Graph g = fixture::generated(3, 3, 2);
  // The three values go into different fields, one of a node and two of arcs, so that both kinds
  // of record are covered. Index 2 needs a graph of at least three arcs.
  g.demand[0] = NAN, g.cost[1] = INFINITY, g.weight[2] = -INFINITY;
  for (const char *format : {"gml", "gexf", "json", "csv"}) {
    SCOPED_TRACE(format);
    const Graph back = written_and_read(format, g);
    // The fields are checked one at a time because expect_same would fail on the NaN.
    EXPECT_TRUE(std::isnan(back.demand[0]));
    EXPECT_EQ(back.cost[1], INFINITY);
    EXPECT_EQ(back.weight[2], -INFINITY);
  }
}

TEST(FormatRoundTrips, TheOthersKeepWhatTheirTableSays) {
  const Graph g = awkward(1);
  // Replacing the quotes beforehand keeps the Pajek writer from refusing the graph: a"b becomes
  // a_b and "quoted" becomes _quoted_. The names stay distinct, so no rename is needed on the way
  // back.
  Graph clean = g;  // Pajek holds no double quote in a name
  for (auto &n : clean.node_name) std::replace(n.begin(), n.end(), '"', '_');
  for (auto &n : clean.arc_name) std::replace(n.begin(), n.end(), '"', '_');
  const Graph pajek = written_and_read("pajek", clean);
  EXPECT_EQ(pajek.node_name, clean.node_name);
  EXPECT_EQ(pajek.node_x, clean.node_x);
  EXPECT_EQ(pajek.node_y, clean.node_y);
  EXPECT_EQ(pajek.arc_name, clean.arc_name);
  EXPECT_EQ(pajek.weight, clean.weight);
  EXPECT_EQ(pajek.arc_width, clean.arc_width);
  EXPECT_EQ(pajek.tail, clean.tail);
  EXPECT_EQ(pajek.directed, 1);
  // The node type does not survive the trip through Pajek: it comes back as 0 for each node,
  // whatever the graph held.
  EXPECT_EQ(pajek.node_type, std::vector<int>(clean.node_name.size(), 0));

  Graph no_hash = g;  // a name that begins with "#" would be a comment
  // Index 8 is "#hash" in awkward. The edge list and ncol writers would refuse the whole graph for
  // it.
  no_hash.node_name[8] = "hash";
  // An edge list names nodes only as the ends of arcs, so node names and numbers are not compared
  // here. The arcs keep their order, which lets their attributes be compared as whole vectors.
  const Graph edges = written_and_read("edgelist", no_hash);
  EXPECT_EQ(edges.arc_name, g.arc_name);
  EXPECT_EQ(edges.cost, g.cost);
  EXPECT_EQ(edges.arc_hiwidth, g.arc_hiwidth);
  EXPECT_EQ(edges.arc_count(), g.arc_count());
  const Graph ncol = written_and_read("ncol", no_hash);
  EXPECT_EQ(ncol.weight, g.weight);
  // Of the arcs' attributes the test expects the weight to survive in ncol. The name does not:
  // "a,rc" is gone and the first arc is called "a1".
  EXPECT_EQ(ncol.arc_name[0], "a1");
}

TEST(FormatWriters, RefuseWhatTheFormatCannotHold) {
  Graph g = fixture::generated(2, 1, 3);
  // The byte E9 opens a three-byte sequence in UTF-8, and here the name ends after it, so the name
  // is not valid text for these formats.
  g.node_name[0] = "latin\xe9";
  for (const char *format : {"gml", "json", "gexf", "edgelist"}) {
    EXPECT_THROW(gfformats::find_format(format)->write(g, {}), gfformats::Error) << format;
  }
  // The sign matters at the start of a name, where a reader would drop the line as a comment and
  // lose its arc without a word. The writers therefore refuse instead of writing it.
  g.node_name[0] = "#1";
  for (const char *format : {"edgelist", "ncol"}) {
    try {
      gfformats::find_format(format)->write(g, {});
      ADD_FAILURE() << "no refusal";
    } catch (const gfformats::Error &error) {
      EXPECT_STREQ(error.what(),
                   "an edge list cannot hold the node name \"#1\": its readers take \"#\" as the "
                   "start of a comment");
    }
  }
  // The byte 07 is valid UTF-8, so the check that caught the name before does not catch this one.
  // XML 1.0 has no way to hold the character, not even as a character reference.
  g.node_name[0] = "bell\x07";
  EXPECT_THROW(gfformats::find_format("gexf")->write(g, {}), gfformats::Error);
  g.node_name[0] = "say\"so";
  try {
    gfformats::find_format("pajek")->write(g, {});
    ADD_FAILURE() << "no refusal";
  } catch (const gfformats::Error &error) {
    EXPECT_STREQ(error.what(), "a Pajek file cannot hold the name \"say\"so\": it holds a double quote");
  }
}

TEST(FormatNames, RenameMapsWhatAGraphFileCannotHoldAndSaysSo) {
  // The read runs with rename on. The second name is already what the first one turns into, so it
  // exercises the numbering as well as the mapping.
  const gfformats::Imported in =
      read("gml",
           "graph [\nnode [ id 1 label \"a b\" ]\nnode [ id 2 label \"a_b\" ]\nnode [ id 3 label \"\" ]\n"
           "node [ id 4 label \"" +
               std::string(85, 'L') + "\" ]\nedge [ source 1 target 2 name \"x\ty\" ]\n]",
           true);
  // "a b" becomes "a_b"; the real "a_b" then finds its name taken and becomes "a_b_2"; the empty
  // name becomes "_"; and 85 letters are cut to 79, the longest a name may be.
  EXPECT_EQ(in.graph.node_name, (std::vector<std::string>{"a_b", "a_b_2", "_", std::string(79, 'L')}));
  EXPECT_EQ(in.graph.arc_name, std::vector<std::string>{"x_y"});
  ASSERT_FALSE(in.notes.empty());
  // The count is four nodes and one arc, in that order. The tab in the arc's name is shown as
  // \x09, so the note itself stays on one line.
  EXPECT_NE(std::find(in.notes.begin(), in.notes.end(),
                      "5 names were changed to fit a .graph file: \"a b\" -> \"a_b\", \"a_b\" -> \"a_b_2\", \"\" -> "
                      "\"_\", \"" +
                          std::string(85, 'L') + "\" -> \"" + std::string(79, 'L') + "\", \"x\\x09y\" -> \"x_y\""),
            in.notes.end());
}

// What a reader of a UTF-8 format takes, the writers of those formats can
// write back: with --rename, the bytes of a name that are not UTF-8 become
// "_", and the graph exports.
TEST(FormatNames, RenameMakesNamesUtf8) {
  // The first node has no label, so its id serves as its name; the second has both a name and a
  // label, and the name wins. The edge refers to the first node by the raw id with the bad byte,
  // so ends must be matched against the ids of the file and not against the renamed names.
  const gfformats::Imported in =
      read("gml",
           "graph [\nnode [ id \"k\xe9y\" ]\nnode [ id 2 name \"n\xc3\xa9\xff\" label \"x\" ]\n"
           "edge [ source \"k\xe9y\" target 2 label \"\xc3(\" ]\n]",
           true);
  // Only the bad bytes are replaced: the accented letter before \xff is kept. In the arc's name C3
  // opens a two-byte sequence that "(" cannot continue, so C3 alone becomes "_" and the bracket
  // stays.
  EXPECT_EQ(in.graph.node_name, (std::vector<std::string>{"k_y", "n\xc3\xa9_"}));
  EXPECT_EQ(in.graph.arc_name, std::vector<std::string>{"_("});
  EXPECT_NE(std::find(in.notes.begin(), in.notes.end(),
                      "3 names were changed to fit a .graph file: \"k\\xe9y\" -> \"k_y\", \"n\xc3\xa9\\xff\" -> "
                      "\"n\xc3\xa9_\", \"\\xc3(\" -> \"_(\""),
            in.notes.end());
  // The same three writers refuse a name with a stray byte in RefuseWhatTheFormatCannotHold, so
  // accepting this graph shows that the mapping left none.
  for (const char *format : {"gml", "json", "gexf"}) {
    EXPECT_NO_THROW(gfformats::find_format(format)->write(in.graph, {})) << format;
  }
}

TEST(FormatNames, LongNamesAreQuotedInPart) {
  // The trailing space in the id is what gets this name refused; its length serves to show how the
  // message quotes it.
  const std::string huge(100000, 'z');
  const std::string message = refusal("json", "{\"nodes\": [{\"id\": \"" + huge + " \"}]}");
  EXPECT_LT(message.size(), 400u);
  // The quotation stops after 200 bytes and ends with the three bytes of an ellipsis, so a name of
  // 100000 bytes still gives a message of under 400.
  EXPECT_NE(message.find(std::string(200, 'z') + "\xE2\x80\xA6"), std::string::npos) << message;
  // The text is two letters of two bytes each. Three bytes would split the second letter, so the
  // cut falls back to two, and the ellipsis follows.
  EXPECT_EQ(gfcli::excerpt("\xc3\xa9\xc3\xa9", 3), "\xc3\xa9\xE2\x80\xA6");  // cut where a character ends
}

TEST(FormatReaders, NotesSayWhatWasLeftOutOrPlaced) {
  const gfformats::Imported in =
      read("gml",
           "graph [\nnode [ id 1 label \"a\" colour 3 graphics [ x 1.5 y 2 fill \"#ff0000\" ] ]\n"
           "node [ id 2 label \"b\" ]\n]");
  // 1.5 is rounded to 2 and gives the note on rounding; the y of 2 is whole already.
  EXPECT_EQ(in.graph.node_x[0], 2);
  EXPECT_EQ(in.graph.node_color[0], 4);  // the nearest palette colour, red
  // The whole list is compared, so an extra note, a missing one or another order fails. Node "b"
  // has no position, x was rounded, the fill is not exactly a palette colour, and "colour" is no
  // attribute the graph knows: one note for each.
  EXPECT_EQ(in.notes, (std::vector<std::string>{
                          "1 node had no position and was placed on a circle; 'graphfile draw --layout neato' (or "
                          "sfdp) lays it out",
                          "positions that were not whole numbers were rounded",
                          "fill colours outside the 16-colour palette were given the nearest palette colour",
                          "attributes that a .graph file cannot hold were left out: node \"colour\""}));
}

// What other tools write into GraphML and GEXF that a .graph file cannot
// hold as it is but that does not change the graph: taken, with a note.
TEST(FormatReaders, XmlReadersTakeWhatOtherToolsWriteWithANote) {
  // One accepted file with the note it must give. An empty list of colors, diameters or types
  // means that the attribute is not checked for that case, not that it must be empty.
  struct Case {
    std::string what, format, text;
    bool rename;
    std::string note;
    std::vector<std::string> names;
    std::vector<int> colors, diameters, types;
  };
  // An unfinished document that declares "type" as text; a case appends its nodes and closes the
  // elements.
  const std::string gexf_nodes =
      "<gexf version=\"1.3\"><graph><attributes class=\"node\"><attribute id=\"t\" title=\"type\" "
      "type=\"string\"/></attributes><nodes>";
  const std::string graphml_keys =
      "<graphml><key id=\"c\" for=\"node\" attr.name=\"color\" attr.type=\"string\"/>"
      "<key id=\"f\" for=\"node\" attr.name=\"fill\" attr.type=\"string\"/><graph>";
  // The counts in the notes follow from the text. Two ports are the <port> of a node and the
  // sourceport of an edge. In the GraphML case with undeclared ends, the edges a to c and d to c
  // add c and then d; c is counted once although two edges name it.
  const std::vector<Case> cases = {
      {"ports",
       "graphml",
       "<graphml><graph><node id=\"a\"><port name=\"n\"/></node><node id=\"b\"/>"
       "<edge source=\"a\" target=\"b\" sourceport=\"n\"/></graph></graphml>",
       false,
       "2 ports of nodes and edges were left out: a .graph file joins nodes, not ports",
       {"a", "b"},
       {},
       {},
       {}},
      {"an editor's graphics",
       "graphml",
       "<graphml><key id=\"g\" for=\"node\" yfiles.type=\"nodegraphics\"/><graph><node id=\"a\"><data key=\"g\">"
       "<shape/></data></node></graph></graphml>",
       false,
       "1 <data> of keys without an attr.name (an editor's graphics, as yEd writes them) were left out",
       {"a"},
       {},
       {},
       {}},
      {"undeclared ends",
       "graphml",
       "<graphml><graph><node id=\"a\"/><edge source=\"a\" target=\"c\"/><edge source=\"d\" target=\"c\"/>"
       "</graph></graphml>",
       false,
       "2 nodes that arcs refer to were not declared by the file and were added",
       {"a", "c", "d"},
       {},
       {},
       {}},
      {"undeclared ends",
       "gexf",
       "<gexf><graph><nodes><node id=\"a\"/></nodes><edges><edge source=\"b\" target=\"a\"/></edges></graph></gexf>",
       false,
       "1 nodes that arcs refer to were not declared by the file and were added",
       {"a", "b"},
       {},
       {},
       {}},
      {"a colour as text, the fill stands",
       "graphml",
       graphml_keys + "<node id=\"a\"><data key=\"c\">green</data><data key=\"f\">#aa0000</data></node>"
                      "<node id=\"b\"><data key=\"c\">2</data><data key=\"f\"> #a00 </data></node></graph></graphml>",
       false,
       "attributes declared as text under the name of a number of a .graph file were left out: node \"color\"",
       {"a", "b"},
       {4, 2},
       {},
       {}},
      {"a fill beside its colour that says another",
       "graphml",
       "<graphml><key id=\"c\" for=\"node\" attr.name=\"color\" attr.type=\"int\"/><key id=\"f\" for=\"node\" "
       "attr.name=\"fill\"/><graph><node id=\"a\"><data key=\"c\">4</data><data key=\"f\">#AA0000</data></node>"
       "<node id=\"b\"><data key=\"c\">17</data><data key=\"f\">#ffffff</data></node></graph></graphml>",
       false,
       "1 fill values differ from their color and were left out",
       {"a", "b"},
       {4, 17},
       {},
       {}},
      {"a type as text",
       "gexf",
       gexf_nodes + "<node id=\"a\"><attvalues><attvalue for=\"t\" value=\"disease\"/></attvalues></node>"
                    "<node id=\"b\"><attvalues><attvalue for=\"t\" value=\"2\"/></attvalues></node></nodes>"
                    "</graph></gexf>",
       false,
       "attributes declared as text under the name of a number of a .graph file were left out: node \"type\"",
       {"a", "b"},
       {},
       {},
       {0, 2}},
      {"fractional sizes",
       "gexf",
       "<gexf xmlns:viz=\"http://gexf.net/1.3/viz\"><graph><nodes><node id=\"a\"><viz:size value=\"28.685715\"/>"
       "</node><node id=\"b\"><viz:size value=\"10\"/></node></nodes></graph></gexf>",
       false,
       "1 viz:size values that were not whole numbers were rounded",
       {"a", "b"},
       {},
       {29, 10},
       {}},
      {"names XML cannot hold, renamed",
       "graphml",
       "<graphml><graph><node id=\"caf\xE9\"/><node id=\"a&#1;b\"/></graph></graphml>",
       true,
       "2 names were changed to fit a .graph file: \"caf\\xe9\" -> \"caf_\", \"a\\x01b\" -> \"a_b\"",
       {"caf_", "a_b"},
       {},
       {},
       {}},
      {"names XML cannot hold, renamed",
       "gexf",
       "<gexf><graph><nodes><node id=\"1\" label=\"\xC3(\"/></nodes></graph></gexf>",
       true,
       "1 name was changed to fit a .graph file: \"\\xc3(\" -> \"_(\"",
       {"_("},
       {},
       {},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what + " (" + c.format + ")");
    const gfformats::Imported in = read(c.format, c.text, c.rename);
    // The list of notes is printed on failure, as a mismatch is often a matter of one word.
    EXPECT_NE(std::find(in.notes.begin(), in.notes.end(), c.note), in.notes.end())
        << ::testing::PrintToString(in.notes);
    EXPECT_EQ(in.graph.node_name, c.names);
    if (!c.colors.empty()) {
      // "green" is no number, so the fill #aa0000 decides and gives colour 4. A "2" declared as
      // text still counts as a number and stands beside its fill. Where both are given and
      // disagree, the color is kept and the fill is counted: #AA0000 agrees with 4 whatever the
      // case of its letters, while #ffffff does not agree with 17.
      EXPECT_EQ(in.graph.node_color, c.colors);
    }
    if (!c.diameters.empty()) {
      // 28.685715 is rounded to 29 and counted; 10 is whole and is not, so the note speaks of 1
      // value.
      EXPECT_EQ(in.graph.node_diameter, c.diameters);
    }
    if (!c.types.empty()) {
      // The text "disease" is dropped and leaves the type at 0, while "2" is taken as a number
      // although the attribute is declared as a string.
      EXPECT_EQ(in.graph.node_type, c.types);
    }
  }
}

// yEd keeps a node's position, fill and label in its graphics, not in
// attributes: they are taken from there, the label naming the node under
// --name-attr label, and what the graphics hold besides is said.
TEST(FormatReaders, YedGraphicsGivePositionsFillsAndLabels) {
  // The keys have a yfiles.type and no attr.name, so the content of their data has to be looked
  // into. The first node has a geometry, a plain fill and a label with white space around it; the
  // second has no geometry, and its fill has eight digits.
  const std::string text =
      "<graphml xmlns:y=\"http://www.yworks.com/xml/graphml\"><key for=\"node\" id=\"d6\" "
      "yfiles.type=\"nodegraphics\"/><key for=\"edge\" id=\"d9\" yfiles.type=\"edgegraphics\"/><graph>"
      "<node id=\"n0\"><data key=\"d6\"><y:ShapeNode><y:Geometry height=\"30.0\" width=\"40.0\" x=\"100.0\" "
      "y=\"200.0\"/><y:Fill color=\"#AA0000\" transparent=\"false\"/><y:NodeLabel> Paris\n</y:NodeLabel>"
      "</y:ShapeNode></data></node><node id=\"n1\"><data key=\"d6\"><y:ShapeNode><y:Fill color=\"#FFCC0080\"/>"
      "<y:NodeLabel>Lyon</y:NodeLabel></y:ShapeNode></data></node>"
      "<edge source=\"n0\" target=\"n1\"><data key=\"d9\"><y:PolyLineEdge/></data></edge></graph></graphml>";
  gfformats::Input input = gfformats::Input::of_text(text, "in");
  gfformats::ReadOptions options;
  options.name_attribute = "label";
  const gfformats::Imported in = gfformats::find_format("graphml")->read(input, options);
  // The space and the newline around "Paris" are trimmed; kept, they would make the name one that
  // a .graph file cannot hold.
  EXPECT_EQ(in.graph.node_name, (std::vector<std::string>{"Paris", "Lyon"}));
  // yEd gives a corner and a size, and the graph takes the middle: x is 100 + 40 / 2 = 120, and y
  // is 200 + 30 / 2 = 215.
  EXPECT_EQ(in.graph.node_x[0], 120);
  EXPECT_EQ(in.graph.node_y[0], 215);
  EXPECT_EQ(in.graph.node_color, (std::vector<int>{4, 0}));  // a fill with transparency is no #rrggbb
  // The two notes do not overlap. Graphics that were made use of count in the first; the 1 in the
  // second is the edge's data, from which nothing was taken.
  for (const char *note :
       {"2 nodes took their position, fill and label from yEd's graphics; their shapes and sizes were left out",
        "1 <data> of keys without an attr.name (an editor's graphics, as yEd writes them) were left out"}) {
    EXPECT_NE(std::find(in.notes.begin(), in.notes.end(), note), in.notes.end()) << note << "\n"
                                                                                 << ::testing::PrintToString(in.notes);
  }
}

// Pajek networks and CSV tables as other tools write them: a byte order
// mark, Gephi's capitalised headers, an empty *Arcs section before the
// edges, adjacency matrices and several relations.
TEST(FormatReaders, LineReadersTakeWhatOtherToolsWrite) {
  // Heads, tails, colors and weights run in arc order. A weight of 0 is what an arc has when its
  // line gives none.
  struct Case {
    std::string what, format, text;
    std::vector<std::string> names;
    std::vector<int> tails, heads, colors;
    std::vector<double> weights;
    int directed;
    std::string note;
  };
  // In the matrix an entry other than 0 in row i and column j is an arc from i to j with that
  // weight: the row 0 0 2.5 is the arc from 2 to 3 with weight 2.5. The list 3 1 2 is two arcs
  // from 3, to 1 and to 2. An empty *Arcs section does not make the network directed, whereas arcs
  // in both sections are refused, as the table of bad files shows. A CSV table without a type
  // column is directed.
  const std::vector<Case> cases = {
      {"a byte order mark", "pajek", "\xEF\xBB\xBF*Vertices 2\n*Edges\n1 2\n", {"1", "2"}, {1}, {2}, {0}, {0}, 0, ""},
      {"an empty *Arcs before *Edges",
       "pajek",
       "*Vertices 2\n*Arcs\n*Edges\n1 2 3\n",
       {"1", "2"},
       {1},
       {2},
       {0},
       {3},
       0,
       ""},
      {"*Matrix",
       "pajek",
       "*Vertices 3\n*Matrix\n0 1 0\n0 0 2.5\n1 0 0\n",
       {"1", "2", "3"},
       {1, 2, 3},
       {2, 3, 1},
       {0, 0, 0},
       {1, 2.5, 1},
       1,
       ""},
      {"relations",
       "pajek",
       "*Vertices 3\n*Arcs :1 \"likes\"\n1 2\n*Arcs :2 \"knows\"\n2 3\n*Arcslist :3 \"hypernym pointers\"\n3 1 2\n",
       {"1", "2", "3"},
       {1, 2, 3, 3},
       {2, 3, 1, 2},
       {1, 2, 3, 3},
       {0, 0, 0, 0},
       1,
       "the file's relations were kept as the arcs' colour numbers: 1 \"likes\", 2 \"knows\", 3 \"hypernym pointers\""},
      {"Gephi's headers and a byte order mark",
       "csv",
       "\xEF\xBB\xBFSource,Target,Type,Id,Label,Weight\r\na,b,Directed,0,,2.5\r\nb,a,Directed,1,back,1\r\n",
       {"a", "b"},
       {1, 2},
       {2, 1},
       {0, 0},
       {2.5, 1},
       1,
       "attributes that a .graph file cannot hold were left out: arc \"id\""},
      {"Gephi's undirected edges",
       "csv",
       "Source,Target,Type\na,b,Undirected\n",
       {"a", "b"},
       {1},
       {2},
       {0},
       {0},
       0,
       ""},
      {"headers in any case", "csv", "SOURCE,target,COLOR\na,b,3\n", {"a", "b"}, {1}, {2}, {3}, {0}, 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what + " (" + c.format + ")");
    const gfformats::Imported in = read(c.format, c.text);
    EXPECT_EQ(in.graph.node_name, c.names);
    EXPECT_EQ(in.graph.tail, c.tails);
    EXPECT_EQ(in.graph.head, c.heads);
    EXPECT_EQ(in.graph.arc_color, c.colors);
    EXPECT_EQ(in.graph.weight, c.weights);
    EXPECT_EQ(in.graph.directed, c.directed);
    // Here an empty note means that the notes are not checked, unlike in the JSON test above,
    // where it asks for none that mentions NetworkX.
    if (!c.note.empty()) {
      EXPECT_NE(std::find(in.notes.begin(), in.notes.end(), c.note), in.notes.end())
          << ::testing::PrintToString(in.notes);
    }
  }
  // Gephi's nodes table: Id is the key, Label the name where it is given.
  const std::string nodes_text = "Id,Label,Size\nn1,Paris,3\nn2,,4\n";
  // The arcs refer to the Id column. The first node is named "Paris" in the graph, so "n1" can be
  // found only by its id; the second has an empty Label and falls back to its Id.
  const std::string arcs_text = "Source,Target\nn1,n2\n";
  gfformats::Input nodes = gfformats::Input::of_text(nodes_text, "nodes");
  gfformats::Input arcs = gfformats::Input::of_text(arcs_text, "arcs");
  // The graph's table is optional, and a null pointer stands for its absence.
  const gfformats::Imported gephi = gfformats::read_csv_tables(nullptr, &nodes, arcs, {});
  EXPECT_EQ(gephi.graph.node_name, (std::vector<std::string>{"Paris", "n2"}));
  EXPECT_EQ(gephi.graph.arc_count(), 1);
}

// A reader that takes a line (or a CSV record) at a time refuses one
// longer than the input limit, with its number, before it is read whole.
TEST(FormatReaders, LinesLongerThanTheLimitAreRefused) {
  struct Case {
    std::string format, text, message;
  };
  // 5000 lies between the two limits used below, so the same text is refused under 4096 and read
  // under 8192.
  const std::string long_line(5000, 'x');
  const std::vector<Case> cases = {
      {"csv", "source,target\na,b\n" + long_line + ",b\n",
       "in: line 3 is longer than 4096 bytes, the most a line is read with; --max-size raises it"},
      {"csv", "source,target\n\"a\n" + long_line + "\",b\n",
       "in: line 2 is longer than 4096 bytes, the most a line is read with; --max-size raises it"},
      {"pajek", "*Vertices 1\n1 \"" + long_line + "\"\n",
       "in: line 2 is longer than 4096 bytes, the most a line is read with; --max-size raises it"},
      {"edgelist", "a b\n\na " + long_line + "\n",
       "in: line 3 is longer than 4096 bytes, the most a line is read with; --max-size raises it"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    gfformats::Input input = gfformats::Input::of_text(c.text, "in");
    gfformats::ReadOptions options;
    options.max_whole_bytes = 4096;
    try {
      gfformats::find_format(c.format)->read(input, options);
      ADD_FAILURE() << "no refusal";
    } catch (const gfformats::Error &error) {
      EXPECT_EQ(error.what(), c.message);
    }
    // Under a higher limit the line is read (and its long name cut).
    gfformats::Input again = gfformats::Input::of_text(c.text, "in");
    // 8192 has room for the 5000 letters and the rest of the line. Rename must be on because names
    // over 79 bytes are refused otherwise, as is the newline inside the quoted CSV name.
    options.max_whole_bytes = 8192;
    options.rename = true;
    EXPECT_NO_THROW(gfformats::find_format(c.format)->read(again, options));
  }
}

// A .graph file keeps reals to seven significant digits: every reader says
// how many it had to round, in one line, and says nothing of reals that
// the file keeps as they are (0.5, 1234567, 1e-300, 6.02214e23).
TEST(FormatReaders, RealsRoundedToTheFilesDigitsAreCounted) {
  // The number of reals that lose digits; 0 means that no such note may appear.
  struct Case {
    std::string format, text;
    long long rounded;
  };
  const std::string gexf_demand =
      "<gexf><graph><attributes class=\"node\"><attribute id=\"0\" title=\"demand\" type=\"double\"/>"
      "</attributes><nodes>";
  // Builds a document of two nodes whose demands are the given texts, so a case shows just the two
  // numbers that matter.
  const auto gexf = [&](const std::string &a, const std::string &b) {
    return gexf_demand + "<node id=\"a\"><attvalues><attvalue for=\"0\" value=\"" + a +
           "\"/></attvalues></node><node id=\"b\"><attvalues><attvalue for=\"0\" value=\"" + b +
           "\"/></attvalues></node></nodes></graph></gexf>";
  };
  // 0.1234567891 has ten significant digits and is counted; 1234567 has exactly seven and is not,
  // while 123456789 has nine and is. Leading zeros and exponents do not count, so 1e-300 passes.
  // In JSON a real given as a string is counted like a plain one, and in an edge list each value
  // of the arc's data is counted for itself.
  const std::vector<Case> cases = {
      {"gml", "graph [\nnode [ id 1 demand 0.1234567891 ]\nnode [ id 2 demand 3.14159265 ]\n]", 2},
      {"gml", "graph [\nnode [ id 1 demand 0.5 ]\nnode [ id 2 demand 1234567 ]\n]", 0},
      {"gml", "graph [\nnode [ id 1 demand 123456789 ]\n]", 1},  // an integer past seven digits
      {"gexf", gexf("0.1234567891", "1e-300"), 1},
      {"gexf", gexf("6.02214e23", "-2.5"), 0},
      {"json", "{\"nodes\": [{\"id\": \"a\", \"demand\": 0.1234567891}, {\"id\": \"b\", \"demand\": \"2.000000001\"}]}",
       2},
      {"json", "{\"nodes\": [{\"id\": \"a\", \"demand\": 0.25}]}", 0},
      {"csv", "source,target,cost,weight\na,b,0.1234567891,1\nb,a,7,1.00000001\n", 2},
      {"csv", "source,target,cost\na,b,1.5\n", 0},
      {"pajek", "*Vertices 2\n*Arcs\n1 2 0.1234567891\n", 1},
      {"pajek", "*Vertices 2\n*Arcs\n1 2 0.125\n", 0},
      {"dot", "digraph { a -> b [cost=0.1234567891] }", 1},
      {"dot", "digraph { a -> b [cost=8] }", 0},
      {"edgelist", "a b {'cost': 0.1234567891, 'length': 2.718281828}\n", 2},
      {"edgelist", "a b 0.75\n", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format + ": " + c.text);
    const std::vector<std::string> notes = read(c.format, c.text).notes;
    // The expected note follows the number: "1 real was rounded" but "2 reals were rounded".
    const std::string line = std::to_string(c.rounded) +
                             (c.rounded == 1 ? " real was rounded" : " reals were rounded") +
                             " to 7 significant digits";
    // Looks for the common ending alone, so a second note with another count would also be found.
    // The check below then wants exactly one, or none when nothing was rounded.
    const auto said = std::count_if(notes.begin(), notes.end(), [](const std::string &note) {
      return note.find(" rounded to 7 significant digits") != std::string::npos;
    });
    EXPECT_EQ(said, c.rounded > 0 ? 1 : 0);
    if (c.rounded > 0) {
      EXPECT_NE(std::find(notes.begin(), notes.end(), line), notes.end()) << line;
    }
  }
}

TEST(FormatInputs, OnlyRegularFilesAreOpened) {
  const fixture::TempDir dir;
  const std::string fifo = (dir / "fifo.gml").string();
  // A plain open of a pipe for reading waits until some process writes to it, and none does here.
  // The refusal has to come without that wait, or the test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A pipe, an endless device and a directory. The directory has wording of its own in the
  // message; the other two share "not a regular file".
  for (const std::string &path : {fifo, std::string("/dev/zero"), dir.str()}) {
    try {
      gfformats::Input::open(path);
      ADD_FAILURE() << path << " was opened";
    } catch (const gfformats::Error &error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot read \"" + path + "\": it is " + (path == dir.str() ? "a directory" : "not a regular file"));
    }
  }
  EXPECT_THROW(gfformats::Input::open((dir / "missing").string()), gfformats::Error);
}

// A large file is read in parts on several threads: every byte comes in
// its place, from where the file was read up to, for both kinds of buffer,
// and the limit holds for it as for a stream.
TEST(FormatInputs, LargeFilesComeWholeFromWhereTheyWereReadUpTo) {
  const fixture::TempDir dir;
  const std::string path = (dir / "large.json").string();
  // 33 MiB and 12345 bytes: more than the 32 MiB limit tried at the end, and not a round size, so
  // that the last part of a divided read is likely to be shorter than the others.
  std::string text((std::size_t{33} << 20) + 12345, '\0');
  std::uint32_t state = 7;
  for (char &c : text) {
    // A simple generator in unsigned arithmetic, where overflow wraps by definition. The highest
    // byte is taken because the low bits of such a sequence repeat after a short stretch, and a
    // part put in the wrong place could then match. The fixed start makes each run produce the
    // same file.
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    // Closing the file writes out what is still buffered; the inputs opened below would otherwise
    // find it too short.
    std::fclose(file);
  }
  // From the first byte, and from an offset that is no multiple of a block, so that the parts do
  // not begin where the file system's blocks do.
  for (const std::size_t skipped : {std::size_t{0}, std::size_t{1000003}}) {
    SCOPED_TRACE(skipped);
    const std::string_view want = std::string_view(text).substr(skipped);
    gfformats::Input as_text = gfformats::Input::open(path);
    std::string head(skipped, ' ');
    // A read may return fewer bytes than asked for, so the loop goes on until the wanted number
    // has been consumed.
    std::size_t got = 0;
    while (got < skipped) got += as_text.read(head.data() + got, skipped - got);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 33 MiB.
    EXPECT_TRUE(as_text.rest(std::size_t{1} << 30) == want);
    gfformats::Input as_bytes = gfformats::Input::open(path);
    for (got = 0; got < skipped;) got += as_bytes.read(head.data() + got, skipped - got);
    const gfformats::Bytes bytes = as_bytes.rest_bytes(std::size_t{1} << 30, 64);
    EXPECT_TRUE(std::string_view(bytes.data(), bytes.size()) == want);
    // The second argument of rest_bytes asks for room behind the data. It shows in the capacity
    // and not in the size, which still counts just the bytes of the file.
    EXPECT_GE(bytes.capacity(), bytes.size() + 64);
  }
  gfformats::Input limited = gfformats::Input::open(path);
  // The limit is 33554432 bytes and the file is over a million larger.
  EXPECT_THROW(limited.rest(std::size_t{32} << 20), gfformats::Error);
}

TEST(FormatInputs, WholeDocumentsHaveALimit) {
  const std::string text(5000, ' ');
  gfformats::Input input = gfformats::Input::of_text(text, "big");
  try {
    // 5000 bytes against a limit of 4096.
    input.rest(4096);
    ADD_FAILURE() << "no refusal";
  } catch (const gfformats::Error &error) {
    EXPECT_STREQ(error.what(),
                 "big: the input is larger than 4096 bytes, the most this format is read with; --max-size raises it");
  }
  gfformats::Input small = gfformats::Input::of_text(text, "big");
  // The limit is inclusive: an input of exactly that many bytes is read whole.
  EXPECT_EQ(small.rest(5000).size(), 5000u);
}

// Past the limit nothing more is read: a regular file (a sparse one costs
// no disk) is refused from its size before a byte is read, and a pipe is
// read one byte past the limit and no further.
TEST(FormatInputs, InputsPastTheLimitAreNotReadOn) {
  const fixture::TempDir dir;
  const std::string path = (dir / "sparse.graphml").string();
  {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite("AB", 1, 2, file), 2u);
    std::fclose(file);
    // Extends the file to 64 MiB without writing the added bytes; they read as zeros. The two
    // letters at the front remain as a mark to look for later.
    ASSERT_EQ(::truncate(path.c_str(), std::int64_t{64} << 20), 0);
  }
  gfformats::Input sparse = gfformats::Input::open(path);
  EXPECT_THROW(sparse.rest(std::size_t{1} << 20), gfformats::Error);
  char head[2] = {};
  // The input is still at its start after the refusal: had the call read anything first, "AB"
  // would be gone.
  ASSERT_EQ(sparse.read(head, 2), 2u);
  EXPECT_EQ(std::string(head, 2), "AB");

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The write comes before anything reads, so it must fit in the pipe's buffer, or the test would
  // block here for good.
  const std::string sent(60000, 'x');  // within a pipe's buffer
  ASSERT_EQ(::write(ends[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  ::close(ends[1]);
  // The path "-" stands for standard input, so the pipe is put in its place for a while. The
  // original is kept under another number and put back at the end, since the tests that follow
  // share the process.
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
  ::close(ends[0]);
  std::size_t left = 0;
  {
    gfformats::Input piped = gfformats::Input::open("-");
    EXPECT_THROW(piped.rest(1000), gfformats::Error);
    char block[4096];
    // Counts what the refused input left in the pipe. The writing end was closed above, so the
    // loop meets the end of the data and stops.
    for (std::size_t got; (got = piped.read(block, sizeof block)) > 0;) left += got;
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  // 1000 bytes are allowed and one more shows that the input is longer, so 1001 of the 60000 are
  // gone and 58999 remain.
  EXPECT_EQ(left, sent.size() - 1001);
}

TEST(FormatTable, ExtensionsChooseFormats) {
  // The case of the letters does not matter.
  EXPECT_EQ(gfformats::format_of_path("x.GML")->name, "gml");
  // The last extension decides, so a name with ".arcs" in the middle is still CSV.
  EXPECT_EQ(gfformats::format_of_path("x.arcs.csv")->name, "csv");
  EXPECT_EQ(gfformats::format_of_path("dir/x.net")->name, "pajek");
  // A .graph file is no exchange format: the result is null, and a caller has to test for it
  // before using it.
  EXPECT_EQ(gfformats::format_of_path("x.graph"), nullptr);
  // The suffix takes the place of the extension. A path that already ends like one of the CSV
  // tables loses that whole ending, so out.arcs.csv gives out.graph.csv and not
  // out.arcs.graph.csv. Without an extension the suffix is appended, and an empty suffix leaves
  // the path as it is.
  EXPECT_EQ(gfformats::part_path("out.csv", {".nodes.csv", ""}), "out.nodes.csv");
  EXPECT_EQ(gfformats::part_path("out.arcs.csv", {".graph.csv", ""}), "out.graph.csv");
  EXPECT_EQ(gfformats::part_path("out", {".arcs.csv", ""}), "out.arcs.csv");
  EXPECT_EQ(gfformats::part_path("out.gml", {"", ""}), "out.gml");
}

// A sink that keeps the files and the largest piece it was handed at once.
class PieceSink : public gfformats::Sink {
 public:
  // Passes the call on and checks an order: a writer must begin all its files before it writes the
  // first byte to one of them. The failure is recorded without stopping the writer.
  std::size_t begin(std::string_view suffix) override {
    if (written_) ADD_FAILURE() << "a file begun after a byte was written";
    return text_.begin(suffix);
  }
  void write(std::size_t file, std::string_view text) override {
    written_ = true;
    // Measured for each call, before the text is joined to what came earlier, since the joined
    // text no longer shows the size of the pieces.
    largest = std::max(largest, text.size());
    text_.write(file, text);
  }
  const std::vector<gfformats::Part> &parts() const { return text_.parts; }
  std::size_t largest = 0;

 private:
  // Joins the pieces of each file, which lets the result be compared with the text that was
  // written in memory.
  gfformats::TextSink text_;
  bool written_ = false;
};

TEST(FormatWriters, WriteTheirFilesInPiecesOfABuffer) {
  // Some megabytes of text in every format: no piece much larger than the
  // buffer, the pieces together the text in memory.
  const Graph g = fixture::generated(3000, 30000, 4);
  for (const gfformats::Format &f : gfformats::formats()) {
    // A format without a writer can be read but not written, and there is nothing to compare.
    if (f.write == nullptr) continue;
    SCOPED_TRACE(std::string(f.name));
    PieceSink sink;
    f.write(g, {}, sink);
    const gfformats::Exported whole = f.write(g, {});
    // Fatal, because the loop below uses the same index for both lists.
    ASSERT_EQ(sink.parts().size(), whole.parts.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < whole.parts.size(); ++i) {
      EXPECT_EQ(sink.parts()[i].suffix, whole.parts[i].suffix);
      EXPECT_TRUE(sink.parts()[i].text == whole.parts[i].text);
      total += whole.parts[i].text.size();
    }
    // Makes sure the next check means something: a text smaller than the buffer would go out in
    // one piece and pass whatever the writer did.
    EXPECT_GT(total, gfformats::Stream::buffer_size);
    // A piece may run past the buffer's size by a little, but a writer that gathers a whole file
    // first goes far beyond the 4096 bytes allowed here.
    EXPECT_LE(sink.largest, gfformats::Stream::buffer_size + 4096);
  }
}

TEST(FormatOfHead, TheFirstBytesNameTheFormatWhereTheyCan) {
  // Heads may stop anywhere, so unfinished documents are normal here. For XML the root element
  // decides, with its prefix ignored and with comments and the document type skipped. The word
  // "graph" opens both GML and DOT: a "[" after it means GML, a "{" means DOT. A table counts as
  // CSV only when its header names the ends of an arc, so "name,x,y" gives the empty string, like
  // the edge lists and the unknown root <svg>.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<graphml xmlns=\"x\">", "graphml"},
      {"\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE g [<!ENTITY a \"b\">]><g:graphml>", "graphml"},
      {"<?xml version=\"1.0\"?>\n<gexf xmlns=\"http://www.gexf.net/1.2draft\">", "gexf"},
      {"<?xml version=\"1.0\"?>\n<svg>", ""},
      {"# comment\nCreator \"igraph\"\nVersion 1\ngraph\n[\n", "gml"},
      {"graph [\n  directed 1\n", "gml"},
      {"  {\"directed\": false", "json"},
      {"*Vertices 3\r\n1 \"a\"", "pajek"},
      {"% a comment\n*network x\n*vertices 2", "pajek"},
      {"\xEF\xBB\xBF*Vertices 2", "pajek"},
      {"digraph {\n a -> b }", "dot"},
      {"/* a */ strict Graph \"my g\" {", "dot"},
      {"// c\ngraph G1 { a -- b }", "dot"},
      {"Source,Target,Weight\r\na,b,1\r\n", "csv"},
      {"\":START_ID\",\":END_ID\"\n", "csv"},
      {"name,x,y\n", ""},
      {"a b {'weight': 1}\n", ""},
      {"1 2\n2 3\n", ""},
      {"", ""},
  };
  for (const auto &[head, format] : cases) {
    EXPECT_EQ(gfformats::format_of_head(head), format) << head;
  }
}

TEST(FormatInputs, APeekLeavesTheBytesToBeRead) {
  const std::string text = "graph [\n  directed 0\n]\n";
  int fds[2];
  // A pipe cannot be rewound, so bytes that were peeked at can be read later only if the input
  // keeps them.
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  {
    gfformats::Input input = gfformats::Input::open("-");
    EXPECT_EQ(input.peek(5), "graph");
    // Asks for more than the 23 bytes there are: the peek returns what exists, and begins at the
    // first byte again although five were already looked at.
    EXPECT_EQ(input.peek(100), text);
    // Neither peek has consumed anything, so the whole text is still returned.
    EXPECT_EQ(input.rest(1000), text);
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  // An input over a text in memory must behave in the same way as the pipe.
  gfformats::Input memory = gfformats::Input::of_text(text, "text");
  EXPECT_EQ(memory.peek(5), "graph");
  EXPECT_EQ(memory.rest(1000), text);
}

}  // namespace
