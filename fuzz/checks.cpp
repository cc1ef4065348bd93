#include "checks.h"

#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "graphfile.h"
#include "minihost.h"

namespace fuzzcheck {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Where the inputs become files
// ---------------------------------------------------------------------------

// A directory of this process's own, in memory when the system has one, so
// that every input costs no disk write.  Removed when the process ends.
class Workspace {
 public:
  Workspace() {
    std::error_code ignored;
    const fs::path base = fs::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK | X_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    std::string pattern = (base / "graphfile-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("fuzz checks: mkdtemp");
      std::abort();
    }
    root_ = pattern;
    for (const char *sub : {"load", "again", "save", "quick", "spread"}) fs::create_directory(root_ / sub);
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  fs::path dir(const char *sub) const { return root_ / sub; }

 private:
  fs::path root_;
};

Workspace &workspace() {
  static Workspace instance;
  return instance;
}

void clear_directory(const fs::path &dir) {
  for (const auto &entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

std::vector<std::string> entries(const fs::path &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void write_bytes(const fs::path &file, const std::uint8_t *data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  if (!out) {
    std::fprintf(stderr, "fuzz checks: cannot write %s\n", file.c_str());
    std::abort();
  }
}

// A short, printable form of a text for a finding.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (const char c : text.substr(0, 120)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      out.push_back(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  out += text.size() > 120 ? "\"... (" + std::to_string(text.size()) + " bytes)" : "\"";
  return out;
}

// ---------------------------------------------------------------------------
// The graph record as the exports exchange it
// ---------------------------------------------------------------------------

constexpr int fallback_defaults[5] = {20, 2, 1, 3, 12};
constexpr const char *default_names[5] = {"default_node_diameter", "default_node_border", "default_arc_width",
                                          "default_hilited_arc_width", "default_font_size"};
constexpr const char *white_space = " \t\n\v\f\r";

struct Node {
  std::string name;
  int type = 0, x = 0, y = 0, color = 0, diameter = 0, border = 0, font_size = 0;
  double demand = 0;
};

struct Arc {
  std::string name;
  int tail = 1, head = 1, color = 0, width = 0, hiwidth = 0, font_size = 0;
  double cost = 0, min_cap = 0, max_cap = 0, length = 0, q_weight = 0, q_origin = 0, weight = 0;
};

struct Record {
  int directed = 1;
  int defaults[5] = {20, 2, 1, 3, 12};
  std::vector<Node> nodes;
  std::vector<Arc> arcs;
};

// Equal for a real that went through the file: the same sign, the same kind
// (NaN, infinite, finite), and a finite value within the rounding of seven
// significant digits plus the rounding back to the nearest double.
bool same_real(double want, double got) {
  if (std::signbit(want) != std::signbit(got)) return false;
  if (std::isnan(want) || std::isnan(got)) return std::isnan(want) && std::isnan(got);
  if (std::isinf(want) || std::isinf(got)) return want == got;
  return std::fabs(want - got) <= 5.000001e-7 * std::fabs(want) + 5e-324;
}

std::string real_text(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Adds one finding per difference, the first few only.
class Differences {
 public:
  // `exact`: reals must have the same bits, not only the same seven digits.
  Differences(Findings &findings, std::string what, bool exact = false)
      : findings_(findings), what_(std::move(what)), exact_(exact) {}
  void integer(const std::string &field, long long want, long long got) {
    if (want != got) add(field + " is " + std::to_string(got) + ", expected " + std::to_string(want));
  }
  void real(const std::string &field, double want, double got) {
    const bool same = exact_ ? std::memcmp(&want, &got, sizeof want) == 0 : same_real(want, got);
    if (!same) add(field + " is " + real_text(got) + ", expected " + real_text(want));
  }
  void text(const std::string &field, const std::string &want, const std::string &got) {
    if (want != got) add(field + " is " + shown(got) + ", expected " + shown(want));
  }

 private:
  void add(const std::string &difference) {
    if (++count_ <= 10) findings_.push_back(what_ + ": " + difference);
  }
  Findings &findings_;
  std::string what_;
  bool exact_;
  int count_ = 0;
};

void compare(const Record &want, const Record &got, const std::string &what, Findings &findings, bool exact = false) {
  Differences d(findings, what, exact);
  d.integer("directed", want.directed, got.directed);
  for (int k = 0; k < 5; ++k) d.integer(default_names[k], want.defaults[k], got.defaults[k]);
  d.integer("node count", static_cast<long long>(want.nodes.size()), static_cast<long long>(got.nodes.size()));
  d.integer("arc count", static_cast<long long>(want.arcs.size()), static_cast<long long>(got.arcs.size()));
  for (std::size_t i = 0; i < std::min(want.nodes.size(), got.nodes.size()); ++i) {
    const Node &w = want.nodes[i];
    const Node &g = got.nodes[i];
    const std::string at = "node " + std::to_string(i + 1) + " ";
    d.text(at + "name", w.name, g.name);
    d.integer(at + "type", w.type, g.type);
    d.integer(at + "x", w.x, g.x);
    d.integer(at + "y", w.y, g.y);
    d.integer(at + "color", w.color, g.color);
    d.integer(at + "diameter", w.diameter, g.diameter);
    d.integer(at + "border", w.border, g.border);
    d.integer(at + "font size", w.font_size, g.font_size);
    d.real(at + "demand", w.demand, g.demand);
  }
  for (std::size_t i = 0; i < std::min(want.arcs.size(), got.arcs.size()); ++i) {
    const Arc &w = want.arcs[i];
    const Arc &g = got.arcs[i];
    const std::string at = "arc " + std::to_string(i + 1) + " ";
    d.text(at + "name", w.name, g.name);
    d.integer(at + "tail", w.tail, g.tail);
    d.integer(at + "head", w.head, g.head);
    d.integer(at + "color", w.color, g.color);
    d.integer(at + "width", w.width, g.width);
    d.integer(at + "hiwidth", w.hiwidth, g.hiwidth);
    d.integer(at + "font size", w.font_size, g.font_size);
    d.real(at + "cost", w.cost, g.cost);
    d.real(at + "min cap", w.min_cap, g.min_cap);
    d.real(at + "max cap", w.max_cap, g.max_cap);
    d.real(at + "length", w.length, g.length);
    d.real(at + "q weight", w.q_weight, g.q_weight);
    d.real(at + "q origin", w.q_origin, g.q_origin);
    d.real(at + "weight", w.weight, g.weight);
  }
}

// The record a reader gives back for `saved`: a default of 0 reads as its
// fallback value.
Record as_read_back(Record saved) {
  for (int k = 0; k < 5; ++k) {
    if (saved.defaults[k] == 0) saved.defaults[k] = fallback_defaults[k];
  }
  return saved;
}

std::string reports_text(const std::vector<minihost::Report> &reports) {
  std::string text;
  for (const minihost::Report &r : reports) text += (text.empty() ? "" : " | ") + shown(r.text);
  return text;
}

// ---------------------------------------------------------------------------
// One loadg_ call and its outputs
// ---------------------------------------------------------------------------

constexpr int unset = -7777;

// The outputs of one load, released when the object goes: every array, the
// name entries that are not null, and the graph's name.
struct Loaded {
  char *graph_name = nullptr;
  int name_length = unset, directed = unset, node_count = unset;
  int *tail = nullptr, *head = nullptr;
  char **node_name = nullptr;
  int *node_type = nullptr, *node_x = nullptr, *node_y = nullptr, *node_color = nullptr, *node_diameter = nullptr,
      *node_border = nullptr, *node_font_size = nullptr;
  double *demand = nullptr;
  char **arc_name = nullptr;
  int *arc_color = nullptr, *arc_width = nullptr, *arc_hiwidth = nullptr, *arc_font_size = nullptr;
  double *length = nullptr, *cost = nullptr, *min_cap = nullptr, *max_cap = nullptr, *q_weight = nullptr,
         *q_origin = nullptr, *weight = nullptr;
  int defaults[5] = {unset, unset, unset, unset, unset};
  int node_count_copy = unset, arc_count = unset;
  std::vector<char> path_buffer;

  Loaded() = default;
  Loaded(const Loaded &) = delete;
  Loaded &operator=(const Loaded &) = delete;
  ~Loaded() { release(); }

  void load(const std::string &path) {
    path_buffer.assign(path.begin(), path.end());
    path_buffer.push_back('X');
    int path_length = static_cast<int>(path.size());
    loadg_(path_buffer.data(), &path_length, &graph_name, &name_length, &directed, &node_count, &tail, &head,
           &node_name, &node_type, &node_x, &node_y, &node_color, &node_diameter, &node_border, &node_font_size,
           &demand, &arc_name, &arc_color, &arc_width, &arc_hiwidth, &arc_font_size, &length, &cost, &min_cap, &max_cap,
           &q_weight, &q_origin, &weight, &defaults[0], &defaults[1], &defaults[2], &defaults[3], &defaults[4],
           &node_count_copy, &arc_count);
  }

  void release() {
    const auto release_names = [](char **&names, int count) {
      if (names == nullptr) return;
      for (int i = 0; i < count; ++i) {
        if (names[i] != nullptr) MyHeapFree(names[i], "fuzz", __LINE__);
      }
      MyHeapFree(names, "fuzz", __LINE__);
      names = nullptr;
    };
    release_names(node_name, node_count_copy);
    release_names(arc_name, arc_count);
    const auto release = [](auto *&block) {
      if (block != nullptr) MyHeapFree(block, "fuzz", __LINE__);
      block = nullptr;
    };
    release(tail);
    release(head);
    release(node_type);
    release(node_x);
    release(node_y);
    release(node_color);
    release(node_diameter);
    release(node_border);
    release(node_font_size);
    release(demand);
    release(arc_color);
    release(arc_width);
    release(arc_hiwidth);
    release(arc_font_size);
    release(length);
    release(cost);
    release(min_cap);
    release(max_cap);
    release(q_weight);
    release(q_origin);
    release(weight);
    std::free(graph_name);
    graph_name = nullptr;
  }

  // What a load that reported nothing must have handed out: a graph the
  // writer takes.  Adds a finding for each flaw; true when there is none.
  bool valid(const std::string &want_name, Findings &findings) const {
    const std::size_t before = findings.size();
    const auto flaw = [&](const std::string &text) { findings.push_back("load: " + text); };
    if (graph_name == nullptr || want_name != graph_name) flaw("graph_name is not " + shown(want_name));
    if (name_length != static_cast<int>(want_name.size())) flaw("name_length is " + std::to_string(name_length));
    if (node_count != node_count_copy) flaw("node_count and node_count_copy differ");
    if (node_count_copy < 0 || arc_count < 0) {
      flaw("negative counts " + std::to_string(node_count_copy) + " and " + std::to_string(arc_count));
      return false;
    }
    for (const void *array : {static_cast<const void *>(tail),        static_cast<const void *>(head),
                              static_cast<const void *>(node_name),   static_cast<const void *>(node_type),
                              static_cast<const void *>(node_x),      static_cast<const void *>(node_y),
                              static_cast<const void *>(node_color),  static_cast<const void *>(node_diameter),
                              static_cast<const void *>(node_border), static_cast<const void *>(node_font_size),
                              static_cast<const void *>(demand),      static_cast<const void *>(arc_name),
                              static_cast<const void *>(arc_color),   static_cast<const void *>(arc_width),
                              static_cast<const void *>(arc_hiwidth), static_cast<const void *>(arc_font_size),
                              static_cast<const void *>(length),      static_cast<const void *>(cost),
                              static_cast<const void *>(min_cap),     static_cast<const void *>(max_cap),
                              static_cast<const void *>(q_weight),    static_cast<const void *>(q_origin),
                              static_cast<const void *>(weight)}) {
      if (array == nullptr) {
        flaw("an output array is null after a load without a report");
        return false;
      }
    }
    for (int k = 0; k < 5; ++k) {
      if (defaults[k] == 0) flaw(std::string(default_names[k]) + " is 0");
    }
    const auto check_name = [&](const char *name, const std::string &what) {
      if (name == nullptr || *name == '\0') {
        flaw(what + " is missing");
        return false;
      }
      if (std::strpbrk(name, white_space) != nullptr) flaw(what + " " + shown(name) + " holds white space");
      return true;
    };
    std::set<std::string_view> seen;
    for (int i = 0; i < node_count_copy; ++i) {
      const std::string what = "node " + std::to_string(i + 1) + " name";
      if (check_name(node_name[i], what) && !seen.insert(node_name[i]).second) {
        flaw(what + " " + shown(node_name[i]) + " is a duplicate");
      }
    }
    for (int i = 0; i < arc_count; ++i) {
      const std::string what = "arc " + std::to_string(i + 1);
      check_name(arc_name[i], what + " name");
      if (tail[i] < 1 || tail[i] > node_count_copy) flaw(what + " tail " + std::to_string(tail[i]) + " out of range");
      if (head[i] < 1 || head[i] > node_count_copy) flaw(what + " head " + std::to_string(head[i]) + " out of range");
    }
    return findings.size() == before;
  }

  // Only meaningful when valid().
  Record record() const {
    Record r;
    r.directed = directed;
    std::copy(std::begin(defaults), std::end(defaults), std::begin(r.defaults));
    for (int i = 0; i < node_count_copy; ++i) {
      r.nodes.push_back({node_name[i], node_type[i], node_x[i], node_y[i], node_color[i], node_diameter[i],
                         node_border[i], node_font_size[i], demand[i]});
    }
    for (int i = 0; i < arc_count; ++i) {
      r.arcs.push_back({arc_name[i], tail[i], head[i], arc_color[i], arc_width[i], arc_hiwidth[i], arc_font_size[i],
                        cost[i], min_cap[i], max_cap[i], length[i], q_weight[i], q_origin[i], weight[i]});
    }
    return r;
  }
};

// ---------------------------------------------------------------------------
// One saveg_ call
// ---------------------------------------------------------------------------

// The 23 arrays in the order of saveg_'s arguments, and whether each has an
// element per arc (else per node).
constexpr int array_count = 23;
constexpr bool per_arc[array_count] = {true, true, false, false, false, false, false, false, false, false, false, true,
                                       true, true, true,  true,  true,  true,  true,  true,  true,  true,  true};

// How a call departs from the plain form of a record: a count that is not
// the number of elements, or one array passed as null.
struct Shape {
  bool node_count_given = false, arc_count_given = false;
  int node_count = 0, arc_count = 0;
  int null_array = -1;  // index into the arrays above, or -1
};

struct Saved {
  std::vector<minihost::Report> reports;
  std::vector<char> path_before, path_after, name_before, name_after;
  bool inputs_changed = false;
};

Saved save(const Record &r, const std::string &path, const std::string &graph_name, const Shape &shape = {}) {
  std::vector<std::string> node_texts, arc_texts;
  std::vector<int> node_ints[7],
      arc_ints[6];                           // type x y color diameter border font; tail head color width hiwidth font
  std::vector<double> demand, arc_reals[7];  // cost min_cap max_cap length q_weight q_origin weight
  for (const Node &n : r.nodes) {
    node_texts.push_back(n.name);
    int k = 0;
    for (const int v : {n.type, n.x, n.y, n.color, n.diameter, n.border, n.font_size}) node_ints[k++].push_back(v);
    demand.push_back(n.demand);
  }
  for (const Arc &a : r.arcs) {
    arc_texts.push_back(a.name);
    int k = 0;
    for (const int v : {a.tail, a.head, a.color, a.width, a.hiwidth, a.font_size}) arc_ints[k++].push_back(v);
    k = 0;
    for (const double v : {a.cost, a.min_cap, a.max_cap, a.length, a.q_weight, a.q_origin, a.weight}) {
      arc_reals[k++].push_back(v);
    }
  }
  std::vector<char *> node_names, arc_names;
  for (std::string &t : node_texts) node_names.push_back(t.data());
  for (std::string &t : arc_texts) arc_names.push_back(t.data());

  // Copies, to show that the call changed none of the caller's data.
  const auto node_texts_before = node_texts;
  const auto arc_texts_before = arc_texts;
  const auto node_names_before = node_names;
  const auto arc_names_before = arc_names;
  std::vector<std::vector<int>> ints_before(std::begin(node_ints), std::end(node_ints));
  ints_before.insert(ints_before.end(), std::begin(arc_ints), std::end(arc_ints));
  std::vector<std::vector<double>> reals_before(std::begin(arc_reals), std::end(arc_reals));
  reals_before.push_back(demand);

  Saved out;
  out.path_before.assign(path.begin(), path.end());
  out.path_before.push_back('X');
  out.name_before.assign(graph_name.begin(), graph_name.end());
  out.name_before.push_back('X');
  out.path_after = out.path_before;
  out.name_after = out.name_before;
  int path_length = static_cast<int>(path.size());
  int name_length = static_cast<int>(graph_name.size());
  int directed = r.directed;
  int node_count = shape.node_count_given ? shape.node_count : static_cast<int>(r.nodes.size());
  int arc_count = shape.arc_count_given ? shape.arc_count : static_cast<int>(r.arcs.size());
  int defaults[5];
  std::copy(std::begin(r.defaults), std::end(r.defaults), defaults);
  char **node_name_array = node_names.data();
  char **arc_name_array = arc_names.data();
  char **null_names = nullptr;

  int index = 0;
  const auto pick = [&](auto *array) { return index++ == shape.null_array ? nullptr : array; };
  int *tail = pick(arc_ints[0].data());
  int *head = pick(arc_ints[1].data());
  char ***node_name = index++ == shape.null_array ? &null_names : &node_name_array;
  int *node_type = pick(node_ints[0].data());
  int *node_x = pick(node_ints[1].data());
  int *node_y = pick(node_ints[2].data());
  int *node_color = pick(node_ints[3].data());
  int *node_diameter = pick(node_ints[4].data());
  int *node_border = pick(node_ints[5].data());
  int *node_font_size = pick(node_ints[6].data());
  double *demand_array = pick(demand.data());
  char ***arc_name = index++ == shape.null_array ? &null_names : &arc_name_array;
  int *arc_color = pick(arc_ints[2].data());
  int *arc_width = pick(arc_ints[3].data());
  int *arc_hiwidth = pick(arc_ints[4].data());
  int *arc_font_size = pick(arc_ints[5].data());
  double *length = pick(arc_reals[3].data());
  double *cost = pick(arc_reals[0].data());
  double *min_cap = pick(arc_reals[1].data());
  double *max_cap = pick(arc_reals[2].data());
  double *q_weight = pick(arc_reals[4].data());
  double *q_origin = pick(arc_reals[5].data());
  double *weight = pick(arc_reals[6].data());

  {
    minihost::Capture capture;
    saveg_(out.path_after.data(), &path_length, out.name_after.data(), &name_length, &directed, &node_count, tail, head,
           node_name, node_type, node_x, node_y, node_color, node_diameter, node_border, node_font_size, demand_array,
           arc_name, arc_color, arc_width, arc_hiwidth, arc_font_size, length, cost, min_cap, max_cap, q_weight,
           q_origin, weight, &defaults[0], &defaults[1], &defaults[2], &defaults[3], &defaults[4], &arc_count);
    out.reports = capture.reports();
  }

  std::vector<std::vector<int>> ints_after(std::begin(node_ints), std::end(node_ints));
  ints_after.insert(ints_after.end(), std::begin(arc_ints), std::end(arc_ints));
  std::vector<std::vector<double>> reals_after(std::begin(arc_reals), std::end(arc_reals));
  reals_after.push_back(demand);
  const auto same_bits = [](const std::vector<std::vector<double>> &a, const std::vector<std::vector<double>> &b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].size() != b[i].size()) return false;
      if (!a[i].empty() && std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(double)) != 0) {
        return false;
      }
    }
    return true;
  };
  out.inputs_changed = node_texts != node_texts_before || arc_texts != arc_texts_before ||
                       node_names != node_names_before || arc_names != arc_names_before || ints_after != ints_before ||
                       !same_bits(reals_after, reals_before) || node_name_array != node_names.data() ||
                       arc_name_array != arc_names.data() || null_names != nullptr;
  return out;
}

// ---------------------------------------------------------------------------
// Decoding a record from arbitrary bytes
// ---------------------------------------------------------------------------

// Reads the input from the front; past its end every byte reads as 0 and
// every name as a plain valid one, so a short input still makes a graph.
class Decoder {
 public:
  Decoder(const std::uint8_t *data, std::size_t size) : p_(data), end_(data + size) {}

