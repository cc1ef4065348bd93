#include "draw.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <memory>

#include "cli.h"
#include "dot.h"
#include "text.h"

namespace gfcli {
namespace {

constexpr int max_bitmap = 8192;

// Graphviz's messages of one drawing, kept instead of printed.
std::string &graphviz_messages() {
  static std::string messages;
  return messages;
}

int keep_message(char *message) {
  graphviz_messages() += message;
  return 0;
}

std::string last_messages() {
  std::string text = printable(trim(graphviz_messages()));
  return text.empty() ? _("no reason given") : text;
}

struct ContextCloser {
  void operator()(GVC_t *context) const { gvFreeContext(context); }
};
struct GraphCloser {
  void operator()(Agraph_t *graph) const { agclose(graph); }
};

// A laid-out graph whose layout is freed before the graph is closed.
class Layout {
 public:
  Layout(GVC_t *context, Agraph_t *graph) : context_(context), graph_(graph) {}
  ~Layout() { gvFreeLayout(context_, graph_); }
  Layout(const Layout &) = delete;
  Layout &operator=(const Layout &) = delete;

 private:
  GVC_t *context_;
  Agraph_t *graph_;
};

struct RenderedData {
  char *data = nullptr;
  ~RenderedData() {
    if (data != nullptr) gvFreeRenderData(data);
  }
};

}  // namespace

std::string draw(const gfprog::Graph &graph, const std::string &format) {
  const std::string dot = to_dot(graph, DotPurpose::drawing);
  graphviz_messages().clear();
  agseterr(AGWARN);
  agseterrf(keep_message);

  // The context first, so that it outlives the graph and its layout.
  const std::unique_ptr<GVC_t, ContextCloser> context(gvContext());
  if (!context) throw Failure(_("Graphviz could not start"));
  const std::unique_ptr<Agraph_t, GraphCloser> g(agmemread(dot.c_str()));
  if (!g) throw Failure(gfcli::format(_("Graphviz could not read the graph: %s"), last_messages().c_str()));
  // A bitmap is held whole in memory while it is drawn: one larger than
  // max_bitmap pixels a side is scaled down to fit ("size" only shrinks).
  if (format == "png") {
    const std::string inches = exact_real(max_bitmap / 72.0);
    agsafeset(g.get(), const_cast<char *>("size"), const_cast<char *>((inches + "," + inches).c_str()),
              const_cast<char *>(""));
  }
  // "nop" is the layout of "neato -n": every node stays at its pos, only the
  // arcs and the labels are placed.
  if (gvLayout(context.get(), g.get(), "nop") != 0) {
    throw Failure(gfcli::format(_("Graphviz could not lay out the graph: %s"), last_messages().c_str()));
  }
  const Layout layout(context.get(), g.get());
  RenderedData rendered;
  unsigned int length = 0;
  if (gvRenderData(context.get(), g.get(), format.c_str(), &rendered.data, &length) != 0 || rendered.data == nullptr) {
    throw Failure(gfcli::format(_("Graphviz could not draw the graph as %s: %s"), format.c_str(), last_messages().c_str()));
  }
  return std::string(rendered.data, length);
}

}  // namespace gfcli
