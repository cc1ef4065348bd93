// The compiled part of the R package graphfile: a read and a write through
// the host-side call layer, and the attribute vocabulary and the palette as
// R needs them.  The package's shared object is a host of the library of
// its own (bindings/host.h).  A failed call returns the library's first
// report, as a string with the attribute "kind" (bad_file, access,
// memory), which R/graphfile.R raises as a condition of class
// graphfile_error; a list that is no graph stops with a plain error naming
// the column.
#include <Rcpp.h>
// After Rcpp.h, which brings the declarations these take.
#include <R_ext/Altrep.h>
#include <R_ext/Rdynload.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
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

SEXP text_of(const std::string &text) {
  return Rf_mkCharLenCE(text.data(), static_cast<int>(text.size()), CE_UTF8);
}

// The first report of a failed call, for R/graphfile.R to raise.
SEXP failure(const std::vector<std::string> &reports) {
  Rcpp::CharacterVector out(1);
  out[0] = text_of(reports.front());
  out.attr("kind") = gfbind::failure_name(gfbind::failure_of(reports.front()));
  return out;
}

// ---------------------------------------------------------------------------
// A load's names, made R strings on first access
// ---------------------------------------------------------------------------

// The character vectors of a load's names are of this ALTREP class: they
// hold the names the library handed out until R first looks into them, when
// they become an ordinary character vector (and the names are released).
// Made once, when R loads the package.
R_altrep_class_t lazy_names_class;

// The names, owned: released with the vector, or once R strings are made.
struct NameBlocks {
  std::vector<char *> names;
  NameBlocks() = default;
  NameBlocks(const NameBlocks &) = delete;
  NameBlocks &operator=(const NameBlocks &) = delete;
  ~NameBlocks() {
    for (char *name : names) gfbind::release(name);
  }
};

NameBlocks *blocks_of(SEXP x) {
  return static_cast<NameBlocks *>(R_ExternalPtrAddr(R_altrep_data1(x)));
}

void release_blocks(SEXP pointer) {
  delete static_cast<NameBlocks *>(R_ExternalPtrAddr(pointer));
  R_ClearExternalPtr(pointer);
}

// The ordinary character vector of `x`, made on first call.
SEXP strings_of(SEXP x) {
  SEXP strings = R_altrep_data2(x);
  if (strings != R_NilValue) return strings;
  const NameBlocks *blocks = blocks_of(x);
  const auto count = static_cast<R_xlen_t>(blocks->names.size());
  strings = PROTECT(Rf_allocVector(STRSXP, count));
  for (R_xlen_t i = 0; i < count; ++i) {
    const char *name = blocks->names[static_cast<std::size_t>(i)];
    SET_STRING_ELT(strings, i, Rf_mkCharLenCE(name, static_cast<int>(std::strlen(name)), CE_UTF8));
  }
  R_set_altrep_data2(x, strings);
  UNPROTECT(1);
  release_blocks(R_altrep_data1(x));
  return strings;
}

R_xlen_t lazy_length(SEXP x) {
  const SEXP strings = R_altrep_data2(x);
  return strings != R_NilValue ? XLENGTH(strings) : static_cast<R_xlen_t>(blocks_of(x)->names.size());
}

SEXP lazy_elt(SEXP x, R_xlen_t i) {
  return STRING_ELT(strings_of(x), i);
}

void lazy_set_elt(SEXP x, R_xlen_t i, SEXP value) {
  SET_STRING_ELT(strings_of(x), i, value);
}

void *lazy_dataptr(SEXP x, Rboolean) {
  return DATAPTR(strings_of(x));
}

const void *lazy_dataptr_or_null(SEXP x) {
  const SEXP strings = R_altrep_data2(x);
  return strings != R_NilValue ? DATAPTR(strings) : nullptr;
}

SEXP lazy_duplicate(SEXP x, Rboolean) {
  return Rf_duplicate(strings_of(x));
}

// Names are never NA.
int lazy_no_na(SEXP) {
  return 1;
}

Rboolean lazy_inspect(SEXP x, int, int, int, void (*)(SEXP, int, int, int)) {
  Rprintf(" graphfile names (%s)\n", R_altrep_data2(x) != R_NilValue ? "as R strings" : "as loaded");
  return TRUE;
}

