/*
 * Draws a graph as a picture in a forked child process, so that a crash or a want of memory while
 * drawing ends only that process and reaches the caller as a Failure. The child picks the labels,
 * takes the stored positions or asks a Graphviz engine for new ones, scales them to the largest
 * picture allowed, and renders through Graphviz or, when nothing needs Graphviz, with its own SVG
 * or bitmap code. Stages, notes, picture bytes and errors travel to the parent as framed records
 * on one pipe. The parent reads them until the pipe ends, shows progress, passes picture bytes to
 * the caller's sink and then judges the exit status. Computing positions alone takes the same
 * road, with the coordinates sent as text in place of a picture.
 */
#include "draw.h"

#include <fcntl.h>
#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "cli.h"
#include "dot.h"
#include "formats/palette.h"
#include "formats/text.h"
#include "formats/writing.h"
#include "progress.h"
#include "raster.h"

namespace gfcli {
namespace {

// Also the count above which place() shrinks crowded nodes and an unlabelled PNG gets the smaller
// default size.
constexpr int label_limit = 300;          // the most nodes whose names are shown unless asked
constexpr int neato_limit = 1000;         // the most nodes that neato lays out by default; sfdp above
constexpr double pad = 18;                // points around the drawing, as Graphviz's pad=0.25
constexpr double least_look = 0.25;       // sizes are never drawn smaller than this share of their own
constexpr double largest_bitmap = 16384;  // pixels a side, whatever --size asks

// ---------------------------------------------------------------------------
// What the child process tells the parent: framed records on a pipe.
// ---------------------------------------------------------------------------

enum class Record : char { stage = 'S', note = 'N', picture = 'P', error = 'E' };

// A record is one kind byte, eight bytes of length in the machine's own byte order, then the data.
// Both ends are the same running program, so the order agrees. Records must not interleave, so
// only the child's main thread sends; the threads of raster_picture never do.
class Channel {
 public:
  explicit Channel(int fd) : fd_(fd) {}
  void send(Record kind, std::string_view data) const {
    char head[9];
    head[0] = static_cast<char>(kind);
    const std::uint64_t length = data.size();
    std::memcpy(head + 1, &length, sizeof length);
    put(std::string_view(head, sizeof head));
    put(data);
  }

 private:
  // A write to a pipe may take only part of the data, so the rest is offered again until none is
  // left. A full pipe blocks here, which holds the child to the parent's pace.
  void put(std::string_view data) const {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        ::_exit(3);  // the parent is gone
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  int fd_;
};

// ---------------------------------------------------------------------------
// Graphviz, in the child
// ---------------------------------------------------------------------------

// Graphviz's messages, kept instead of printed; its error callback takes no
// context, so they go to this one buffer of the child process.
std::string &graphviz_messages() {
  static std::string messages;
  return messages;
}

int keep_message(char *message) {
  // Appended, not replaced: a failure then reports everything Graphviz has said since
  // draw_in_child cleared the buffer, including an early warning that explains a later error.
  graphviz_messages() += message;
  return 0;
}

std::string last_messages() {
  std::string text = printable(trim(graphviz_messages()));
  return text.empty() ? _("no reason given") : text;
}

// unique_ptr calls its deleter only for a pointer that is not null, so neither closer needs a test
// of its own.
struct ContextCloser {
  void operator()(GVC_t *context) const { gvFreeContext(context); }
};
struct GraphCloser {
  void operator()(Agraph_t *graph) const { agclose(graph); }
};
using Context = std::unique_ptr<GVC_t, ContextCloser>;
using GraphPtr = std::unique_ptr<Agraph_t, GraphCloser>;

// A laid-out graph whose layout is freed before the graph is closed.
class Layout {
 public:
  // Make one only after gvLayout has succeeded, and declare it after the GraphPtr it uses: locals
  // are destroyed in reverse order, which is what frees the layout first. It owns neither the
  // context nor the graph.
  Layout(GVC_t *context, Agraph_t *graph) : context_(context), graph_(graph) {}
  ~Layout() { gvFreeLayout(context_, graph_); }
  Layout(const Layout &) = delete;
  Layout &operator=(const Layout &) = delete;

