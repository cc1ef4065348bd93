// graphfile: look at, check and convert ".graph" files from the command line.
//
// The program is a host of the library like any other: it reads and writes
// graph files only through saveg_ and loadg_, with the minimal host linked,
// and reports what the library reports.

#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "graphfile.h"
#include "palette.h"
#include "text.h"

#ifndef GRAPHFILE_LOCALE_DIR
#define GRAPHFILE_LOCALE_DIR "/usr/share/locale"
#endif

namespace gfcli {
namespace {

struct Option {
  std::string_view name;
  bool takes_value;
};

struct Command {
  std::string_view name;
  const char *synopsis;  // marked with N_, translated when shown
  const char *summary;
  const char *details;
  std::vector<Option> options;
  int (*run)(const Arguments &);
};

const std::vector<Command> &commands() {
  static const std::vector<Command> table = {
      {"info",
       N_("info FILE..."),
       N_("describe each graph"),
       N_("Loads each FILE and shows its name, type, counts, the five defaults, its sources and sinks,\n"
          "the total demand, the largest in- and out-degree (the largest degree in an undirected graph),\n"
          "and the numbers of self-loops and of parallel arcs (arcs whose two ends an earlier arc has).\n"
          "A file that cannot be loaded is reported with the library's message; the others are still shown.\n"),
       {},
       run_info},
      {"check",
       N_("check FILE..."),
       N_("check each file as the reader and the writer do"),
       N_("Loads each FILE and runs the writer's checks on what was read, without writing anything\n"
          "beside it.  Prints one line per file: \"FILE: ok\" or \"FILE: \" and the report.\n"
          "Exit status 0 only when every file is valid, so it can guard scripts and CI.\n"),
       {},
       run_check},
      {"convert",
       N_("convert IN OUT"),
       N_("load IN and save it again as OUT"),
       N_("Loads IN and saves it as OUT: the text is written afresh in the normal form, the data is the same.\n"
          "As the library does, OUT ending in \".graph\" or not names the file OUT.graph, and OUT naming a\n"
          "directory means the file IN's name in that directory.\n"
          "IN or OUT in an exchange format (by its extension, or --from and --to) is read or written in it,\n"
          "as import and export do, with their options.\n"),
       {{"from", true}, {"to", true}, {"rename", false}, {"max-size", true}, {"neo4j", false}},
       run_convert},
      {"generate",
       N_("generate --nodes N --arcs M [--seed S] [--undirected] OUT"),
       N_("write a deterministic random graph"),
       N_("Writes a random graph of N nodes and M arcs with every attribute filled: nodes n1..nN on a\n"
          "1000 x 1000 canvas, a few of them sinks and sources, arcs a1..aM between random nodes.  The same\n"
          "N, M, S and kind give the same file on every platform.  The seed S is from 0 to 2^64 - 1 (default 1).\n"),
       {{"nodes", true}, {"arcs", true}, {"seed", true}, {"undirected", false}},
       run_generate},
      {"export",
       N_("export [--to FORMAT] [--neo4j] IN OUT"),
       N_("write a graph in another tool's format"),
       N_("--to dot: a Graphviz file with every attribute; nodes pinned at pos=\"x,-y!\" (y grows downwards,\n"
          "  as on a screen) so that \"neato -n2 -Tsvg OUT\" draws the graph where its nodes are.  The colour\n"
          "  numbers become colours (see 'graphfile help draw'); the numbers themselves are color_index, and\n"
          "  an arc's width and weight are arc_width and arc_weight, since Graphviz has its own width and weight.\n"
          "--to graphml: a GraphML file with every attribute declared with its type, for NetworkX, igraph,\n"
          "  Gephi and others: node ids are the node names; graph: name, directed and the five defaults;\n"
          "  nodes: type, x, y, color, diameter, border, font_size, demand; edges: name, color, width,\n"
          "  hiwidth, font_size, cost, min_cap, max_cap, length, q_weight, q_origin, weight.\n"
          "Names that the format cannot hold (not UTF-8; in GraphML also control characters) are refused.\n"
          "OUT \"-\" writes to standard output.\n"
          "--to gml, gexf, json, csv, pajek, edgelist, ncol: see 'Exchange formats' below; without --to the\n"
          "  format follows OUT's extension (.dot, .gv, .graphml, .gml, .gexf, .json, .csv, .net, .edgelist,\n"
          "  .ncol).  csv writes OUT.nodes.csv, OUT.arcs.csv and OUT.graph.csv; --neo4j gives them the headers\n"
          "  of Neo4j's bulk importer.  What a format cannot hold is said in a note on standard error.\n"),
       {{"to", true}, {"neo4j", false}},
       run_export},
      {"import",
       N_("import [--from FORMAT] [--rename] [--max-size BYTES] IN OUT"),
       N_("read another tool's graph file into a .graph file"),
       N_("Reads GraphML as NetworkX, igraph and other tools write it, with the attribute names that export\n"
          "writes, and saves it as OUT.  A node's name is its attribute \"name\", else its attribute \"id\",\n"
          "else its GraphML id; an edge's name is its attribute \"name\", else its id, else a1, a2, ...\n"
          "Absent attributes take the defaults: the graph's five defaults (or 20, 2, 1, 3, 12) for sizes and\n"
          "widths, 0 for the rest; nodes with no position are placed on a circle; positions are rounded.\n"
          "Refused, with the reason: several or nested graphs, hyperedges, ports, directed and undirected\n"
          "edges mixed, node names that are empty, hold white space, are longer than 79 bytes or are given\n"
          "twice, and values that are not numbers of the attribute's kind.  Other attributes are left out,\n"
          "and a note says which.  IN \"-\" reads standard input.\n"
          "--from graphml, gml, gexf, json, csv, pajek, dot, edgelist: the format, else IN's extension says it\n"
          "  (GraphML when it says none).  The other formats are read with the same names and rules.\n"
          "--rename: names a .graph file cannot hold are changed instead of refused: white space becomes \"_\",\n"
          "  a name longer than 79 bytes is cut, an empty one is \"_\", and a node name given before is\n"
          "  numbered (\"name_2\"); a note lists the changes.\n"
          "--max-size: the largest input read whole (GraphML, GEXF, JSON, DOT), in bytes, with K, M or G\n"
          "  after it (default 1G).  IN must be a regular file or standard input.\n"),
       {{"from", true}, {"rename", false}, {"max-size", true}},
       run_import},
      {"draw",
       N_("draw [--format svg|png|pdf] IN OUT.svg|OUT.png|OUT.pdf"),
       N_("draw a graph as the host shows it"),
       N_("Draws each node at its x and y (y grows downwards), a circle of its diameter with a border of\n"
          "its border width, filled with its colour, its name beside it at its font size; each arc a line of\n"
          "its width and colour, with an arrowhead when the graph is directed, its name as its label.\n"
          "Sizes of 0 or less take the graph's defaults.  Drawn by Graphviz with every node pinned, one\n"
          "point or pixel for each unit of x and y; a PNG picture larger than 8192 pixels a side is scaled\n"
          "down to fit.\n"
          "The format follows OUT's extension, or --format (needed when OUT is \"-\", standard output).\n"),
       {{"format", true}},
       run_draw},
  };
  return table;
}

const Command *find(std::string_view name) {
  for (const Command &command : commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

void print_palette(std::ostream &out) {
  out << _("Colours: a colour number n is entry n mod 16 of this palette:\n");
  for (std::size_t i = 0; i < palette.size(); ++i) {
    out << "  " << (i < 10 ? " " : "") << i << "  " << palette[i].rgb << "  " << _(palette[i].name.data()) << '\n';
  }
}

void print_overview(std::ostream &out) {
  out << _(
      "Usage: graphfile COMMAND [OPTION]... [ARGUMENT]...\n"
      "Look at, check and convert \".graph\" files, and exchange them with other graph tools.\n"
      "\n"
      "Commands:\n");
  for (const Command &command : commands()) {
    out << "  " << _(command.synopsis) << "\n      " << _(command.summary) << '\n';
  }
  out << _(
      "  help [COMMAND]\n      show this text or a command's\n"
      "\n"
      "'graphfile COMMAND --help' tells more of each command.\n"
      "Exit status: 0 done; 1 a file could not be read or written, or is not valid; 2 a usage error.\n");
}

void print_help(std::ostream &out, const Command &command) {
  out << _("Usage: graphfile ") << _(command.synopsis) << "\n" << _(command.summary) << ".\n\n" << _(command.details);
  if (command.name == "draw") {
    out << '\n';
    print_palette(out);
  }
}

[[noreturn]] void usage_error(const std::string &message, const Command *command) {
  throw UsageError(message + "\n" +
                   (command != nullptr ? format(_("Try 'graphfile %s --help'."), std::string(command->name).c_str())
                                       : std::string(_("Try 'graphfile --help'."))));
}

// Takes a subcommand's options apart.  Returns false when --help was asked.
bool parse(const Command &command, int argc, char **argv, Arguments &args) {
  bool options_done = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      args.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") return false;
    if (arg.substr(0, 2) != "--") {
      usage_error(format(_("unknown option \"%s\""), printable(arg).c_str()), &command);
    }
    std::string_view name = arg.substr(2);
    std::optional<std::string_view> value;
    if (const std::size_t equals = name.find('='); equals != std::string_view::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    const auto option =
        std::find_if(command.options.begin(), command.options.end(), [&](const Option &o) { return o.name == name; });
    if (option == command.options.end()) {
      usage_error(format(_("unknown option \"--%s\""), printable(name).c_str()), &command);
    }
    const std::string key(name);
    if (args.values.count(key) != 0 || args.flags.count(key) != 0) {
      usage_error(format(_("--%s is given twice"), key.c_str()), &command);
    }
    if (!option->takes_value) {
      if (value) usage_error(format(_("--%s takes no value"), key.c_str()), &command);
      args.flags.insert(key);
      continue;
    }
    if (!value) {
      if (i + 1 >= argc) usage_error(format(_("--%s needs a value"), key.c_str()), &command);
      value = argv[++i];
    }
    args.values[key] = std::string(*value);
  }
  return true;
}

int run(int argc, char **argv) {
  if (argc < 2) {
    print_overview(std::cerr);
    return exit_usage;
  }
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    print_overview(std::cout);
    return exit_ok;
  }
  if (first == "--version") {
    std::cout << "graphfile " << GRAPHFILE_VERSION_MAJOR << '.' << GRAPHFILE_VERSION_MINOR << '.'
              << GRAPHFILE_VERSION_PATCH << '\n';
    return exit_ok;
  }
  if (first == "help") {
    if (argc == 2) {
      print_overview(std::cout);
      return exit_ok;
    }
    const Command *command = find(argv[2]);
    if (command == nullptr || argc > 3) {
      usage_error(format(_("no command \"%s\""), printable(argv[2]).c_str()), nullptr);
    }
    print_help(std::cout, *command);
    return exit_ok;
  }
  const Command *command = find(first);
  if (command == nullptr) usage_error(format(_("no command \"%s\""), printable(first).c_str()), nullptr);
  Arguments args;
  if (!parse(*command, argc - 2, argv + 2, args)) {
    print_help(std::cout, *command);
    return exit_ok;
  }
  try {
    return command->run(args);
  } catch (const UsageError &error) {
    usage_error(error.what(), command);
  }
}

}  // namespace
}  // namespace gfcli

int main(int argc, char **argv) {
  std::setlocale(LC_ALL, "");
  // Numbers are written and read in the C form, whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  bindtextdomain("graphfile", GRAPHFILE_LOCALE_DIR);
  textdomain("graphfile");
  try {
    const int status = gfcli::run(argc, argv);
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "graphfile: " << _("cannot write to standard output") << '\n';
      return gfcli::exit_failure;
    }
    return status;
  } catch (const gfcli::UsageError &error) {
    std::cerr << "graphfile: " << error.what() << '\n';
    return gfcli::exit_usage;
  } catch (const gfcli::Failure &error) {
    std::cerr << "graphfile: " << gfcli::printable(error.what()) << '\n';
    return gfcli::exit_failure;
  } catch (const std::bad_alloc &) {
    std::cerr << "graphfile: " << _("out of memory") << '\n';
    return gfcli::exit_failure;
  } catch (const std::exception &error) {
    std::cerr << "graphfile: " << gfcli::printable(error.what()) << '\n';
    return gfcli::exit_failure;
  }
}