void register_lazy_names(DllInfo *dll) {
  lazy_names_class = R_make_altstring_class("graphfile_names", "graphfile", dll);
  R_set_altrep_Length_method(lazy_names_class, lazy_length);
  R_set_altrep_Duplicate_method(lazy_names_class, lazy_duplicate);
  R_set_altrep_Inspect_method(lazy_names_class, lazy_inspect);
  R_set_altvec_Dataptr_method(lazy_names_class, lazy_dataptr);
  R_set_altvec_Dataptr_or_null_method(lazy_names_class, lazy_dataptr_or_null);
  R_set_altstring_Elt_method(lazy_names_class, lazy_elt);
  R_set_altstring_Set_elt_method(lazy_names_class, lazy_set_elt);
  R_set_altstring_No_NA_method(lazy_names_class, lazy_no_na);
}

// ---------------------------------------------------------------------------
// A load's arrays, adopted as R vectors
// ---------------------------------------------------------------------------

// The integer and double columns of a read are of these ALTREP classes:
// each is the block the load handed out, without a copy, released with the
// vector (as the Python package's NumPy arrays own theirs).  Made once,
// when R loads the package.
R_altrep_class_t adopted_ints_class;
R_altrep_class_t adopted_reals_class;

struct Adopted {
  void *block = nullptr;
  R_xlen_t count = 0;
  Adopted() = default;
  Adopted(const Adopted &) = delete;
  Adopted &operator=(const Adopted &) = delete;
  ~Adopted() {
    if (block != nullptr) gfbind::release(block);
  }
};

const Adopted *adopted_of(SEXP x) {
  return static_cast<const Adopted *>(R_ExternalPtrAddr(R_altrep_data1(x)));
}

void release_adopted(SEXP pointer) {
  delete static_cast<Adopted *>(R_ExternalPtrAddr(pointer));
  R_ClearExternalPtr(pointer);
}

R_xlen_t adopted_length(SEXP x) {
  return adopted_of(x)->count;
}

void *adopted_dataptr(SEXP x, Rboolean) {
  return adopted_of(x)->block;
}

const void *adopted_dataptr_or_null(SEXP x) {
  return adopted_of(x)->block;
}

template <class T>
T adopted_elt(SEXP x, R_xlen_t i) {
  return static_cast<const T *>(adopted_of(x)->block)[i];
}

template <class T>
R_xlen_t adopted_region(SEXP x, R_xlen_t start, R_xlen_t size, T *out) {
  const Adopted *a = adopted_of(x);
  const R_xlen_t count = std::max<R_xlen_t>(0, std::min(size, a->count - start));
  if (count > 0)
    std::memcpy(out, static_cast<const T *>(a->block) + start, static_cast<std::size_t>(count) * sizeof(T));
  return count;
}

Rboolean adopted_inspect(SEXP x, int, int, int, void (*)(SEXP, int, int, int)) {
  Rprintf(" graphfile column of %ld, as loaded\n", static_cast<long>(adopted_of(x)->count));
  return TRUE;
}

void register_adopted(DllInfo *dll) {
  adopted_ints_class = R_make_altinteger_class("graphfile_ints", "graphfile", dll);
  adopted_reals_class = R_make_altreal_class("graphfile_reals", "graphfile", dll);
  for (const R_altrep_class_t c : {adopted_ints_class, adopted_reals_class}) {
    R_set_altrep_Length_method(c, adopted_length);
    R_set_altrep_Inspect_method(c, adopted_inspect);
    R_set_altvec_Dataptr_method(c, adopted_dataptr);
    R_set_altvec_Dataptr_or_null_method(c, adopted_dataptr_or_null);
  }
  R_set_altinteger_Elt_method(adopted_ints_class, adopted_elt<int>);
  R_set_altinteger_Get_region_method(adopted_ints_class, adopted_region<int>);
  R_set_altreal_Elt_method(adopted_reals_class, adopted_elt<double>);
  R_set_altreal_Get_region_method(adopted_reals_class, adopted_region<double>);
}