 private:
  GVC_t *context_;
  Agraph_t *graph_;
};

// Owns the buffer that gvRenderData allocates, which must go back through gvFreeRenderData. As a
// local it is released on the throwing paths too.
struct RenderedData {
  char *data = nullptr;
  ~RenderedData() {
    if (data != nullptr) gvFreeRenderData(data);
  }
};

// True when Graphviz has a plugin of `kind` ("layout", "device") named `name`.
bool has_plugin(GVC_t *context, const char *kind, std::string_view name) {
  int count = 0;
  char **list = gvPluginList(context, kind, &count, nullptr);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    if (list[i] == nullptr) continue;
    const std::string_view entry(list[i]);
    // An entry may carry its package after a colon, so "png" matches "png" and "png:cairo" but not
    // "png8". The colon in the prefix is what keeps longer names out.
    if (entry == name || entry.starts_with(std::string(name) + ":")) found = true;
    // The array and its strings belong to the caller. The loop does not stop at a match, because
    // the remaining strings still have to be freed.
    std::free(list[i]);
  }
  std::free(list);
  return found;
}

// Thrown in the child, where draw() turns the text into an error record; the parent throws it
// again as its own Failure.
[[noreturn]] void missing_plugin(const char *kind, std::string_view name) {
  throw Failure(format(_("Graphviz has no %s plugin \"%s\": its plugins are missing or not registered.  They come "
                         "with the package libgvc6 (apt-get install libgvc6); if it is installed, run \"dot -c\" as "
                         "root to register them, and check that GVBINDIR, if set, names their directory"),
                       kind, std::string(name).c_str()));
}

GraphPtr read_dot(const std::string &dot) {
  // agmemread gives null for text it cannot parse, and the reason is then in the kept messages.
  GraphPtr g(agmemread(dot.c_str()));
  if (!g) throw Failure(format(_("Graphviz could not read the graph: %s"), last_messages().c_str()));
  return g;
}

void set(Agraph_t *g, const char *name, const std::string &value) {
  // agsafeset declares the attribute first if the graph has none of that name, so this also works
  // for names the DOT text never mentions. The casts are there because the C interface takes plain
  // char pointers.
  agsafeset(g, const_cast<char *>(name), const_cast<char *>(value.c_str()), const_cast<char *>(""));
}

bool has_attribute(const std::vector<std::pair<std::string, std::string>> &attributes, std::string_view name) {
  return std::any_of(attributes.begin(), attributes.end(), [&](const auto &a) { return a.first == name; });
}

// The attributes given with -G, -N and -E, on the graph and on every node
// and arc, over what the program set.
void set_given(Agraph_t *g, const DrawOptions &options) {
  // Values are set in the order given, so a name given twice ends with its last value. Callers run
  // this after their own settings and before gvLayout, which reads the attributes.
  for (const auto &[name, value] : options.graph_attributes) set(g, name.c_str(), value);
  for (Agnode_t *n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
    for (const auto &[name, value] : options.node_attributes) {
      agsafeset(n, const_cast<char *>(name.c_str()), const_cast<char *>(value.c_str()), const_cast<char *>(""));
    }
    // Only the arcs leaving a node are walked, so each arc is met once, at its tail, also in an
    // undirected graph.
    for (Agedge_t *e = agfstout(g, n); e != nullptr; e = agnxtout(g, e)) {
      for (const auto &[name, value] : options.arc_attributes) {
        agsafeset(e, const_cast<char *>(name.c_str()), const_cast<char *>(value.c_str()), const_cast<char *>(""));
      }
    }
  }
}

// The positions, in points with y growing downwards, that Graphviz's
// `engine` gives the nodes.
std::vector<std::pair<double, double>> engine_positions(GVC_t *context, const gfprog::Graph &graph,
                                                        const std::string &engine, const DrawOptions &options) {
  if (!has_plugin(context, "layout", engine)) missing_plugin("layout", engine);
  // The engine gets a bare graph whose nodes are named by their index from 0. The real names,
  // which might need quoting or be duplicates, play no part, and the index can be read back from
  // the result.
  std::string dot = graph.directed != 0 ? "digraph {\n" : "graph {\n";
  dot += "  graph [splines=false];\n  node [shape=circle, fixedsize=true, label=\"\"];\n";
  for (int i = 0; i < graph.node_count(); ++i) {
    // Graphviz takes widths in inches, 72 points each: a diameter of 36 points becomes 0.5. The
    // true sizes matter because overlap removal works with them.
    const double inches = node_look(graph, i).diameter / 72;
    dot += "  " + std::to_string(i) + " [width=" + exact_real(inches) + ", height=" + exact_real(inches) + "];\n";
  }
  const char *connector = graph.directed != 0 ? " -> " : " -- ";
  for (int i = 0; i < graph.arc_count(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The graph counts nodes from 1 and the DOT text here from 0, so an arc from node 1 to node 2
    // is written as 0 to 1. The graph is not "strict", so parallel arcs are all kept.
    dot += "  " + std::to_string(graph.tail[k] - 1) + connector + std::to_string(graph.head[k] - 1) + ";\n";
  }
  dot += "}\n";
  const GraphPtr g = read_dot(dot);
  // The force-directed engines leave nodes on one another unless asked not
  // to, which shows worst on small graphs.
  if ((engine == "neato" || engine == "sfdp") && !has_attribute(options.graph_attributes, "overlap")) {
    set(g.get(), "overlap", "false");
  }
  // Comes last so that what the user gave replaces the settings above.
  set_given(g.get(), options);
  if (gvLayout(context, g.get(), engine.c_str()) != 0) {
    throw Failure(format(_("Graphviz could not lay out the graph: %s"), last_messages().c_str()));
  }
  const Layout layout(context, g.get());
  std::vector<std::pair<double, double>> positions(static_cast<std::size_t>(graph.node_count()));
  for (Agnode_t *n = agfstnode(g.get()); n != nullptr; n = agnxtnode(g.get(), n)) {
    // The name leads back to the node's index, so the order in which Graphviz lists the nodes does
    // not matter.
    const auto index = static_cast<std::size_t>(std::stoul(agnameof(n)));
    // Graphviz's y grows upwards, so it is negated: a node at (10, 50) is returned as (10, -50).
    // Negative values are fine, since place() moves the whole drawing to start at 0.
    if (index < positions.size()) positions[index] = {ND_coord(n).x, -ND_coord(n).y};
  }
  return positions;
}

// ---------------------------------------------------------------------------
// Where the picture puts the nodes, and how large it draws them
// ---------------------------------------------------------------------------

struct Frame {
  Placement placement;
  // Half of this is added to the margin, so that a node on the edge of the box of centres is not
  // cut off.
  double largest_diameter = 0;  // points, at the placement's look
};

// Turns positions into a Placement that fits max_width by max_height, both in points. Two factors
// are at work: f scales the positions, and look scales what is drawn at them. They differ because
// distances may shrink without limit while sizes must stay visible.
Frame place(const gfprog::Graph &graph, const std::vector<std::pair<double, double>> &positions,
            const DrawOptions &options, double max_width, double max_height, std::vector<std::string> &notes) {
  const int n = graph.node_count();
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0, largest = 0, total = 0;
  for (int i = 0; i < n; ++i) {
    const auto [x, y] = positions[static_cast<std::size_t>(i)];
    // The first node sets all four bounds, since a drawing that lies far from 0 must not be
    // stretched to include it. Without nodes the box stays 0 by 0.
    if (i == 0 || x < min_x) min_x = x;
    if (i == 0 || x > max_x) max_x = x;
    if (i == 0 || y < min_y) min_y = y;
    if (i == 0 || y > max_y) max_y = y;
    const double d = node_look(graph, i).diameter;
    largest = std::max(largest, d);
    total += d;
  }
  const double width = max_x - min_x, height = max_y - min_y;
  // Many nodes are drawn smaller where they would cover one another: to
  // at most 0.6 of the spacing they would have if spread evenly.
  double density = 1;
  if (n > label_limit && total > 0) {
    // For example, 400 nodes over 1000 points have a spacing of 1000 / 20 = 50; with a mean
    // diameter of 60 the density is 0.6 * 50 / 60 = 0.5. Sparse graphs are held at 1, so nodes are
    // never enlarged by this.
    const double spacing = std::max(width, height) / std::sqrt(static_cast<double>(n));
    density = std::clamp(0.6 * spacing / (total / n), least_look, 1.0);
  }
  // A scale of 0 or less means that none was asked for.
  const double wanted = options.scale > 0 ? options.scale : 1;
  double f = wanted;
  double look = density * std::max(f, least_look);
  for (int round = 0; round < 4; ++round) {
    // The centres span f * width, and the pad and half the largest node are added on both sides.
    // With width 10000, a limit of 4096, a largest diameter of 20 and look 1, extra is 56 and f
    // becomes 4040 / 10000 = 0.404. The smaller look then needs less margin, which the next round
    // takes into account.
    const double extra = 2 * pad + largest * look;
    // A width of 0, as with all nodes in one column, cannot be scaled and would divide by zero.
    // The floor of 1e-12 keeps f positive when the margins alone exceed the limit.
    if (width > 0 && f * width + extra > max_width) f = std::max((max_width - extra) / width, 1e-12);
    if (height > 0 && f * height + extra > max_height) f = std::max((max_height - extra) / height, 1e-12);
    look = density * std::max(f, least_look);
  }
  // The tolerance keeps a reduction of less than a thousandth from being reported.
  if (f < wanted * 0.999) {
    notes.push_back(format(_("the nodes span %g x %g units; the picture is scaled by %.3g to fit %g x %g"), width,
                           height, f, max_width, max_height));
  }
  Frame frame;
  frame.placement.look = look;
  frame.largest_diameter = largest * look;
  frame.placement.x.resize(static_cast<std::size_t>(n));
  frame.placement.y.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Moved so that the leftmost and topmost centres lie at 0. The renderers rely on this:
    // svg_picture and raster_picture find only the right and bottom ends and add the margin
    // themselves.
    frame.placement.x[k] = (positions[k].first - min_x) * f;
    frame.placement.y[k] = (positions[k].second - min_y) * f;
  }
  return frame;
}

// ---------------------------------------------------------------------------
// The two ways to draw
// ---------------------------------------------------------------------------

std::string graphviz_picture(GVC_t *context, const gfprog::Graph &graph, const Frame &frame, const DrawOptions &options,
                             double dpi, double max_width, double max_height, const Channel &channel) {
  // The plugins are checked before any work, so that a missing one gives advice on installing it
  // instead of a bare layout or rendering error. "nop" keeps the positions that place() worked
  // out.
  if (!has_plugin(context, "layout", "nop")) missing_plugin("layout", "nop");
  if (!has_plugin(context, "device", options.format)) missing_plugin("device", options.format);
  const GraphPtr g = read_dot(to_dot(graph, DotPurpose::drawing, &frame.placement));
  if (options.format == "png") {
    set(g.get(), "dpi", exact_real(dpi));
    // Labels may reach beyond the nodes: "size" only shrinks, and keeps the
    // bitmap within its bound whatever they add.
    set(g.get(), "size", exact_real(max_width / 72) + "," + exact_real(max_height / 72));
  }
  // After dpi and size, so that a value given with -G replaces even those.
  set_given(g.get(), options);
  channel.send(Record::stage, _("placing the arcs and labels"));
  if (gvLayout(context, g.get(), "nop") != 0) {
    throw Failure(format(_("Graphviz could not lay out the graph: %s"), last_messages().c_str()));
  }
  const Layout layout(context, g.get());
  channel.send(Record::stage, _("rendering"));
  RenderedData rendered;
  unsigned int length = 0;
  if (gvRenderData(context, g.get(), options.format.c_str(), &rendered.data, &length) != 0 ||
      rendered.data == nullptr) {
    throw Failure(
        format(_("Graphviz could not draw the graph as %s: %s"), options.format.c_str(), last_messages().c_str()));
  }
  // Copied by length, because a PNG or PDF may hold zero bytes, and before `rendered` frees the
  // buffer on return.
  return std::string(rendered.data, length);
}

// The picture's bytes, sent to the parent in pieces as they are made.
class ChannelSink : public gfformats::Sink {
 public:
  explicit ChannelSink(const Channel &channel) : channel_(channel) {}
  // There is only one part, so its number is ignored. The caller's real sink is opened by draw()
  // in the parent when the first picture bytes arrive.
  std::size_t begin(std::string_view) override { return 0; }
  void write(std::size_t, std::string_view text) override { channel_.send(Record::picture, text); }

