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

gfformats::Imported read(const std::string &format, const std::string &text, bool rename = false) {
  gfformats::Input input = gfformats::Input::of_text(text, "in");
  gfformats::ReadOptions options;
  options.rename = rename;
  return gfformats::find_format(format)->read(input, options);
}

std::string refusal(const std::string &format, const std::string &text) {
  try {
    read(format, text);
  } catch (const gfformats::Error &error) {
    return error.what();
  }
  return "(read without a refusal)";
}

struct BadFile {
  std::string format, text, message;
};

TEST(FormatReaders, RefuseBadFilesWithTheLineOrElement) {
  const std::string gexf_head =
      "<?xml version=\"1.0\"?>\n<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\">\n<graph>\n";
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
      // GEXF
      {"gexf", "<gexf><graph>", "in: not a well-formed XML document: Start-end tags mismatch at byte 12"},
      {"gexf", "<graphml/>", "in: not a GEXF document: its root element is <graphml>, not <gexf>"},
      {"gexf", "<gexf/>", "in: the document holds no <graph>"},
      {"gexf", "<gexf><graph/><graph/></gexf>", "in: the document holds 2 graphs, and a .graph file holds one"},
      {"gexf", gexf_head + "<nodes><node id=\"a&#x0;\"/></nodes></graph></gexf>",
       "in: not a well-formed XML document: it refers to the character U+0000"},
      {"gexf", gexf_head + "<nodes>\n<node label=\"a\"/></nodes></graph></gexf>", "in: line 5: a <node> has no id"},
      {"gexf", gexf_head + "<nodes>\n<node id=\"a\" label=\"x y\"/></nodes></graph></gexf>",
       "in: line 5: the node name \"x y\" holds white space, which a .graph file cannot hold; --rename makes it "
       "\"x_y\""},
      {"gexf",
       gexf_head + "<nodes><node id=\"a\"/></nodes>\n<edges><edge source=\"a\" target=\"b\"/></edges></graph></gexf>",
       "in: line 5: the arc refers to the node \"b\", which the graph does not hold"},
      {"gexf",
       gexf_head + "<nodes><node id=\"a\">\n<attvalues><attvalue for=\"9\" value=\"1\"/></attvalues></node>"
                   "</nodes></graph></gexf>",
       "in: line 5: an attvalue is for \"9\", which no <attribute> declares"},
      {"gexf",
       gexf_head + "<attributes class=\"node\"><attribute id=\"0\" title=\"type\" type=\"integer\"/>"
                   "</attributes>\n<nodes><node id=\"a\"><attvalues><attvalue for=\"0\" value=\"sink\"/>"
                   "</attvalues></node></nodes></graph></gexf>",
       "in: line 5: the type \"sink\" is not a number"},
      {"gexf",
       gexf_head + "<nodes><node id=\"a\"/></nodes>\n<edges><edge source=\"a\" target=\"a\" "
                   "type=\"undirected\"/></edges></graph></gexf>",
       "in: line 5: the edge is undirected, but the graph's edges are directed; a .graph file holds edges of one "
       "kind"},
      {"gexf", "<gexf><graph defaultedgetype=\"sideways\"/></gexf>",
       "in: line 1: the graph's defaultedgetype is \"sideways\", neither \"directed\" nor \"undirected\""},
      // JSON
      {"json", "", "in: not a valid node-link JSON document: Empty: no JSON found"},
      {"json", "[1, 2]", "in: not a valid node-link JSON document: The JSON element does not have the requested type."},
      {"json", "{\"links\": []}", "in: the document holds no \"nodes\": it is not a node-link graph"},
      {"json", "{\"nodes\": [{\"name\": \"a\"}]}", "in: node 1: the node has no \"id\""},
      {"json", "{\"nodes\": [1]}", "in: node 1: a node is not an object"},
      {"json", "{\"nodes\": [{\"id\": \"a\"}, {\"id\": \"a\"}]}", "in: node 2: two nodes have the id \"a\""},
      {"json", "{\"nodes\": [{\"id\": \"a\"}], \"links\": [{\"source\": \"a\"}]}",
       "in: link 1: the link has no \"target\""},
      {"json", "{\"nodes\": [{\"id\": \"a\"}], \"links\": [{\"source\": \"a\", \"target\": \"b\"}]}",
       "in: link 1: the arc refers to the node \"b\", which the graph does not hold"},
      {"json", "{\"nodes\": [{\"id\": \"a\", \"x\": \"left\"}]}", "in: node 1: the x \"left\" is not a number"},
      {"json", "{\"nodes\": [{\"id\": true}]}", "in: node 1: an id is neither a string nor a number"},
      {"json", "{\"nodes\": [], \"links\": [], \"edges\": []}", "in: the document holds both \"links\" and \"edges\""},
      // CSV (an arcs table alone)
      {"csv", "", "in: the table is empty: it has no header row"},
      {"csv", "from,to\na,b\n", "in: line 1: the arcs' table has no columns \"source\" and \"target\""},
      {"csv", "source,target\na,b,c\n", "in: line 2: the row has 3 fields, and the header 2"},
      {"csv", "source,target\n\"a,b\n", "in: line 2: a quoted field is not closed"},
      {"csv", "source,target\n\"a\"x,b\n", "in: line 2: text follows the closing quote of a field"},
      {"csv", "source,target\na\"b,c\n", "in: line 2: a double quote inside a field that does not begin with one"},
      {"csv", "source,target,cost\na,b,cheap\n", "in: line 2: the cost \"cheap\" is not a number"},
      {"csv", "source,target\n,b\n", "in: line 2: the node has an empty name; --rename calls it \"_\""},
      // Pajek
      {"pajek", "*Arcs\n1 2\n", "in: line 1: arcs come before *Vertices"},
      {"pajek", "1 2\n", "in: line 1: the file does not begin with *Vertices"},
      {"pajek", "*Vertices many\n", "in: line 1: *Vertices is not followed by a count"},
      {"pajek", "*Vertices 4 2\n", "in: line 1: a two-mode network, which a .graph file cannot hold"},
      {"pajek", "*Vertices 2\n2 \"b\"\n", "in: line 2: the vertex \"2\" is not numbered 1, the next"},
      {"pajek", "*Vertices 2\n*Arcs\n1 3\n", "in: line 3: \"3\" is no vertex number from 1 to 2"},
      {"pajek", "*Vertices 2\n*Arcs\n1 2\n*Edges\n",
       "in: line 4: the file has both arcs and edges; a .graph file "
       "holds edges of one kind"},
      {"pajek", "*Vertices 1\n1 \"a\n", "in: line 2: a quoted label is not closed"},
      {"pajek", "*Matrix\n", "in: line 1: the section \"*Matrix\" is not one a .graph file can hold"},
      {"pajek", "*Vertices 2\n*Arcs\n1 2 1 w\n", "in: line 3: the key \"w\" has no value"},
      // DOT
      {"dot", "digraph { a -> }", "in: not a DOT file that Graphviz reads: syntax error in line 1 near '}'"},
      {"dot", "", "in: not a DOT file that Graphviz reads: no graph in it"},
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
  for (const BadFile &c : cases) {
    SCOPED_TRACE(c.format + ": " + c.text);
    EXPECT_EQ(refusal(c.format, c.text), c.message);
  }
}

