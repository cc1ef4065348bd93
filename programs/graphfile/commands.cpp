#include "commands.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <iostream>

#include "cli.h"
#include "dot.h"
#include "draw.h"
#include "format.h"
#include "graphml.h"
#include "text.h"

namespace gfcli {
namespace {

void report(const Failure &failure) {
  std::cerr << "graphfile: " << printable(failure.what()) << '\n';
}

void expect_operands(const Arguments &args, std::size_t count, const char *names) {
  if (args.operands.size() != count) {
    throw UsageError(format(_("expected %s, got %zu argument(s)"), names, args.operands.size()));
  }
  for (const std::string &operand : args.operands) {
    if (operand.empty()) throw UsageError(_("a file name is empty"));
  }
}

// ---------------------------------------------------------------------------
// info
// ---------------------------------------------------------------------------

struct Statistics {
  std::vector<int> sources, sinks;  // node indices, from 0
  int other_types = 0;              // nodes whose type is neither 0, 1 nor 2
  double total_demand = 0;
  long long max_in = 0, max_out = 0;
  int max_in_node = -1, max_out_node = -1;
  long long self_loops = 0, parallel_arcs = 0;
};

Statistics statistics(const gfprog::Graph &g) {
  Statistics s;
  const auto n = static_cast<std::size_t>(g.node_count());
  const auto a = static_cast<std::size_t>(g.arc_count());
  for (std::size_t i = 0; i < n; ++i) {
    if (g.node_type[i] == 2) {
      s.sources.push_back(static_cast<int>(i));
    } else if (g.node_type[i] == 1) {
      s.sinks.push_back(static_cast<int>(i));
    } else if (g.node_type[i] != 0) {
      ++s.other_types;
    }
    s.total_demand += g.demand[i];
  }
  // In an undirected graph both ends count alike: the in- and out-degree
  // are both the degree, a loop adding 2.
  std::vector<long long> in(n, 0), out(n, 0);
  std::vector<std::uint64_t> ends;
  ends.reserve(a);
  for (std::size_t i = 0; i < a; ++i) {
    auto tail = static_cast<std::uint32_t>(g.tail[i] - 1);
    auto head = static_cast<std::uint32_t>(g.head[i] - 1);
    if (g.directed != 0) {
      ++out[tail];
      ++in[head];
    } else {
      ++out[tail], ++out[head];
      if (head < tail) std::swap(head, tail);
    }
    if (tail == head) ++s.self_loops;
    ends.push_back(static_cast<std::uint64_t>(tail) << 32 | head);
  }
  if (g.directed == 0) in = out;
  std::sort(ends.begin(), ends.end());
  s.parallel_arcs = static_cast<long long>(ends.size()) -
                    static_cast<long long>(std::unique(ends.begin(), ends.end()) - ends.begin());
  for (std::size_t i = 0; i < n; ++i) {
    if (s.max_in_node < 0 || in[i] > s.max_in) s.max_in = in[i], s.max_in_node = static_cast<int>(i);
    if (s.max_out_node < 0 || out[i] > s.max_out) s.max_out = out[i], s.max_out_node = static_cast<int>(i);
  }
  return s;
}

// A count with the first few names of what it counts.
std::string some_names(const gfprog::Graph &g, const std::vector<int> &nodes) {
  constexpr std::size_t shown = 10;
  std::string text = std::to_string(nodes.size());
  for (std::size_t i = 0; i < nodes.size() && i < shown; ++i) {
    text += (i == 0 ? ": " : " ");
    text += printable(g.node_name[static_cast<std::size_t>(nodes[i])]);
  }
  if (nodes.size() > shown) text += format(_(" and %zu more"), nodes.size() - shown);
  return text;
}

std::string degree(const gfprog::Graph &g, long long value, int node) {
  if (node < 0) return "0";
  return std::to_string(value) + " (" + printable(g.node_name[static_cast<std::size_t>(node)]) + ")";
}

void print_info(const std::string &path, const gfprog::Graph &g) {
  const Statistics s = statistics(g);
  std::cout << _("file: ") << printable(path) << '\n'
            << _("name: ") << printable(g.name) << '\n'
            << _("type: ") << (g.directed != 0 ? _("directed") : _("undirected"));
  if (g.directed != 0 && g.directed != 1) std::cout << " (" << g.directed << ")";
  std::cout << '\n'
            << _("nodes: ") << g.node_count() << '\n'
            << (g.directed != 0 ? _("arcs: ") : _("edges: ")) << g.arc_count() << '\n'
            << format(_("defaults: node diameter %d, node border %d, arc width %d, highlighted arc width %d, "
                        "font size %d"),
                      g.default_node_diameter, g.default_node_border, g.default_arc_width, g.default_hilited_arc_width,
                      g.default_font_size)
            << '\n'
            << _("sources: ") << some_names(g, s.sources) << '\n'
            << _("sinks: ") << some_names(g, s.sinks) << '\n';
  if (s.other_types > 0) std::cout << _("nodes of other types: ") << s.other_types << '\n';
  std::cout << _("total demand: ") << short_real(s.total_demand) << '\n';
  if (g.directed != 0) {
    std::cout << _("largest in-degree: ") << degree(g, s.max_in, s.max_in_node) << '\n'
              << _("largest out-degree: ") << degree(g, s.max_out, s.max_out_node) << '\n';
  } else {
    std::cout << _("largest degree: ") << degree(g, s.max_out, s.max_out_node) << '\n';
  }
  std::cout << _("self-loops: ") << s.self_loops << '\n' << _("parallel arcs: ") << s.parallel_arcs << '\n';
}

std::string stem_of(const std::string &path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  return stem.empty() ? std::string("imported") : stem;
}

void print_notes(const std::string &file, const std::vector<std::string> &notes) {
  for (const std::string &note : notes) std::cerr << "graphfile: " << excerpt(file) << ": " << note << '\n';
}

// The exchange formats by name: GraphML and DOT of the program's own
// (DOT read by the formats library), and every format of the library.
std::string format_names(bool writing) {
  std::string names = "graphml, dot";
  for (const gfformats::Format &f : gfformats::formats()) {
    if (f.name == "dot" || (writing ? f.write == nullptr : f.read == nullptr)) continue;
    names += ", ";
    names += f.name;
  }
  return names;
}

// The format of `path`: the option's value when given, else its
// extension's ("graph" for .graph), else `fallback`.
std::string chosen_format(const Arguments &args, const char *option, const std::string &path, const char *fallback) {
  const bool writing = std::string_view(option) == "to";
  if (const auto given = args.values.find(option); given != args.values.end()) {
    const std::string &name = given->second;
    const gfformats::Format *f = gfformats::find_format(name);
    const bool known =
        name == "graphml" || name == "dot" || (f != nullptr && (writing ? f->write != nullptr : f->read != nullptr));
    if (!known) {
      throw UsageError(format(writing ? _("--to takes %s, not \"%s\"") : _("--from takes %s, not \"%s\""),
                              format_names(writing).c_str(), excerpt(name).c_str()));
    }
    return name;
  }
  std::string lower = std::filesystem::path(path).extension().string();
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == ".graph") return "graph";
  if (lower == ".graphml") return "graphml";
  if (lower == ".dot" || lower == ".gv") return "dot";
  if (const gfformats::Format *f = gfformats::format_of_path(path)) return std::string(f->name);
  return fallback;
}

std::size_t max_size(const Arguments &args) {
  const auto given = args.values.find("max-size");
  if (given == args.values.end()) return gfformats::default_max_whole_bytes;
  std::string_view text = given->second;
  std::uint64_t scale = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
        scale = std::uint64_t{1} << 10;
        break;
      case 'M':
        scale = std::uint64_t{1} << 20;
        break;
      case 'G':
        scale = std::uint64_t{1} << 30;
        break;
      default:
        break;
    }
    if (scale != 1) text.remove_suffix(1);
  }
  const auto value = parse_unsigned(text);
  if (!value || *value == 0 || *value > UINT64_MAX / scale) {
    throw UsageError(format(_("--max-size takes a number of bytes, with K, M or G after it for 2^10, 2^20 or "
                              "2^30, not \"%s\""),
                            excerpt(given->second).c_str()));
  }
  return static_cast<std::size_t>(*value * scale);
}