 private:
  const Channel &channel_;
};

void put_number(std::string &out, double value) {
  std::array<char, 48> buffer{};
  // to_chars ignores the locale, so the decimal sign is a point, as SVG requires.
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2).ptr;
  std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  while (text.ends_with('0')) text.remove_suffix(1);
  // Two decimals are always written, so the zeros stop at the point: 12.50 becomes "12.5", and
  // 100.00 becomes "100." and then "100". A tiny negative value ends as "-0" and is written as
  // "0".
  if (text.ends_with('.')) text.remove_suffix(1);
  out += text == "-0" ? "0" : text;
}

// `name="value"` with a number.
void put_attribute(std::string &out, const char *name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  put_number(out, value);
  out += '"';
}

// Escapes for text between tags only. Quotes pass unchanged, so this must not be used for
// attribute values. Bytes of multi-byte characters also pass through as they are.
void put_xml_text(std::string &out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out += c;
    }
  }
}

// An SVG picture without labels, written by the program itself as it goes,
// with the geometry of raster_picture: Graphviz holds a graph several times
// over on its way to SVG, which a graph of 10^7 arcs cannot afford, and
// without labels it has nothing to place.
void svg_picture(const gfprog::Graph &graph, const Frame &frame, gfformats::Sink &sink, const Channel &channel) {
  const Placement &p = frame.placement;
  // The distance from the picture's edge to the outermost centres. With a largest diameter of 20
  // it is 18 + 10 = 28, and centres that span 100 points give a picture 156 points wide.
  const double origin = pad + frame.largest_diameter / 2;
  double right = 0, bottom = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) right = std::max(right, p.x[i]), bottom = std::max(bottom, p.y[i]);
  const double width = std::ceil(right + 2 * origin), height = std::ceil(bottom + 2 * origin);
  const auto cx = [&](int node) { return origin + p.x[static_cast<std::size_t>(node)]; };
  const auto cy = [&](int node) { return origin + p.y[static_cast<std::size_t>(node)]; };
  // How far a node extends from its centre, including the outer half of its border. Arcs start and
  // end there, so that an arrowhead touches the border instead of hiding under it.
  const auto reach = [&](int node) {
    const NodeLook look = node_look(graph, node);
    return (look.diameter / 2 + look.border / 2) * p.look;
  };
  gfformats::Stream stream(sink);
  std::string &out = stream.text();
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg width=\"";
  put_number(out, width);
  out += "pt\" height=\"";
  put_number(out, height);
  // The viewBox repeats the size in points, so one unit inside the picture is one point and
  // coordinates need no conversion.
  out += "pt\" viewBox=\"0 0 ";
  put_number(out, width);
  out += ' ';
  put_number(out, height);
  out += "\" xmlns=\"http://www.w3.org/2000/svg\">\n<title>";
  put_xml_text(out, displayable(graph.name));
  out += "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n<g fill=\"none\">\n";
  // Counted in long long, because 100 times the count would overflow an int beyond some 21 million
  // arcs and nodes.
  const long long total = static_cast<long long>(graph.arc_count()) + graph.node_count();
  long long done = 0, shown = -1;
  const auto progress = [&] {
    const long long percent = total > 0 ? 100 * ++done / total : 100;
    // Only a new multiple of 5 is sent, at most 21 records from 0 to 100, so that a large graph
    // does not flood the pipe with progress.
    if (percent != shown && percent % 5 == 0) {
      shown = percent;
      channel.send(Record::stage, format(_("writing the SVG picture, %lld%%"), percent));
    }
  };
  for (int i = 0; i < graph.arc_count(); ++i) {
    progress();
    const auto a = static_cast<std::size_t>(i);
    const int tail = graph.tail[a] - 1, head = graph.head[a] - 1;
    const std::string_view colour = gfcli::colour(graph.arc_color[a]).rgb;
    const double line_width = arc_look(graph, i).width * p.look;
    if (tail == head) {
      // A loop is a circle centred on the node's right edge. With a reach of 12 its radius is 9,
      // so it runs from 3 to 21 points right of the node's centre, and the node, drawn later,
      // covers the inner part.
      const double r = reach(tail);
      out += "<circle class=\"edge\"";
      put_attribute(out, "cx", cx(tail) + r);
      put_attribute(out, "cy", cy(tail));
      put_attribute(out, "r", r * 0.75);
    } else {
      const double x1 = cx(tail), y1 = cy(tail), x2 = cx(head), y2 = cy(head);
      const double length = std::hypot(x2 - x1, y2 - y1);
      const double start = reach(tail), end = length - reach(head);
      // Written as a negation so that a length that is not a number is caught too. It also keeps
      // the division below from dividing by zero.
      if (!(length > 0) || end <= start) {
        // The two circles overlap: nothing of the arc shows.
        out += "<path class=\"edge\" d=\"\"/>\n";
        // The continue skips the flush at the end of the loop, so it is done here; otherwise a run
        // of hidden arcs would only pile up in the buffer.
        stream.flush_if_full();
        continue;
      }
      const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
      double line_end = end;
      if (graph.directed != 0) {
        // Graphviz's "normal" arrowhead: 10 points long, 3.5 to each side.
        const double arrow = std::min(10 * p.look, end - start), side = 3.5 * p.look;
        // The line stops at the base of the arrowhead, so that a wide line does not show beside
        // the tip. If the gap is shorter than the head, the head shrinks to the gap and the line
        // has no length.
        line_end = end - arrow;
        const double bx = x1 + ux * line_end, by = y1 + uy * line_end;
        out += "<polygon fill=\"";
        out += colour;
        out += "\" points=\"";
        // The tip, then the two corners of the base, each `side` away from the line along (-uy,
        // ux), which is the direction turned by a right angle.
        for (const auto &[x, y] : {std::pair{x1 + ux * end, y1 + uy * end}, std::pair{bx - uy * side, by + ux * side},
                                   std::pair{bx + uy * side, by - ux * side}}) {
          put_number(out, x);
          out += ',';
          put_number(out, y);
          out += ' ';
        }
        // The space after the last point becomes the closing quote.
        out.back() = '"';
        out += "/>";
      }
      out += "<line class=\"edge\"";
      put_attribute(out, "x1", x1 + ux * start);
      put_attribute(out, "y1", y1 + uy * start);
      put_attribute(out, "x2", x1 + ux * line_end);
      put_attribute(out, "y2", y1 + uy * line_end);
    }
    // Both branches leave their element open at this point, the loop's circle and the line, so the
    // stroke is written once for both.
    out += " stroke=\"";
    out += colour;
    out += '"';
    put_attribute(out, "stroke-width", line_width);
    out += "/>\n";
    stream.flush_if_full();
  }
  // Nodes come after all arcs, because SVG paints in document order and nodes must cover the arcs.
  out += "</g>\n<g stroke=\"#000000\">\n";
  for (int i = 0; i < graph.node_count(); ++i) {
    progress();
    const auto k = static_cast<std::size_t>(i);
    const NodeLook look = node_look(graph, i);
    out += "<circle class=\"node\"";
    put_attribute(out, "cx", cx(i));
    put_attribute(out, "cy", cy(i));
    // The radius leaves out the border: SVG centres a stroke on the outline, so half of it falls
    // outside, which gives exactly reach().
    put_attribute(out, "r", look.diameter / 2 * p.look);
    out += " fill=\"";
    out += gfcli::colour(graph.node_color[k]).rgb;
    out += '"';
    put_attribute(out, "stroke-width", look.border * p.look);
    out += "><title>";
    put_xml_text(out, displayable(graph.node_name[k]));
    out += "</title></circle>\n";
    stream.flush_if_full();
  }
  out += "</g>\n</svg>\n";
  stream.close();
}

