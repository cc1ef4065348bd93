/*
 * Loads and saves graphs with plain C stdio, giving the benchmark something to measure the library
 * against. A load reads nodes before arcs although the file holds them the other way round,
 * because arcs name their ends and the arrays store node numbers. A save makes its checks on the
 * whole graph before it opens the file, then writes the line layout that the load counts its way
 * through. Both report through a returned string, empty on success.
 */
#include "baseline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace bench {
namespace {

// A stream closed when it goes out of scope.
class Stream {
 public:
  Stream(const std::string &file, const char *mode) : file_(std::fopen(file.c_str(), mode)) {}
  ~Stream() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;
  std::FILE *get() const { return file_; }
  // Closes now; false when the close (or an earlier write) failed.
  bool close() {
    std::FILE *f = file_;
    // Cleared before the fclose, so that the destructor doesn't close the same stream again.
    file_ = nullptr;
    return f != nullptr && std::fclose(f) == 0;
  }

 private:
  std::FILE *file_;
};

template <class T>
bool take(T *&slot, int count) {
  // An empty array still gets one element: malloc(0) may return null, which the caller would take
  // for lack of memory.
  slot = static_cast<T *>(std::malloc(static_cast<std::size_t>(count > 0 ? count : 1) * sizeof(T)));
  return slot != nullptr;
}

char *copy_name(const char *name) {
  const std::size_t size = std::strlen(name) + 1;
  auto *copy = static_cast<char *>(std::malloc(size));
  if (copy != nullptr) std::memcpy(copy, name, size);
  return copy;
}

// Takes the fields of one line one sscanf call each, as a straightforward
// reader does: a call converts the field at the cursor and tells through %n
// how far it read.  Once a field is missing, it and every later field keep
// what they held, as when one format takes the whole line.
class FieldScanner {
 public:
  explicit FieldScanner(const char *line) : p_(line) {}
  // The width 79 leaves room for the terminator in the caller's buffers of 80 bytes.
  void name(char *token) { field("%79s%n", token); }
  void integer(int *value) { field("%d%n", value); }
  void real(double *value) { field("%le%n", value); }

 private:
  template <class T>
  void field(const char *format, T *target) {
    if (!ok_) return;
    int used = 0;
    // %n isn't counted in sscanf's result, so 1 means the field was converted; an empty rest of
    // line gives EOF and also ends the scan. On "12 7" the first call stores 12 and sets `used` to
    // 2, and the next starts at " 7", whose blank the conversion skips.
    if (std::sscanf(p_, format, target, &used) != 1) {
      ok_ = false;
      return;
    }
    p_ += used;
  }