Imported read_exchange(const std::string &name, const std::string &in, const Arguments &args) {
  gfformats::ReadOptions options;
  options.rename = args.flags.count("rename") != 0;
  options.max_whole_bytes = max_size(args);
  Imported imported;
  try {
    gfformats::Input input = gfformats::Input::open(name == "csv" ? gfformats::csv_input_path(in) : in);
    if (name == "graphml") {
      imported = from_graphml(input.rest(options.max_whole_bytes), in, options.rename);
    } else {
      gfformats::Imported read = gfformats::find_format(name)->read(input, options);
      imported.graph = std::move(read.graph);
      imported.notes = std::move(read.notes);
    }
  } catch (const gfformats::Error &error) {
    throw Failure(error.what());
  }
  const std::string base = name == "csv" ? gfformats::csv_stem(in) : in;
  imported.graph.name = in == "-" ? std::string("imported") : stem_of(base);
  return imported;
}

void write_exchange(const std::string &name, const gfprog::Graph &g, const std::string &in, const std::string &out,
                    const Arguments &args) {
  gfformats::Exported exported;
  try {
    if (name == "dot" || name == "graphml") {
      exported.parts.push_back({"", name == "dot" ? to_dot(g, DotPurpose::exchange) : to_graphml(g)});
    } else {
      gfformats::WriteOptions options;
      options.neo4j = args.flags.count("neo4j") != 0;
      exported = gfformats::find_format(name)->write(g, options);
    }
  } catch (const std::runtime_error &failure) {
    throw Failure(in + ": " + failure.what());
  }
  if (out == "-" && exported.parts.size() > 1) {
    throw UsageError(format(_("%s writes several files, and standard output is one"), name.c_str()));
  }
  for (const gfformats::Part &part : exported.parts) write_file(gfformats::part_path(out, part), part.text);
  print_notes(out, exported.notes);
}

}  // namespace

