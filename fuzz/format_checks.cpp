/*
 * Runs one input through one exchange format's reader and collects what it breaks as lines of
 * text. A refusal ends the check early, judged only by its message; an accepted graph is tested
 * for what a ".graph" file can hold, and only if it passes is it written in its own format, read
 * again and compared. The stages share one findings list, and the later ones rely on it being
 * empty when they start. Saved files go to one directory that lasts as long as the process.
 */
#include "format_checks.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "client/client.h"
#include "formats/format.h"
#include "formats/formats.h"
#include "formats/names.h"
#include "fuzz/workspace.h"
#include "minihost.h"

namespace formatcheck {
namespace {

using fuzzcheck::Workspace;

namespace fs = std::filesystem;
using gfformats::Graph;

// Every Input is made with this name, and check_format expects a refusal's message to begin with
// it, so both must use the same constant.
constexpr const char *source = "fuzz input";

// Made on the first call and shared by later ones, so inputs do not each create a directory.
const Workspace &workspace() {
  static const Workspace instance("graphfile-format-fuzz", {});
  return instance;
}

// The reader of a format, over the input's bytes.
Graph read(std::string_view format, std::string_view text) {
  const gfformats::ReadOptions options;
  if (format == "csv") {
    // The divider needs a line feed on both sides of the form feed. The nodes' table keeps the
    // first of them as the end of its last row, and the arcs' table starts after all three bytes:
    // "a\n\f\nb" has divide 1 and gives "a\n" and "b". Without a divider the whole text goes to
    // the format's registered reader below.
    const std::size_t divide = text.find("\n\f\n");
    if (divide != std::string_view::npos) {
      gfformats::Input nodes = gfformats::Input::of_text(text.substr(0, divide + 1), source);
      gfformats::Input arcs = gfformats::Input::of_text(text.substr(divide + 3), source);
      return gfformats::read_csv_tables(nullptr, &nodes, arcs, options).graph;
    }
  }
  gfformats::Input input = gfformats::Input::of_text(text, source);
  return gfformats::find_format(format)->read(input, options).graph;
}

// The text of `g` written in a format, one part a file (the CSV tables are
// three); throws gfformats::Error when the writer refuses it.
std::vector<std::string> written(std::string_view format, const Graph &g) {
  std::vector<std::string> parts;
  for (gfformats::Part &part : gfformats::find_format(format)->write(g, {}).parts)
    parts.push_back(std::move(part.text));
  return parts;
}

// The graph written in a format and read again; nothing when the writer
// refuses it (a name the format cannot hold).
std::optional<Graph> written_and_read(std::string_view format, const Graph &g) {
  std::vector<std::string> parts;
  // Only the writing is guarded. An Error from reading the text back must reach check_format,
  // which reports it: what the writer has accepted, the reader has to take.
  try {
    parts = written(format, g);
  } catch (const gfformats::Error &) {
    return std::nullopt;
  }
  if (format == "csv") {
    const gfformats::ReadOptions options;
    // The writer's parts come as nodes, arcs, graph, while the reader takes the graph's table
    // first.
    gfformats::Input nodes = gfformats::Input::of_text(parts[0], source);
    gfformats::Input arcs = gfformats::Input::of_text(parts[1], source);
    gfformats::Input graph = gfformats::Input::of_text(parts[2], source);
    return gfformats::read_csv_tables(&graph, &nodes, arcs, options).graph;
  }
  return read(format, parts[0]);
}

// Two NaNs count as the same, which == would deny, and 0.0 and -0.0 as different, which == would
// miss.
bool same_real(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Adds one finding for each group of fields that differs and goes on, so one run shows all the
// groups affected.
void compare(const Graph &a, const Graph &b, Findings &out) {
  const auto check = [&](bool same, const char *what) {
    if (!same) out.push_back(std::string("written and read again, the graph's ") + what + " differ");
  };
  check(a.directed == b.directed, "kinds");
  check(a.default_node_diameter == b.default_node_diameter && a.default_node_border == b.default_node_border &&
            a.default_arc_width == b.default_arc_width && a.default_hilited_arc_width == b.default_hilited_arc_width &&
            a.default_font_size == b.default_font_size,
        "defaults");
  check(a.node_name == b.node_name, "node names");
  check(a.arc_name == b.arc_name, "arc names");
  check(a.tail == b.tail && a.head == b.head, "arcs' ends");
  check(a.node_type == b.node_type && a.node_x == b.node_x && a.node_y == b.node_y && a.node_color == b.node_color &&
            a.node_diameter == b.node_diameter && a.node_border == b.node_border &&
            a.node_font_size == b.node_font_size,
        "nodes' integers");
  check(a.arc_color == b.arc_color && a.arc_width == b.arc_width && a.arc_hiwidth == b.arc_hiwidth &&
            a.arc_font_size == b.arc_font_size,
        "arcs' integers");
  const auto reals = [&](const std::vector<double> &x, const std::vector<double> &y) {
    // The sizes are compared first because the loop indexes y by x's size.
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!same_real(x[i], y[i])) return false;
    }
    return true;
  };
  check(reals(a.demand, b.demand), "demands");
  check(reals(a.cost, b.cost) && reals(a.min_cap, b.min_cap) && reals(a.max_cap, b.max_cap) &&
            reals(a.length, b.length) && reals(a.q_weight, b.q_weight) && reals(a.q_origin, b.q_origin) &&
            reals(a.weight, b.weight),
        "arcs' reals");
}

void check_holdable(const Graph &g, Findings &out) {
  const std::size_t n = g.node_name.size(), a = g.arc_name.size();
  for (const auto *v :
       {&g.node_type, &g.node_x, &g.node_y, &g.node_color, &g.node_diameter, &g.node_border, &g.node_font_size}) {
    if (v->size() != n) out.push_back("a node field's size is not the node count");
  }
  if (g.demand.size() != n) out.push_back("the demands' size is not the node count");
  for (const auto *v : {&g.tail, &g.head, &g.arc_color, &g.arc_width, &g.arc_hiwidth, &g.arc_font_size}) {
    if (v->size() != a) out.push_back("an arc field's size is not the arc count");
  }
  std::unordered_set<std::string> names;
  for (const std::string &name : g.node_name) {
    if (gfformats::name_fault(name) != gfformats::NameFault::none)
      out.push_back("a node name a .graph file cannot hold");
    if (name.find('\0') != std::string::npos) out.push_back("a node name holds U+0000");
    if (!names.insert(name).second) out.push_back("a node name given twice");
  }
  // Arc names may repeat, so unlike node names they are not put in the set.
  for (const std::string &name : g.arc_name) {
    if (gfformats::name_fault(name) != gfformats::NameFault::none)
      out.push_back("an arc name a .graph file cannot hold");
    if (name.find('\0') != std::string::npos) out.push_back("an arc name holds U+0000");
  }
  // The ends may be fewer than the arc names, which is already reported above, so the loop stops
  // at the shortest of the three. Ends count from 1: with 3 nodes, 1 to 3 pass and 0 or 4 fail.
  // One finding is enough, however many arcs are wrong.
  for (std::size_t i = 0; i < a && i < g.tail.size() && i < g.head.size(); ++i) {
    if (g.tail[i] < 1 || g.tail[i] > static_cast<int>(n) || g.head[i] < 1 || g.head[i] > static_cast<int>(n)) {
      out.push_back("an arc's end is not a node");
      break;
    }
  }
  // Only a graph that passed every test above is given to saveg_, so a report from it means that
  // its rules and these disagree.
  if (!out.empty()) return;
  // saveg_ takes it without a report.
  const minihost::Capture capture;
  // Each input overwrites the same file. It is not read back here; only the reports captured
  // during the save count.
  gfclient::save(g, (workspace().root() / "fuzzed.graph").string(), "fuzzed");
  for (const std::string &text : capture.texts()) out.push_back("saveg_ refused the graph: " + text);
}

}  // namespace

