// __graphfile__: the compiled part of the Octave package graphfile.
//
// One oct-file for the three calls, so that the package is one host of the
// library however many of its functions run: __graphfile__ ("load", path),
// __graphfile__ ("save", g, path) and __graphfile__ ("adjacency", g, attr),
// behind graphfile_load, graphfile_save and graphfile_adjacency.  The struct
// a load gives has a field per entry of the attribute vocabulary
// (formats/vocabulary.h): the graph's under their own names, `graph_type`
// as `directed`; a node's as node_<name>, an arc's as arc_<name>; the arcs'
// ends as `tail` and `head`.  Names are cell arrays of strings, integers
// int32 columns, reals double columns; a save takes any real numeric
// columns whose values fit.  A failed call raises the library's first
// report, exactly, with the identifier graphfile:<kind> (bindings/host.h);
// a struct that is no graph raises graphfile:bad_struct naming the field.
#include <octave/oct.h>
#include <octave/ov-struct.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bindings/host.h"
#include "bindings/loaded.h"
#include "bindings/values.h"
#include "client/client.h"
#include "formats/vocabulary.h"

namespace {

using gfclient::Graph;
using gfformats::Attribute;
using gfformats::Domain;

// The struct field of a vocabulary entry.
std::string field_of(const Attribute &a) {
  switch (a.domain) {
    case Domain::graph:
      return a.graph_field == &Graph::directed ? "directed" : std::string(a.name);
    case Domain::node:
      return "node_" + std::string(a.name);
    case Domain::arc:
      break;
  }
  return "arc_" + std::string(a.name);
}

// Raises the first report of a failed call.
[[noreturn]] void raise(const std::vector<std::string> &reports) {
  const std::string &first = reports.front();
  const std::string id = std::string("graphfile:") + gfbind::failure_name(gfbind::failure_of(first));
  error_with_id(id.c_str(), "%s", first.c_str());
}

[[noreturn]] void bad_struct(const std::string &text) {
  error_with_id("graphfile:bad_struct", "graphfile_save: %s", text.c_str());
}

static_assert(sizeof(octave_int32) == sizeof(int), "an int32 column holds the library's integers as they are");

// A column of `count` elements from a block a load handed out (zeros for
// none).
octave_value column_of(const int *block, std::size_t count) {
  int32NDArray out(dim_vector(static_cast<octave_idx_type>(count), 1));
  octave_int32 *data = out.fortran_vec();
  if (block != nullptr) std::copy(block, block + count, data);
  return out;
}

octave_value column_of(const double *block, std::size_t count) {
  if (block == nullptr) return ColumnVector(static_cast<octave_idx_type>(count), 0.0);
  ColumnVector out(static_cast<octave_idx_type>(count));
  if (count != 0) std::memcpy(out.fortran_vec(), block, count * sizeof(double));
  return out;
}

// A name as an Octave string: its characters in an array of exactly their
// size, made once (Octave's own string constructors grow an empty array to
// the size, which makes and drops a second one).
octave_value string_of(const char *name) {
  const std::size_t size = std::strlen(name);
  if (size == 0) return octave_value("");
  charNDArray chars(dim_vector(1, static_cast<octave_idx_type>(size)));
  std::memcpy(chars.fortran_vec(), name, size);
  return octave_value(chars, '\'');
}

// The names of a load as a cell of strings.  Each name's block is released
// once it is copied, from the last name on, so that Octave's strings take
// the memory just given back and the load's release (which stops at the
// first null name) still finds the names not copied yet.
Cell cell_of(char **names, std::size_t count) {
  Cell out(dim_vector(static_cast<octave_idx_type>(count), 1));
  if (names == nullptr) return out;
  octave_value *data = out.fortran_vec();
  for (std::size_t i = count; i-- > 0;) {
    data[i] = string_of(names[i]);
    gfbind::release(names[i]);
    names[i] = nullptr;
  }
  return out;
}

// Puts the fields of one domain's entries into `s`, each array turned
// into its Octave array straight from the block the load handed out.
template <std::size_t N>
void put(octave_scalar_map &s, const gfclient::Loaded &loaded, const Graph &scalars,
         const std::array<Attribute, N> &table) {
  const auto nodes = static_cast<std::size_t>(std::max(loaded.node_count_copy, 0));
  const auto arcs = static_cast<std::size_t>(std::max(loaded.arc_count, 0));
  for (const Attribute &a : table) {
    if (a.derived) continue;
    const std::string field = field_of(a);
    const std::size_t count = a.domain == Domain::node ? nodes : arcs;
    if (a.graph_text != nullptr) {
      s.assign(field, scalars.*a.graph_text);
    } else if (a.graph_field != nullptr) {
      s.assign(field, static_cast<double>(scalars.*a.graph_field));
    } else if (a.texts != nullptr) {
      s.assign(field, cell_of(gfbind::loaded_names(loaded, a.texts), count));
    } else if (a.ints != nullptr) {
      s.assign(field, column_of(gfbind::loaded_array(loaded, a.ints), count));
    } else {
      s.assign(field, column_of(gfbind::loaded_array(loaded, a.reals), count));
    }
    if (a.texts == &Graph::arc_name) {
      // The arcs' ends stand before their attributes, after their names.
      s.assign("tail", column_of(gfbind::loaded_array(loaded, &Graph::tail), arcs));
      s.assign("head", column_of(gfbind::loaded_array(loaded, &Graph::head), arcs));
    }
  }
}

octave_value load(const std::string &path) {
  gfbind::Reports reports;
  gfclient::Loaded loaded{gfclient::Text(path)};
  loaded.call();
  const std::vector<std::string> texts = reports.take();
  if (!texts.empty()) raise(texts);
  const Graph scalars = gfclient::scalars_of(loaded);
  octave_scalar_map s;
  put(s, loaded, scalars, gfformats::graph_attributes);
  put(s, loaded, scalars, gfformats::node_attributes);
  put(s, loaded, scalars, gfformats::arc_attributes);
  return s;
}

// The names in field `field` of `s`: a cell array of strings.
std::vector<std::string> names_in(const octave_scalar_map &s, const std::string &field) {
  const octave_value v = s.getfield(field);
  if (!v.iscell() || (v.numel() > 0 && !v.iscellstr())) bad_struct(field + " must be a cell array of strings");
  const Cell c = v.cell_value();
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(c.numel()));
  for (octave_idx_type i = 0; i < c.numel(); ++i) {
    const std::string where = field + "{" + std::to_string(i + 1) + "}";
    if (c(i).rows() > 1) bad_struct(where + " has more than one row");
    out.push_back(c(i).string_value());
    // The library takes a name as a C string: it would end at the NUL.
    if (out.back().find('\0') != std::string::npos) bad_struct(where + " holds a NUL character");
  }
  return out;
}

