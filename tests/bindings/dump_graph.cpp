// graphfile_dump_graph PATH: loads PATH through the call layer in the
// minimal host, the C host, and prints every field of the graph, one line
// each, for the bindings' tests to check their loads against:
//   <domain>.<attribute> <kind> <value> <value> ...
// in the vocabulary's names and order (the arcs' ends as arc.tail and
// arc.head, before arc.name), reals with 17 significant digits.  A failed
// load: its first report, alone, on standard error, and exit status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "client/client.h"
#include "formats/vocabulary.h"
#include "minihost.h"

namespace {

using gfclient::Graph;
using gfformats::Attribute;

const char *domain_name(gfformats::Domain domain) {
  switch (domain) {
    case gfformats::Domain::graph:
      return "graph";
    case gfformats::Domain::node:
      return "node";
    case gfformats::Domain::arc:
      break;
  }
  return "arc";
}

void line(const char *domain, std::string_view name, const char *kind) {
  std::printf("%s.%.*s %s", domain, static_cast<int>(name.size()), name.data(), kind);
}

void print_ints(const std::vector<int> &values) {
  for (const int v : values) std::printf(" %d", v);
  std::printf("\n");
}

template <std::size_t N>
void dump(const Graph &g, const std::array<Attribute, N> &table) {
  for (const Attribute &a : table) {
    if (a.derived) continue;
    const char *domain = domain_name(a.domain);
    if (a.texts == &Graph::arc_name) {
      line(domain, "tail", "integer");
      print_ints(g.tail);
      line(domain, "head", "integer");
      print_ints(g.head);
    }
    if (a.graph_text != nullptr) {
      line(domain, a.name, "text");
      std::printf(" %s\n", (g.*a.graph_text).c_str());
    } else if (a.graph_field != nullptr) {
      line(domain, a.name, "integer");
      std::printf(" %d\n", g.*a.graph_field);
    } else if (a.texts != nullptr) {
      line(domain, a.name, "text");
      for (const std::string &name : g.*a.texts) std::printf(" %s", name.c_str());
      std::printf("\n");
    } else if (a.ints != nullptr) {
      line(domain, a.name, "integer");
      print_ints(g.*a.ints);
    } else {
      line(domain, a.name, "real");
      for (const double v : g.*a.reals) std::printf(" %.17g", v);
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: graphfile_dump_graph PATH\n");
    return 2;
  }
  const minihost::Capture capture;
  const gfclient::Loaded loaded = gfclient::load(gfclient::Text(argv[1]));
  const std::vector<std::string> reports = capture.texts();
  if (!reports.empty()) {
    std::fprintf(stderr, "%s", reports.front().c_str());
    return 1;
  }
  const Graph g = loaded.graph();
  dump(g, gfformats::graph_attributes);
  dump(g, gfformats::node_attributes);
  dump(g, gfformats::arc_attributes);
  return 0;
}
