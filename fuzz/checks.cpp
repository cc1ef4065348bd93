#include "checks.h"

#include <locale.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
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

#include "client/client.h"
#include "fuzz/workspace.h"
#include "graphfile.h"
#include "minihost.h"
#include "tests/support/environment_setting.h"

#if defined(_WIN32)
// MinGW's own strtod (C99: hexadecimal reals).
extern "C" double __mingw_strtod(const char *text, char **stop);
#endif

namespace fuzzcheck {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Where the inputs become files
// ---------------------------------------------------------------------------

Workspace &workspace() {
  static Workspace instance("graphfile-fuzz", {"load", "again", "save", "quick", "spread", "threads"});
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
    std::fprintf(stderr, "fuzz checks: cannot write %s\n", file.string().c_str());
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

// The five defaults of a graph, in the order of default_names.
std::array<int *, 5> defaults_of(gfclient::Graph &g) {
  return {&g.default_node_diameter, &g.default_node_border, &g.default_arc_width, &g.default_hilited_arc_width,
          &g.default_font_size};
}
std::array<int, 5> defaults_of(const gfclient::Graph &g) {
  return {g.default_node_diameter, g.default_node_border, g.default_arc_width, g.default_hilited_arc_width,
          g.default_font_size};
}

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

void compare(const gfclient::Graph &want, const gfclient::Graph &got, const std::string &what, Findings &findings,
             bool exact = false) {
  Differences d(findings, what, exact);
  d.integer("directed", want.directed, got.directed);
  for (int k = 0; k < 5; ++k) d.integer(default_names[k], defaults_of(want)[k], defaults_of(got)[k]);
  d.integer("node count", want.node_count(), got.node_count());
  d.integer("arc count", want.arc_count(), got.arc_count());
  for (std::size_t i = 0; i < std::min(want.node_name.size(), got.node_name.size()); ++i) {
    const std::string at = "node " + std::to_string(i + 1) + " ";
    d.text(at + "name", want.node_name[i], got.node_name[i]);
    d.integer(at + "type", want.node_type[i], got.node_type[i]);
    d.integer(at + "x", want.node_x[i], got.node_x[i]);
    d.integer(at + "y", want.node_y[i], got.node_y[i]);
    d.integer(at + "color", want.node_color[i], got.node_color[i]);
    d.integer(at + "diameter", want.node_diameter[i], got.node_diameter[i]);
    d.integer(at + "border", want.node_border[i], got.node_border[i]);
    d.integer(at + "font size", want.node_font_size[i], got.node_font_size[i]);
    d.real(at + "demand", want.demand[i], got.demand[i]);
  }
  for (std::size_t i = 0; i < std::min(want.arc_name.size(), got.arc_name.size()); ++i) {
    const std::string at = "arc " + std::to_string(i + 1) + " ";
    d.text(at + "name", want.arc_name[i], got.arc_name[i]);
    d.integer(at + "tail", want.tail[i], got.tail[i]);
    d.integer(at + "head", want.head[i], got.head[i]);
    d.integer(at + "color", want.arc_color[i], got.arc_color[i]);
    d.integer(at + "width", want.arc_width[i], got.arc_width[i]);
    d.integer(at + "hiwidth", want.arc_hiwidth[i], got.arc_hiwidth[i]);
    d.integer(at + "font size", want.arc_font_size[i], got.arc_font_size[i]);
    d.real(at + "cost", want.cost[i], got.cost[i]);
    d.real(at + "min cap", want.min_cap[i], got.min_cap[i]);
    d.real(at + "max cap", want.max_cap[i], got.max_cap[i]);
    d.real(at + "length", want.length[i], got.length[i]);
    d.real(at + "q weight", want.q_weight[i], got.q_weight[i]);
    d.real(at + "q origin", want.q_origin[i], got.q_origin[i]);
    d.real(at + "weight", want.weight[i], got.weight[i]);
  }
}

// The graph a reader gives back for `saved`: a default of 0 reads as its
// fallback value.
gfclient::Graph as_read_back(gfclient::Graph saved) {
  const std::array<int *, 5> defaults = defaults_of(saved);
  for (int k = 0; k < 5; ++k) {
    if (*defaults[k] == 0) *defaults[k] = fallback_defaults[k];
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

// One load of `path`: every integer output starts at gfclient::unset and
// every pointer at null; the outputs are released when the result goes.
gfclient::Loaded load(const std::string &path) {
  return gfclient::load(path, {.preset = gfclient::Preset::sentinel, .unit = "fuzz"});
}

// What a load that reported nothing must have handed out: a graph the
// writer takes.  Adds a finding for each flaw; true when there is none.
bool valid(const gfclient::LoadOutputs &o, const std::string &want_name, Findings &findings) {
  const std::size_t before = findings.size();
  const auto flaw = [&](const std::string &text) { findings.push_back("load: " + text); };
  if (o.graph_name == nullptr || want_name != o.graph_name) flaw("graph_name is not " + shown(want_name));
  if (o.name_length != static_cast<int>(want_name.size())) flaw("name_length is " + std::to_string(o.name_length));
  if (o.node_count != o.node_count_copy) flaw("node_count and node_count_copy differ");
  if (o.node_count_copy < 0 || o.arc_count < 0) {
    flaw("negative counts " + std::to_string(o.node_count_copy) + " and " + std::to_string(o.arc_count));
    return false;
  }
  for (const void *array : gfclient::arrays(o)) {
    if (array == nullptr) {
      flaw("an output array is null after a load without a report");
      return false;
    }
  }
  const int defaults[5] = {o.default_node_diameter, o.default_node_border, o.default_arc_width,
                           o.default_hilited_arc_width, o.default_font_size};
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
  for (int i = 0; i < o.node_count_copy; ++i) {
    const std::string what = "node " + std::to_string(i + 1) + " name";
    if (check_name(o.node_name[i], what) && !seen.insert(o.node_name[i]).second) {
      flaw(what + " " + shown(o.node_name[i]) + " is a duplicate");
    }
  }
  for (int i = 0; i < o.arc_count; ++i) {
    const std::string what = "arc " + std::to_string(i + 1);
    check_name(o.arc_name[i], what + " name");
    if (o.tail[i] < 1 || o.tail[i] > o.node_count_copy) {
      flaw(what + " tail " + std::to_string(o.tail[i]) + " out of range");
    }
    if (o.head[i] < 1 || o.head[i] > o.node_count_copy) {
      flaw(what + " head " + std::to_string(o.head[i]) + " out of range");
    }
  }
  return findings.size() == before;
}

// ---------------------------------------------------------------------------
// The number fields of a loaded file, read again the C library's way
// ---------------------------------------------------------------------------

// The lines of a file, each without its line feed; a last line without one
// counts too.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t feed = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return lines;
}

// The fields of a line, split at white space.
std::vector<std::string> fields_of(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    start = line.find_first_not_of(white_space, start);
    if (start == std::string_view::npos) return fields;
    const std::size_t end = std::min(line.find_first_of(white_space, start), line.size());
    fields.emplace_back(line.substr(start, end - start));
    start = end;
  }
}

// Checks each number field of a file that loaded without a report: every
// one that a line holds (up to its last field; more text is not read) must
// be wholly a number as strtol or the C locale's strtod reads it, and the
// record must hold that number.  A field a line leaves off must hold its
// fallback.  So a token read in part, or split into two numbers, or a word
// where a number stands, cannot load unnoticed.
class NumberFields {
 public:
#if defined(_WIN32)
  NumberFields(std::string_view text, Findings &findings) : lines_(lines_of(text)), findings_(findings) {}
#else
  NumberFields(std::string_view text, Findings &findings)
      : lines_(lines_of(text)),
        findings_(findings),
        c_locale_(::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
  ~NumberFields() {
    ::freelocale(c_locale_);
  }
#endif
  NumberFields(const NumberFields &) = delete;
  NumberFields &operator=(const NumberFields &) = delete;

  void check(const gfclient::Graph &g) {
    const int a = g.arc_count();
    const int n = g.node_count();
    const std::array<int, 5> defaults = defaults_of(g);
    integer(2, 0, 0, g.directed, true);
    for (int k = 0; k < 5; ++k)
      integer(2, k + 1, fallback_defaults[k], defaults[static_cast<std::size_t>(k)], false, true);
    integer(4, 0, 0, a, true);
    integer(6, 0, 0, n, true);
    for (int i = 0; i < a && count_ < 10; ++i) {
      const long long line = 12 + 2LL * i;
      const int ints[] = {g.arc_color[i], g.arc_width[i], g.arc_hiwidth[i], g.arc_font_size[i]};
      for (int k = 0; k < 4; ++k) integer(line, 3 + k, 0, ints[k]);
      const double reals[] = {g.cost[i],     g.min_cap[i],  g.max_cap[i], g.length[i],
                              g.q_weight[i], g.q_origin[i], g.weight[i]};
      for (int k = 0; k < 7; ++k) real(line + 1, k, reals[k]);
    }
    for (int j = 0; j < n && count_ < 10; ++j) {
      const long long line = 18 + 2LL * a + 3LL * j;
      integer(line, 1, 0, g.node_type[j]);
      const int ints[] = {g.node_x[j],        g.node_y[j],      g.node_color[j],
                          g.node_diameter[j], g.node_border[j], g.node_font_size[j]};
      for (int k = 0; k < 6; ++k) integer(line + 1, k, 0, ints[k]);
      real(line + 2, 0, g.demand[j]);
    }
  }

 private:
  // Field k (from 0) of line `number` (from 1), or null when the line
  // leaves it off.
  const std::string *field(long long number, int k) {
    if (number < 1 || number > static_cast<long long>(lines_.size())) {
      flaw(number, "is missing from a file that loaded");
      return nullptr;
    }
    if (number != cached_) {
      fields_ = fields_of(lines_[static_cast<std::size_t>(number - 1)]);
      cached_ = number;
    }
    return static_cast<std::size_t>(k) < fields_.size() ? &fields_[static_cast<std::size_t>(k)] : nullptr;
  }

  // An integer field: `fallback` when left off (an error when `required`),
  // and a read 0 gives the fallback too when `zero_is_fallback`.
  void integer(long long number, int k, int fallback, int got, bool required = false, bool zero_is_fallback = false) {
    const std::string *text = field(number, k);
    long long want = fallback;
    if (text == nullptr) {
      if (required) flaw(number, "field " + std::to_string(k + 1) + " is missing from a file that loaded");
    } else {
      char *end = nullptr;
      errno = 0;
      const long long value = std::strtoll(text->c_str(), &end, 10);
      if (end != text->c_str() + text->size() || errno != 0 || value < INT_MIN || value > INT_MAX) {
        flaw(number, "field " + shown(*text) + " is not wholly an integer, yet the file loaded");
        return;
      }
      want = value == 0 && zero_is_fallback ? fallback : value;
    }
    if (got != want) {
      flaw(number, "field " + std::to_string(k + 1) + " loaded as " + std::to_string(got) + ", the file says " +
                       std::to_string(want));
    }
  }

  void real(long long number, int k, double got) {
    const std::string *text = field(number, k);
    if (text == nullptr) {
      flaw(number, "real " + std::to_string(k + 1) + " is missing from a file that loaded");
      return;
    }
    char *end = nullptr;
    const double want = c_strtod(text->c_str(), &end);
    if (end != text->c_str() + text->size()) {
      flaw(number, "field " + shown(*text) + " is not wholly a real, yet the file loaded");
      return;
    }
    const bool same = std::isnan(want) ? std::isnan(got) && std::signbit(got) == std::signbit(want)
                                       : std::memcmp(&want, &got, sizeof want) == 0;
    if (!same) flaw(number, "field " + shown(*text) + " loaded as " + real_text(got));
  }

  void flaw(long long number, const std::string &what) {
    if (++count_ <= 10) findings_.push_back("load: line " + std::to_string(number) + ": " + what);
  }

  // strtod in the C locale, whatever the process's.
  double c_strtod(const char *text, char **end) const {
#if defined(_WIN32)
    // MinGW's, which reads hexadecimal reals (msvcrt's does not), with a C
    // locale of this thread's own for the call.
    const int per_thread = ::_configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    const double value = ::__mingw_strtod(text, end);
    std::setlocale(LC_NUMERIC, previous.c_str());
    ::_configthreadlocale(per_thread);
    return value;
#else
    return ::strtod_l(text, end, c_locale_);
#endif
  }

  std::vector<std::string_view> lines_;
  Findings &findings_;
#if !defined(_WIN32)
  locale_t c_locale_;
#endif
  long long cached_ = 0;
  std::vector<std::string> fields_;
  int count_ = 0;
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

// The same graph to the bit: names, integers, and reals by their bits.
bool same_bits(const gfclient::Graph &a, const gfclient::Graph &b) {
  const auto reals = [](const gfclient::Graph &g) {
    return std::array{&g.demand, &g.cost, &g.min_cap, &g.max_cap, &g.length, &g.q_weight, &g.q_origin, &g.weight};
  };
  const auto ints = [](const gfclient::Graph &g) {
    return std::array{&g.node_type,   &g.node_x,         &g.node_y,       &g.node_color, &g.node_diameter,
                      &g.node_border, &g.node_font_size, &g.tail,         &g.head,       &g.arc_color,
                      &g.arc_width,   &g.arc_hiwidth,    &g.arc_font_size};
  };
  for (std::size_t k = 0; k < reals(a).size(); ++k) {
    const std::vector<double> &x = *reals(a)[k], &y = *reals(b)[k];
    if (x.size() != y.size() || (!x.empty() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) != 0)) {
      return false;
    }
  }
  for (std::size_t k = 0; k < ints(a).size(); ++k) {
    if (*ints(a)[k] != *ints(b)[k]) return false;
  }
  return a.node_name == b.node_name && a.arc_name == b.arc_name;
}

Saved save(const gfclient::Graph &r, const std::string &path, const std::string &graph_name, const Shape &shape = {}) {
  gfclient::Graph g = r;  // the caller's data, which the call must leave as it is
  const gfclient::GraphArrays arrays(g);
  const gfclient::LoadOutputs pointers = arrays.outputs();
  gfclient::GraphView v = arrays.view();
  if (shape.node_count_given) v.node_count = shape.node_count;
  if (shape.arc_count_given) v.arc_count = shape.arc_count;
  char **null_names = nullptr;
  int index = 0;
  const auto pick = [&](auto *&array) {
    if (index++ == shape.null_array) array = nullptr;
  };
  const auto pick_names = [&](char ***&names) {
    if (index++ == shape.null_array) names = &null_names;
  };
  pick(v.tail);
  pick(v.head);
  pick_names(v.node_name);
  for (int **array :
       {&v.node_type, &v.node_x, &v.node_y, &v.node_color, &v.node_diameter, &v.node_border, &v.node_font_size}) {
    pick(*array);
  }
  pick(v.demand);
  pick_names(v.arc_name);
  for (int **array : {&v.arc_color, &v.arc_width, &v.arc_hiwidth, &v.arc_font_size}) pick(*array);
  for (double **array : {&v.length, &v.cost, &v.min_cap, &v.max_cap, &v.q_weight, &v.q_origin, &v.weight}) {
    pick(*array);
  }

  Saved out;
  out.path_before = gfclient::Text(path).bytes();
  out.name_before = gfclient::Text(graph_name).bytes();
  {
    minihost::Capture capture;
    gfclient::SaveBuffers buffers = gfclient::save(v, path, graph_name);
    out.reports = capture.reports();
    out.path_after = std::move(buffers.path);
    out.name_after = std::move(buffers.graph_name);
  }

  const auto same_entries = [](char *const *names, const std::vector<std::string> &texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (names[i] != texts[i].data()) return false;
    }
    return true;
  };
  out.inputs_changed = !same_bits(g, r) || arrays.outputs().node_name != pointers.node_name ||
                       arrays.outputs().arc_name != pointers.arc_name ||
                       !same_entries(pointers.node_name, g.node_name) || !same_entries(pointers.arc_name, g.arc_name) ||
                       null_names != nullptr;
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
  gfclient::Graph record;
  Shape shape;
  int path_form = 0;  // 0: ".../g.graph", 1: ".../g", 2: the directory and the graph name "g"
};

Decoded decode(const std::uint8_t *data, std::size_t size) {
  Decoder in(data, size);
  Decoded d;
  d.path_form = in.byte() % 3;
  const std::uint8_t mode = in.byte();
  d.record.directed = in.integer();
  for (int *v : defaults_of(d.record)) *v = in.integer();
  const int nodes = in.byte() % 41;
  const int arcs = in.byte() % 61;
  // Every field read in its turn: each declarator is sequenced before the next.
  for (int i = 0; i < nodes; ++i) {
    std::string name = in.name('n', static_cast<std::size_t>(i));
    const int type = in.integer(), x = in.integer(), y = in.integer(), color = in.integer(), diameter = in.integer(),
              border = in.integer(), font_size = in.integer();
    const double demand = in.real();
    d.record.add_node(std::move(name), type, x, y, color, diameter, border, font_size, demand);
  }
  for (int i = 0; i < arcs; ++i) {
    std::string name = in.name('a', static_cast<std::size_t>(i));
    const int tail = in.node_ref(nodes), head = in.node_ref(nodes);
    const int color = in.integer(), width = in.integer(), hiwidth = in.integer(), font_size = in.integer();
    const double cost = in.real(), min_cap = in.real(), max_cap = in.real(), length = in.real(), q_weight = in.real(),
                 q_origin = in.real(), weight = in.real();
    d.record.add_arc(std::move(name), tail, head, color, width, hiwidth, font_size, cost, min_cap, max_cap, length,
                     q_weight, q_origin, weight);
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
  const gfclient::Graph &r = d.record;
  const int nodes = r.node_count();
  const int arcs = r.arc_count();
  if (d.shape.node_count_given && d.shape.node_count < 0) return "negative node count";
  if (d.shape.arc_count_given && d.shape.arc_count < 0) return "negative arc count";
  if (d.shape.null_array >= 0 && (per_arc[d.shape.null_array] ? arcs : nodes) > 0) return "a null array";
  const auto bad_name = [](const std::string &name) {
    return name.empty() || name.find_first_of(white_space) != std::string::npos;
  };
  std::set<std::string> seen;
  for (const std::string &name : r.node_name) {
    if (bad_name(name)) return "node name " + shown(name);
    if (!seen.insert(name).second) return "duplicated node " + shown(name);
  }
  for (std::size_t i = 0; i < r.arc_name.size(); ++i) {
    if (bad_name(r.arc_name[i])) return "arc name " + shown(r.arc_name[i]);
    if (r.tail[i] < 1 || r.tail[i] > nodes || r.head[i] < 1 || r.head[i] > nodes) return "arc end out of range";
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
void save_and_reload(const gfclient::Graph &record, const fs::path &dir, const std::string &what, Findings &findings) {
  clear_directory(dir);
  const Saved saved = save(record, (dir / "g.graph").string(), "g");
  if (!saved.reports.empty()) {
    findings.push_back(what + ": saving it was refused: " + reports_text(saved.reports));
    return;
  }
  minihost::Capture capture;
  const gfclient::Loaded again = load((dir / "g").string());
  if (!capture.reports().empty()) {
    findings.push_back(what + ": loading the saved file reported " + reports_text(capture.reports()));
    return;
  }
  if (valid(again, "g", findings)) compare(as_read_back(record), again.graph(), what, findings);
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

// The host-heap bytes a load may ask for at most, whatever the file: its
// arrays take at most 44 bytes a node and 88 an arc, against the 5 and 20
// bytes of the densest file; with the name copies and the name check's
// sorted copy, under 11 times the file's size.  The constant is for the
// wide file name and mode.
std::size_t heap_bound(std::size_t file_size) {
  return 11 * file_size + 4096;
}

}  // namespace

// ---------------------------------------------------------------------------
// The checks
// ---------------------------------------------------------------------------

Findings check_load(const std::uint8_t *data, std::size_t size) {
  Findings findings;
  const fs::path dir = workspace().dir("load");
  write_bytes(dir / "g.graph", data, size);
  std::optional<gfclient::Graph> loaded;
  const HeapGuard heap;
  {
    minihost::Capture capture;
    const std::string path = (dir / "g").string();
    minihost::Recorder recorder;
    const gfclient::Loaded out = load(path);
    std::size_t asked = 0;
    for (const minihost::HeapEvent &e : recorder.events()) {
      if (e.kind == minihost::HeapEvent::Kind::alloc) asked += e.size;
    }
    if (asked > heap_bound(size)) {
      findings.push_back("load: a file of " + std::to_string(size) + " bytes made the load ask the host heap for " +
                         std::to_string(asked) + " bytes");
    }
    const auto &reports = capture.reports();
    if (reports.size() > 1)
      findings.push_back("load: " + std::to_string(reports.size()) + " reports: " + reports_text(reports));
    for (const minihost::Report &r : reports) {
      if (r.via != minihost::Report::Via::cerro || !r.text.starts_with("Bad graph file.")) {
        findings.push_back("load: a file that opens is reported as " + shown(r.text) + ", not as a bad graph file");
      }
    }
    if (out.path_storage != gfclient::Text::bytes(path, '\0', false)) {
      findings.push_back("load: the path buffer does not hold the path and its NUL at path_length");
    }
    if (reports.empty() && valid(out, "g", findings)) loaded = out.graph();
  }
  heap.check("load", findings);
  if (loaded) NumberFields(std::string_view(reinterpret_cast<const char *>(data), size), findings).check(*loaded);
  if (loaded) save_and_reload(*loaded, workspace().dir("again"), "load, save and load again", findings);
  return findings;
}

namespace {

// What one load of `bytes` gave: its reports, and the record when it made none.
struct Outcome {
  std::vector<std::string> reports;
  std::optional<gfclient::Graph> record;
};

Outcome load_outcome(const fs::path &dir, std::string_view bytes, Findings &findings) {
  write_bytes(dir / "g.graph", reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
  Outcome outcome;
  minihost::Capture capture;
  const gfclient::Loaded out = load((dir / "g").string());
  for (const minihost::Report &r : capture.reports()) outcome.reports.push_back(r.text);
  if (outcome.reports.empty() && valid(out, "g", findings)) {
    outcome.record = out.graph();
    NumberFields(bytes, findings).check(*outcome.record);
  }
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
  // Doubled blanks are more bytes: a file too short in bytes for its counts
  // needs more of them with its blanks doubled, or has enough and fails
  // where its records do.  It cannot load: doubled blanks read as the
  // single ones do.
  const bool short_in_bytes =
      quick.reports.size() == 1 && quick.reports[0].find("but its counts need at least") != std::string::npos;
  if (short_in_bytes) {
    if (line_by_line.reports.empty()) {
      findings.push_back("quick: a file too short in bytes for its counts loads with its blanks doubled");
    }
  } else if (quick.reports != line_by_line.reports) {
    findings.push_back("quick: the file as given is reported as " +
                       (quick.reports.empty() ? std::string("nothing") : shown(quick.reports.front())) +
                       ", with its blanks doubled as " +
                       (line_by_line.reports.empty() ? std::string("nothing") : shown(line_by_line.reports.front())));
  } else if (quick.record && line_by_line.record) {
    compare(*line_by_line.record, *quick.record, "quick: the file as given against its blanks doubled", findings, true);
  }
  return findings;
}

namespace {

// What one load gave, all a host can see of it but the blocks' addresses.
struct TeamOutcome {
  std::vector<std::string> reports;
  std::vector<std::string> heap;   // the calls in order: kind, size, unit and line
  std::vector<std::string> names;  // every name entry the load left, "(null)" for a null one
  std::optional<gfclient::Graph> record;
};

TeamOutcome team_outcome(const fs::path &dir, const char *threads) {
  const fixture::ThreadsSetting setting(threads);
  TeamOutcome outcome;
  minihost::Capture capture;
  minihost::Recorder recorder;
  const gfclient::Loaded out = load((dir / "g").string());
  for (const minihost::HeapEvent &e : recorder.events()) {
    outcome.heap.push_back(std::string(e.kind == minihost::HeapEvent::Kind::alloc ? "alloc " : "free ") +
                           std::to_string(e.size) + " " + e.unit + ":" + std::to_string(e.line) + " " + e.alloc_unit);
  }
  outcome.reports = capture.texts();
  for (const auto &[names, count] :
       {std::pair{out.node_name, out.node_count_copy}, std::pair{out.arc_name, out.arc_count}}) {
    if (gfclient::no_block(names)) continue;
    for (int i = 0; i < count; ++i) outcome.names.emplace_back(names[i] != nullptr ? names[i] : "(null)");
  }
  if (outcome.reports.empty()) outcome.record = out.graph();
  return outcome;
}

}  // namespace

Findings check_threads(const std::uint8_t *data, std::size_t size) {
  Findings findings;
  const fs::path dir = workspace().dir("threads");
  write_bytes(dir / "g.graph", data, size);
  const HeapGuard heap;
  const TeamOutcome alone = team_outcome(dir, "1");
  const TeamOutcome team = team_outcome(dir, "4");
  heap.check("threads", findings);
  const auto first = [](const std::vector<std::string> &reports) {
    return reports.empty() ? std::string("nothing") : shown(reports.front());
  };
  if (team.reports != alone.reports) {
    findings.push_back("threads: on four threads reported as " + first(team.reports) + ", on one as " +
                       first(alone.reports));
  }
  if (team.heap != alone.heap) {
    std::size_t k = 0;
    while (k < team.heap.size() && k < alone.heap.size() && team.heap[k] == alone.heap[k]) ++k;
    findings.push_back("threads: the heap calls differ from call " + std::to_string(k + 1) + ": " +
                       (k < team.heap.size() ? team.heap[k] : "none") + " on four threads, " +
                       (k < alone.heap.size() ? alone.heap[k] : "none") + " on one");
  }
  if (team.names != alone.names) findings.push_back("threads: the name entries differ from those on one thread");
  if (team.record && alone.record)
    compare(*alone.record, *team.record, "threads: four threads against one", findings, true);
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
      const gfclient::Loaded back = load((dir / "g").string());
      if (!capture.reports().empty()) {
        findings.push_back("load of a saved record reported " + reports_text(capture.reports()));
      } else if (valid(back, "g", findings)) {
        compare(as_read_back(d.record), back.graph(), "save and load", findings);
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
  if (target == "threads") return check_threads;
  return nullptr;
}

const std::vector<std::string> &target_names() {
  static const std::vector<std::string> names = {"load", "names", "roundtrip", "quick", "threads"};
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
