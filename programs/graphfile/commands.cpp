/*
 * Carries out the program's subcommands on arguments already parsed: a graph is loaded, read from
 * an exchange format or generated, then described on standard output or written as a graph file,
 * an exchange format or a picture. Formats are settled before the graph is read, from an option,
 * an extension or the input's first bytes, and an input opened for that look is handed on still
 * open, because standard input cannot be started again. Exports and pictures pass through one
 * OutputFiles, committed after the writer returns. Wrong command lines leave as UsageError and
 * file troubles as Failure; run_info and run_check catch Failure for one file and go on to the
 * next.
 */
#include "commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <optional>
#include <span>

#include "cli.h"
#include "dot.h"
#include "draw.h"
#include "formats/format.h"
#include "formats/sniff.h"
#include "formats/text.h"
#include "formats/vocabulary.h"
#include "progress.h"

namespace gfcli {
namespace {

using gfformats::Imported;
bool quiet(const Arguments &args) {
  return args.flags.count("quiet") != 0;
}

void report(const Failure &failure) {
  std::cerr << "graphfile: " << printable(failure.what()) << '\n';
}

// Callers index args.operands straight after this, so the count must match exactly. `names` is the
// operand list as the message shows it, such as "IN OUT".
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
  // A type of 2 puts a node in `sources`, a type of 1 in `sinks`.
  std::vector<int> sources, sinks;  // node indices, from 0
  int other_types = 0;              // nodes whose type is neither 0, 1 nor 2
  double total_demand = 0;
  long long max_in = 0, max_out = 0;
  // -1 means that the graph has no nodes; the printing helpers test for it before they index the
  // names.
  int max_in_node = -1, max_out_node = -1;
  // parallel_arcs counts the surplus arcs, not the groups: three arcs with the same ends add 2.
  long long self_loops = 0, parallel_arcs = 0;
};

// The sum of `values` as the decimals that were read: a double read from
// "-0.5" or "1.25e+01" stands for that decimal, so the sum (added with
// Neumaier's compensation) is rounded to the finest decimal place of any of
// them; "-38188.44", not the "-38188.44000000021" that adding the doubles
// one by one gives.
double decimal_sum(const std::vector<double> &values) {
  double sum = 0, compensation = 0;
  int finest = INT_MAX;  // the power of ten of the last digit of any value
  std::array<char, 40> buffer{};
  for (const double value : values) {
    // An infinity or a NaN makes the compensation meaningless (infinity minus infinity is NaN), so
    // the plain sum is returned, which keeps an infinite total infinite.
    if (!std::isfinite(value)) return std::accumulate(values.begin(), values.end(), 0.0);
    const double t = sum + value;
    // Recovers the low digits that the addition just lost. The smaller of the two operands is the
    // one that loses them, so the larger is subtracted from t first.
    compensation += std::fabs(sum) >= std::fabs(value) ? (sum - t) + value : (value - t) + sum;
    sum = t;
    // Zero has no last digit that could call for a decimal place. A list of zeros alone thus
    // leaves `finest` at INT_MAX.
    if (value == 0) continue;
    // d.ddde±x: the last digit stands at 10^(x - digits after the point).
    const auto end =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific).ptr;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t e = text.find('e'), point = text.find('.');
    // For "1.25e+01" the e stands at 4 and the point at 1, which gives 4 - 1 - 1 = 2 digits after
    // the point. Without a point, as in "5e-01", there are none.
    const int digits = point == std::string_view::npos ? 0 : static_cast<int>(e - point - 1);
    const int exponent = std::atoi(text.data() + e + 1);
    finest = std::min(finest, exponent - digits);
  }
  sum += compensation;
  // INT_MAX here means an empty list or zeros only, with nothing to round. For 0.1 and 0.2
  // `finest` is -1, so the sum is printed with one decimal and read back as 0.3.
  if (finest == INT_MAX || finest < -30 || !std::isfinite(sum)) return sum;
  const auto end =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), sum, std::chars_format::fixed, std::max(0, -finest));
  double rounded = sum;
  if (std::from_chars(buffer.data(), end.ptr, rounded).ec != std::errc()) return sum;
  return rounded;
}