// The array at `index` of a load's arrays as an R vector of `count`
// elements that takes the block over.  The finalizer is in place before
// the block is taken from the load, so the block is always someone's.
SEXP adopted(gfclient::Loaded &loaded, std::size_t index, R_altrep_class_t c, std::size_t count) {
  auto owned = std::make_unique<Adopted>();
  owned->count = static_cast<R_xlen_t>(count);
  const SEXP pointer = PROTECT(R_MakeExternalPtr(owned.get(), R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, release_adopted, TRUE);
  Adopted *a = owned.release();
  const SEXP out = PROTECT(R_new_altrep(c, pointer, R_NilValue));
  a->block = loaded.take_array(index);
  UNPROTECT(2);
  return out;
}

// The names of a load as a character vector that takes them over: the
// load keeps its array but no name (its release stops at the first null
// name).
SEXP names_of(char **names, std::size_t count) {
  auto blocks = std::make_unique<NameBlocks>();
  if (names != nullptr) blocks->names.assign(names, names + count);
  const SEXP pointer = PROTECT(R_MakeExternalPtr(blocks.get(), R_NilValue, R_NilValue));
  R_RegisterCFinalizerEx(pointer, release_blocks, TRUE);
  blocks.release();
  if (names != nullptr && count != 0) names[0] = nullptr;
  const SEXP out = R_new_altrep(lazy_names_class, pointer, R_NilValue);
  UNPROTECT(1);
  return out;
}

// A column of `count` elements from a block a load handed out (zeros for
// none).
// An integer column, or a double one where it holds -2147483648, which R's
// integers cannot hold (it is their NA).
SEXP column_of(const int *block, std::size_t count) {
  if (block != nullptr && std::find(block, block + count, NA_INTEGER) != block + count) {
    Rcpp::NumericVector out(Rcpp::no_init(static_cast<R_xlen_t>(count)));
    std::copy(block, block + count, REAL(out));
    return out;
  }
  if (block == nullptr) return Rcpp::IntegerVector(static_cast<R_xlen_t>(count));
  Rcpp::IntegerVector out(Rcpp::no_init(static_cast<R_xlen_t>(count)));
  if (count != 0) std::memcpy(INTEGER(out), block, count * sizeof(int));
  return out;
}

SEXP column_of(const double *block, std::size_t count) {
  if (block == nullptr) return Rcpp::NumericVector(static_cast<R_xlen_t>(count));
  Rcpp::NumericVector out(Rcpp::no_init(static_cast<R_xlen_t>(count)));
  if (count != 0) std::memcpy(REAL(out), block, count * sizeof(double));
  return out;
}

// A data frame of the columns, `rows` long.
Rcpp::List frame(Rcpp::List columns, std::vector<std::string> names, std::size_t rows) {
  columns.attr("names") = Rcpp::wrap(names);
  columns.attr("class") = "data.frame";
  columns.attr("row.names") = Rcpp::IntegerVector::create(NA_INTEGER, -static_cast<int>(rows));
  return columns;
}

// The columns of a node or arc table: the vocabulary's entries that have a
// value of their own (every one but fill), the arcs' ends first, each
// straight from the block the load handed out.
// A column of a read: the load's block adopted where it has one (an
// integer one unless it holds -2147483648, which R's integers cannot hold:
// that one is copied as double), else zeros.
template <class T>
SEXP column_of(gfclient::Loaded &loaded, std::vector<T> Graph::*field, std::size_t count) {
  const T *block = gfbind::loaded_array(loaded, field);
  if (block == nullptr || count == 0) return column_of(block, count);
  if constexpr (std::is_same_v<T, int>) {
    if (std::find(block, block + count, NA_INTEGER) != block + count) return column_of(block, count);
    return adopted(loaded, gfbind::array_index(field), adopted_ints_class, count);
  } else {
    return adopted(loaded, gfbind::array_index(field), adopted_reals_class, count);
  }
}

template <std::size_t N>
Rcpp::List table_of(gfclient::Loaded &loaded, const std::array<Attribute, N> &table, std::size_t rows) {
  Rcpp::List columns;
  std::vector<std::string> names;
  if (table.front().domain == Domain::arc) {
    columns.push_back(column_of(loaded, &Graph::tail, rows));
    columns.push_back(column_of(loaded, &Graph::head, rows));
    names = {"tail", "head"};
  }
  for (const Attribute &a : table) {
    if (a.derived) continue;
    names.emplace_back(a.name);
    if (a.texts != nullptr) {
      columns.push_back(names_of(gfbind::loaded_names(loaded, a.texts), rows));
    } else if (a.ints != nullptr) {
      columns.push_back(column_of(loaded, a.ints, rows));
    } else {
      columns.push_back(column_of(loaded, a.reals, rows));
    }
  }
  return frame(columns, names, rows);
}

// ---------------------------------------------------------------------------
// Writing: the graph in an R list
// ---------------------------------------------------------------------------

[[noreturn]] void refuse(const std::string &text) {
  throw Rcpp::exception(("write_graphfile: " + text).c_str(), false);
}

// Element `name` of the list `x`, or R_NilValue.
SEXP element(SEXP x, std::string_view name) {
  const SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  if (names == R_NilValue) return R_NilValue;
  for (R_xlen_t i = 0; i < Rf_xlength(x); ++i) {
    if (name == CHAR(STRING_ELT(names, i))) return VECTOR_ELT(x, i);
  }
  return R_NilValue;
}

void check_length(SEXP v, const std::string &what, std::size_t count, const char *per) {
  if (static_cast<std::size_t>(Rf_xlength(v)) != count) {
    refuse(what + " has " + std::to_string(Rf_xlength(v)) + " values, not " + std::to_string(count) + " (one " + per +
           ")");
  }
}

int integer_in(double value, const std::string &what, R_xlen_t index) {
  const std::optional<int> integer = gfbind::integer_of(value);
  if (!integer) {
    refuse(what + (index < 0 ? std::string() : "[" + std::to_string(index + 1) + "]") + " is " +
           (R_IsNA(value) ? std::string("NA") : gfbind::number_text(value)) + ", not a 32-bit integer");
  }
  return *integer;
}

void ints_in(SEXP v, const std::string &what, std::size_t count, const char *per, std::vector<int> &out) {
  check_length(v, what, count, per);
  out.resize(count);
  if (TYPEOF(v) == INTSXP && !Rf_isFactor(v)) {
    const int *data = INTEGER(v);
    for (std::size_t i = 0; i < count; ++i) {
      if (data[i] == NA_INTEGER) refuse(what + "[" + std::to_string(i + 1) + "] is NA");
      out[i] = data[i];
    }
  } else if (TYPEOF(v) == REALSXP) {
    const double *data = REAL(v);
    for (std::size_t i = 0; i < count; ++i) out[i] = integer_in(data[i], what, static_cast<R_xlen_t>(i));
  } else {
    refuse(what + " must be integer or double");
  }
}

void reals_in(SEXP v, const std::string &what, std::size_t count, const char *per, std::vector<double> &out) {
  check_length(v, what, count, per);
  out.resize(count);
  if (TYPEOF(v) == REALSXP) {
    if (count != 0) std::memcpy(out.data(), REAL(v), count * sizeof(double));
  } else if (TYPEOF(v) == INTSXP && !Rf_isFactor(v)) {
    const int *data = INTEGER(v);
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = data[i] == NA_INTEGER ? std::numeric_limits<double>::quiet_NaN() : data[i];
    }
  } else {
    refuse(what + " must be double or integer");
  }
}

