// Test support for the writer's own layer (write/writer.h), for tests that
// reach the ways saveg_ takes only for graphs too large for a test: a call
// layer's graph as the writer takes it, a sink that keeps the text, and the
// text the writer gives.  Header only: it needs the library's core, which
// only the tests that include it link.
#ifndef GRAPHFILE_TESTS_WRITER_TEXT_H
#define GRAPHFILE_TESTS_WRITER_TEXT_H

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "client/client.h"
#include "write/writer.h"

namespace fixture {

// The strings and the view of a graph as the writer takes it, valid while
// the graph lives unchanged.  Neither copyable nor movable: the view points
// into it.
class WriterView {
 public:
  explicit WriterView(const gfclient::Graph &g) {
    for (const std::string &name : g.node_name) node_name_.push_back(name.c_str());
    for (const std::string &name : g.arc_name) arc_name_.push_back(name.c_str());
    view_ = {
        .directed = g.directed,
        .node_count = g.node_count(),
        .arc_count = g.arc_count(),
        .defaults = {g.default_node_diameter, g.default_node_border, g.default_arc_width, g.default_hilited_arc_width,
                     g.default_font_size},
        .node_name = node_name_.data(),
        .node_type = g.node_type.data(),
        .node_x = g.node_x.data(),
        .node_y = g.node_y.data(),
        .node_color = g.node_color.data(),
        .node_diameter = g.node_diameter.data(),
        .node_border = g.node_border.data(),
        .node_font_size = g.node_font_size.data(),
        .demand = g.demand.data(),
        .arc_name = arc_name_.data(),
        .tail = g.tail.data(),
        .head = g.head.data(),
        .arc_color = g.arc_color.data(),
        .arc_width = g.arc_width.data(),
        .arc_hiwidth = g.arc_hiwidth.data(),
        .arc_font_size = g.arc_font_size.data(),
        .cost = g.cost.data(),
        .min_cap = g.min_cap.data(),
        .max_cap = g.max_cap.data(),
        .length = g.length.data(),
        .q_weight = g.q_weight.data(),
        .q_origin = g.q_origin.data(),
        .weight = g.weight.data(),
    };
  }
  WriterView(const WriterView &) = delete;
  WriterView &operator=(const WriterView &) = delete;

  const graphfile::GraphRecord &view() const { return view_; }

 private:
  std::vector<const char *> node_name_, arc_name_;
  graphfile::GraphRecord view_;
};

// A sink that keeps the text, and fails with ENOSPC once it would hold more
// than `limit` bytes.
struct TextSink final : graphfile::Sink {
  std::string text;
  std::size_t limit = SIZE_MAX;
  int writes_after_failure = 0;
  bool failed = false;

  bool write(const char *data, std::size_t size) override {
    if (failed) ++writes_after_failure;
    if (text.size() + size > limit) {
      failed = true;
      errno = ENOSPC;
      return false;
    }
    text.append(data, size);
    return true;
  }
};

// The text the writer gives `g` with its names kept in `forms`, on the
// threads `threads` allows; a failure of the test when the writer fails.
inline std::string writer_text(const gfclient::Graph &g, const graphfile::NameForms &forms = {},
                               const graphfile::SaveThreads &threads = graphfile::SaveThreads::from_environment()) {
  const WriterView view(g);
  TextSink sink;
  EXPECT_TRUE(graphfile::write_graph_text(view.view(), sink, forms, threads));
  return sink.text;
}

}  // namespace fixture

#endif  // GRAPHFILE_TESTS_WRITER_TEXT_H