// Works out what both forms of info print, in one pass over the nodes and one over the arcs, plus
// a sort of the arcs' ends. The tails and heads must lie from 1 to the node count, since they
// index the degree tables here without a check.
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
  }
  s.total_demand = decimal_sum(g.demand);
  // In an undirected graph both ends count alike: the in- and out-degree
  // are both the degree, a loop adding 2.
  std::vector<long long> in(n, 0), out(n, 0);
  // One 64-bit key for each arc, the tail in the high half and the head in the low half, so that
  // equal arcs become equal numbers and sorting brings them together.
  std::vector<std::uint64_t> ends;
  ends.reserve(a);
  for (std::size_t i = 0; i < a; ++i) {
    // The graph numbers its nodes from 1, the tables here from 0.
    auto tail = static_cast<std::uint32_t>(g.tail[i] - 1);
    auto head = static_cast<std::uint32_t>(g.head[i] - 1);
    if (g.directed != 0) {
      ++out[tail];
      ++in[head];
    } else {
      ++out[tail], ++out[head];
      // An undirected arc 1-2 is the same as 2-1, so the smaller end goes first and both give one
      // key. In a directed graph the two stay different and are not parallel.
      if (head < tail) std::swap(head, tail);
    }
    // A repeated loop counts here every time and again among the parallel arcs.
    if (tail == head) ++s.self_loops;
    ends.push_back(static_cast<std::uint64_t>(tail) << 32 | head);
  }
  // The loop above filled only `out` for an undirected graph.
  if (g.directed == 0) in = out;
  std::sort(ends.begin(), ends.end());
  // All arcs less the distinct ones: the keys A, A, A, B give 4 - 2 = 2. std::unique needs the
  // sort before it, since it drops only neighbours that are equal.
  s.parallel_arcs = static_cast<long long>(ends.size()) -
                    static_cast<long long>(std::unique(ends.begin(), ends.end()) - ends.begin());
  for (std::size_t i = 0; i < n; ++i) {
    // The test for a negative node accepts the first node even at degree 0, so -1 survives only in
    // a graph without nodes. The strict comparison keeps the lowest index among equals.
    if (s.max_in_node < 0 || in[i] > s.max_in) s.max_in = in[i], s.max_in_node = static_cast<int>(i);
    if (s.max_out_node < 0 || out[i] > s.max_out) s.max_out = out[i], s.max_out_node = static_cast<int>(i);
  }
  return s;
}

// A count with the first few names of what it counts.
std::string some_names(const gfprog::Graph &g, const std::vector<int> &nodes) {
  // Twelve nodes give "12: ", ten names and " and 2 more"; an empty list gives just "0".
  constexpr std::size_t shown = 10;
  std::string text = std::to_string(nodes.size());
  for (std::size_t i = 0; i < nodes.size() && i < shown; ++i) {
    text += (i == 0 ? ": " : " ");
    text += printable(g.node_name[static_cast<std::size_t>(nodes[i])]);
  }
  if (nodes.size() > shown) text += format(_(" and %zu more"), nodes.size() - shown);
  return text;
}

// Without nodes there is no name to put in brackets, so the bare "0" stands alone.
std::string degree(const gfprog::Graph &g, long long value, int node) {
  if (node < 0) return "0";
  return std::to_string(value) + " (" + printable(g.node_name[static_cast<std::size_t>(node)]) + ")";
}

void print_info(const std::string &path, const gfprog::Graph &g) {
  const Statistics s = statistics(g);
  std::cout << _("file: ") << printable(path) << '\n'
            << _("name: ") << printable(g.name) << '\n'
            << _("type: ") << (g.directed != 0 ? _("directed") : _("undirected"));
  // Any value but 0 is treated as directed; one that is neither 0 nor 1 is shown too, so that the
  // reader of the output sees what the file holds.
  if (g.directed != 0 && g.directed != 1) std::cout << " (" << g.directed << ")";
  std::cout << '\n'
            << _("nodes: ") << g.node_count() << '\n'
            << _("arcs: ") << g.arc_count() << '\n'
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
    // Both degrees are equal in an undirected graph, so the figures for `out` serve as the degree.
    std::cout << _("largest degree: ") << degree(g, s.max_out, s.max_out_node) << '\n';
  }
  std::cout << _("self-loops: ") << s.self_loops << '\n' << _("parallel arcs: ") << s.parallel_arcs << '\n';
}