std::vector<std::string> texts_in(SEXP v, const std::string &what) {
  if (TYPEOF(v) != STRSXP) refuse(what + " must be a character vector");
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(Rf_xlength(v)));
  for (R_xlen_t i = 0; i < Rf_xlength(v); ++i) {
    const SEXP s = STRING_ELT(v, i);
    if (s == NA_STRING) refuse(what + "[" + std::to_string(i + 1) + "] is NA");
    out.emplace_back(Rf_translateCharUTF8(s));
  }
  return out;
}

// The graph in `x`: list(name, graph_type, default_*, nodes, arcs).
// nodes$name, arcs$tail and arcs$head are needed; an arc without a name
// takes a<k> after its place; an absent column the vocabulary's fallback
// (the graph's default for the sizes, else 0).
Graph graph_of(SEXP x) {
  if (TYPEOF(x) != VECSXP) refuse("x must be a list of nodes, arcs and the graph's attributes");
  Graph g;
  g.name = "graph";
  for (const Attribute &a : gfformats::graph_attributes) {
    const SEXP v = element(x, a.name);
    const std::string what = std::string(a.name);
    if (v == R_NilValue) {
      if (a.graph_field != nullptr) g.*a.graph_field = a.graph_fallback;
    } else if (a.graph_text != nullptr) {
      if (TYPEOF(v) != STRSXP || Rf_xlength(v) != 1 || STRING_ELT(v, 0) == NA_STRING)
        refuse(what + " must be a string");
      g.*a.graph_text = Rf_translateCharUTF8(STRING_ELT(v, 0));
    } else {
      std::vector<int> value;
      ints_in(v, what, 1, "value", value);
      g.*a.graph_field = value.front();
    }
  }
  const SEXP nodes = element(x, "nodes"), arcs = element(x, "arcs");
  if (TYPEOF(nodes) != VECSXP || TYPEOF(arcs) != VECSXP) refuse("x$nodes and x$arcs must be data frames");
  const SEXP node_names = element(nodes, gfformats::name_attribute);
  if (node_names == R_NilValue) refuse("the column nodes$name is missing");
  g.node_name = texts_in(node_names, "nodes$name");
  const SEXP tail = element(arcs, "tail"), head = element(arcs, "head");
  if (tail == R_NilValue || head == R_NilValue) refuse("the columns arcs$tail and arcs$head are needed");
  const std::size_t node_count = g.node_name.size();
  const auto arc_count = static_cast<std::size_t>(Rf_xlength(tail));
  ints_in(tail, "arcs$tail", arc_count, "per arc", g.tail);
  ints_in(head, "arcs$head", arc_count, "per arc", g.head);
  const SEXP arc_names = element(arcs, gfformats::name_attribute);
  if (arc_names != R_NilValue) {
    check_length(arc_names, "arcs$name", arc_count, "per arc");
    g.arc_name = texts_in(arc_names, "arcs$name");
  } else {
    g.arc_name.resize(arc_count);
    for (std::size_t k = 0; k < arc_count; ++k) g.arc_name[k] = "a" + std::to_string(k + 1);
  }
  const auto fill = [&g](SEXP table, const char *table_name, const Attribute &a, std::size_t count, const char *per) {
    const SEXP v = element(table, a.name);
    const std::string what = std::string(table_name) + "$" + std::string(a.name);
    if (v != R_NilValue) {
      if (a.ints != nullptr) {
        ints_in(v, what, count, per, g.*a.ints);
      } else {
        reals_in(v, what, count, per, g.*a.reals);
      }
    } else if (a.ints != nullptr) {
      (g.*a.ints).assign(count, a.fallback != nullptr ? g.*a.fallback : 0);
    } else {
      (g.*a.reals).assign(count, 0.0);
    }
  };
  for (const Attribute &a : gfformats::node_fields) fill(nodes, "nodes", a, node_count, "per node");
  for (const Attribute &a : gfformats::arc_fields) fill(arcs, "arcs", a, arc_count, "per arc");
  return g;
}