// A document type's entities are not expanded, and external ones are not
// fetched: a reference stays the text it is.
TEST(FormatReaders, XmlEntitiesStayUnexpanded) {
  const gfformats::Imported in =
      read("gexf",
           "<!DOCTYPE gexf [<!ENTITY x \"aaaaaaaa\"><!ENTITY y \"&x;&x;&x;&x;\"><!ENTITY z SYSTEM \"/etc/passwd\">]>\n"
           "<gexf><graph><nodes><node id=\"&y;\"/><node id=\"&z;\"/></nodes></graph></gexf>");
  EXPECT_EQ(in.graph.node_name, (std::vector<std::string>{"&y;", "&z;"}));
}

// A graph with every attribute, names that the formats must escape, a
// loop and parallel arcs.
Graph awkward(int directed) {
  Graph g = fixture::generated(12, 30, 7);
  g.directed = directed;
  g.default_node_diameter = 21, g.default_node_border = 3, g.default_arc_width = 2;
  g.default_hilited_arc_width = 4, g.default_font_size = 11;
  const std::vector<std::string> names = {"a\"b",   "d\\\"e", "&amp;", "<x>",   "\xc3\xa9t\xc3\xa9",
                                          "q'uote", "c,omma", "]]>",   "#hash", "{brace}",
                                          "x;y",    "%pct"};
  for (std::size_t i = 0; i < names.size(); ++i) g.node_name[i] = names[i];
  g.arc_name[0] = "a,rc";
  g.arc_name[1] = "\"quoted\"";
  g.tail[2] = g.head[2] = 1;
  g.tail[3] = g.tail[4] = 2, g.head[3] = g.head[4] = 3;
  g.demand[0] = -0.5, g.cost[0] = 1e-300, g.weight[1] = 12345.678901234;
  return g;
}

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