// `text` as a JSON string; bytes that are not UTF-8 become U+FFFD.
std::string json_string(std::string_view text) {
  // The replacement comes before the escaping, so the loop may copy bytes of 0x80 and above as
  // they are: they belong to whole UTF-8 sequences.
  const std::string shown = valid_utf8(text) ? std::string(text) : displayable(text);
  std::string out = "\"";
  for (const char c : shown) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control character
    // in the test below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += format("\\u%04x", byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// JSON has no way to write an infinity or a NaN, so these become null.
std::string json_real(double value) {
  return std::isfinite(value) ? exact_real(value) : std::string("null");
}

// Lists every name, unlike some_names, which stops after ten: a program that reads the output can
// take the whole list.
std::string json_names(const gfprog::Graph &g, const std::vector<int> &nodes) {
  std::string out = "[";
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) out += ", ";
    out += json_string(g.node_name[static_cast<std::size_t>(nodes[i])]);
  }
  return out + "]";
}

// A graph without nodes gives null, where the text form gives "0".
std::string json_degree(const gfprog::Graph &g, long long value, int node) {
  if (node < 0) return "null";
  return "{\"degree\": " + std::to_string(value) +
         ", \"node\": " + json_string(g.node_name[static_cast<std::size_t>(node)]) + "}";
}

// The facts of print_info as one JSON object on one line, under the names
// of the attribute table where it has them.
void print_info_json(const std::string &path, const gfprog::Graph &g) {
  const Statistics s = statistics(g);
  std::string out = "{\"file\": " + json_string(path) + ", \"name\": " + json_string(g.name) +
                    ", \"directed\": " + (g.directed != 0 ? "true" : "false");
  // The default sizes come from the formats library's table, through a pointer to a member of the
  // graph, so an entry added to the table appears here by itself. The pointer is followed without
  // a test and must be set in each entry.
  for (const gfformats::Attribute &a : gfformats::graph_fields) {
    out += ", \"" + std::string(a.name) + "\": " + std::to_string(g.*a.graph_field);
  }
  out += ", \"nodes\": " + std::to_string(g.node_count()) + ", \"arcs\": " + std::to_string(g.arc_count());
  out += ", \"sources\": " + json_names(g, s.sources) + ", \"sinks\": " + json_names(g, s.sinks);
  out += ", \"other_types\": " + std::to_string(s.other_types) + ", \"total_demand\": " + json_real(s.total_demand);
  if (g.directed != 0) {
    out += ", \"largest_in_degree\": " + json_degree(g, s.max_in, s.max_in_node) +
           ", \"largest_out_degree\": " + json_degree(g, s.max_out, s.max_out_node);
  } else {
    out += ", \"largest_degree\": " + json_degree(g, s.max_out, s.max_out_node);
  }
  out += ", \"self_loops\": " + std::to_string(s.self_loops) +
         ", \"parallel_arcs\": " + std::to_string(s.parallel_arcs) + "}";
  std::cout << out << '\n';
}

// Prints what an export, an import or a drawing left out or changed, unless
// asked to be quiet.
void warn(const Arguments &args, const std::string &source, const std::vector<std::string> &notes,
          const char *kind = N_("warning")) {
  // The notes go to standard error, so that they do not mix with the data when OUT is the standard
  // output. `kind` arrives untranslated, marked with N_, and is translated at the print below.
  if (args.flags.count("quiet") != 0) return;
  for (const std::string &note : notes) {
    std::cerr << "graphfile: " << _(kind) << ": " << printable(shown_path(source)) << ": " << printable(note) << '\n';
  }
}

// The format of OUT: --OPTION when given (one of `formats`), else the one
// its extension names; a usage error when neither says or they disagree.
struct FormatChoice {
  std::string_view name;
  // In lower case and with the dot, the form in which lower_extension gives them.
  std::vector<std::string_view> extensions;
};