std::string raster_picture(const gfprog::Graph &graph, const Frame &frame, double dpi, const Channel &channel) {
  const Placement &p = frame.placement;
  // Everything below is in pixels: at 144 dpi a point is 2 pixels, and positions, sizes and
  // margins all take this factor.
  const double k = dpi / 72;  // pixels per point
  const double origin = pad + frame.largest_diameter / 2;
  double right = 0, bottom = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) right = std::max(right, p.x[i]), bottom = std::max(bottom, p.y[i]);
  // In points this is the same sum that place() fitted: the scaled span, twice the pad and the
  // largest diameter.
  Canvas canvas(static_cast<int>(std::ceil((right + 2 * origin) * k)),
                static_cast<int>(std::ceil((bottom + 2 * origin) * k)));
  const auto cx = [&](int node) { return (origin + p.x[static_cast<std::size_t>(node)]) * k; };
  const auto cy = [&](int node) { return (origin + p.y[static_cast<std::size_t>(node)]) * k; };
  // A node's outer radius in pixels: its circle and half its border.
  const auto reach = [&](int node) {
    const NodeLook look = node_look(graph, node);
    return (look.diameter / 2 + look.border / 2) * p.look * k;
  };
  // Every pass draws all arcs, then all nodes, into its own band of rows,
  // so the bands can be drawn at once and the picture is the same.
  const auto pass = [&](Rows rows) {
    for (int i = 0; i < graph.arc_count(); ++i) {
      const auto a = static_cast<std::size_t>(i);
      const int tail = graph.tail[a] - 1, head = graph.head[a] - 1;
      const Rgb colour = rgb_of(gfcli::colour(graph.arc_color[a]).rgb);
      const double width = arc_look(graph, i).width * p.look * k;
      if (tail == head) {
        const double r = reach(tail);
        canvas.ring(rows, cx(tail) + r, cy(tail), r * 0.75, width, colour);
        continue;
      }
      const double x1 = cx(tail), y1 = cy(tail), x2 = cx(head), y2 = cy(head);
      // Skips an arc whose vertical span, widened by the reach of both nodes, misses this band,
      // before the costlier geometry is worked out.
      if (std::max(y1, y2) + reach(tail) + reach(head) < rows.top ||
          std::min(y1, y2) - reach(tail) - reach(head) > rows.bottom) {
        continue;
      }
      const double length = std::hypot(x2 - x1, y2 - y1);
      if (!(length > 0)) continue;
      const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
      const double start = reach(tail), end = length - reach(head);
      if (end <= start) continue;  // the two circles overlap
      double line_end = end;
      if (graph.directed != 0) {
        // Graphviz's "normal" arrowhead: 10 points long, 3.5 to each side.
        const double arrow = std::min(10 * p.look * k, end - start), side = 3.5 * p.look * k;
        line_end = end - arrow;
        const double bx = x1 + ux * line_end, by = y1 + uy * line_end;
        canvas.triangle(rows, x1 + ux * end, y1 + uy * end, bx - uy * side, by + ux * side, bx + uy * side,
                        by - ux * side, colour);
      }
      canvas.line(rows, x1 + ux * start, y1 + uy * start, x1 + ux * line_end, y1 + uy * line_end, width, colour);
    }
    for (int i = 0; i < graph.node_count(); ++i) {
      const NodeLook look = node_look(graph, i);
      canvas.node(rows, cx(i), cy(i), look.diameter / 2 * p.look * k, look.border * p.look * k,
                  rgb_of(gfcli::colour(graph.node_color[static_cast<std::size_t>(i)]).rgb));
    }
  };
  channel.send(Record::stage, _("drawing"));
  // hardware_concurrency may return 0 when the number is unknown, which the clamp turns into one
  // band.
  const int bands = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  // Rounded up so that no row is left over: 100 rows in 8 bands give 13 each, and the last band
  // takes the 9 rows from 91 to 99.
  const int rows_per_band = (canvas.height() + bands - 1) / bands;
  std::vector<std::thread> workers;
  for (int band = 1; band < bands; ++band) {
    const Rows rows{band * rows_per_band, std::min(canvas.height(), (band + 1) * rows_per_band)};
    // On a very low canvas the later bands start at or below the last row and get no thread.
    if (rows.top < rows.bottom) workers.emplace_back(pass, rows);
  }
  // This thread draws the first band itself, so there is one worker fewer than bands.
  pass(Rows{0, std::min(canvas.height(), rows_per_band)});
  // The workers use the canvas and this function's locals by reference, so all must end before the
  // PNG is made and before the function returns.
  for (std::thread &worker : workers) worker.join();
  channel.send(Record::stage, _("compressing the PNG"));
  return canvas.png();
}

