#include "bindings/loaded.h"

#include <array>
#include <memory>
#include <stdexcept>

#include "formats/vocabulary.h"

namespace gfbind {
namespace {

using gfclient::Graph;

// A graph with one element in every array and the arrays as a load hands
// them out (GraphArrays, the call layer's own pairing of the two): the
// array whose block is a field's data is the field's.
struct Probe {
  Graph graph;
  std::unique_ptr<gfclient::GraphArrays> arrays;
  std::array<void *, gfclient::array_count> blocks{};

  Probe() {
    graph.tail.assign(1, 0);
    graph.head.assign(1, 0);
    for (const gfformats::Attribute &a : gfformats::node_attributes) grow(a);
    for (const gfformats::Attribute &a : gfformats::arc_attributes) grow(a);
    arrays = std::make_unique<gfclient::GraphArrays>(graph);
    blocks = gfclient::arrays(arrays->outputs());
  }

  void grow(const gfformats::Attribute &a) {
    if (a.ints != nullptr) (graph.*a.ints).assign(1, 0);
    if (a.reals != nullptr) (graph.*a.reals).assign(1, 0.0);
    if (a.texts != nullptr) (graph.*a.texts).assign(1, std::string("n"));
  }

  std::size_t index_of(const void *data, bool names) const {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if ((gfclient::array_fields()[i].element == gfclient::Element::name) != names) continue;
      // A name array's block holds pointers to the names.
      const void *first = names ? static_cast<const void *>(*static_cast<char *const *>(blocks[i])) : blocks[i];
      if (first == data) return i;
    }
    throw std::logic_error("a graph field that no load fills");
  }
};

const Probe &probe() {
  static const Probe p;
  return p;
}

}  // namespace

std::size_t array_index(std::vector<int> Graph::*field) {
  return probe().index_of((probe().graph.*field).data(), false);
}

std::size_t array_index(std::vector<double> Graph::*field) {
  return probe().index_of((probe().graph.*field).data(), false);
}

std::size_t array_index(std::vector<std::string> Graph::*field) {
  return probe().index_of((probe().graph.*field)[0].c_str(), true);
}

}  // namespace gfbind