// Gives "Picture.SVG" as ".svg", dot included, and an empty string for a name without an
// extension.
std::string lower_extension(const std::string &path) {
  std::string kind = std::filesystem::path(path).extension().string();
  std::transform(kind.begin(), kind.end(), kind.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return kind;
}

// The pointer leads into `formats` and lasts no longer than that vector does unchanged.
const FormatChoice *by_extension(const std::vector<FormatChoice> &formats, const std::string &extension) {
  for (const FormatChoice &f : formats) {
    if (std::find(f.extensions.begin(), f.extensions.end(), extension) != f.extensions.end()) return &f;
  }
  return nullptr;
}

// Only an extension that names another of `formats` is a conflict: png with "a.svg" is refused,
// png with "a.dat" or without an extension passes.
void check_agreement(const char *option, const std::string &given, const std::vector<FormatChoice> &formats,
                     const std::string &out) {
  const std::string extension = lower_extension(out);
  const FormatChoice *named = by_extension(formats, extension);
  if (named != nullptr && named->name != given) {
    throw UsageError(format(_("--%s %s does not agree with OUT's extension %s"), option, printable(given).c_str(),
                            printable(extension).c_str()));
  }
}

// Takes off the directory and the last extension: "data/net.graphml" gives "net". A path that ends
// in a slash has no file name, and the fixed word is used instead.
std::string stem_of(const std::string &path) {
  const std::string stem = std::filesystem::path(path).stem().string();
  return stem.empty() ? std::string("imported") : stem;
}

// The exchange format that `path`'s extension names ("graph" for .graph,
// and every format of the formats library, DOT's among them), or an empty
// string.
std::string format_of_extension(const std::string &path) {
  const std::string extension = lower_extension(path);
  if (extension == ".graph") return "graph";
  if (const gfformats::Format *f = gfformats::format_of_path(path)) return std::string(f->name);
  return {};
}

// The exchange formats by name: DOT of the program's own (read by the
// formats library), and every format of the library.
std::string format_names(bool writing) {
  // DOT is put in by hand because the program writes it itself, whatever the library's table says,
  // and is skipped in the loop so that it is not listed twice.
  std::string names = "dot";
  for (const gfformats::Format &f : gfformats::formats()) {
    if (f.name == "dot" || (writing ? f.write == nullptr : f.read == nullptr)) continue;
    names += ", ";
    names += f.name;
  }
  return names;
}

// The format of `path`: the option's value when given (for an output, it
// must agree with the extension when that names a format), else its
// extension's, else `fallback`.
std::string chosen_format(const Arguments &args, const char *option, const std::string &path, const char *fallback) {
  // The option's own name tells the direction: "to" asks for a format with a writer, any other for
  // one with a reader.
  const bool writing = std::string_view(option) == "to";
  const std::string named = format_of_extension(path);
  if (const auto given = args.values.find(option); given != args.values.end()) {
    const std::string &name = given->second;
    const gfformats::Format *f = gfformats::find_format(name);
    // The name is checked for the wanted direction here because read_exchange and write_exchange
    // call the format's function without a test.
    const bool known = name == "dot" || (f != nullptr && (writing ? f->write != nullptr : f->read != nullptr));
    if (!known) {
      throw UsageError(format(writing ? _("--to takes %s, not \"%s\"") : _("--from takes %s, not \"%s\""),
                              format_names(writing).c_str(), excerpt(name).c_str()));
    }
    // Only an output is held to its extension. For an input, --from is the way to read a file
    // whose extension misleads, so it wins without complaint.
    if (writing && !named.empty() && named != name) {
      throw UsageError(format(_("--%s %s does not agree with OUT's extension %s"), option, printable(name).c_str(),
                              printable(lower_extension(path)).c_str()));
    }
    return name;
  }
  return named.empty() ? std::string(fallback) : named;
}

// For "64M" the scale is 2^20 and the result 64 * 1048576 = 67108864. The suffixes are capitals
// only; any other last character stays in the text for the number parser to judge.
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
    // A scale other than 1 is the sign that a suffix was found and has to come off before the
    // digits are parsed.
    if (scale != 1) text.remove_suffix(1);
  }
  const auto value = parse_unsigned(text);
  // Dividing the limit by the scale finds an overflow before the multiplication below could wrap
  // around. Zero is refused as well.
  if (!value || *value == 0 || *value > UINT64_MAX / scale) {
    throw UsageError(format(_("--max-size takes a number of bytes, with K, M or G after it for 2^10, 2^20 or "
                              "2^30, not \"%s\""),
                            excerpt(given->second).c_str()));
  }
  return static_cast<std::size_t>(*value * scale);
}