// The whole drawing, in the child process.
void draw_in_child(const gfprog::Graph &graph, const DrawOptions &options, const Channel &channel) {
  graphviz_messages().clear();
  agseterr(AGWARN);
  // Installed before gvContext is called, so that messages from starting Graphviz are kept as
  // well.
  agseterrf(keep_message);
  const int n = graph.node_count();
  std::vector<std::string> notes;

  // Which names are shown.
  std::string labels = options.labels;
  if (labels.empty()) {
    // Arc names made up by position (a1, a2, ...) say nothing.
    bool made_up = graph.arc_count() > 0;
    for (int i = 0; i < graph.arc_count() && made_up; ++i) {
      // Arcs named a1, a2, a3 in that order count as made up, and only node names are shown. One
      // name that differs is enough to show them all.
      made_up = graph.arc_name[static_cast<std::size_t>(i)] == "a" + std::to_string(i + 1);
    }
    labels = n > label_limit ? "none" : made_up ? "nodes" : "all";
    if (labels == "none") {
      notes.push_back(format(_("%d nodes: names are shown up to %d nodes; --labels all shows them (placing them "
                               "takes long)"),
                             n, label_limit));
    }
  }

  // Where the nodes go.
  std::vector<std::pair<double, double>> positions(static_cast<std::size_t>(n));
  bool all_equal = true;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    positions[k] = {graph.node_x[k], graph.node_y[k]};
    // Compared with the first node. An empty graph never gets here, so index 0 exists.
    if (graph.node_x[k] != graph.node_x[0] || graph.node_y[k] != graph.node_y[0]) all_equal = false;
  }
  std::string engine = options.layout;
  if (engine.empty()) {
    // Stored positions are used unless two or more nodes all share one point, which is how a graph
    // without a layout looks. One node needs no engine.
    engine = (n < 2 || !all_equal) ? "stored" : (n <= neato_limit ? "neato" : "sfdp");
    if (engine != "stored") {
      notes.push_back(format(_("every node stands at the same place: laid out by %s"), engine.c_str()));
    }
  }
  // Owned here so that it outlives the graphs and layouts made with it in the functions called
  // below.
  const Context context(gvContext());
  if (!context) throw Failure(_("Graphviz could not start"));
  if (engine != "stored" && n > 0) {
    channel.send(Record::stage, format(_("laying out with %s"), engine.c_str()));
    positions = engine_positions(context.get(), graph, engine, options);
  }
  if (options.format == positions_only) {
    // For laid_out: the positions, two numbers a node, as the "picture".
    std::string text;
    for (const auto &[x, y] : positions) text += exact_real(x) + ' ' + exact_real(y) + '\n';
    for (const std::string &note : notes) channel.send(Record::note, note);
    // A graph without nodes still sends a newline, because draw() takes a picture of no bytes for
    // a failure.
    channel.send(Record::picture, text.empty() ? std::string("\n") : text);
    return;
  }

  // How large the picture may be.
  const double dpi = options.format == "png" && options.dpi > 0 ? options.dpi : 72;
  // A PNG of a large graph without labels is a picture of the whole: 4096
  // pixels a side show 10^5 nodes, and twice that costs four times the
  // memory and the compression.
  const bool overview = n > label_limit && labels == "none";
  const double default_size = options.format == "png"   ? (overview ? 4096 : 8192)
                              : options.format == "pdf" ? 14400
                                                        : 100000;
  // For a PNG these are still pixels; for other formats they are points already.
  double max_width = options.max_width > 0 ? options.max_width : default_size;
  double max_height = options.max_height > 0 ? options.max_height : default_size;
  if (options.format == "png") {
    if (max_width > largest_bitmap || max_height > largest_bitmap) {
      notes.push_back(format(_("a PNG picture is at most %g pixels a side"), largest_bitmap));
    }
    // Pixels to points.
    max_width = std::min(max_width, largest_bitmap) * 72 / dpi;
    max_height = std::min(max_height, largest_bitmap) * 72 / dpi;
  }
  Frame frame = place(graph, positions, options, max_width, max_height, notes);
  frame.placement.node_labels = labels == "all" || labels == "nodes";
  frame.placement.arc_labels = labels == "all" || labels == "arcs";

  // Sent before the renderer is chosen, because the SVG branch returns early, and after place(),
  // which may add a note.
  for (const std::string &note : notes) channel.send(Record::note, note);
  // Attributes for Graphviz are drawn by Graphviz.
  const bool unlabelled = !frame.placement.node_labels && !frame.placement.arc_labels &&
                          options.graph_attributes.empty() && options.node_attributes.empty() &&
                          options.arc_attributes.empty();
  // The SVG goes down the pipe while it is being written, so the child never holds it whole. The
  // other two renderers return the finished picture as one string.
  if (options.format == "svg" && unlabelled) {
    ChannelSink sink(channel);
    svg_picture(graph, frame, sink, channel);
    return;
  }
  std::string picture;
  if (options.format == "png" && unlabelled) {
    picture = raster_picture(graph, frame, dpi, channel);
  } else {
    picture = graphviz_picture(context.get(), graph, frame, options, dpi, max_width, max_height, channel);
  }
  // An empty record would add no bytes, and the parent could then report only the exit status;
  // throwing here passes on Graphviz's reason.
  if (picture.empty()) {
    throw Failure(format(_("Graphviz made an empty %s picture: %s"), options.format.c_str(), last_messages().c_str()));
  }
  channel.send(Record::picture, picture);
}