int run_info(const Arguments &args) {
  if (args.operands.empty()) throw UsageError(_("expected at least one FILE"));
  int status = exit_ok;
  bool first = true;
  for (const std::string &path : args.operands) {
    try {
      const gfprog::Graph g = load_graph(path);
      if (!first) std::cout << '\n';
      first = false;
      print_info(path, g);
    } catch (const Failure &failure) {
      std::cout.flush();
      report(failure);
      status = exit_failure;
    }
  }
  return status;
}

int run_check(const Arguments &args) {
  if (args.operands.empty()) throw UsageError(_("expected at least one FILE"));
  const ScratchDir scratch;
  const std::string copy = (scratch.path() / "check.graph").string();
  int status = exit_ok;
  for (const std::string &path : args.operands) {
    gfprog::Graph g;
    // The reader's checks, then the writer's on what it read: the graph is
    // saved into a private directory and the copy thrown away.
    std::vector<std::string> reports = gfprog::load(path, g);
    if (reports.empty()) reports = gfprog::save(g, copy);
    if (reports.empty()) {
      std::cout << printable(path) << ": " << _("ok") << '\n';
    } else {
      std::cout << printable(path) << ": " << printable(joined(reports)) << '\n';
      status = exit_failure;
    }
  }
  return status;
}