// The format of the input `in`: --from's, else its extension's, else (for
// the standard input and a file of another extension) the one its first
// bytes show, `input` then opened with those bytes still to be read.  Empty
// when nothing tells.
std::string input_format(const Arguments &args, const std::string &in, std::optional<gfformats::Input> &input) {
  std::string from = chosen_format(args, "from", in, "");
  if (!from.empty()) return from;
  struct stat status {};
  // `input` stays empty for a file that is missing or a directory, which lets the caller tell this
  // from a file that was opened but not recognised. The error itself is left to whoever opens the
  // path next.
  if (in != "-" && (::stat(in.c_str(), &status) != 0 || S_ISDIR(status.st_mode))) return {};
  try {
    input.emplace(gfformats::Input::open(in));
    // Peeking leaves the bytes in `input`, so the caller has to read on from this object: on the
    // standard input, a fresh one would miss them.
    return std::string(gfformats::format_of_head(input->peek(gfformats::head_bytes)));
  } catch (const gfformats::Error &error) {
    throw Failure(error.what());
  }
}

// Reads IN in the exchange format `name`, opened as every input of the
// program is (gfformats::Input::open: a regular file or standard input),
// unless `opened` already holds it.
Imported read_exchange(const std::string &name, const std::string &in, const Arguments &args, Progress &progress,
                       std::optional<gfformats::Input> opened = std::nullopt) {
  gfformats::ReadOptions options;
  if (const auto attribute = args.values.find("name-attr"); attribute != args.values.end()) {
    // The options are checked before the input is opened, so a wrong command line is reported
    // without a byte being read.
    if (attribute->second.empty()) throw UsageError(_("--name-attr needs an attribute's name"));
    if (name != "graphml") throw UsageError(_("--name-attr is for GraphML input only"));
    options.name_attribute = attribute->second;
  }
  options.rename = args.flags.count("rename") != 0;
  options.max_whole_bytes = max_size(args);
  if (const auto graph = args.values.find("graph"); graph != args.values.end()) options.graph = graph->second;
  Imported imported;
  try {
    if (!opened) opened.emplace(gfformats::Input::open(name == "csv" ? gfformats::csv_input_path(in) : in));
    gfformats::Input &input = *opened;
    progress.stage(format(_("reading %s"), shown_path(in).c_str()));
    // An input of unknown size is read without a share shown, and the test for zero keeps the
    // callback from dividing by it. The callback holds `progress` by reference, which outlives the
    // input held in `opened`.
    if (const auto size = input.size(); size && *size > 0) {
      input.watch([&progress, total = static_cast<double>(*size)](std::uint64_t read) {
        progress.advance(static_cast<double>(read) / total);
      });
    }
    // `name` must be a format that find_format knows and that has a reader; neither pointer is
    // tested here.
    imported = gfformats::find_format(name)->read(input, options);
  } catch (const gfformats::Error &error) {
    throw Failure(error.what());
  }
  const std::string base = name == "csv" ? gfformats::csv_stem(in) : in;
  // Replaces whatever name the reader gave the graph by the input's stem, such as "net" for
  // "data/net.graphml". The standard input has no stem and gives "imported".
  imported.graph.name = in == "-" ? std::string("imported") : stem_of(base);
  return imported;
}