// The values of `v`, field `field`, as doubles: a real numeric array of
// `count` elements.
NDArray values_in(const octave_value &v, const std::string &field, std::size_t count, const char *per) {
  if (!v.isnumeric() || !v.isreal()) bad_struct(field + " must be a real numeric array");
  if (static_cast<std::size_t>(v.numel()) != count) {
    bad_struct(field + " has " + std::to_string(v.numel()) + " elements, not " + std::to_string(count) + " (one " +
               per + ")");
  }
  return v.array_value();
}

int integer_in(double value, const std::string &what, octave_idx_type index) {
  const std::optional<int> integer = gfbind::integer_of(value);
  if (!integer) {
    bad_struct(what + (index < 0 ? std::string() : "(" + std::to_string(index + 1) + ")") + " is " +
               gfbind::number_text(value) + ", not a 32-bit integer");
  }
  return *integer;
}

void ints_in(const octave_value &v, const std::string &field, std::size_t count, const char *per,
             std::vector<int> &out) {
  const NDArray d = values_in(v, field, count, per);
  out.resize(count);
  for (octave_idx_type i = 0; i < d.numel(); ++i) out[static_cast<std::size_t>(i)] = integer_in(d(i), field, i);
}

void reals_in(const octave_value &v, const std::string &field, std::size_t count, const char *per,
              std::vector<double> &out) {
  const NDArray d = values_in(v, field, count, per);
  out.assign(d.data(), d.data() + d.numel());
}