int run_convert(const Arguments &args) {
  expect_operands(args, 2, "IN OUT");
  const std::string &in = args.operands[0], &out = args.operands[1];
  const std::string from = chosen_format(args, "from", in, "graph");
  const std::string to = chosen_format(args, "to", out, "graph");
  if (from == "graph" && to == "graph") {
    save_graph(load_graph(in), out);
    return exit_ok;
  }
  if (from == "graph") {
    write_exchange(to, load_graph(in), in, out, args);
    return exit_ok;
  }
  Imported imported = read_exchange(from, in, args);
  if (to == "graph") {
    save_graph(imported.graph, out);
  } else {
    write_exchange(to, imported.graph, in, out, args);
  }
  print_notes(in, imported.notes);
  return exit_ok;
}

int run_generate(const Arguments &args) {
  expect_operands(args, 1, "OUT");
  const auto count = [&](const char *option) {
    const auto found = args.values.find(option);
    if (found == args.values.end()) throw UsageError(format(_("--%s is required"), option));
    const auto value = parse_integer(found->second);
    if (!value || *value < 0 || *value > INT_MAX) {
      throw UsageError(format(_("--%s takes a whole number from 0 to %d, not \"%s\""), option, INT_MAX,
                              printable(found->second).c_str()));
    }
    return static_cast<int>(*value);
  };
  gfprog::GenerateOptions options;
  options.nodes = count("nodes");
  options.arcs = count("arcs");
  if (options.nodes == 0 && options.arcs > 0) throw UsageError(_("arcs need nodes: give --nodes 1 or more"));
  if (const auto seed = args.values.find("seed"); seed != args.values.end()) {
    const auto value = parse_unsigned(seed->second);
    if (!value) {
      throw UsageError(format(_("--seed takes a whole number from 0 to 18446744073709551615, not \"%s\""),
                              printable(seed->second).c_str()));
    }
    options.seed = *value;
  }
  options.directed = args.flags.count("undirected") == 0;
  gfprog::Graph g = gfprog::generate(options);
  g.name = stem_of(args.operands[0]);
  save_graph(g, args.operands[0]);
  return exit_ok;
}

int run_export(const Arguments &args) {
  expect_operands(args, 2, "IN OUT");
  const std::string to = chosen_format(args, "to", args.operands[1], "");
  if (to.empty() || to == "graph") {
    throw UsageError(format(_("--to is required: %s"), format_names(true).c_str()));
  }
  write_exchange(to, load_graph(args.operands[0]), args.operands[0], args.operands[1], args);
  return exit_ok;
}

int run_import(const Arguments &args) {
  expect_operands(args, 2, "IN OUT");
  const std::string &in = args.operands[0];
  const std::string from = chosen_format(args, "from", in, "graphml");
  if (from == "graph") throw UsageError(format(_("--from takes %s, not \"graph\""), format_names(false).c_str()));
  Imported imported = read_exchange(from, in, args);
  save_graph(imported.graph, args.operands[1]);
  print_notes(in, imported.notes);
  return exit_ok;
}

int run_draw(const Arguments &args) {
  expect_operands(args, 2, "IN OUT");
  const std::string &out = args.operands[1];
  std::string kind;
  if (const auto given = args.values.find("format"); given != args.values.end()) {
    kind = given->second;
  } else {
    kind = std::filesystem::path(out).extension().string();
    if (!kind.empty()) kind.erase(0, 1);
    std::transform(kind.begin(), kind.end(), kind.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (kind.empty()) throw UsageError(_("OUT must end in .svg, .png or .pdf, or give --format"));
  }
  if (kind != "svg" && kind != "png" && kind != "pdf") {
    throw UsageError(format(_("pictures are svg, png or pdf, not \"%s\""), printable(kind).c_str()));
  }
  const gfprog::Graph g = load_graph(args.operands[0]);
  std::string picture;
  try {
    picture = draw(g, kind);
  } catch (const Failure &failure) {
    throw Failure(args.operands[0] + ": " + failure.what());
  }
  write_file(out, picture);
  return exit_ok;
}

}  // namespace gfcli