  const char *p_;
  bool ok_ = true;
};

int compare_name_pointers(const void *a, const void *b) {
  // qsort passes the addresses of the elements, here pointers to pointers, hence the extra
  // dereference.
  return std::strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

}  // namespace

void release_malloc(gfclient::LoadOutputs &a) {
  // free() fits only blocks from malloc, as baseline_load makes them; a library load's outputs lie
  // in the host heap and mustn't come here.
  gfclient::each_block(a, [](void *block) { std::free(block); });
  a = gfclient::LoadOutputs{};
}

std::string baseline_load(const std::string &file, gfclient::LoadOutputs &g) {
  Stream in(file, "r");
  if (in.get() == nullptr) return "cannot open " + file;
  std::FILE *f = in.get();
  char line[400] = "";
  char name[80] = "", tail_name[80] = "", head_name[80] = "";
  const auto next = [&] { return std::fgets(line, sizeof line, f) != nullptr; };

  next();  // line 1
  next();
  // Set before scanning, because a field missing from the line leaves its target untouched.
  g.default_node_diameter = 20;
  g.default_node_border = 2;
  g.default_arc_width = 1;
  g.default_hilited_arc_width = 3;
  g.default_font_size = 12;
  {
    FieldScanner fields(line);
    for (int *value : {&g.directed, &g.default_node_diameter, &g.default_node_border, &g.default_arc_width,
                       &g.default_hilited_arc_width, &g.default_font_size}) {
      fields.integer(value);
    }
  }
  // A zero in the file also means the default. The line "1 0 5" gives diameter 20 from the zero,
  // border 5 as written, and 1, 3 and 12 from the values set above.
  if (g.default_node_diameter == 0) g.default_node_diameter = 20;
  if (g.default_node_border == 0) g.default_node_border = 2;
  if (g.default_arc_width == 0) g.default_arc_width = 1;
  if (g.default_hilited_arc_width == 0) g.default_hilited_arc_width = 3;
  if (g.default_font_size == 0) g.default_font_size = 12;
  next();  // line 3
  next();
  FieldScanner(line).integer(&g.arc_count);
  next();  // line 5
  next();
  FieldScanner(line).integer(&g.node_count);
  g.node_count_copy = g.node_count;
  for (int i = 7; i <= 11; ++i) next();
  if (g.arc_count < 0 || g.node_count < 0) return "negative count";

  const int n = g.node_count;
  const int m = g.arc_count;
  if (!take(g.node_name, n) || !take(g.node_type, n) || !take(g.node_x, n) || !take(g.node_y, n) ||
      !take(g.node_color, n) || !take(g.node_diameter, n) || !take(g.node_border, n) || !take(g.node_font_size, n) ||
      !take(g.demand, n) || !take(g.arc_name, m) || !take(g.head, m) || !take(g.tail, m) || !take(g.arc_color, m) ||
      !take(g.arc_width, m) || !take(g.arc_hiwidth, m) || !take(g.arc_font_size, m) || !take(g.length, m) ||
      !take(g.cost, m) || !take(g.min_cap, m) || !take(g.max_cap, m) || !take(g.q_weight, m) || !take(g.q_origin, m) ||
      !take(g.weight, m)) {
    return "out of memory";
  }
  // malloc leaves the pointers indeterminate. With nulls, a return partway through the reading
  // leaves only real names or nulls for the release.
  for (int i = 0; i < n; ++i) g.node_name[i] = nullptr;
  for (int i = 0; i < m; ++i) g.arc_name[i] = nullptr;

  // First pass: count past the arcs and the node section's header, then
  // read the nodes.
  for (long long i = 0; i < 2LL * m + 6; ++i) next();
  std::map<std::string, int> node_index;
  for (int i = 0; i < n; ++i) {
    next();
    // The type is optional on a node's line, and baseline_save leaves it out when it is 0.
    g.node_type[i] = 0;
    FieldScanner first(line);
    first.name(name);
    first.integer(&g.node_type[i]);
    if ((g.node_name[i] = copy_name(name)) == nullptr) return "out of memory";
    next();
    // The memory is uninitialized, so fields missing from a short line need their zeros first.
    g.node_x[i] = g.node_y[i] = g.node_color[i] = g.node_diameter[i] = g.node_border[i] = g.node_font_size[i] = 0;
    FieldScanner second(line);
    for (int *value :
         {&g.node_x[i], &g.node_y[i], &g.node_color[i], &g.node_diameter[i], &g.node_border[i], &g.node_font_size[i]}) {
      second.integer(value);
    }
    next();
    FieldScanner(line).real(&g.demand[i]);
    // Node numbers start at 1, so the node at index 0 is entered as 1. emplace refuses a name
    // already present; the copy stored above is by then in `g` and is released with the rest.
    if (!node_index.emplace(name, i + 1).second) return std::string("node ") + name + " is duplicated";
  }

  // Second pass: back to the top, past the header, then the arcs.
  std::rewind(f);
  for (int i = 1; i <= 11; ++i) next();
  for (int i = 0; i < m; ++i) {
    next();
    g.arc_color[i] = g.arc_width[i] = g.arc_hiwidth[i] = g.arc_font_size[i] = 0;
    FieldScanner first(line);
    first.name(name);
    first.name(tail_name);
    first.name(head_name);
    for (int *value : {&g.arc_color[i], &g.arc_width[i], &g.arc_hiwidth[i], &g.arc_font_size[i]}) first.integer(value);
    if ((g.arc_name[i] = copy_name(name)) == nullptr) return "out of memory";
    // The head is looked up first, so when both ends are unknown, the message names the head.
    const auto head = node_index.find(head_name);
    if (head == node_index.end()) return std::string("node ") + head_name + " not found";
    g.head[i] = head->second;
    const auto tail = node_index.find(tail_name);
    if (tail == node_index.end()) return std::string("node ") + tail_name + " not found";
    g.tail[i] = tail->second;
    next();
    FieldScanner second(line);
    for (double *value :
         {&g.cost[i], &g.min_cap[i], &g.max_cap[i], &g.length[i], &g.q_weight[i], &g.q_origin[i], &g.weight[i]}) {
      second.real(value);
    }
  }
  return {};
}

std::string baseline_save(const gfclient::LoadOutputs &g, const std::string &file) {
  const int n = g.node_count;
  const int m = g.arc_count;
  for (int i = 0; i < n; ++i) {
    // The format separates fields by white space, so an empty name or one with a blank would shift
    // the fields after it on reading.
    if (g.node_name[i] == nullptr || g.node_name[i][0] == '\0' || std::strpbrk(g.node_name[i], " \t\n\v\f\r")) {
      return "bad node name";
    }
  }
  if (n > 1) {
    const std::size_t count = static_cast<std::size_t>(n);
    auto *sorted = static_cast<char **>(std::malloc(count * sizeof(char *)));
    if (sorted == nullptr) return "out of memory";
    // Only the pointers are copied and sorted; the graph keeps its node order, which the arc ends
    // refer to. Sorting brings equal names together, so comparing neighbours finds every
    // duplicate.
    std::memcpy(sorted, g.node_name, count * sizeof(char *));
    std::qsort(sorted, count, sizeof(char *), compare_name_pointers);
    bool distinct = true;
    for (std::size_t i = 1; i < count && distinct; ++i) distinct = std::strcmp(sorted[i - 1], sorted[i]) != 0;
    std::free(sorted);
    if (!distinct) return "duplicated node name";
  }
  for (int i = 0; i < m; ++i) {
    if (g.arc_name[i] == nullptr || g.arc_name[i][0] == '\0' || std::strpbrk(g.arc_name[i], " \t\n\v\f\r")) {
      return "bad arc name";
    }
    // Ends are node numbers from 1 to n; the writing below subtracts 1 to index node_name.
    if (g.tail[i] < 1 || g.tail[i] > n || g.head[i] < 1 || g.head[i] > n) return "arc end out of range";
  }

  // Mode "w" empties an existing file, so a graph refused by the checks above leaves it as it was.
  Stream out(file, "w");
  if (out.get() == nullptr) return "cannot write " + file;
  std::FILE *f = out.get();
  // Any nonzero value selects the wording for arcs, while the number itself is written unchanged.
  const bool directed = g.directed != 0;
  std::fprintf(f,
               "GRAPH TYPE (0 = UNDIRECTED, 1 = DIRECTED), DEFAULTS (NODE DIAMETER, NODE BORDER, ARC WIDTH, "
               "HILITED ARC WIDTH, FONTSIZE):\n");
  std::fprintf(f, "%d %d %d %d %d %d\n", g.directed, g.default_node_diameter, g.default_node_border,
               g.default_arc_width, g.default_hilited_arc_width, g.default_font_size);
  std::fprintf(f, directed ? "NUMBER OF ARCS:\n" : "NUMBER OF EDGES:\n");
  std::fprintf(f, "%d\n", m);
  std::fprintf(f, "NUMBER OF NODES:\n");
  std::fprintf(f, "%d\n", n);
  std::fprintf(f, "****************************************\n");
  if (directed) {
    std::fprintf(f, "DESCRIPTION OF ARCS:\n");
    std::fprintf(f, "ARC NAME, TAIL NODE NAME, HEAD NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n");
  } else {
    std::fprintf(f, "DESCRIPTION OF EDGES:\n");
    std::fprintf(f, "EDGE NAME, NODE NAME, NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE\n");
  }
  std::fprintf(f, "COST, MIN CAP, MAX CAP, LENGTH, Q WEIGHT, Q ORIGIN, WEIGHT\n");
  std::fprintf(f, "\n");
  for (int i = 0; i < m; ++i) {
    std::fprintf(f, "%s %s %s %d %d %d %d\n", g.arc_name[i], g.node_name[g.tail[i] - 1], g.node_name[g.head[i] - 1],
                 g.arc_color[i], g.arc_width[i], g.arc_hiwidth[i], g.arc_font_size[i]);
    // "%e" keeps seven significant digits: 1.0 / 3 is written as 3.333333e-01, so a reload needn't
    // give back the identical double.
    std::fprintf(f, "%e %e %e %e %e %e %e\n", g.cost[i], g.min_cap[i], g.max_cap[i], g.length[i], g.q_weight[i],
                 g.q_origin[i], g.weight[i]);
  }
  std::fprintf(f, "****************************************\n");
  std::fprintf(f, "DESCRIPTION OF NODES:\n");
  std::fprintf(f, "NODE NAME, POSSIBLE TYPE (1 = SINK, 2 = SOURCE)\n");
  std::fprintf(f, "X, Y, COLOR, DIAMETER, BORDER, FONTSIZE\n");
  std::fprintf(f, "DEMAND\n");
  std::fprintf(f, "\n");
  for (int i = 0; i < n; ++i) {
    if (g.node_type[i] == 0) {
      std::fprintf(f, "%s\n", g.node_name[i]);
    } else {
      std::fprintf(f, "%s %d\n", g.node_name[i], g.node_type[i]);
    }
    std::fprintf(f, "%d %d %d %d %d %d\n", g.node_x[i], g.node_y[i], g.node_color[i], g.node_diameter[i],
                 g.node_border[i], g.node_font_size[i]);
    std::fprintf(f, "%e\n", g.demand[i]);
  }
  // Buffered output may fail only when it is flushed, so success is known only after the close.
  if (std::ferror(f) || !out.close()) return "write failed on " + file;
  return {};
}

}  // namespace bench