const char *kind_name(gfformats::Kind kind) {
  switch (kind) {
    case gfformats::Kind::integer:
      return "integer";
    case gfformats::Kind::real:
      return "double";
    case gfformats::Kind::text:
      break;
  }
  return "character";
}

template <std::size_t N>
Rcpp::List vocabulary_of(const std::array<Attribute, N> &table) {
  Rcpp::CharacterVector names(N), kinds(N), fallback(N);
  Rcpp::LogicalVector derived(N);
  Rcpp::IntegerVector value(N);
  for (std::size_t i = 0; i < N; ++i) {
    const Attribute &a = table[i];
    names[i] = std::string(a.name);
    kinds[i] = kind_name(a.kind);
    derived[i] = a.derived;
    value[i] = a.graph_fallback;
    fallback[i] = NA_STRING;
    if (a.fallback != nullptr) {
      for (const Attribute &g : gfformats::graph_attributes) {
        if (g.graph_field == a.fallback) fallback[i] = std::string(g.name);
      }
    }
  }
  return frame(Rcpp::List::create(names, kinds, derived, fallback, value),
               {"name", "kind", "derived", "fallback", "value"}, N);
}

}  // namespace

// read_graphfile's call: the graph, or the failure.
RcppExport SEXP graphfile_read(SEXP path_sexp) {
  BEGIN_RCPP
  const std::string path = Rf_translateChar(STRING_ELT(path_sexp, 0));
  gfbind::Reports reports;
  gfclient::Loaded loaded{gfclient::Text(path)};
  loaded.call();
  const std::vector<std::string> texts = reports.take();
  if (!texts.empty()) return failure(texts);
  const Graph g = gfclient::scalars_of(loaded);
  Rcpp::List out;
  std::vector<std::string> names;
  for (const Attribute &a : gfformats::graph_attributes) {
    names.emplace_back(a.name);
    if (a.graph_text != nullptr) {
      out.push_back(Rcpp::CharacterVector::create(text_of(g.*a.graph_text)));
    } else {
      out.push_back(column_of(&(g.*a.graph_field), 1));
    }
  }
  out.push_back(table_of(loaded, gfformats::node_attributes, static_cast<std::size_t>(loaded.node_count_copy)));
  out.push_back(table_of(loaded, gfformats::arc_attributes, static_cast<std::size_t>(loaded.arc_count)));
  names.emplace_back("nodes");
  names.emplace_back("arcs");
  out.attr("names") = Rcpp::wrap(names);
  out.attr("class") = "graphfile";
  return out;
  END_RCPP
}

