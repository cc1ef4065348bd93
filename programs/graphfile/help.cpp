/*
 * Holds the table of subcommands that the program runs from and turns it into the text of --help.
 * commands() builds the table once; run() in main.cpp finds a row with find_command, takes the
 * arguments apart by the row's options and calls its run pointer, so a changed row changes the
 * behaviour and the help together. Texts stand in the table in English, marked N_, and go through
 * _() only when printed, which must come after main() has set the locale. print_overview and
 * print_help first collect their whole text in a string stream, then pass it through wrapped(), so
 * that lines are measured after translation, whatever length it gives them.
 */
#include "help.h"

#include <sstream>

#include "cli.h"
#include "draw.h"
#include "formats/format.h"
#include "formats/palette.h"

namespace gfcli {
namespace {

// The exchange formats that --from (reading) or --to (writing) take:
// DOT of the program's own, and every one of the formats library that goes
// that way.
std::vector<std::string_view> exchange_formats(bool writing) {
  // DOT stands first whichever way is asked, because the program writes it itself and the
  // library's entry need not have a writer. The loop then passes over the library's own "dot",
  // which would otherwise be listed twice.
  std::vector<std::string_view> names = {"dot"};
  for (const gfformats::Format &f : gfformats::formats()) {
    // A null read or write pointer means that the format does not go that way. The views only
    // borrow the names, and the table in commands() keeps them until the program ends, so the
    // names must stay in place that long.
    if (f.name != "dot" && (writing ? f.write != nullptr : f.read != nullptr)) names.push_back(f.name);
  }
  return names;
}

// The display width of a line of UTF-8 text: its characters.
std::size_t columns(std::string_view text) {
  std::size_t n = 0;
  // A UTF-8 continuation byte has the form 10xxxxxx, so masking it with 0xC0 gives 0x80; every
  // other byte begins a character and is counted. "é" is C3 A9: C3 gives C0 and counts, A9 gives
  // 80 and does not, which makes one column for two bytes.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

// What each format of the formats library keeps and loses.  DOT is
// read by the library and written by the program's own writer.
void print_exchange_formats(std::ostream &out) {
  out << _("Exchange formats:\n");
  for (const gfformats::Format &f : gfformats::formats()) {
    std::string extensions;
    // The separator goes before each extension but the first, told by the string still being
    // empty, so none is left over at the end.
    for (const std::string_view e : f.extensions) extensions += (extensions.empty() ? "" : ", ") + std::string(e);
    // DOT is excepted because a null writer in the library says nothing about it: the program's
    // own writer does that work, and "read only" would be untrue.
    const bool read_only = f.write == nullptr && f.name != "dot";
    // The name line is indented by 2 and the two lines below it by 6. wrapped() takes its own
    // indent from these, so a long "keeps" or "loses" line goes on at column 8, under its text and
    // clear of the next format's name.
    out << "  " << f.name << " (" << extensions << (read_only ? _(", read only") : "") << ")\n"
        << "      " << _("keeps: ") << _(f.keeps) << "\n"
        << "      " << _("loses: ") << _(f.loses) << '\n';
  }
}

// Goes through the text line by line and cuts pieces off the front of a line until the rest fits.
// Newlines of the text are kept as they are and short lines are never joined, so the hand-made
// layout of the help texts survives. An empty text gives an empty string.
std::string wrapped(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool newline = end != std::string_view::npos;
    if (!newline) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Steps over the newline. On a last line without one, end is the text's size, so start becomes
    // size + 1 and the outer loop ends; with a newline at the very end, start equals the size and
    // no empty line is added.
    start = end + 1;
    // A line too long is broken at its last blank that fits, and what
    // follows is indented two more than the line.
    std::size_t own = line.find_first_not_of(' ');
    // An empty or all-blank line has no first character to measure from; left at npos, own + 2
    // would wrap round to 1.
    if (own == std::string_view::npos) own = 0;
    // The cap of half the width keeps the subtraction for room below from wrapping round, and
    // leaves at least half of each line for text however deep the line is indented. At a width of
    // 80, a line indented by 2 goes on at 4, with room for 76 characters.
    const std::string indent(std::min(own + 2, width / 2), ' ');
    bool first = true;
    for (;;) {
      // The first piece still carries its own leading blanks inside line, so it has the whole
      // width; later pieces have the indent put before them and must leave space for it.
      const std::size_t room = width - (first ? 0 : indent.size());
      if (columns(line) <= room) break;
      std::size_t cut = std::string_view::npos, shown = 0;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++shown;
        // shown counts the characters up to and including this one, so shown - 1 is what stands
        // before it. A blank just past the room still serves, because the blank itself is dropped:
        // at a width of 10, "aaaa bbbbb cc" is cut at index 10, which leaves exactly 10 characters
        // on the first line and "  cc" on the next.
        if (shown - 1 > room) break;
        // Blanks of the line's own indentation do not count: a cut there would put out a line of
        // nothing but blanks. The last one found wins, so each line is filled as far as it goes.
        // The cut is a byte index, which is what substr and remove_prefix need, while shown counts
        // characters.
        if (line[i] == ' ' && i > (first ? own : 0)) cut = i;
      }
      // A word too long for the room has no blank to cut at, and the rest is put out whole.
      // Without this exit cut + 1 would wrap round to 0, nothing would be taken off the line, and
      // the same text would be put out again without end.
      if (cut == std::string_view::npos) break;
      if (!first) out += indent;
      out += line.substr(0, cut);
      out += '\n';
      // Takes off the blank at the cut, and the loop after it any further ones, so that the next
      // piece starts exactly at the indent and not further in.
      line.remove_prefix(cut + 1);
      while (line.starts_with(' ')) line.remove_prefix(1);
      first = false;
    }
    // What is left is the last piece, or the whole line when it was never cut; only in the first
    // case does it need the indent.
    if (!first) out += indent;
    out += line;
    // Only a newline that the text had is put back, so a text without one at its end comes out
    // without one too.
    if (newline) out += '\n';
  }
  return out;
}

// Numbers below 10 get a blank in front so that the two-digit ones line up with them. The
// heading's 16 is fixed text while the loop follows the palette's size, so the two must be changed
// together. Each name is passed on as a bare pointer without its length, and must therefore end in
// a null byte.
void print_palette(std::ostream &out) {
  out << _("Colours: a colour number n is entry n mod 16 of this palette:\n");
  for (std::size_t i = 0; i < palette.size(); ++i) {
    out << "  " << (i < 10 ? " " : "") << i << "  " << palette[i].rgb << "  " << _(palette[i].name.data()) << '\n';
  }
}

// The table is made at the first call, so formats() is not asked for its list before then, and it
// lives until the program ends, which lets callers keep pointers to its rows. parse() and take()
// in main.cpp file each value under the option's long name, so renaming an option also changes the
// key its run function must look up. They do not compare a value with choices: it reaches the run
// function as it was typed. An option marked repeated goes to args.lists, the others to
// args.values or args.flags.
const std::vector<Command> &commands() {
  static const std::vector<Command> table = {
      {"info",
       N_("info [-j|--json] FILE..."),
       N_("describe each graph"),
       N_("Loads each FILE and shows its name, type, counts, the five defaults, its sources and sinks,\n"
          "the total demand, the largest in- and out-degree (the largest degree in an undirected graph),\n"
          "and the numbers of self-loops and of parallel arcs (arcs whose two ends an earlier arc has).\n"
          "A file that cannot be loaded is reported with the library's message; the others are still shown.\n"
          "-j, --json: the same facts as one JSON object per FILE, one a line, with every source and sink.\n"
          "FILE \"-\" reads standard input.\n"),
       {{"json", 'j', nullptr, {}}},
       run_info},
      {"check",
       N_("check FILE..."),
       N_("check each file as the reader and the writer do"),
       N_("Loads each FILE and runs the writer's checks on what was read, without writing anything\n"
          "beside it.  Prints one line per file: \"FILE: ok\" or \"FILE: \" and the report.\n"
          "Exit status 0 only when every file is valid, so it can guard scripts and CI.\n"
          "FILE \"-\" reads standard input.\n"),
       {},
       run_check},
      {"convert",
       N_("convert [-f|--from FORMAT] [-t|--to FORMAT] [--rename] [--max-size BYTES] [--graph NAME] [--neo4j] "
          "[--json-edges] [-q|--quiet] IN OUT"),
       N_("load IN and save it again as OUT"),
       N_("Loads IN and saves it as OUT: the text is written afresh in the normal form, the data is the same.\n"
          "As the library does, OUT ending in \".graph\" or not names the file OUT.graph, and OUT naming a\n"
          "directory means the file IN's name in that directory.  IN \"-\" reads standard input and OUT \"-\"\n"
          "writes standard output.\n"
          "IN or OUT in an exchange format (by its extension, or --from and --to) is read or written in it,\n"
          "as import and export do, with their options.\n"),
       {{"from", 'f', N_("FORMAT"), exchange_formats(false)},
        {"to", 't', N_("FORMAT"), exchange_formats(true)},
        {"rename", 0, nullptr, {}},
        {"max-size", 0, N_("BYTES"), {}},
        {"graph", 0, N_("NAME"), {}},
        {"neo4j", 0, nullptr, {}},
        {"json-edges", 0, nullptr, {}},
        {"quiet", 'q', nullptr, {}}},
       run_convert},
      {"generate",
       N_("generate -n|--nodes N -a|--arcs M [-s|--seed S] [-u|--undirected] OUT"),
       N_("write a deterministic random graph"),
       N_("Writes a random graph of N nodes and M arcs with every attribute filled: nodes n1..nN on a\n"
          "square canvas, 1000 x 1000 up to 200 nodes and growing with the square root of N beyond (about\n"
          "70 units a node a side), a few of them sinks and sources, arcs a1..aM between random nodes.  The\n"
          "same N, M, S and kind give the same file on every platform.  The seed S is from 0 to 2^64 - 1\n"
          "(default 1).  OUT \"-\" writes standard output.\n"),
       {{"nodes", 'n', N_("N"), {}},
        {"arcs", 'a', N_("M"), {}},
        {"seed", 's', N_("S"), {}},
        {"undirected", 'u', nullptr, {}}},
       run_generate},
      {"export",
       N_("export [-t|--to FORMAT] [-L|--layout ENGINE] [--neo4j] [--json-edges] [-q|--quiet] IN OUT"),
       N_("write a graph in another tool's format"),
       N_("The format follows OUT's extension (.dot or .gv: DOT; .graphml: GraphML; .gml, .gexf, .json, .csv,\n"
          ".net or .pajek, .edgelist or .edges, .ncol: see the exchange formats below), or --to, which is\n"
          "needed when OUT is \"-\" (standard output) and must agree with the extension when both are given.\n"
          "The formats name the attributes alike (see the program's README): the graph's name, graph_type\n"
          "and the five default_*; a node's name, type, x, y, color (its colour number), fill (the colour\n"
          "as #rrggbb), diameter, border, font_size and demand; an arc's name, color, fill, width, hiwidth,\n"
          "font_size, cost, min_cap, max_cap, length, q_weight, q_origin and weight.\n"
          "--to dot: a Graphviz file with every attribute, its layout \"nop\" and every node pinned at\n"
          "  pos=\"x,-y!\" (y grows downwards, as on a screen), so that \"dot -Tsvg OUT\", \"neato -Tsvg OUT\"\n"
          "  and the other Graphviz commands draw the graph where its nodes are.  Graphviz's own color is the\n"
          "  colour it draws with, so there the colour number is color_index.\n"
          "--to graphml: a GraphML file with every attribute declared with its type, for NetworkX, igraph,\n"
          "  Gephi and others; node ids are the node names.\n"
          "--to html (.html): one self-contained page that shows the graph in a browser (WebGL, no network\n"
          "  when opened): pan and zoom, every field of a hovered node or arc, search by name, a clicked\n"
          "  node's neighbours; a graph whose nodes all stand at one place is laid out in the page.\n"
          "-L, --layout stored|neato|sfdp|circo|dot: the positions written: the stored ones (the default),\n"
          "  or those that Graphviz's engine of that name finds, as draw finds them.\n"
          "Names that the format cannot hold (not UTF-8; in GraphML also control characters) are refused;\n"
          "what is left out is said in a warning, which -q silences.  IN \"-\" reads standard input.\n"
          "--to csv writes OUT.nodes.csv, OUT.arcs.csv and OUT.graph.csv (so not to standard output);\n"
          "  --neo4j gives them the headers of Neo4j's bulk importer.\n"
          "--to json puts the links under \"links\", read by D3 and NetworkX 2, and by NetworkX 3.4 and later\n"
          "  with node_link_graph(data, edges=\"links\"); --json-edges puts them under \"edges\", as they read.\n"),
       {{"to", 't', N_("FORMAT"), exchange_formats(true)},
        {"neo4j", 0, nullptr, {}},
        {"layout", 'L', N_("ENGINE"), {std::begin(layouts), std::end(layouts)}},
        {"json-edges", 0, nullptr, {}},
        {"quiet", 'q', nullptr, {}}},
       run_export},
      {"import",
       N_("import [-f|--from FORMAT] [--name-attr NAME] [--rename] [--max-size BYTES] [--graph NAME] [-q|--quiet] IN "
          "OUT"),
       N_("read another tool's graph file into a .graph file"),
       N_("Reads GraphML as NetworkX, igraph and other tools write it, with the attribute names that export\n"
          "writes, and saves it as OUT.  A node's name is its attribute \"name\" (or NAME, given with\n"
          "--name-attr: yEd and Gephi keep names in \"label\"), else its attribute \"id\", else its GraphML id;\n"
          "an edge's name is that attribute too, else its id when every edge has an id of its own, else\n"
          "a1, a2, ... by position (a multigraph's edge keys repeat and name nothing).  A colour is color,\n"
          "else fill's #rrggbb as the nearest palette colour.\n"
          "Absent attributes take the defaults: the graph's five defaults (or 20, 2, 1, 3, 12) for sizes and\n"
          "widths, 0 for the rest; nodes with no position are placed on a circle; positions are rounded.\n"
          "Refused, with the line and the reason: several or nested graphs, hyperedges, directed and\n"
          "undirected edges mixed, node names that are empty, hold white space, are longer than 79 bytes,\n"
          "are given twice or are not UTF-8, and values that are not numbers of a numeric key (ports, edges\n"
          "to undeclared nodes and text under a numeric name are taken with a note).  Every loss is said\n"
          "in a line that begins with \"warning:\" (attributes left out, positions and reals rounded, as a\n"
          ".graph file holds reals to 7 significant digits); -q silences them.  IN \"-\" reads standard\n"
          "input and OUT \"-\" writes standard output.\n"
          "-f, --from graphml, gml, gexf, json, csv, pajek, dot, edgelist, ncol: the format, else IN's\n"
          "  extension says it, else (standard input, another extension) its first bytes do: an XML root\n"
          "  element graphml or gexf, \"graph [\", \"{\", \"*Vertices\", \"digraph\" or \"graph {\", a CSV\n"
          "  header of source and target; give --from when they do not tell.  The other formats are read\n"
          "  with the same names and rules; --name-attr is GraphML's only.\n"
          "--rename: names a .graph file cannot hold are changed instead of refused: white space becomes \"_\",\n"
          "  a name longer than 79 bytes is cut, an empty one is \"_\", and a node name given before is\n"
          "  numbered (\"name_2\"); a warning lists the changes.\n"
          "--max-size: the largest input read whole (GraphML, GEXF, JSON, DOT), and the longest line of\n"
          "  CSV, Pajek and edge lists, in bytes, with K, M or G after it (default 1G).  IN must be a\n"
          "  regular file or standard input.\n"
          "--graph: of a DOT file that holds several graphs, the one of this name (without it, such a file is\n"
          "  refused).\n"),
       {{"from", 'f', N_("FORMAT"), exchange_formats(false)},
        {"name-attr", 0, N_("NAME"), {}},
        {"rename", 0, nullptr, {}},
        {"max-size", 0, N_("BYTES"), {}},
        {"graph", 0, N_("NAME"), {}},
        {"quiet", 'q', nullptr, {}}},
       run_import},
      {"draw",
       N_("draw [-f|--format svg|png|pdf] [-l|--labels WHICH] [-L|--layout ENGINE] [--size W[,H]] [--dpi N]\n"
          "     [--scale F] [-G NAME=VALUE]... [-N NAME=VALUE]... [-E NAME=VALUE]... [-q|--quiet] IN OUT"),
       N_("draw a graph as the host shows it"),
       N_("Draws each node at its x and y (y grows downwards), a circle of its diameter with a border of\n"
          "its border width, filled with its colour, its name beside it at its font size; each arc a line of\n"
          "its width and colour, with an arrowhead when the graph is directed, its name as its label.\n"
          "Sizes of 0 or less take the graph's defaults.  One point (one pixel at 72 dpi) for each unit.\n"
          "The format follows OUT's extension, or --format, needed when OUT is \"-\" (standard output); the\n"
          "two must agree when both are given.\n"
          "-l, --labels all|nodes|arcs|none: which names are shown; all up to 300 nodes (the nodes' alone\n"
          "  when the arcs' are a1, a2, ... as import and generate make them up), none above (a note says\n"
          "  so; labels of thousands of nodes take minutes to place).\n"
          "-L, --layout stored|neato|sfdp|circo|dot: where the nodes go: their stored positions, or those\n"
          "  that Graphviz's engine of that name finds.  The default is stored, unless every node stands at\n"
          "  the same place; then neato up to 1000 nodes, sfdp above.  neato and sfdp move nodes apart that\n"
          "  would overlap (overlap=false; -G overlap=true keeps them).  Arcs are drawn straight.\n"
          "-G, -N, -E NAME=VALUE: a Graphviz attribute of the graph, of every node or of every arc, as\n"
          "  Graphviz's commands take them, for the layout and the drawing (which Graphviz then makes\n"
          "  whatever the format); each may be given several times.\n"
          "--scale F: points per unit (default 1); --dpi N: pixels per inch of a PNG (default 72).\n"
          "--size W[,H]: the largest picture, in points (pixels for a PNG); default 8192 for PNG (4096 for\n"
          "  one of more than 300 nodes without labels), 100000 for SVG and 14400 (200 inches) for PDF.\n"
          "  A larger picture is scaled down to fit, nodes, lines and fonts with it but never below a\n"
          "  quarter of their size, so that nodes far from the others still give a picture of sane size;\n"
          "  a note says so.\n"
          "Many nodes are drawn smaller where they would cover one another.  A PNG or an SVG picture\n"
          "without labels is drawn by graphfile itself, everything else by Graphviz.  A PNG or PDF is not\n"
          "written to a terminal.  A drawing that takes more than a second shows its progress on a\n"
          "terminal; -q silences that and the notes.\n"),
       {{"format", 'f', N_("FORMAT"), {"svg", "png", "pdf"}},
        {"labels", 'l', N_("WHICH"), {"all", "nodes", "arcs", "none"}},
        {"layout", 'L', N_("ENGINE"), {std::begin(layouts), std::end(layouts)}},
        {"size", 0, N_("W[,H]"), {}},
        {"dpi", 0, N_("N"), {}},
        {"scale", 0, N_("F"), {}},
        {"graph-attr", 'G', N_("NAME=VALUE"), {}, true},
        {"node-attr", 'N', N_("NAME=VALUE"), {}, true},
        {"edge-attr", 'E', N_("NAME=VALUE"), {}, true},
        {"quiet", 'q', nullptr, {}}},
       run_draw},
  };
  return table;
}

// The name must match in full; no abbreviation is taken. "help" gives nullptr, since it has no row
// and run() deals with it before it looks here.
const Command *find_command(std::string_view name) {
  for (const Command &command : commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const char *program_description() {
  // N_ only marks the text for the translators and leaves it in English; whoever prints it must
  // pass it through _(), as print_overview does.
  return N_("Look at, check and convert \".graph\" files, and exchange them with other graph tools.");
}

const char *program_note() {
  return N_("'graphfile COMMAND --help' tells more of each command.  A file \"-\" is standard input or output.");
}

// exit_ok must stay the first row: print_overview puts a plain blank before that entry and "; "
// before the others.
const std::vector<ExitStatus> &exit_statuses() {
  static const std::vector<ExitStatus> table = {
      {exit_ok, N_("done")},
      {exit_failure, N_("a file could not be read or written, or is not valid")},
      {exit_usage, N_("a usage error")},
  };
  return table;
}

// The stream is the caller's choice because the same text serves two ends: run() sends it to
// standard output when help was asked for, and to standard error when the program was started
// without a command.
void print_overview(std::ostream &stream) {
  std::ostringstream out;
  out << _("Usage: graphfile COMMAND [OPTION]... [ARGUMENT]...\n") << _(program_description()) << "\n\n"
      << _("Commands:\n");
  for (const Command &command : commands()) {
    // The synopsis is indented by 2 and the summary by 6, so a synopsis that wrapped() has to
    // break goes on at 4 and still stands apart from the summary below it.
    out << "  " << _(command.synopsis) << "\n      " << _(command.summary) << '\n';
  }
  // Written by hand because "help" is not in the table, so the loop above does not list it.
  out << _("  help [COMMAND]\n      show this text or a command's\n") << '\n'
      << _(program_note()) << '\n'
      << _("Exit status:");
  // The statuses make one single line, 93 columns in English with one-digit numbers, and it is
  // left to wrapped() to break it, so a longer translation needs no change here.
  for (const ExitStatus &e : exit_statuses()) {
    out << (e.status == exit_ok ? " " : "; ") << e.status << ' ' << _(e.meaning);
  }
  out << ".\n";
  stream << wrapped(out.str());
}

void print_help(std::ostream &stream, const Command &command) {
  std::ostringstream out;
  // The synopsis begins with the command's name, so only the program's name is put before it.
  // Summaries are stored without a full stop, as the overview shows them bare, and get it here.
  // The details must end in a newline: the one added before the palette or the formats then makes
  // an empty line.
  out << _("Usage: graphfile ") << _(command.synopsis) << "\n" << _(command.summary) << ".\n\n" << _(command.details);
  if (command.name == "draw") {
    out << '\n';
    print_palette(out);
  }
  // These names are compared by hand and not drawn from the options, so a new command that takes
  // exchange formats must be added here for its help to list them. The list goes into the same
  // buffer as the details and is wrapped with them.
  if (command.name == "import" || command.name == "export" || command.name == "convert") {
    out << '\n';
    print_exchange_formats(out);
  }
  stream << wrapped(out.str());
}

}  // namespace gfcli
