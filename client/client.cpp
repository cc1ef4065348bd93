/*
 * Carries graphs between vectors and the raw pointer arguments of loadg_ and saveg_. On a load, a
 * Loaded presets its outputs, call() passes their addresses, graph() copies the arrays into
 * vectors, and release() gives the blocks back. On a save, GraphArrays points into a Graph's
 * vectors, view_of() gathers those pointers, and save() passes them on without copying the arrays.
 * array_fields(), arrays() and take_array() share one numbering of the array slots, which
 * each_array_slot fixes. Pointers that hold no block, null or marker(), are told apart by
 * no_block() before the code here reads through them.
 */
#include "client/client.h"

#include <cstdlib>
#include <utility>

#include "graphfile.h"
#include "graphfile_host.h"

namespace gfclient {

// Appends one element to each node array, so arrays of equal length stay equal and one index means
// the same node in all of them. A new node field needs its push here too.
void Graph::add_node(std::string name, int type, int x, int y, int color, int diameter, int border, int font_size,
                     double demand_value) {
  node_name.push_back(std::move(name));
  node_type.push_back(type);
  node_x.push_back(x);
  node_y.push_back(y);
  node_color.push_back(color);
  node_diameter.push_back(diameter);
  node_border.push_back(border);
  node_font_size.push_back(font_size);
  demand.push_back(demand_value);
}

// Appends one element to each arc array, keeping them in step as add_node does for nodes. The many
// int and double parameters convert into each other silently, so a call with two of them swapped
// still compiles.
void Graph::add_arc(std::string name, int tail_node, int head_node, int color, int width, int hiwidth, int font_size,
                    double cost_value, double min_cap_value, double max_cap_value, double length_value,
                    double q_weight_value, double q_origin_value, double weight_value) {
  arc_name.push_back(std::move(name));
  tail.push_back(tail_node);
  head.push_back(head_node);
  arc_color.push_back(color);
  arc_width.push_back(width);
  arc_hiwidth.push_back(hiwidth);
  arc_font_size.push_back(font_size);
  cost.push_back(cost_value);
  min_cap.push_back(min_cap_value);
  max_cap.push_back(max_cap_value);
  length.push_back(length_value);
  q_weight.push_back(q_weight_value);
  q_origin.push_back(q_origin_value);
  weight.push_back(weight_value);
}

// --- string arguments --------------------------------------------------------

Text::Text(std::string text_value, bool guarded_value)
    : text(std::move(text_value)), length(static_cast<int>(text.size())), guarded(guarded_value) {}

// Takes the length as given, so the length passed to the library can differ from the size of the
// text.
Text::Text(std::string text_value, int length_value, bool guarded_value)
    : text(std::move(text_value)), length(length_value), guarded(guarded_value) {}

std::vector<char> Text::bytes() const {
  return bytes(text, 'X', guarded);
}

// Lays out the text, then the at_slot byte, with brackets around both when guarded: "ab" with 'X'
// becomes "abX", or "[abX]" when guarded, which is the size plus 1 or plus 3. No terminator is
// added, so the length has to travel separately.
std::vector<char> Text::bytes(std::string_view text, char at_slot, bool guarded) {
  std::vector<char> buffer;
  buffer.reserve(text.size() + (guarded ? 3 : 1));
  if (guarded) buffer.push_back('[');
  buffer.insert(buffer.end(), text.begin(), text.end());
  buffer.push_back(at_slot);
  if (guarded) buffer.push_back(']');
  return buffer;
}

// --- loading -----------------------------------------------------------------

void *marker() {
  // Only the address matters: it is unique to this storage, so it can be compared with but never
  // mistaken for a heap block. The alignment lets it stand in a pointer to any of the element
  // types.
  alignas(16) static unsigned char storage[16];
  return storage;
}

bool no_block(const void *p) {
  return p == nullptr || p == marker();
}

// The position in this table is the index that arrays() and take_array() use, so its rows must
// stay in the order of each_array_slot. The flag is true for arrays with one element per arc,
// false for those per node. Note that head comes before tail.
const std::array<ArrayField, array_count> &array_fields() {
  constexpr Element name = Element::name, integer = Element::integer, real = Element::real;
  static const std::array<ArrayField, array_count> fields = {{
      {"node_name", sizeof(char *), false, name},   {"node_type", sizeof(int), false, integer},
      {"node_x", sizeof(int), false, integer},      {"node_y", sizeof(int), false, integer},
      {"node_color", sizeof(int), false, integer},  {"node_diameter", sizeof(int), false, integer},
      {"node_border", sizeof(int), false, integer}, {"node_font_size", sizeof(int), false, integer},
      {"demand", sizeof(double), false, real},      {"arc_name", sizeof(char *), true, name},
      {"head", sizeof(int), true, integer},         {"tail", sizeof(int), true, integer},
      {"arc_color", sizeof(int), true, integer},    {"arc_width", sizeof(int), true, integer},
      {"arc_hiwidth", sizeof(int), true, integer},  {"arc_font_size", sizeof(int), true, integer},
      {"length", sizeof(double), true, real},       {"cost", sizeof(double), true, real},
      {"min_cap", sizeof(double), true, real},      {"max_cap", sizeof(double), true, real},
      {"q_weight", sizeof(double), true, real},     {"q_origin", sizeof(double), true, real},
      {"weight", sizeof(double), true, real},
  }};
  return fields;
}

namespace {

// Calls f(slot) for each of the 23 array outputs of `o`, in the order of
// array_fields().
template <class Outputs, class F>
void each_array_slot(Outputs &o, F &&f) {
  // The comma operator runs these calls from left to right, which is what lets callers count slots
  // as they go. Moving one here without moving its row in array_fields() would pair blocks with
  // the wrong name and element type.
  f(o.node_name), f(o.node_type), f(o.node_x), f(o.node_y), f(o.node_color), f(o.node_diameter);
  f(o.node_border), f(o.node_font_size), f(o.demand), f(o.arc_name), f(o.head), f(o.tail);
  f(o.arc_color), f(o.arc_width), f(o.arc_hiwidth), f(o.arc_font_size), f(o.length), f(o.cost);
  f(o.min_cap), f(o.max_cap), f(o.q_weight), f(o.q_origin), f(o.weight);
}

}  // namespace

// Drops the element types but not the position: entry 0 is node_name, entry 8 demand, entry 9
// arc_name. Null and marker() pointers are passed through as they are, so test an entry with
// no_block() before using it.
std::array<void *, array_count> arrays(const LoadOutputs &o) {
  std::array<void *, array_count> out{};
  std::size_t i = 0;
  each_array_slot(o, [&](auto *slot) { out[i++] = slot; });
  return out;
}

// Hands one block over to the caller. The slot is set to null, so a later release() no longer
// finds the block and the caller has to free it. An index past the last slot gives null.
void *Loaded::take_array(std::size_t index) {
  void *taken = nullptr;
  std::size_t i = 0;
  each_array_slot(*this, [&](auto *&slot) {
    // The count must go up on every visit, matching or not, for i to stay the slot's index.
    if (i++ != index) return;
    taken = slot;
    slot = nullptr;
  });
  return taken;
}

namespace {

// Fills the outputs before a call, in three degrees: the defaults alone, the ten integers set to
// `unset` as well, or the pointers set to marker() on top of that. An output that still holds its
// preset afterwards shows no sign of having been written.
void preset(LoadOutputs &o, Preset preset) {
  o = LoadOutputs{};
  if (preset == Preset::zeroed) return;
  for (int *value :
       {&o.name_length, &o.directed, &o.node_count, &o.default_node_diameter, &o.default_node_border,
        &o.default_arc_width, &o.default_hilited_arc_width, &o.default_font_size, &o.node_count_copy, &o.arc_count}) {
    *value = unset;
  }
  if (preset == Preset::sentinel) return;
  // marker() is a void pointer, so the cast takes its target type from the slot it is assigned to.
  const auto mark = [](auto *&p) { p = static_cast<std::remove_reference_t<decltype(p)>>(marker()); };
  mark(o.graph_name);
  mark(o.tail);
  mark(o.head);
  mark(o.node_name);
  mark(o.node_type);
  mark(o.node_x);
  mark(o.node_y);
  mark(o.node_color);
  mark(o.node_diameter);
  mark(o.node_border);
  mark(o.node_font_size);
  mark(o.demand);
  mark(o.arc_name);
  mark(o.arc_color);
  mark(o.arc_width);
  mark(o.arc_hiwidth);
  mark(o.arc_font_size);
  mark(o.length);
  mark(o.cost);
  mark(o.min_cap);
  mark(o.max_cap);
  mark(o.q_weight);
  mark(o.q_origin);
  mark(o.weight);
}

template <class T>
std::vector<T> copied(const T *array, int count) {
  // A negative count would put the end of the range before its start, so it gives an empty vector,
  // as a pointer without a block does.
  if (no_block(array) || count <= 0) return {};
  return std::vector<T>(array, array + count);
}

}  // namespace

// Only prepares the call: the path's bytes are copied into storage of this object's own, and the
// outputs get their presets. Nothing is loaded until call().
Loaded::Loaded(Text path, LoadOptions options)
    : path_storage(path.bytes()), path_length(path.length), unit(options.unit), path_offset_(path.offset()) {
  preset(*this, options.preset);
}

// Takes over the block pointers and then resets the other object's outputs, since both would
// otherwise release the same blocks.
Loaded::Loaded(Loaded &&other) noexcept
    : LoadOutputs(static_cast<const LoadOutputs &>(other)),
      path_storage(std::move(other.path_storage)),
      path_length(other.path_length),
      unit(other.unit),
      path_offset_(other.path_offset_) {
  static_cast<LoadOutputs &>(other) = LoadOutputs{};
}

Loaded &Loaded::operator=(Loaded &&other) noexcept {
  if (this != &other) {
    // Must come before the members are overwritten: it frees this object's own blocks and passes
    // its old `unit` along. Without the self-assignment test it would free the very blocks being
    // moved.
    release();
    static_cast<LoadOutputs &>(*this) = other;
    static_cast<LoadOutputs &>(other) = LoadOutputs{};
    path_storage = std::move(other.path_storage);
    path_length = other.path_length;
    unit = other.unit;
    path_offset_ = other.path_offset_;
  }
  return *this;
}

// Passes every output by address, matched by position alone. Neighbours often share a type, so a
// swapped pair compiles without a word; tail comes before head here, unlike in array_fields(). The
// slots are reused on each call, so release() what an earlier call left before calling again.
void Loaded::call() {
  loadg_(path_storage.data() + path_offset_, &path_length, &graph_name, &name_length, &directed, &node_count, &tail,
         &head, &node_name, &node_type, &node_x, &node_y, &node_color, &node_diameter, &node_border, &node_font_size,
         &demand, &arc_name, &arc_color, &arc_width, &arc_hiwidth, &arc_font_size, &length, &cost, &min_cap, &max_cap,
         &q_weight, &q_origin, &weight, &default_node_diameter, &default_node_border, &default_arc_width,
         &default_hilited_arc_width, &default_font_size, &node_count_copy, &arc_count);
}

// Array blocks go back through the host's MyHeapFree, while the graph name goes to the C library's
// free. Resetting the outputs afterwards leaves no pointer to a freed block behind.
void Loaded::release() {
  each_block(*this, [this](void *block) { MyHeapFree(block, unit, __LINE__); });
  if (!no_block(graph_name)) std::free(graph_name);
  static_cast<LoadOutputs &>(*this) = LoadOutputs{};
}

Graph scalars_of(const LoadOutputs &o) {
  Graph g;
  if (!no_block(o.graph_name)) {
    // The name is cut by its length, not by a terminator. A negative length would become a huge
    // size_t, so it counts as 0.
    g.name.assign(o.graph_name, o.name_length > 0 ? static_cast<std::size_t>(o.name_length) : 0);
  }
  g.directed = o.directed;
  g.default_node_diameter = o.default_node_diameter;
  g.default_node_border = o.default_node_border;
  g.default_arc_width = o.default_arc_width;
  g.default_hilited_arc_width = o.default_hilited_arc_width;
  g.default_font_size = o.default_font_size;
  return g;
}

// Makes a deep copy, so the Graph stays valid after release() and this object keeps its blocks.
// Node arrays are sized by node_count_copy, not node_count, and arc arrays by arc_count. An array
// without a block becomes an empty vector.
Graph Loaded::graph() const {
  Graph g = scalars_of(*this);
  const int n = node_count_copy;
  const int a = arc_count;
  const auto names = [](char *const *array, int count) {
    std::vector<std::string> out;
    if (no_block(array)) return out;
    // A null name gets a placeholder instead of being skipped, so that later names keep their
    // index.
    for (int i = 0; i < count; ++i) out.emplace_back(array[i] != nullptr ? array[i] : "(null)");
    return out;
  };
  g.node_name = names(node_name, n);
  g.node_type = copied(node_type, n);
  g.node_x = copied(node_x, n);
  g.node_y = copied(node_y, n);
  g.node_color = copied(node_color, n);
  g.node_diameter = copied(node_diameter, n);
  g.node_border = copied(node_border, n);
  g.node_font_size = copied(node_font_size, n);
  g.demand = copied(demand, n);
  g.arc_name = names(arc_name, a);
  g.tail = copied(tail, a);
  g.head = copied(head, a);
  g.arc_color = copied(arc_color, a);
  g.arc_width = copied(arc_width, a);
  g.arc_hiwidth = copied(arc_hiwidth, a);
  g.arc_font_size = copied(arc_font_size, a);
  g.cost = copied(cost, a);
  g.min_cap = copied(min_cap, a);
  g.max_cap = copied(max_cap, a);
  g.length = copied(length, a);
  g.q_weight = copied(q_weight, a);
  g.q_origin = copied(q_origin, a);
  g.weight = copied(weight, a);
  return g;
}

// Returns the outputs as the call left them, without checking whether it succeeded; that is for
// the caller to read from them.
Loaded load(Text path, LoadOptions options) {
  Loaded loaded(std::move(path), options);
  loaded.call();
  return loaded;
}

// --- saving ------------------------------------------------------------------

GraphView view_of(const LoadOutputs &o) {
  // The view borrows everything. Array pointers are copied from `o`, but the two name entries are
  // the addresses of slots inside `o` itself, so `o` must stay in place, and its blocks alive, for
  // as long as the view is used.
  GraphView v;
  v.directed = o.directed;
  v.node_count = o.node_count_copy;
  v.arc_count = o.arc_count;
  v.default_node_diameter = o.default_node_diameter;
  v.default_node_border = o.default_node_border;
  v.default_arc_width = o.default_arc_width;
  v.default_hilited_arc_width = o.default_hilited_arc_width;
  v.default_font_size = o.default_font_size;
  // saveg_ takes the name arrays by address but only reads through it.
  v.node_name = const_cast<char ***>(&o.node_name);
  v.arc_name = const_cast<char ***>(&o.arc_name);
  v.tail = o.tail;
  v.head = o.head;
  v.node_type = o.node_type;
  v.node_x = o.node_x;
  v.node_y = o.node_y;
  v.node_color = o.node_color;
  v.node_diameter = o.node_diameter;
  v.node_border = o.node_border;
  v.node_font_size = o.node_font_size;
  v.demand = o.demand;
  v.arc_color = o.arc_color;
  v.arc_width = o.arc_width;
  v.arc_hiwidth = o.arc_hiwidth;
  v.arc_font_size = o.arc_font_size;
  v.length = o.length;
  v.cost = o.cost;
  v.min_cap = o.min_cap;
  v.max_cap = o.max_cap;
  v.q_weight = o.q_weight;
  v.q_origin = o.q_origin;
  v.weight = o.weight;
  return v;
}

// Copies no array or name: the pointers lead into the graph's own vectors and strings. The graph
// must therefore outlive this object, and adding a node or arc meanwhile can leave the pointers
// dangling.
GraphArrays::GraphArrays(const Graph &g) {
  node_names_.reserve(g.node_name.size());
  for (const std::string &s : g.node_name) node_names_.push_back(const_cast<char *>(s.c_str()));
  arc_names_.reserve(g.arc_name.size());
  for (const std::string &s : g.arc_name) arc_names_.push_back(const_cast<char *>(s.c_str()));
  // The exports take non-const arrays in the host's style; saveg_ only reads
  // them, and what a load hands out is only compared here.
  const auto ints = [](const std::vector<int> &v) { return const_cast<int *>(v.data()); };
  const auto reals = [](const std::vector<double> &v) { return const_cast<double *>(v.data()); };
  LoadOutputs &o = outputs_;
  // Only the length of the graph's name is filled in; save() takes the name itself as a separate
  // Text.
  o.name_length = static_cast<int>(g.name.size());
  o.directed = g.directed;
  o.node_count = o.node_count_copy = g.node_count();
  o.arc_count = g.arc_count();
  o.default_node_diameter = g.default_node_diameter;
  o.default_node_border = g.default_node_border;
  o.default_arc_width = g.default_arc_width;
  o.default_hilited_arc_width = g.default_hilited_arc_width;
  o.default_font_size = g.default_font_size;
  o.node_name = node_names_.data();
  o.node_type = ints(g.node_type);
  o.node_x = ints(g.node_x);
  o.node_y = ints(g.node_y);
  o.node_color = ints(g.node_color);
  o.node_diameter = ints(g.node_diameter);
  o.node_border = ints(g.node_border);
  o.node_font_size = ints(g.node_font_size);
  o.demand = reals(g.demand);
  o.arc_name = arc_names_.data();
  o.tail = ints(g.tail);
  o.head = ints(g.head);
  o.arc_color = ints(g.arc_color);
  o.arc_width = ints(g.arc_width);
  o.arc_hiwidth = ints(g.arc_hiwidth);
  o.arc_font_size = ints(g.arc_font_size);
  o.cost = reals(g.cost);
  o.min_cap = reals(g.min_cap);
  o.max_cap = reals(g.max_cap);
  o.length = reals(g.length);
  o.q_weight = reals(g.q_weight);
  o.q_origin = reals(g.q_origin);
  o.weight = reals(g.weight);
  // Comes last because view_of() copies the pointers as they stand now. The view also points at
  // the name slots in outputs_, so it holds only while this object stays where it is.
  view_ = view_of(outputs_);
}

// Returns the path and name buffers as they are after the call, so a caller can compare the slot
// and guard bytes with what Text::bytes() put there.
SaveBuffers save(const GraphView &g, const Text &path, const Text &graph_name) {
  SaveBuffers out{path.bytes(), graph_name.bytes()};
  // saveg_ takes its scalars by address, so it gets local copies and cannot change the caller's
  // view or texts through them.
  int path_length = path.length, name_length = graph_name.length;
  int directed = g.directed, node_count = g.node_count, arc_count = g.arc_count;
  int dnd = g.default_node_diameter, dnb = g.default_node_border, daw = g.default_arc_width,
      dhw = g.default_hilited_arc_width, dfs = g.default_font_size;
  saveg_(out.path.data() + path.offset(), &path_length, out.graph_name.data() + graph_name.offset(), &name_length,
         &directed, &node_count, g.tail, g.head, g.node_name, g.node_type, g.node_x, g.node_y, g.node_color,
         g.node_diameter, g.node_border, g.node_font_size, g.demand, g.arc_name, g.arc_color, g.arc_width,
         g.arc_hiwidth, g.arc_font_size, g.length, g.cost, g.min_cap, g.max_cap, g.q_weight, g.q_origin, g.weight, &dnd,
         &dnb, &daw, &dhw, &dfs, &arc_count);
  return out;
}

SaveBuffers save(const Graph &graph, const Text &path, const Text &graph_name) {
  // Lives until the call has returned, which is as long as the view is needed; the returned
  // buffers do not refer to it.
  const GraphArrays arrays(graph);
  return save(arrays.view(), path, graph_name);
}

}  // namespace gfclient