// write_graphfile's call: NULL, or the failure.
RcppExport SEXP graphfile_write(SEXP x, SEXP path_sexp, SEXP name_sexp) {
  BEGIN_RCPP
  Graph g = graph_of(x);
  if (name_sexp != R_NilValue) g.name = Rf_translateCharUTF8(STRING_ELT(name_sexp, 0));
  const std::string path = Rf_translateChar(STRING_ELT(path_sexp, 0));
  gfbind::Reports reports;
  gfclient::save(g, gfclient::Text(path), gfclient::Text(g.name));
  const std::vector<std::string> texts = reports.take();
  if (!texts.empty()) return failure(texts);
  return R_NilValue;
  END_RCPP
}

// The vocabulary: a data frame per domain (graph, node, arc) of the names,
// their R types, whether derived (fill), the graph attribute whose value an
// absent size takes, and a graph attribute's own fallback.
RcppExport SEXP graphfile_vocabulary() {
  BEGIN_RCPP
  return Rcpp::List::create(Rcpp::Named("graph") = vocabulary_of(gfformats::graph_attributes),
                            Rcpp::Named("node") = vocabulary_of(gfformats::node_attributes),
                            Rcpp::Named("arc") = vocabulary_of(gfformats::arc_attributes));
  END_RCPP
}

// The palette's "#rrggbb" of each colour number.  The palette's few R
// strings are made once a call, not once an element.
RcppExport SEXP graphfile_fill(SEXP colors) {
  BEGIN_RCPP
  const Rcpp::IntegerVector numbers(colors);
  Rcpp::CharacterVector out(numbers.size());
  std::vector<std::pair<const char *, SEXP>> made;  // by the palette entry's text
  Rcpp::List keep;                                  // what protects them
  for (R_xlen_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] == NA_INTEGER) {
      SET_STRING_ELT(out, i, NA_STRING);
      continue;
    }
    const std::string_view rgb = gfformats::fill_of(numbers[i]);
    auto found = std::find_if(made.begin(), made.end(), [&](const auto &m) { return m.first == rgb.data(); });
    if (found == made.end()) {
      const SEXP text = Rf_mkCharLen(rgb.data(), static_cast<int>(rgb.size()));
      keep.push_back(Rf_ScalarString(text));
      made.emplace_back(rgb.data(), text);
      found = made.end() - 1;
    }
    SET_STRING_ELT(out, i, found->second);
  }
  return out;
  END_RCPP
}

// The colour number of each "#rrggbb" (the nearest entry of the palette),
// NA for what is no colour.
RcppExport SEXP graphfile_color_of_fill(SEXP fills) {
  BEGIN_RCPP
  const Rcpp::CharacterVector texts(fills);
  Rcpp::IntegerVector out(texts.size());
  for (R_xlen_t i = 0; i < texts.size(); ++i) {
    bool exact = false;
    const SEXP s = STRING_ELT(texts, i);
    const auto color = s == NA_STRING ? std::nullopt : gfformats::color_of_fill(CHAR(s), exact);
    out[i] = color ? *color : NA_INTEGER;
  }
  return out;
  END_RCPP
}

extern "C" void R_init_graphfile(DllInfo *dll) {
  static const R_CallMethodDef calls[] = {
      {"graphfile_read_call", reinterpret_cast<DL_FUNC>(&graphfile_read), 1},
      {"graphfile_write_call", reinterpret_cast<DL_FUNC>(&graphfile_write), 3},
      {"graphfile_vocabulary_call", reinterpret_cast<DL_FUNC>(&graphfile_vocabulary), 0},
      {"graphfile_fill_call", reinterpret_cast<DL_FUNC>(&graphfile_fill), 1},
      {"graphfile_color_of_fill_call", reinterpret_cast<DL_FUNC>(&graphfile_color_of_fill), 1},
      {nullptr, nullptr, 0}};
  R_registerRoutines(dll, nullptr, calls, nullptr, nullptr);
  register_lazy_names(dll);
  register_adopted(dll);
  R_useDynamicSymbols(dll, FALSE);
}