Graph written_and_read(const std::string &format, const Graph &g) {
  const gfformats::Exported out = gfformats::find_format(format)->write(g, {});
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
  for (const char *format : {"gml", "gexf", "json", "csv"}) {
    for (const int directed : {1, 0}) {
      SCOPED_TRACE(std::string(format) + (directed ? " directed" : " undirected"));
      const Graph g = awkward(directed);
      expect_same(written_and_read(format, g), g);
    }
  }
}

TEST(FormatRoundTrips, NonFiniteRealsComeBack) {
  Graph g = fixture::generated(3, 3, 2);
  g.demand[0] = NAN, g.cost[1] = INFINITY, g.weight[2] = -INFINITY;
  for (const char *format : {"gml", "gexf", "json", "csv"}) {
    SCOPED_TRACE(format);
    const Graph back = written_and_read(format, g);
    EXPECT_TRUE(std::isnan(back.demand[0]));
    EXPECT_EQ(back.cost[1], INFINITY);
    EXPECT_EQ(back.weight[2], -INFINITY);
  }
}

TEST(FormatRoundTrips, TheOthersKeepWhatTheirTableSays) {
  const Graph g = awkward(1);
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
  EXPECT_EQ(pajek.node_type, std::vector<int>(clean.node_name.size(), 0));

  Graph no_hash = g;  // a name that begins with "#" would be a comment
  no_hash.node_name[8] = "hash";
  const Graph edges = written_and_read("edgelist", no_hash);
  EXPECT_EQ(edges.arc_name, g.arc_name);
  EXPECT_EQ(edges.cost, g.cost);
  EXPECT_EQ(edges.arc_hiwidth, g.arc_hiwidth);
  EXPECT_EQ(edges.arc_count(), g.arc_count());
  const Graph ncol = written_and_read("ncol", no_hash);
  EXPECT_EQ(ncol.weight, g.weight);
  EXPECT_EQ(ncol.arc_name[0], "a1");
}

TEST(FormatWriters, RefuseWhatTheFormatCannotHold) {
  Graph g = fixture::generated(2, 1, 3);
  g.node_name[0] = "latin\xe9";
  for (const char *format : {"gml", "json", "gexf", "edgelist"}) {
    EXPECT_THROW(gfformats::find_format(format)->write(g, {}), gfformats::Error) << format;
  }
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
  const gfformats::Imported in =
      read("gml",
           "graph [\nnode [ id 1 label \"a b\" ]\nnode [ id 2 label \"a_b\" ]\nnode [ id 3 label \"\" ]\n"
           "node [ id 4 label \"" +
               std::string(85, 'L') + "\" ]\nedge [ source 1 target 2 name \"x\ty\" ]\n]",
           true);
  EXPECT_EQ(in.graph.node_name, (std::vector<std::string>{"a_b", "a_b_2", "_", std::string(79, 'L')}));
  EXPECT_EQ(in.graph.arc_name, std::vector<std::string>{"x_y"});
  ASSERT_FALSE(in.notes.empty());
  EXPECT_NE(std::find(in.notes.begin(), in.notes.end(),
                      "5 names were changed to fit a .graph file: \"a b\" -> \"a_b\", \"a_b\" -> \"a_b_2\", \"\" -> "
                      "\"_\", \"" +
                          std::string(85, 'L') + "\" -> \"" + std::string(79, 'L') + "\", \"x\\x09y\" -> \"x_y\""),
            in.notes.end());
}