// Writes `g` to OUT in the exchange format `name`: one stream, or for CSV
// several files beside OUT, each replaced only when all were written.
void write_exchange(const std::string &name, const gfprog::Graph &g, const std::string &in, const std::string &out,
                    const Arguments &args, Progress &progress) {
  std::vector<std::string> notes;
  OutputFiles files(out, name);
  progress.stage(format(_("writing %s"), out == "-" ? _("standard output") : out.c_str()), 0);
  // Every writer writes every arc, and every node but those of the edge
  // lists.
  const bool arcs_only = name == "edgelist" || name == "ncol";
  // The total must match what the writers report, or the share would not end at 1: with 10 nodes
  // and 20 arcs it is 30, but 20 for an edge list.
  files.watch(&progress,
              static_cast<std::size_t>(g.arc_count()) + (arcs_only ? 0 : static_cast<std::size_t>(g.node_count())));
  try {
    if (name == "dot") {
      write_dot(g, files, DotPurpose::exchange, nullptr, &notes);
    } else {
      gfformats::WriteOptions options;
      options.neo4j = args.flags.count("neo4j") != 0;
      options.json_edges = args.flags.count("json-edges") != 0;
      notes = gfformats::find_format(name)->write(g, options, files);
    }
  } catch (const OutputFailure &) {
    throw;
  } catch (const UsageError &) {
    throw;
  } catch (const std::runtime_error &failure) {
    throw Failure(shown_path(in) + ": " + failure.what());
  }
  // Reached only when the writer returned normally, so a failure before this leaves files already
  // at OUT as they were. What went to a stream has already been sent.
  files.commit();
  progress.finish();
  warn(args, in, notes);
  // A format of several files (the CSV tables) says which it wrote.
  if (const std::vector<std::string> written = files.paths(); written.size() > 1) {
    std::string list;
    for (const std::string &file : written) list += (list.empty() ? "" : ", ") + file;
    warn(args, out, {format(_("%zu files were written: %s"), written.size(), list.c_str())}, N_("note"));
  }
}

// The value of `option` when given, empty when not; a usage error when it
// is not one of `allowed`.
std::string choice(const Arguments &args, const char *option, std::span<const std::string_view> allowed) {
  // Callers read the empty result as "not given" and apply their own default.
  const auto found = args.values.find(option);
  if (found == args.values.end()) return {};
  if (std::find(allowed.begin(), allowed.end(), found->second) == allowed.end()) {
    std::string list;
    for (const std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
    throw UsageError(format(_("--%s takes %s, not \"%s\""), option, list.c_str(), printable(found->second).c_str()));
  }
  return found->second;
}

}  // namespace

int run_info(const Arguments &args) {
  if (args.operands.empty()) throw UsageError(_("expected at least one FILE"));
  const bool json = args.flags.count("json") != 0;
  int status = exit_ok;
  bool first = true;
  for (const std::string &path : args.operands) {
    try {
      const gfprog::Graph g = load_graph(path);
      if (json) {
        // One object on each line and no blank lines between, so the output can be read line by
        // line.
        print_info_json(path, g);
        continue;
      }
      // `first` falls only once a file has been printed, so a failure on the first file does not
      // leave a blank line at the top.
      if (!first) std::cout << '\n';
      first = false;
      print_info(path, g);
    } catch (const Failure &failure) {
      // Standard output is buffered; flushing it first keeps the error after the files already
      // printed when both streams go to the same place.
      std::cout.flush();
      report(failure);
      status = exit_failure;
    }
  }
  return status;
}

// Gives one verdict per file on standard output, refusals included, and goes through all files
// before it returns the failure status.
int run_check(const Arguments &args) {
  if (args.operands.empty()) throw UsageError(_("expected at least one FILE"));
  int status = exit_ok;
  for (const std::string &path : args.operands) {
    // The reader's checks, then the writer's on what it read.
    std::string report;
    try {
      // Refusals of the writer come back as a list, those of the reader as a Failure; both end in
      // the same text, which is empty for a good file.
      report = joined(check_graph(path));
    } catch (const Failure &failure) {
      // The library's report, without the path that check_graph puts before it.
      report = failure.what();
      const std::string prefix = shown_path(path) + ": ";
      // The line printed below starts with the path already. Messages of another form, such as the
      // one for a directory, do not begin with the prefix and stay whole.
      if (report.starts_with(prefix)) report.erase(0, prefix.size());
    }
    if (report.empty()) {
      std::cout << printable(path) << ": " << _("ok") << '\n';
    } else {
      std::cout << printable(path) << ": " << printable(report) << '\n';
      status = exit_failure;
    }
  }
  return status;
}