// ---------------------------------------------------------------------------
// The parent: reading the child's records and showing the progress
// ---------------------------------------------------------------------------

class Pipe {
 public:
  Pipe() {
    if (::pipe2(fds_, O_CLOEXEC) != 0) throw Failure(format(_("cannot start the drawing: %s"), std::strerror(errno)));
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe &) = delete;
  Pipe &operator=(const Pipe &) = delete;
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  // Marks the end as closed, so that the destructor does not close a number that may since have
  // been given to another file.
  void close_read() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    fds_[0] = -1;
  }
  void close_write() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Why the drawing's process ended without a picture, from its status.
std::string child_failure(int status) {
  // Used only when the child sent no error record. A signal kills it before any handler in draw()
  // can write one, so the status is all there is to go by.
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    if (signal == SIGKILL) {
      return format(_("the drawing was killed (signal %d, %s), most likely by the system for want of memory; "
                      "a smaller --size, --labels none or a PNG needs less"),
                    signal, strsignal(signal));
    }
    return format(_("the drawing stopped with signal %d (%s) inside Graphviz or its renderer"), signal,
                  strsignal(signal));
  }
  return format(_("the drawing stopped (exit status %d) without a picture"),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// The drawing's process, killed and waited for if it is left running.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  // Reached with a live process when draw() is left by an exception, for instance from the
  // caller's sink. Waiting after the kill keeps a zombie from staying behind.
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    wait();
  }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Once waited for, the number may be given to another process, so it is forgotten and the
    // destructor sends no signal to it.
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

}  // namespace