TEST(FormatNames, LongNamesAreQuotedInPart) {
  const std::string huge(100000, 'z');
  const std::string message = refusal("json", "{\"nodes\": [{\"id\": \"" + huge + " \"}]}");
  EXPECT_LT(message.size(), 400u);
  EXPECT_NE(message.find(std::string(200, 'z') + "\xE2\x80\xA6"), std::string::npos) << message;
  EXPECT_EQ(gfcli::excerpt("\xc3\xa9\xc3\xa9", 3), "\xc3\xa9\xE2\x80\xA6");  // cut where a character ends
}

TEST(FormatReaders, NotesSayWhatWasLeftOutOrPlaced) {
  const gfformats::Imported in =
      read("gml",
           "graph [\nnode [ id 1 label \"a\" colour 3 graphics [ x 1.5 y 2 fill \"#ff0000\" ] ]\n"
           "node [ id 2 label \"b\" ]\n]");
  EXPECT_EQ(in.graph.node_x[0], 2);
  EXPECT_EQ(in.graph.node_color[0], 4);  // the nearest palette colour, red
  EXPECT_EQ(in.notes, (std::vector<std::string>{
                          "1 node had no position and was placed on a circle; 'graphfile draw --layout neato' (or "
                          "sfdp) lays it out",
                          "positions that were not whole numbers were rounded",
                          "fill colours outside the 16-colour palette were given the nearest palette colour",
                          "attributes that a .graph file cannot hold were left out: node \"colour\""}));
}

// A .graph file keeps reals to seven significant digits: every reader says
// how many it had to round, in one line, and says nothing of reals that
// the file keeps as they are (0.5, 1234567, 1e-300, 6.02214e23).
TEST(FormatReaders, RealsRoundedToTheFilesDigitsAreCounted) {
  struct Case {
    std::string format, text;
    long long rounded;
  };
  const std::string gexf_demand =
      "<gexf><graph><attributes class=\"node\"><attribute id=\"0\" title=\"demand\" type=\"double\"/>"
      "</attributes><nodes>";
  const auto gexf = [&](const std::string &a, const std::string &b) {
    return gexf_demand + "<node id=\"a\"><attvalues><attvalue for=\"0\" value=\"" + a +
           "\"/></attvalues></node><node id=\"b\"><attvalues><attvalue for=\"0\" value=\"" + b +
           "\"/></attvalues></node></nodes></graph></gexf>";
  };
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
    const std::string line = std::to_string(c.rounded) +
                             (c.rounded == 1 ? " real was rounded" : " reals were rounded") +
                             " to 7 significant digits";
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
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
  std::string text((std::size_t{33} << 20) + 12345, '\0');
  std::uint32_t state = 7;
  for (char &c : text) {
    state = state * 1664525u + 1013904223u;
    c = static_cast<char>(state >> 24);
  }
  {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
  }
  for (const std::size_t skipped : {std::size_t{0}, std::size_t{1000003}}) {
    SCOPED_TRACE(skipped);
    const std::string_view want = std::string_view(text).substr(skipped);
    gfformats::Input as_text = gfformats::Input::open(path);
    std::string head(skipped, ' ');
    std::size_t got = 0;
    while (got < skipped) got += as_text.read(head.data() + got, skipped - got);
    EXPECT_TRUE(as_text.rest(std::size_t{1} << 30) == want);
    gfformats::Input as_bytes = gfformats::Input::open(path);
    for (got = 0; got < skipped;) got += as_bytes.read(head.data() + got, skipped - got);
    const gfformats::Bytes bytes = as_bytes.rest_bytes(std::size_t{1} << 30, 64);
    EXPECT_TRUE(std::string_view(bytes.data(), bytes.size()) == want);
    EXPECT_GE(bytes.capacity(), bytes.size() + 64);
  }
  gfformats::Input limited = gfformats::Input::open(path);
  EXPECT_THROW(limited.rest(std::size_t{32} << 20), gfformats::Error);
}