// The graph in `s`.  node_name, tail and head are needed; an arc without a
// name is named a<k> after its place; an absent column takes the
// vocabulary's fallback (the graph's default for the sizes, else 0).
Graph graph_of(const octave_scalar_map &s) {
  Graph g;
  for (const Attribute &a : gfformats::graph_attributes) {
    const std::string field = field_of(a);
    if (!s.isfield(field)) {
      if (a.graph_field != nullptr) g.*a.graph_field = a.graph_fallback;
      if (a.graph_text != nullptr) g.*a.graph_text = "graph";
      continue;
    }
    const octave_value v = s.getfield(field);
    if (a.graph_text != nullptr) {
      if (!v.is_string() || v.rows() > 1) bad_struct(field + " must be a string");
      g.*a.graph_text = v.string_value();
    } else {
      if (!v.isnumeric() || !v.isreal() || v.numel() != 1) bad_struct(field + " must be a real scalar");
      g.*a.graph_field = integer_in(v.double_value(), field, -1);
    }
  }
  for (const char *needed : {"node_name", "tail", "head"}) {
    if (!s.isfield(needed)) bad_struct(std::string("the field ") + needed + " is missing");
  }
  g.node_name = names_in(s, "node_name");
  const std::size_t nodes = g.node_name.size();
  const octave_value tail = s.getfield("tail");
  if (!tail.isnumeric()) bad_struct("tail must be a real numeric array");
  const auto arcs = static_cast<std::size_t>(tail.numel());
  ints_in(tail, "tail", arcs, "per arc", g.tail);
  ints_in(s.getfield("head"), "head", arcs, "per arc", g.head);
  if (s.isfield("arc_name")) {
    g.arc_name = names_in(s, "arc_name");
    if (g.arc_name.size() != arcs) {
      bad_struct("arc_name has " + std::to_string(g.arc_name.size()) + " names, not " + std::to_string(arcs) +
                 " (one per arc)");
    }
  } else {
    g.arc_name.resize(arcs);
    for (std::size_t k = 0; k < arcs; ++k) g.arc_name[k] = "a" + std::to_string(k + 1);
  }
  const auto fill = [&](const Attribute &a, std::size_t count, const char *per) {
    const std::string field = field_of(a);
    if (s.isfield(field)) {
      if (a.ints != nullptr) {
        ints_in(s.getfield(field), field, count, per, g.*a.ints);
      } else {
        reals_in(s.getfield(field), field, count, per, g.*a.reals);
      }
    } else if (a.ints != nullptr) {
      (g.*a.ints).assign(count, a.fallback != nullptr ? g.*a.fallback : 0);
    } else {
      (g.*a.reals).assign(count, 0.0);
    }
  };
  for (const Attribute &a : gfformats::node_fields) fill(a, nodes, "per node");
  for (const Attribute &a : gfformats::arc_fields) fill(a, arcs, "per arc");
  return g;
}

void save(const octave_value &graph, const std::string &path) {
  if (!graph.isstruct() || graph.numel() != 1) bad_struct("G must be a scalar struct");
  const Graph g = graph_of(graph.scalar_map_value());
  gfbind::Reports reports;
  gfclient::save(g, gfclient::Text(path), gfclient::Text(g.name));
  const std::vector<std::string> texts = reports.take();
  if (!texts.empty()) raise(texts);
}