Drawing draw(const gfprog::Graph &graph, const DrawOptions &options, gfformats::Sink &out) {
  Pipe pipe;
  // Text still in these buffers would be copied into the child by the fork and might be written
  // twice.
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = ::fork();
  if (child < 0) throw Failure(format(_("cannot start the drawing: %s"), std::strerror(errno)));
  if (child == 0) {
    // Once this copy is closed, the parent holds the only read end, so the child's writes fail as
    // soon as the parent is gone.
    pipe.close_read();
    const Channel channel(pipe.write_end());
    int status = 0;
    // No exception may leave this branch, or the child would unwind into the caller and carry on
    // as a second copy of the program. Running out of memory is caught first because bad_alloc is
    // itself a std::exception.
    try {
      draw_in_child(graph, options, channel);
    } catch (const std::bad_alloc &) {
      channel.send(Record::error, _("out of memory"));
      status = 1;
    } catch (const std::exception &error) {
      channel.send(Record::error, error.what());
      status = 1;
    }
    // Nothing of the parent's (buffers, exit handlers) is run twice.
    ::_exit(status);
  }
  // The pipe reports its end only when every write end is closed, so with this copy open the loop
  // below would never finish.
  pipe.close_write();
  // Declared after the pipe, so on an exception the child is killed before the pipe is closed.
  Child running(child);
  // Started after the fork: the child has no thread but the one that forked.
  Progress progress(options.quiet, format(_("drawing %s (%d nodes, %d arcs)"), options.shown_out.c_str(),
                                          graph.node_count(), graph.arc_count()));

  Drawing drawing;
  std::size_t file = 0, bytes = 0;
  std::string error, buffer;
  std::vector<char> chunk(std::size_t{1} << 16);
  for (;;) {
    pollfd fd{pipe.read_end(), POLLIN, 0};
    const int ready = ::poll(&fd, 1, 250);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t got = ::read(pipe.read_end(), chunk.data(), chunk.size());
    if (got < 0 && errno == EINTR) continue;
    // Zero means that the child has ended or closed its end. A record cut off there stays in the
    // buffer and is dropped.
    if (got <= 0) break;
    buffer.append(chunk.data(), static_cast<std::size_t>(got));
    // Whole records are taken off the front.
    std::size_t at = 0;
    while (buffer.size() - at >= 9) {
      std::uint64_t length = 0;
      std::memcpy(&length, buffer.data() + at + 1, sizeof length);
      // The record is not complete yet, so it waits for the next read. "rendering" takes 9 + 9 =
      // 18 bytes; with 15 there, 15 - 9 = 6 is less than 9. Subtracting, instead of adding the
      // length to `at`, cannot overflow.
      if (buffer.size() - at - 9 < length) break;
      std::string data = buffer.substr(at + 9, length);
      switch (static_cast<Record>(buffer[at])) {
        case Record::stage:
          progress.stage(data);
          break;
        case Record::note:
          drawing.notes.push_back(std::move(data));
          break;
        case Record::picture:
          // The sink is opened with the first picture bytes, so a drawing that fails earlier
          // leaves it untouched. One that fails midway has already written a part, and the Failure
          // tells the caller so.
          if (bytes == 0) file = out.begin("");
          out.write(file, data);
          bytes += data.size();
          break;
        case Record::error:
          error = std::move(data);
          break;
      }
      at += 9 + length;
    }
    // Done once for each read, not for each record, so the remainder is moved only once.
    buffer.erase(0, at);
  }
  const int status = running.wait();
  // All must hold for success: no error record, a normal exit with status 0, and some picture
  // bytes. The child's own words are preferred to what the status can tell.
  if (!error.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || bytes == 0) {
    progress.fail();
    throw Failure(error.empty() ? child_failure(status) : error);
  }
  progress.finish();
  return drawing;
}