  bool exhausted() const { return p_ == end_; }
  std::uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

  // Mostly small or telling values, sometimes any 32 bits.
  int integer() {
    static constexpr int special[] = {0, 1, -1, 2, 12, 20, INT_MAX, INT_MIN};
    const std::uint8_t tag = byte();
    if (tag < 8) return special[tag];
    if (tag < 128) return tag - 64;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return static_cast<int>(bits);
  }

  // Telling values (signed zeros, infinities, NaNs, the extremes, values
  // whose rounding carries), small binary fractions, or any 64 bits.
  double real() {
    static const double special[] = {0.0,
                                     -0.0,
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(),
                                     -std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::max(),
                                     -std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::min(),
                                     std::numeric_limits<double>::denorm_min(),
                                     -std::numeric_limits<double>::denorm_min(),
                                     2.0 / 3.0,
                                     0.1,
                                     1e-310,
                                     0.99999995,
                                     9.9999995e22};
    const std::uint8_t tag = byte();
    if (tag < 16) return special[tag];
    if (tag < 128) return (tag - 64) / 8.0;
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(byte()) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // Up to 23 raw bytes (white space, high bytes, empty), a plain valid name,
  // or a long one of up to six thousand bytes.
  std::string name(char kind, std::size_t index) {
    if (exhausted()) return kind + std::to_string(index);
    const std::uint8_t tag = byte();
    if (tag < 192) {
      std::string text;
      for (int i = 0; i < tag % 24; ++i) {
        const std::uint8_t c = byte();
        text.push_back(c == 0 ? '0' : static_cast<char>(c));  // a C string ends at a NUL
      }
      return text;
    }
    if (tag < 250) return kind + std::to_string(index);
    return std::string(static_cast<std::size_t>(tag - 249) * 1000, kind) + std::to_string(index);
  }

  // Mostly a node of the graph, sometimes any integer.
  int node_ref(int nodes) {
    const std::uint8_t tag = byte();
    if (tag < 240) return nodes > 0 ? tag % nodes + 1 : 1;
    return integer();
  }

 private:
  const std::uint8_t *p_;
  const std::uint8_t *end_;
};

struct Decoded {
  Record record;
  Shape shape;
  int path_form = 0;  // 0: ".../g.graph", 1: ".../g", 2: the directory and the graph name "g"
};

Decoded decode(const std::uint8_t *data, std::size_t size) {
  Decoder in(data, size);
  Decoded d;
  d.path_form = in.byte() % 3;
  const std::uint8_t mode = in.byte();
  d.record.directed = in.integer();
  for (int &v : d.record.defaults) v = in.integer();
  const int nodes = in.byte() % 41;
  const int arcs = in.byte() % 61;
  for (int i = 0; i < nodes; ++i) {
    Node n;
    n.name = in.name('n', static_cast<std::size_t>(i));
    n.type = in.integer();
    n.x = in.integer();
    n.y = in.integer();
    n.color = in.integer();
    n.diameter = in.integer();
    n.border = in.integer();
    n.font_size = in.integer();
    n.demand = in.real();
    d.record.nodes.push_back(std::move(n));
  }
  for (int i = 0; i < arcs; ++i) {
    Arc a;
    a.name = in.name('a', static_cast<std::size_t>(i));
    a.tail = in.node_ref(nodes);
    a.head = in.node_ref(nodes);
    a.color = in.integer();
    a.width = in.integer();
    a.hiwidth = in.integer();
    a.font_size = in.integer();
    a.cost = in.real();
    a.min_cap = in.real();
    a.max_cap = in.real();
    a.length = in.real();
    a.q_weight = in.real();
    a.q_origin = in.real();
    a.weight = in.real();
    d.record.arcs.push_back(std::move(a));
  }
  const std::uint8_t extra = in.byte();
  switch (mode) {
    case 0xF0:
      d.shape.node_count_given = true;
      d.shape.node_count = -1 - extra;
      break;
    case 0xF1:
      d.shape.arc_count_given = true;
      d.shape.arc_count = -1 - extra;
      break;
    case 0xF2:
      d.shape.node_count_given = true;
      d.shape.node_count = INT_MIN;
      break;
    case 0xF3:
      d.shape.arc_count_given = true;
      d.shape.arc_count = INT_MIN;
      break;
    case 0xF4:
      d.shape.null_array = extra % array_count;
      break;
    default:
      break;
  }
  return d;
}

// Why the reader could not take the record back, or "" when it could: what
// the writer must refuse.
std::string unreadable(const Decoded &d) {
  const Record &r = d.record;
  const int nodes = static_cast<int>(r.nodes.size());
  const int arcs = static_cast<int>(r.arcs.size());
  if (d.shape.node_count_given && d.shape.node_count < 0) return "negative node count";
  if (d.shape.arc_count_given && d.shape.arc_count < 0) return "negative arc count";
  if (d.shape.null_array >= 0 && (per_arc[d.shape.null_array] ? arcs : nodes) > 0) return "a null array";
  const auto bad_name = [](const std::string &name) {
    return name.empty() || name.find_first_of(white_space) != std::string::npos;
  };
  std::set<std::string> seen;
  for (const Node &n : r.nodes) {
    if (bad_name(n.name)) return "node name " + shown(n.name);
    if (!seen.insert(n.name).second) return "duplicated node " + shown(n.name);
  }
  for (const Arc &a : r.arcs) {
    if (bad_name(a.name)) return "arc name " + shown(a.name);
    if (a.tail < 1 || a.tail > nodes || a.head < 1 || a.head > nodes) return "arc end out of range";
  }
  return "";
}

// Leaves a finding when the host heap does not hold what it held before, or
// when a release was given a pointer that was never handed out.
class HeapGuard {
 public:
  HeapGuard() : blocks_(minihost::live_total().blocks), bad_frees_(minihost::bad_frees()) {}
  void check(const char *what, Findings &findings) const {
    const std::size_t blocks = minihost::live_total().blocks;
    if (blocks != blocks_) {
      findings.push_back(std::string(what) + ": " + std::to_string(static_cast<long long>(blocks - blocks_)) +
                         " host-heap blocks alive after every output was released");
    }
    if (minihost::bad_frees() != bad_frees_) {
      findings.push_back(std::string(what) +
                         ": releasing the outputs freed pointers never handed out (name entries not null?)");
    }
  }