int run_convert(const Arguments &args) {
  expect_operands(args, 2, "IN OUT");
  const std::string &in = args.operands[0], &out = args.operands[1];
  std::optional<gfformats::Input> input;
  std::string from = input_format(args, in, input);
  // When nothing tells the format, the input is tried as a graph file, and the loader's own
  // message says what is wrong with it.
  if (from.empty()) from = "graph";
  const std::string to = chosen_format(args, "to", out, "graph");
  Progress progress(quiet(args), "convert " + shown_path(in));
  if (from == "graph") {
    // If the format was told from its first bytes, the standard input has to go on through the
    // same object, which still holds them. A file can be opened again by name, and the loader does
    // that.
    const gfprog::Graph g =
        input && in == "-" ? load_graph(*input, in, max_size(args)) : load_graph(in, max_size(args), &progress);
    if (to == "graph") {
      save_graph(g, out, &progress);
      progress.finish();
    } else {
      write_exchange(to, g, in, out, args, progress);
    }
    return exit_ok;
  }
  Imported imported = read_exchange(from, in, args, progress, std::move(input));
  if (to == "graph") {
    save_graph(imported.graph, out, &progress);
    progress.finish();
  } else {
    write_exchange(to, imported.graph, in, out, args, progress);
  }
  // The reader's notes come last, after those that write_exchange prints about the writing.
  warn(args, in, imported.notes);
  return exit_ok;
}

int run_generate(const Arguments &args) {
  expect_operands(args, 1, "OUT");
  // The range is checked on the wide number before the cast, so that a count above INT_MAX is
  // refused and not cut down to some other value.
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
  // Every arc needs two ends, which a graph without nodes cannot give. No nodes and no arcs is
  // accepted.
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
  const std::string &in = args.operands[0], &out = args.operands[1];
  // The empty fallback makes an undecided format an error here, where convert would write a graph
  // file.
  const std::string to = chosen_format(args, "to", out, "");
  if (to.empty() || to == "graph") {
    throw UsageError(
        format(_("--to is required: %s, unless OUT ends in the extension of one"), format_names(true).c_str()));
  }
  Progress progress(quiet(args), "export " + shown_path(in));
  gfprog::Graph g = load_graph(in, gfformats::default_max_whole_bytes, &progress);
  // --layout: the positions of a Graphviz engine, found as draw finds them.
  if (const std::string engine = choice(args, "layout", layouts); !engine.empty() && engine != "stored") {
    std::vector<std::string> notes;
    g = laid_out(g, engine, quiet(args), notes);
    warn(args, in, notes, N_("note"));
  }
  write_exchange(to, g, in, out, args, progress);
  return exit_ok;
}

int run_import(const Arguments &args) {
  expect_operands(args, 2, "IN OUT");
  const std::string &in = args.operands[0];
  std::optional<gfformats::Input> input;
  const std::string from = input_format(args, in, input);
  if (from == "graph") throw UsageError(format(_("--from takes %s, not \"graph\""), format_names(false).c_str()));
  // Asks for --from only when there were bytes to look at. A missing file or a directory passes
  // on, so that opening it below gives the real reason.
  if (from.empty() && (in == "-" || input)) {
    throw UsageError(format(_("the format of %s cannot be told from its first bytes: give --from"),
                            printable(shown_path(in)).c_str()));
  }
  Progress progress(quiet(args), "import " + shown_path(in));
  // Also takes the GraphML name for a path that could not be opened for a look: read_exchange
  // tries to open it and its error is the one reported.
  Imported imported = read_exchange(from.empty() ? "graphml" : from, in, args, progress, std::move(input));
  save_graph(imported.graph, args.operands[1], &progress);
  progress.finish();
  warn(args, in, imported.notes);
  return exit_ok;
}