gfprog::Graph laid_out(const gfprog::Graph &graph, const std::string &engine, bool quiet,
                       std::vector<std::string> &notes) {
  DrawOptions options;
  options.format = std::string(positions_only);
  // An empty engine leaves the choice to draw_in_child, which may keep the stored positions.
  options.layout = engine;
  options.quiet = quiet;
  gfformats::TextSink positions;
  const Drawing drawing = draw(graph, options, positions);
  notes.insert(notes.end(), drawing.notes.begin(), drawing.notes.end());
  // The input stays as it is; only the coordinates of this copy change.
  gfprog::Graph out = graph;
  std::istringstream text(positions.parts.empty() ? std::string() : positions.parts.front().text);
  // The text has one line for each node in the graph's order, so the index is enough to match
  // them. Where the text runs out, x and y keep their 0.
  for (std::size_t i = 0; i < out.node_x.size(); ++i) {
    double x = 0, y = 0;
    text >> x >> y;
    // The model keeps whole coordinates, so values are rounded to the nearest: "12.6 -40.2" gives
    // 13 and -40. The y already grows downwards, as engine_positions returns it.
    out.node_x[i] = static_cast<int>(std::lround(x));
    out.node_y[i] = static_cast<int>(std::lround(y));
  }
  return out;
}

}  // namespace gfcli