 private:
  std::size_t blocks_;
  std::size_t bad_frees_;
};

// Saves `record` and loads it back, expecting no report from either and the
// same record, as a reader gives it.
void save_and_reload(const Record &record, const fs::path &dir, const std::string &what, Findings &findings) {
  clear_directory(dir);
  const Saved saved = save(record, (dir / "g.graph").string(), "g");
  if (!saved.reports.empty()) {
    findings.push_back(what + ": saving it was refused: " + reports_text(saved.reports));
    return;
  }
  minihost::Capture capture;
  Loaded again;
  again.load((dir / "g").string());
  if (!capture.reports().empty()) {
    findings.push_back(what + ": loading the saved file reported " + reports_text(capture.reports()));
    return;
  }
  if (again.valid("g", findings)) compare(as_read_back(record), again.record(), what, findings);
}

// ---------------------------------------------------------------------------
// Name exports
// ---------------------------------------------------------------------------

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A result of my_dirname or StripGraph must be the one block its call took,
// tagged "files", of exactly `length` plus one bytes: my_dirname's holds its
// result, StripGraph's is as long as its argument, as hosts size it.  No
// result, no block.
void check_result_block(const minihost::Recorder &recorder, const char *result, std::size_t length,
                        const std::string &what, Findings &findings) {
  const auto &events = recorder.events();
  if (result == nullptr) {
    if (!events.empty()) findings.push_back(what + ": no result, but the call took or released host-heap blocks");
    return;
  }
  if (events.size() != 1 || events[0].kind != minihost::HeapEvent::Kind::alloc) {
    findings.push_back(what + ": " + std::to_string(events.size()) + " heap events for one result");
    return;
  }
  const minihost::HeapEvent &e = events[0];
  if (e.block != result) findings.push_back(what + ": the result is not the block the call took");
  if (e.size != length + 1) {
    findings.push_back(what + ": a block of " + std::to_string(e.size) + " bytes, expected " +
                       std::to_string(length + 1));
  }
  if (e.unit != "files") findings.push_back(what + ": block tagged " + shown(e.unit));
}

void check_strip_graph(char *name, const std::string &what, Findings &findings) {
  const std::string text(name);
  minihost::Recorder recorder;
  char *result = StripGraph(name);
  if (result == nullptr) {
    findings.push_back(what + ": StripGraph of " + shown(text) + " returned null");
  } else {
    constexpr std::string_view suffix = ".graph";
    const bool strip = text.size() > suffix.size() && text.ends_with(suffix);
    const std::string want = strip ? text.substr(0, text.size() - suffix.size()) : text;
    if (want != result) {
      findings.push_back(what + ": StripGraph of " + shown(text) + " is " + shown(result) + ", expected " +
                         shown(want));
    }
  }
  check_result_block(recorder, result, text.size(), what + ": StripGraph", findings);
  if (result != nullptr) MyHeapFree(result, "fuzz", __LINE__);
}

}  // namespace

// ---------------------------------------------------------------------------
// The checks
// ---------------------------------------------------------------------------

Findings check_load(const std::uint8_t *data, std::size_t size) {
  Findings findings;
  const fs::path dir = workspace().dir("load");
  write_bytes(dir / "g.graph", data, size);
  std::optional<Record> loaded;
  const HeapGuard heap;
  {
    minihost::Capture capture;
    Loaded out;
    const std::string path = (dir / "g").string();
    out.load(path);
    const auto &reports = capture.reports();
    if (reports.size() > 1)
      findings.push_back("load: " + std::to_string(reports.size()) + " reports: " + reports_text(reports));
    for (const minihost::Report &r : reports) {
      if (r.via != minihost::Report::Via::cerro || !r.text.starts_with("Bad graph file.")) {
        findings.push_back("load: a file that opens is reported as " + shown(r.text) + ", not as a bad graph file");
      }
    }
    if (out.path_buffer.size() != path.size() + 1 || out.path_buffer.back() != '\0' ||
        !std::equal(path.begin(), path.end(), out.path_buffer.begin())) {
      findings.push_back("load: the path buffer does not hold the path and its NUL at path_length");
    }
    if (reports.empty() && out.valid("g", findings)) loaded = out.record();
  }
  heap.check("load", findings);
  if (loaded) save_and_reload(*loaded, workspace().dir("again"), "load, save and load again", findings);
  return findings;
}

namespace {

// What one load of `bytes` gave: its reports, and the record when it made none.
struct Outcome {
  std::vector<std::string> reports;
  std::optional<Record> record;
};

Outcome load_outcome(const fs::path &dir, std::string_view bytes, Findings &findings) {
  write_bytes(dir / "g.graph", reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
  Outcome outcome;
  minihost::Capture capture;
  Loaded out;
  out.load((dir / "g").string());
  for (const minihost::Report &r : capture.reports()) outcome.reports.push_back(r.text);
  if (outcome.reports.empty() && out.valid("g", findings)) outcome.record = out.record();
  return outcome;
}

}  // namespace

Findings check_quick(const std::uint8_t *data, std::size_t size) {
  Findings findings;
  const std::string_view as_given(reinterpret_cast<const char *>(data), size);
  std::string spread;
  for (const char c : as_given) {
    spread.push_back(c);
    if (c == ' ') spread.push_back(' ');
  }
  const HeapGuard heap;
  const Outcome quick = load_outcome(workspace().dir("quick"), as_given, findings);
  const Outcome line_by_line = load_outcome(workspace().dir("spread"), spread, findings);
  heap.check("quick", findings);
  if (quick.reports != line_by_line.reports) {
    findings.push_back("quick: the file as given is reported as " +
                       (quick.reports.empty() ? std::string("nothing") : shown(quick.reports.front())) +
                       ", with its blanks doubled as " +
                       (line_by_line.reports.empty() ? std::string("nothing") : shown(line_by_line.reports.front())));
  } else if (quick.record && line_by_line.record) {
    compare(*line_by_line.record, *quick.record, "quick: the file as given against its blanks doubled", findings, true);
  }
  return findings;
}

Findings check_names(const std::uint8_t *data, std::size_t size) {
  Findings findings;
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) text.push_back(static_cast<char>(data[i]));
  }
  const std::vector<char> original(text.c_str(), text.c_str() + text.size() + 1);
  std::vector<char> argument = original;
  char *const start = argument.data();
  const std::size_t last = text.find_last_of("/\\");
  const bool has_separator = last != std::string::npos;
  const std::size_t files_before = minihost::live("files").blocks;

