// gfclient: the one place outside the library that calls loadg_ and saveg_.
//
// The graph exports take every field of a graph by address and return
// nothing; what they hand out is the caller's to release, block by block.
// This layer holds that knowledge once, for every host of ours: the
// command-line program, the benchmark, the fuzz targets, the tests and the
// Python module.  It needs only the public headers: the host services
// (MyHeapAlloc, MyHeapFree, ...) come from whichever host it is linked into,
// and it never catches or prints the reports, which go to that host too.
//
// What it offers:
//  - Graph: a graph with owned arrays, one vector per field;
//  - LoadOutputs: the raw outputs of one loadg_ call under the export's
//    argument names, and Loaded, their owner, which presets them, makes the
//    call, releases exactly what was handed out, lets single blocks be taken
//    out, and converts to a Graph;
//  - GraphView: a graph as saveg_ takes it, any odd value allowed, and save()
//    over it or over a Graph;
//  - Text: a string argument in a buffer whose bytes the call may write,
//    given back as the call left them;
//  - report_line: the line of the file that a failed load's name report is
//    about.
#ifndef GRAPHFILE_CLIENT_CLIENT_H
#define GRAPHFILE_CLIENT_CLIENT_H

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gfclient {

// ---------------------------------------------------------------------------
// The graph
// ---------------------------------------------------------------------------

struct Graph {
  std::string name;  // the graph's name (a loaded graph: the file's base name)
  int directed = 1;
  int default_node_diameter = 20, default_node_border = 2, default_arc_width = 1, default_hilited_arc_width = 3,
      default_font_size = 12;

  std::vector<std::string> node_name;
  std::vector<int> node_type, node_x, node_y, node_color, node_diameter, node_border, node_font_size;
  std::vector<double> demand;

  std::vector<std::string> arc_name;
  std::vector<int> tail, head;  // node numbers, from 1
  std::vector<int> arc_color, arc_width, arc_hiwidth, arc_font_size;
  std::vector<double> cost, min_cap, max_cap, length, q_weight, q_origin, weight;

  int node_count() const { return static_cast<int>(node_name.size()); }
  int arc_count() const { return static_cast<int>(arc_name.size()); }

  // Appends a node or an arc with every attribute given.
  void add_node(std::string name, int type, int x, int y, int color, int diameter, int border, int font_size,
                double demand);
  void add_arc(std::string name, int tail, int head, int color, int width, int hiwidth, int font_size, double cost,
               double min_cap, double max_cap, double length, double q_weight, double q_origin, double weight);
};

// ---------------------------------------------------------------------------
// String arguments
// ---------------------------------------------------------------------------

// A string argument of an export: the text in a buffer of exactly its size
// plus one byte, the slot where the call writes the NUL, which holds 'X'
// before the call so that a missing NUL shows.  Guarded, the buffer also has
// a '[' before the text and a ']' after the slot, so that a write outside
// shows as well.  `length` is what the call is told, the text's length
// unless a caller wants to try another (a test: a negative one, a shorter).
struct Text {
  std::string text;
  int length;
  bool guarded = false;

  Text(std::string text, bool guarded = false);
  Text(const char *text) : Text(std::string(text)) {}
  Text(std::string text, int length, bool guarded);

  // The buffer before the call: what `bytes()` of a call that wrote nothing
  // holds.
  std::vector<char> bytes() const;
  // The bytes of such a buffer with `at_slot` in the NUL slot.
  static std::vector<char> bytes(std::string_view text, char at_slot, bool guarded);
  // Where the text starts in a buffer of `bytes()`: what the call is given.
  std::size_t offset() const { return guarded ? 1 : 0; }
};

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

// The outputs of one loadg_ call, under the export's argument names and in
// its order.  Plain pointers: see Loaded for their owner.
struct LoadOutputs {
  char *graph_name = nullptr;  // a malloc block, released with free()
  int name_length = 0, directed = 0, node_count = 0;
  int *tail = nullptr, *head = nullptr;
  char **node_name = nullptr;
  int *node_type = nullptr, *node_x = nullptr, *node_y = nullptr, *node_color = nullptr, *node_diameter = nullptr,
      *node_border = nullptr, *node_font_size = nullptr;
  double *demand = nullptr;
  char **arc_name = nullptr;
  int *arc_color = nullptr, *arc_width = nullptr, *arc_hiwidth = nullptr, *arc_font_size = nullptr;
  double *length = nullptr, *cost = nullptr, *min_cap = nullptr, *max_cap = nullptr, *q_weight = nullptr,
         *q_origin = nullptr, *weight = nullptr;
  int default_node_diameter = 0, default_node_border = 0, default_arc_width = 0, default_hilited_arc_width = 0,
      default_font_size = 0;
  int node_count_copy = 0, arc_count = 0;
};

// The integer every output holds before a sentinel or marked call.
inline constexpr int unset = -7777;

// An address no allocation returns: what every pointer output holds before a
// marked call, so that an output the call never reached is told apart from
// one it set to null.
void *marker();
// True for null and for the marker: a pointer that holds no block.
bool no_block(const void *p);

// What the outputs hold before the call: zeroed (0 and null), sentinel
// (`unset` and null) or marked (`unset` and the marker).
enum class Preset { zeroed, sentinel, marked };

struct LoadOptions {
  Preset preset = Preset::zeroed;
  const char *unit = "gfclient";  // the unit tag the blocks are released with
};

// The 23 arrays in the order loadg_ takes them from the host heap, with
// their names, element sizes and what their elements are.
inline constexpr std::size_t array_count = 23;
enum class Element { name, integer, real };  // a name's pointer, an int, a double
struct ArrayField {
  const char *name;
  std::size_t element_size;
  bool per_arc;  // one element per arc, else per node
  Element element;
};
const std::array<ArrayField, array_count> &array_fields();
std::array<void *, array_count> arrays(const LoadOutputs &o);

// Calls f(block) for every block `o` holds, as loadg_ handed them out: the
// names of each name array up to its first null entry (at most its count),
// then every array that holds a block.  The graph name is not among them.
template <class F>
void each_block(const LoadOutputs &o, F &&f) {
  for (const auto &[names, count] : {std::pair{o.node_name, o.node_count_copy}, std::pair{o.arc_name, o.arc_count}}) {
    if (no_block(names)) continue;
    for (int i = 0; i < count && names[i] != nullptr; ++i) f(static_cast<void *>(names[i]));
  }
  for (void *array : arrays(o)) {
    if (!no_block(array)) f(array);
  }
}

// The outputs of one loadg_ call, owned: the blocks are released with
// MyHeapFree (the graph name with free()) when the object goes.
class Loaded : public LoadOutputs {
 public:
  // Presets the outputs and puts `path` in its buffer; call() makes the call.
  explicit Loaded(Text path, LoadOptions options = {});
  ~Loaded() { release(); }
  Loaded(Loaded &&other) noexcept;
  Loaded &operator=(Loaded &&other) noexcept;
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;

  // Calls loadg_ with the path buffer, `path_length` and every output.
  void call();

  // Releases every block held now; the outputs are then all 0 and null.
  void release();

  // Takes one block out: returns the field's pointer and sets the field to
  // null, so that the block is the caller's to release.  Taking a name array
  // takes its names with it.
  template <class T>
  T *take(T *LoadOutputs::*field) {
    T *block = this->*field;
    this->*field = nullptr;
    return block;
  }

  // take() of the array at `index` in arrays(): the block, or null (or
  // the marker) as the field held it.
  void *take_array(std::size_t index);

  // The outputs as a Graph: the first node_count_copy nodes and arc_count
  // arcs (none where an array holds no block).  A null name reads "(null)",
  // so that a missing one shows in a comparison.
  Graph graph() const;

  // The path buffer (as the call left it, after call()) and the length the
  // call is told.
  std::vector<char> path_storage;
  int path_length;
  const char *unit;

 private:
  std::size_t path_offset_;  // where the text starts in path_storage
};

// The graph name, the graph type and the defaults of loaded outputs, in a
// Graph without nodes or arcs (a null name reads as empty).
Graph scalars_of(const LoadOutputs &o);

// Loads the file `path` names: Loaded(path, options) and call().
Loaded load(Text path, LoadOptions options = {});

// Two of a load's reports are about names and hold no line, so that a
// host's message catalogue knows them by their texts: "Bad graph file. Node
// "%s" is duplicated" and "Bad graph file. Node "%s" referenced by arc "%s"
// not found".  After such a failure these find the line, from 1, in one
// pass over `file` (the file the library opened: with ".graph"), or nothing
// when the file does not hold it (it changed since).

// The line of the second node entry named `node`.
std::optional<long long> duplicate_node_line(const std::string &file, std::string_view node);

// The line of the first arc named `arc` with `node` at one of its ends.
std::optional<long long> missing_node_line(const std::string &file, std::string_view arc, std::string_view node);

// The line that `report`, one report of a failed load of `file`, is about
// when it is one of the two name reports, in English or as the process's
// message catalogue translated it; nothing for every other report (those of
// a line say "Line N:" themselves).
std::optional<long long> report_line(const std::string &file, std::string_view report);

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

// A graph as saveg_ takes it, in its order: the scalars, the arrays, and the
// addresses of the two name arrays.  Nothing is owned and anything may be
// given: null arrays, counts that are not the arrays' sizes.
struct GraphView {
  int directed = 1, node_count = 0;
  int *tail = nullptr, *head = nullptr;
  char ***node_name = nullptr;
  int *node_type = nullptr, *node_x = nullptr, *node_y = nullptr, *node_color = nullptr, *node_diameter = nullptr,
      *node_border = nullptr, *node_font_size = nullptr;
  double *demand = nullptr;
  char ***arc_name = nullptr;
  int *arc_color = nullptr, *arc_width = nullptr, *arc_hiwidth = nullptr, *arc_font_size = nullptr;
  double *length = nullptr, *cost = nullptr, *min_cap = nullptr, *max_cap = nullptr, *q_weight = nullptr,
         *q_origin = nullptr, *weight = nullptr;
  int default_node_diameter = 20, default_node_border = 2, default_arc_width = 1, default_hilited_arc_width = 3,
      default_font_size = 12;
  int arc_count = 0;
};

// The view of loaded outputs: pointers into `o`, valid while it lives.
GraphView view_of(const LoadOutputs &o);

// A Graph's fields as plain arrays, valid while the graph lives unchanged:
// as a load hands them out (for comparing with loaded outputs) and as
// saveg_ takes them.  Neither copyable nor movable: the view points into it.
class GraphArrays {
 public:
  explicit GraphArrays(const Graph &graph);
  GraphArrays(const GraphArrays &) = delete;
  GraphArrays &operator=(const GraphArrays &) = delete;

  // The pointers are the graph's; graph_name is left null.
  const LoadOutputs &outputs() const { return outputs_; }
  const GraphView &view() const { return view_; }

 private:
  std::vector<char *> node_names_, arc_names_;
  LoadOutputs outputs_;
  GraphView view_;
};

// The two string buffers of a save as the call left them.
struct SaveBuffers {
  std::vector<char> path, graph_name;
};

// Calls saveg_ with `graph` and the two strings in their buffers.  The
// scalars are passed by the address of copies.
SaveBuffers save(const GraphView &graph, const Text &path, const Text &graph_name);

// save() of the graph's arrays.
SaveBuffers save(const Graph &graph, const Text &path, const Text &graph_name);

}  // namespace gfclient

#endif  // GRAPHFILE_CLIENT_CLIENT_H
