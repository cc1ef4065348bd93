#include "load_support.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

#include "graphfile.h"
#include "graphfile_host.h"

namespace loadtest {

void *LoadCall::marker() {
  alignas(16) static unsigned char storage[16];
  return storage;
}

std::vector<char> LoadCall::guarded(const std::string &text, char at_nul) {
  const std::string whole = "[" + text + std::string(1, at_nul) + "]";
  return std::vector<char>(whole.begin(), whole.end());
}

LoadCall::LoadCall(const std::string &path_text, bool alone) : path_storage(guarded(path_text, 'X')), alone_(alone) {
  path = path_storage.data() + 1;
  path_length = static_cast<int>(path_text.size());
  const auto m = [](auto *&p) { p = static_cast<std::remove_reference_t<decltype(p)>>(marker()); };
  m(graph_name);
  name_length = directed = node_count = unset;
  m(tail);
  m(head);
  m(node_name);
  m(node_type);
  m(node_x);
  m(node_y);
  m(node_color);
  m(node_diameter);
  m(node_border);
  m(node_font_size);
  m(demand);
  m(arc_name);
  m(arc_color);
  m(arc_width);
  m(arc_hiwidth);
  m(arc_font_size);
  m(length);
  m(cost);
  m(min_cap);
  m(max_cap);
  m(q_weight);
  m(q_origin);
  m(weight);
  default_node_diameter = default_node_border = default_arc_width = default_hilited_arc_width = default_font_size =
      unset;
  node_count_copy = arc_count = unset;
}

void LoadCall::run() {
  ran_ = true;
  live_before_ = minihost::live_total();
  bad_frees_before_ = minihost::bad_frees();
  const int fds_before = alone_ ? open_descriptors() : 0;
  {
    minihost::Capture capture;
    minihost::Recorder recorder;
    const long requests_before = minihost::alloc_requests();
    loadg_(path, &path_length, &graph_name, &name_length, &directed, &node_count, &tail, &head, &node_name, &node_type,
           &node_x, &node_y, &node_color, &node_diameter, &node_border, &node_font_size, &demand, &arc_name, &arc_color,
           &arc_width, &arc_hiwidth, &arc_font_size, &length, &cost, &min_cap, &max_cap, &q_weight, &q_origin, &weight,
           &default_node_diameter, &default_node_border, &default_arc_width, &default_hilited_arc_width,
           &default_font_size, &node_count_copy, &arc_count);
    requests = minihost::alloc_requests() - requests_before;
    reports = capture.reports();
    events = recorder.events();
  }
  if (alone_) {
    EXPECT_EQ(open_descriptors(), fds_before) << "the load left a file open";
  }
  check_ownership();
}

std::vector<std::string> LoadCall::texts() const {
  std::vector<std::string> out;
  for (const auto &r : reports) out.push_back(r.text);
  return out;
}

std::array<const void *, 23> LoadCall::arrays() const {
  return {node_name, node_type, node_x,  node_y,  node_color, node_diameter, node_border, node_font_size,
          demand,    arc_name,  head,    tail,    arc_color,  arc_width,     arc_hiwidth, arc_font_size,
          length,    cost,      min_cap, max_cap, q_weight,   q_origin,      weight};
}

const std::array<const char *, 23> &LoadCall::array_names() {
  static const std::array<const char *, 23> names = {
      "node_name", "node_type", "node_x",  "node_y",  "node_color", "node_diameter", "node_border", "node_font_size",
      "demand",    "arc_name",  "head",    "tail",    "arc_color",  "arc_width",     "arc_hiwidth", "arc_font_size",
      "length",    "cost",      "min_cap", "max_cap", "q_weight",   "q_origin",      "weight"};
  return names;
}

void LoadCall::check_ownership() {
  // Blocks allocated by the call and not released by it, with their units.
  std::map<const void *, minihost::HeapEvent> live;
  for (const auto &e : events) {
    if (e.kind == minihost::HeapEvent::Kind::alloc) {
      live.emplace(e.block, e);
    } else if (live.erase(e.block) == 0) {
      ADD_FAILURE() << "the load released a block it did not allocate (unit " << e.unit << ", line " << e.line << ")";
    }
  }
  handed_out.clear();
  for (const auto &[block, e] : live) {
    handed_out.insert(block);
    EXPECT_EQ(e.alloc_unit, "loadg") << "handed-out block of " << e.size << " bytes allocated at line " << e.line;
  }

  std::set<const void *> reachable;
  const auto reach = [&](const void *block, const char *what) {
    if (block == nullptr || block == marker()) return false;
    if (handed_out.count(block) == 0) {
      ADD_FAILURE() << what << " holds a pointer that is not a block the load allocated";
      return false;
    }
    reachable.insert(block);
    return true;
  };
  const auto arrays_now = arrays();
  for (std::size_t k = 0; k < arrays_now.size(); ++k) reach(arrays_now[k], array_names()[k]);
  for (auto [names, what] : {std::pair{node_name, "node_name"}, std::pair{arc_name, "arc_name"}}) {
    if (names == nullptr || names == marker() || live.count(names) == 0) continue;
    const std::size_t entries = live.at(names).size / sizeof(char *);
    for (std::size_t i = 0; i < entries; ++i) {
      if (names[i] != nullptr && reach(names[i], what)) {
        EXPECT_EQ(std::strlen(names[i]) + 1, live.at(names[i]).size) << what << "[" << i << "]";
      }
    }
  }
  for (const void *block : handed_out) {
    EXPECT_EQ(reachable.count(block), 1u) << "a block of " << live.at(block).size << " bytes (line "
                                          << live.at(block).line << ") was handed to no output: it is lost";
  }

  if (graph_name != nullptr && !untouched(graph_name)) {
    EXPECT_EQ(live.count(graph_name), 0u) << "graph_name must not come from the host heap";
    for (const auto &e : events) EXPECT_NE(e.block, graph_name) << "graph_name must not come from the host heap";
    // Asks malloc itself about the block (the sanitizers check the pointer).
    EXPECT_GE(::malloc_usable_size(graph_name), std::strlen(graph_name) + 1);
    if (name_length != unset) {
      EXPECT_EQ(std::strlen(graph_name), static_cast<std::size_t>(name_length));
    }
  }
}

void LoadCall::release() {
  for (const void *block : handed_out) MyHeapFree(const_cast<void *>(block), "test", __LINE__);
  handed_out.clear();
  if (graph_name != nullptr && !untouched(graph_name)) std::free(graph_name);
  graph_name = nullptr;
}

LoadCall::~LoadCall() {
  if (!ran_) return;
  release();
  if (!alone_) return;
  const minihost::Usage now = minihost::live_total();
  EXPECT_EQ(now.blocks, live_before_.blocks) << "host-heap blocks left behind by the load";
  EXPECT_EQ(now.bytes, live_before_.bytes) << "host-heap bytes left behind by the load";
  EXPECT_EQ(minihost::bad_frees(), bad_frees_before_);
}

fixture::Graph LoadCall::graph() const {
  return fixture::graph_of(*this);
}

int open_descriptors() {
  int count = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

std::string join_lines(const std::vector<std::string> &lines) {
  std::string text;
  for (const auto &line : lines) text += line + "\n";
  return text;
}

std::string with_line(const std::string &text, int number, const std::string &replacement) {
  std::vector<std::string> lines = lines_of(text);
  lines.at(static_cast<std::size_t>(number - 1)) = replacement;
  return join_lines(lines);
}

std::string first_lines(const std::string &text, int count) {
  std::vector<std::string> lines = lines_of(text);
  lines.resize(static_cast<std::size_t>(count));
  return join_lines(lines);
}

double c_strtod(const std::string &text) {
  const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const double value = ::strtod_l(text.c_str(), nullptr, c);
  ::freelocale(c);
  return value;
}

bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void expect_same_graph(const fixture::Graph &e, const fixture::Graph &a) {
  EXPECT_EQ(e.directed, a.directed);
  EXPECT_EQ(std::tie(e.default_node_diameter, e.default_node_border, e.default_arc_width, e.default_hilited_arc_width,
                     e.default_font_size),
            std::tie(a.default_node_diameter, a.default_node_border, a.default_arc_width, a.default_hilited_arc_width,
                     a.default_font_size));
  ASSERT_EQ(e.nodes.size(), a.nodes.size());
  ASSERT_EQ(e.arcs.size(), a.arcs.size());
  for (std::size_t i = 0; i < e.nodes.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i));
    const fixture::Node &x = e.nodes[i];
    const fixture::Node &y = a.nodes[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(std::tie(x.type, x.x, x.y, x.color, x.diameter, x.border, x.font_size),
              std::tie(y.type, y.x, y.y, y.color, y.diameter, y.border, y.font_size));
    EXPECT_PRED2(same_double, x.demand, y.demand);
  }
  for (std::size_t i = 0; i < e.arcs.size(); ++i) {
    SCOPED_TRACE("arc " + std::to_string(i));
    const fixture::Arc &x = e.arcs[i];
    const fixture::Arc &y = a.arcs[i];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(std::tie(x.tail, x.head, x.color, x.width, x.hiwidth, x.font_size),
              std::tie(y.tail, y.head, y.color, y.width, y.hiwidth, y.font_size));
    EXPECT_PRED2(same_double, x.cost, y.cost);
    EXPECT_PRED2(same_double, x.min_cap, y.min_cap);
    EXPECT_PRED2(same_double, x.max_cap, y.max_cap);
    EXPECT_PRED2(same_double, x.length, y.length);
    EXPECT_PRED2(same_double, x.q_weight, y.q_weight);
    EXPECT_PRED2(same_double, x.q_origin, y.q_origin);
    EXPECT_PRED2(same_double, x.weight, y.weight);
  }
}

std::string saved_text(const fixture::Graph &graph) {
  fixture::TempDir dir;
  graph.save((dir / "g.graph").string());
  return fixture::read_file(dir / "g.graph");
}

}  // namespace loadtest