// The sparse matrix of the arcs: entry (tail, head) the sum of `attr` over
// the arcs between them (1 each without `attr`).
octave_value adjacency(const octave_value &graph, const std::string &attr) {
  if (!graph.isstruct() || graph.numel() != 1) {
    error_with_id("graphfile:bad_struct", "graphfile_adjacency: G must be a scalar struct");
  }
  const octave_scalar_map s = graph.scalar_map_value();
  for (const char *needed : {"node_name", "tail", "head", "directed"}) {
    if (!s.isfield(needed)) {
      error_with_id("graphfile:bad_struct", "graphfile_adjacency: the field %s is missing", needed);
    }
  }
  const octave_value tail = s.getfield("tail");
  octave_value weight;
  if (attr.empty()) {
    weight = octave_value(NDArray(dim_vector(tail.numel(), 1), 1.0));
  } else {
    const Attribute *a = nullptr;
    for (const Attribute &entry : gfformats::arc_fields) {
      if (entry.name == attr) a = &entry;
    }
    if (a == nullptr) {
      error_with_id("graphfile:bad_attribute", "graphfile_adjacency: \"%s\" is no numeric arc attribute", attr.c_str());
    }
    const std::string field = field_of(*a);
    if (!s.isfield(field))
      error_with_id("graphfile:bad_struct", "graphfile_adjacency: the field %s is missing", field.c_str());
    weight = s.getfield(field);
  }
  const octave_idx_type n = s.getfield("node_name").numel();
  const NDArray tails = tail.array_value(), heads = s.getfield("head").array_value(), w = weight.array_value();
  if (heads.numel() != tails.numel() || w.numel() != tails.numel()) {
    error_with_id("graphfile:bad_struct", "graphfile_adjacency: tail, head and the attribute differ in length");
  }
  const bool undirected = s.getfield("directed").double_value() == 0;
  Array<octave_idx_type> rows(dim_vector(2 * tails.numel(), 1)), columns(rows.dims());
  Array<double> values(rows.dims());
  octave_idx_type k = 0;
  for (octave_idx_type i = 0; i < tails.numel(); ++i) {
    const double t = tails(i), h = heads(i);
    if (!(t >= 1 && t <= n && h >= 1 && h <= n && t == std::floor(t) && h == std::floor(h))) {
      error_with_id("graphfile:bad_struct", "graphfile_adjacency: arc %ld joins no two of the %ld nodes",
                    static_cast<long>(i + 1), static_cast<long>(n));
    }
    rows(k) = static_cast<octave_idx_type>(t) - 1, columns(k) = static_cast<octave_idx_type>(h) - 1, values(k++) = w(i);
    // An undirected graph's matrix is symmetric, a loop counted once.
    if (undirected && t != h) {
      rows(k) = static_cast<octave_idx_type>(h) - 1, columns(k) = static_cast<octave_idx_type>(t) - 1,
      values(k++) = w(i);
    }
  }
  rows.resize(dim_vector(k, 1)), columns.resize(dim_vector(k, 1)), values.resize(dim_vector(k, 1));
  return SparseMatrix(values, octave::idx_vector(rows), octave::idx_vector(columns), n, n, true);
}

}  // namespace

DEFUN_DLD(__graphfile__, args, ,
          "-*- texinfo -*-\n"
          "@deftypefn {} {@var{g} =} __graphfile__ (\"load\", @var{path})\n"
          "@deftypefnx {} {} __graphfile__ (\"save\", @var{g}, @var{path})\n"
          "@deftypefnx {} {@var{A} =} __graphfile__ (\"adjacency\", @var{g}, @var{attr})\n"
          "The compiled part of graphfile_load, graphfile_save and graphfile_adjacency.\n"
          "@end deftypefn") {
  if (args.length() < 2) print_usage();
  const std::string call = args(0).xstring_value("__graphfile__: the first argument must be a string");
  if (call == "load" && args.length() == 2) {
    return octave_value(load(args(1).xstring_value("graphfile_load: PATH must be a string")));
  }
  if (call == "save" && args.length() == 3) {
    save(args(1), args(2).xstring_value("graphfile_save: PATH must be a string"));
    return octave_value_list();
  }
  if (call == "adjacency" && (args.length() == 2 || args.length() == 3)) {
    const std::string attr =
        args.length() == 3 ? args(2).xstring_value("graphfile_adjacency: ATTR must be a string") : std::string();
    return octave_value(adjacency(args(1), attr));
  }
  print_usage();
  return octave_value_list();
}