TEST(FormatInputs, WholeDocumentsHaveALimit) {
  const std::string text(5000, ' ');
  gfformats::Input input = gfformats::Input::of_text(text, "big");
  try {
    input.rest(4096);
    ADD_FAILURE() << "no refusal";
  } catch (const gfformats::Error &error) {
    EXPECT_STREQ(error.what(),
                 "big: the input is larger than 4096 bytes, the most this format is read with; --max-size raises it");
  }
  gfformats::Input small = gfformats::Input::of_text(text, "big");
  EXPECT_EQ(small.rest(5000).size(), 5000u);
}

TEST(FormatTable, ExtensionsChooseFormats) {
  EXPECT_EQ(gfformats::format_of_path("x.GML")->name, "gml");
  EXPECT_EQ(gfformats::format_of_path("x.arcs.csv")->name, "csv");
  EXPECT_EQ(gfformats::format_of_path("dir/x.net")->name, "pajek");
  EXPECT_EQ(gfformats::format_of_path("x.graph"), nullptr);
  EXPECT_EQ(gfformats::part_path("out.csv", {".nodes.csv", ""}), "out.nodes.csv");
  EXPECT_EQ(gfformats::part_path("out.arcs.csv", {".graph.csv", ""}), "out.graph.csv");
  EXPECT_EQ(gfformats::part_path("out", {".arcs.csv", ""}), "out.arcs.csv");
  EXPECT_EQ(gfformats::part_path("out.gml", {"", ""}), "out.gml");
}

// A sink that keeps the files and the largest piece it was handed at once.
class PieceSink : public gfformats::Sink {
 public:
  std::size_t begin(std::string_view suffix) override {
    if (written_) ADD_FAILURE() << "a file begun after a byte was written";
    return text_.begin(suffix);
  }
  void write(std::size_t file, std::string_view text) override {
    written_ = true;
    largest = std::max(largest, text.size());
    text_.write(file, text);
  }
  const std::vector<gfformats::Part> &parts() const { return text_.parts; }
  std::size_t largest = 0;

 private:
  gfformats::TextSink text_;
  bool written_ = false;
};

TEST(FormatWriters, WriteTheirFilesInPiecesOfABuffer) {
  // Some megabytes of text in every format: no piece much larger than the
  // buffer, the pieces together the text in memory.
  const Graph g = fixture::generated(3000, 30000, 4);
  for (const gfformats::Format &f : gfformats::formats()) {
    if (f.write == nullptr) continue;
    SCOPED_TRACE(std::string(f.name));
    PieceSink sink;
    f.write(g, {}, sink);
    const gfformats::Exported whole = f.write(g, {});
    ASSERT_EQ(sink.parts().size(), whole.parts.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < whole.parts.size(); ++i) {
      EXPECT_EQ(sink.parts()[i].suffix, whole.parts[i].suffix);
      EXPECT_TRUE(sink.parts()[i].text == whole.parts[i].text);
      total += whole.parts[i].text.size();
    }
    EXPECT_GT(total, gfformats::Stream::buffer_size);
    EXPECT_LE(sink.largest, gfformats::Stream::buffer_size + 4096);
  }
}

TEST(FormatOfHead, TheFirstBytesNameTheFormatWhereTheyCan) {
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
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  {
    gfformats::Input input = gfformats::Input::open("-");
    EXPECT_EQ(input.peek(5), "graph");
    EXPECT_EQ(input.peek(100), text);
    EXPECT_EQ(input.rest(1000), text);
  }
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  gfformats::Input memory = gfformats::Input::of_text(text, "text");
  EXPECT_EQ(memory.peek(5), "graph");
  EXPECT_EQ(memory.rest(1000), text);
}

}  // namespace