  // The file-name part begins after the last separator of either kind, else
  // after a drive prefix, else at the start.
  char *base = my_basename(start);
  const bool drive = !has_separator && text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':';
  const std::size_t want_base = has_separator ? last + 1 : drive ? 2 : 0;
  if (base < start || base > start + text.size()) {
    findings.push_back("my_basename of " + shown(text) + ": the result is not inside the argument");
    base = nullptr;
  } else if (static_cast<std::size_t>(base - start) != want_base) {
    findings.push_back("my_basename of " + shown(text) + " begins at " + std::to_string(base - start) + ", expected " +
                       std::to_string(want_base));
  }
  if (my_basename(nullptr) != nullptr) findings.push_back("my_basename of null is not null");

  {
    minihost::Recorder recorder;
    char *dir = my_dirname(start);
    const std::string what = "my_dirname of " + shown(text);
    if (text.size() > 1024 || !has_separator) {
      if (dir != nullptr) findings.push_back(what + ": a result for a path without a directory part or too long");
    } else if (dir == nullptr) {
      findings.push_back(what + ": null for a path with a separator");
    } else {
      const std::string got(dir);
      if (got != text.substr(0, last)) findings.push_back(what + " is " + shown(got));
      if (base != nullptr && base != start + got.size() + 1) {
        findings.push_back(what + ": the directory and file-name parts do not meet at one separator");
      }
    }
    check_result_block(recorder, dir, dir != nullptr ? std::strlen(dir) : 0, what, findings);
    if (dir != nullptr) MyHeapFree(dir, "fuzz", __LINE__);
  }