int run_draw(const Arguments &args) {
  expect_operands(args, 2, "IN OUT");
  static const std::vector<FormatChoice> formats = {{"svg", {".svg"}}, {"png", {".png"}}, {"pdf", {".pdf"}}};
  const std::string &out = args.operands[1];
  DrawOptions options;
  if (const auto given = args.values.find("format"); given != args.values.end()) {
    options.format = given->second;
    if (by_extension(formats, "." + options.format) == nullptr) {
      throw UsageError(format(_("pictures are svg, png or pdf, not \"%s\""), printable(options.format).c_str()));
    }
    // Called for the given option only; in the other branch the format is the extension itself.
    check_agreement("format", options.format, formats, out);
  } else {
    options.format = lower_extension(out);
    if (options.format.empty()) throw UsageError(_("OUT must end in .svg, .png or .pdf, or give --format"));
    // Drops the dot: "out.PNG" was lowered to ".png" and becomes "png".
    options.format.erase(0, 1);
    if (by_extension(formats, "." + options.format) == nullptr) {
      throw UsageError(format(_("pictures are svg, png or pdf, not \"%s\""), printable(options.format).c_str()));
    }
  }
  static constexpr std::string_view labels[] = {"all", "nodes", "arcs", "none"};
  options.labels = choice(args, "labels", labels);
  options.layout = choice(args, "layout", layouts);
  // 0 stands for "not given" and cannot be mistaken for a user's value, since 0 itself is refused.
  // The negated comparison also turns away a NaN, for which every ordering test is false.
  const auto positive = [&](const char *option, double high) -> double {
    const auto found = args.values.find(option);
    if (found == args.values.end()) return 0;
    const auto value = parse_real(found->second);
    if (!value || !(*value > 0) || *value > high) {
      throw UsageError(format(_("--%s takes a number above 0 and up to %g, not \"%s\""), option, high,
                              printable(found->second).c_str()));
    }
    return *value;
  };
  options.scale = positive("scale", 1000);
  options.dpi = positive("dpi", 2400);
  if (const auto size = args.values.find("size"); size != args.values.end()) {
    const std::string &text = size->second;
    // "800x600" and "800,600" both give 800 and 600. Without a separator substr takes the whole
    // text, and the one number serves as width and height.
    const std::size_t comma = text.find_first_of(",x");
    const auto width = parse_real(text.substr(0, comma));
    const auto height = comma == std::string::npos ? width : parse_real(text.substr(comma + 1));
    if (!width || !height || !(*width >= 16) || !(*height >= 16) || *width > 1e6 || *height > 1e6) {
      throw UsageError(
          format(_("--size takes W or W,H, each from 16 to 1000000, not \"%s\""), printable(text).c_str()));
    }
    options.max_width = *width;
    options.max_height = *height;
  }
  // Each option is paired with a pointer to its list in `options`, so one loop fills all three in
  // the order the user gave the entries.
  for (const auto &[option, attributes] :
       {std::pair{"graph-attr", &options.graph_attributes}, std::pair{"node-attr", &options.node_attributes},
        std::pair{"edge-attr", &options.arc_attributes}}) {
    const auto given = args.lists.find(option);
    if (given == args.lists.end()) continue;
    for (const std::string &text : given->second) {
      // The first equals sign divides the text, so "label=a=b" sets label to "a=b". "=x" has no
      // name and is refused, while "label=" sets an empty value.
      const std::size_t equals = text.find('=');
      if (equals == 0 || equals == std::string::npos) {
        throw UsageError(format(_("--%s takes NAME=VALUE, not \"%s\""), option, printable(text).c_str()));
      }
      attributes->emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
  }
  options.quiet = args.flags.count("quiet") != 0;
  options.shown_out = out == "-" ? std::string(_("standard output")) : out;
  // As gzip does: a PNG or a PDF shown on a terminal is noise that may
  // upset it.
  if (out == "-" && options.format != "svg" && ::isatty(STDOUT_FILENO) != 0) {
    throw Failure(format(_("a %s picture is not written to a terminal: give OUT a file's name, or send standard "
                           "output elsewhere"),
                         options.format == "png" ? "PNG" : "PDF"));
  }
  const gfprog::Graph g = load_graph(args.operands[0]);
  OutputFiles picture(out, "draw");
  Drawing drawing;
  try {
    drawing = draw(g, options, picture);
  } catch (const OutputFailure &) {
    throw;
  } catch (const Failure &failure) {
    throw Failure(shown_path(args.operands[0]) + ": " + failure.what());
  }
  // The picture takes its place at OUT only after draw has returned, so a drawing that fails
  // leaves an earlier file there untouched.
  picture.commit();
  warn(args, args.operands[0], drawing.notes, N_("note"));
  return exit_ok;
}

}  // namespace gfcli