Findings check_format(std::string_view format, const std::uint8_t *data, std::size_t size) {
  Findings out;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  Graph g;
  try {
    g = read(format, text);
  } catch (const gfformats::Error &error) {
    // Compares just the first 10 characters, the length of "fuzz input"; whatever follows in the
    // message is free. A refusal that passes returns no findings.
    if (std::strncmp(error.what(), source, std::strlen(source)) != 0) {
      out.push_back(std::string("a refusal that does not name the input: ") + error.what());
    }
    return out;
  } catch (const std::exception &error) {
    out.push_back(std::string("the reader threw something other than its Error: ") + error.what());
    return out;
  }
  check_holdable(g, out);
  if (!out.empty()) return out;
  if (format == "gml" || format == "gexf" || format == "json" || format == "csv" || format == "graphml") {
    try {
      // A writer's refusal comes back as an empty optional and is no finding, since a format may
      // be unable to hold some name.
      if (const std::optional<Graph> again = written_and_read(format, g)) compare(g, *again, out);
    } catch (const std::exception &error) {
      out.push_back(std::string("the written graph was not read back: ") + error.what());
    }
  }
  return out;
}

const std::vector<std::string> &format_target_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    std::vector<gfformats::Reader> readers;
    for (const gfformats::Format &f : gfformats::formats()) {
      // Formats are matched by their reader function, not by name: if two entries share one, only
      // the first is listed. An entry without a reader has nothing to fuzz and is skipped.
      if (f.read == nullptr || std::find(readers.begin(), readers.end(), f.read) != readers.end()) continue;
      readers.push_back(f.read);
      out.emplace_back(f.name);
    }
    return out;
  }();
  return names;
}

}  // namespace formatcheck