  check_strip_graph(start, "the whole argument", findings);
  if (base != nullptr) check_strip_graph(base, "the file-name part", findings);

  if (argument != original) findings.push_back("the name exports wrote into their argument " + shown(text));
  if (minihost::live("files").blocks != files_before) findings.push_back("\"files\" blocks left alive");
  return findings;
}

Findings check_roundtrip(const std::uint8_t *data, std::size_t size) {
  Findings findings;
  const Decoded d = decode(data, size);
  const fs::path dir = workspace().dir("save");
  clear_directory(dir);
  const std::string why_unreadable = unreadable(d);
  const std::string path = d.path_form == 2 ? dir.string() : (dir / (d.path_form == 0 ? "g.graph" : "g")).string();
  // A file path names the file itself: the graph's name plays no part.
  const std::string graph_name = d.path_form == 2 ? "g" : "other";

  const HeapGuard heap;
  const Saved saved = save(d.record, path, graph_name, d.shape);
  if (saved.inputs_changed) findings.push_back("save: the caller's arrays or names changed");
  const std::vector<std::string> written = entries(dir);
  if (!why_unreadable.empty()) {
    const std::string what = "save of a record with " + why_unreadable;
    if (saved.reports.size() != 1) {
      findings.push_back(what + ": " + std::to_string(saved.reports.size()) + " reports instead of one refusal");
    }
    if (!written.empty()) findings.push_back(what + ": refused, but " + shown(written.front()) + " was written");
    if (saved.path_after != saved.path_before || saved.name_after != saved.name_before) {
      findings.push_back(what + ": refused, but the path or name buffer was written");
    }
  } else {
    std::vector<char> path_terminated = saved.path_before;
    path_terminated.back() = '\0';
    std::vector<char> name_terminated = saved.name_before;
    name_terminated.back() = '\0';
    if (!saved.reports.empty()) {
      findings.push_back("save of a readable record reported " + reports_text(saved.reports));
    } else if (written != std::vector<std::string>{"g.graph"}) {
      findings.push_back("save of a readable record left " + std::to_string(written.size()) +
                         " entries, not just g.graph");
    } else {
      minihost::Capture capture;
      Loaded back;
      back.load((dir / "g").string());
      if (!capture.reports().empty()) {
        findings.push_back("load of a saved record reported " + reports_text(capture.reports()));
      } else if (back.valid("g", findings)) {
        compare(as_read_back(d.record), back.record(), "save and load", findings);
      }
    }
    if (saved.path_after != path_terminated || saved.name_after != name_terminated) {
      findings.push_back("save: the NULs are not at the path and name lengths");
    }
  }
  heap.check("save and load", findings);
  return findings;
}

Check check_named(std::string_view target) {
  if (target == "load") return check_load;
  if (target == "names") return check_names;
  if (target == "roundtrip") return check_roundtrip;
  if (target == "quick") return check_quick;
  return nullptr;
}

const std::vector<std::string> &target_names() {
  static const std::vector<std::string> names = {"load", "names", "roundtrip", "quick"};
  return names;
}

void abort_on(const Findings &findings, const char *target) {
  if (findings.empty()) return;
  std::fprintf(stderr, "\n== fuzz target %s: %zu broken contract(s)\n", target, findings.size());
  for (const std::string &f : findings) std::fprintf(stderr, "  - %s\n", f.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzzcheck
