// graphfile._graphfile: the compiled part of the Python package.
//
// Two calls, load and save, through the host-side call layer, and the type
// NameTable.  A load hands every array the library allocated to NumPy as it
// is: the blocks come from this module's own heap (malloc), so each array
// owns its block through a capsule that frees it.  The names stay in the
// library's blocks, in a NameTable, until Python asks for them as str.  A
// save passes NumPy's buffers and the UTF-8 of Python's str straight to
// saveg_.  The GIL is released during loadg_ and saveg_; the reports of a
// call are the calling thread's (host.h).  Everything friendlier (checks
// with clear messages, conversions, the error classes) is in the package's
// Python files.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/client.h"
#include "python/host.h"
#include "python/html.h"

namespace py = pybind11;

static_assert(sizeof(int) == 4, "the library's integers are 32 bits");

namespace gfpy {
namespace {

using gfclient::GraphView;
using gfclient::LoadOutputs;

// One array of the graph: its name (the call layer's), where a load leaves
// it, where a save takes it, and whether it has an element per arc or per
// node.
template <class T>
struct Column {
  const char *name;
  T *LoadOutputs::*loaded;
  T *GraphView::*saved;
  bool per_arc;
};

constexpr Column<int> int_columns[] = {
    {"tail", &LoadOutputs::tail, &GraphView::tail, true},
    {"head", &LoadOutputs::head, &GraphView::head, true},
    {"node_type", &LoadOutputs::node_type, &GraphView::node_type, false},
    {"node_x", &LoadOutputs::node_x, &GraphView::node_x, false},
    {"node_y", &LoadOutputs::node_y, &GraphView::node_y, false},
    {"node_color", &LoadOutputs::node_color, &GraphView::node_color, false},
    {"node_diameter", &LoadOutputs::node_diameter, &GraphView::node_diameter, false},
    {"node_border", &LoadOutputs::node_border, &GraphView::node_border, false},
    {"node_font_size", &LoadOutputs::node_font_size, &GraphView::node_font_size, false},
    {"arc_color", &LoadOutputs::arc_color, &GraphView::arc_color, true},
    {"arc_width", &LoadOutputs::arc_width, &GraphView::arc_width, true},
    {"arc_hiwidth", &LoadOutputs::arc_hiwidth, &GraphView::arc_hiwidth, true},
    {"arc_font_size", &LoadOutputs::arc_font_size, &GraphView::arc_font_size, true},
};

constexpr Column<double> real_columns[] = {
    {"demand", &LoadOutputs::demand, &GraphView::demand, false},
    {"cost", &LoadOutputs::cost, &GraphView::cost, true},
    {"min_cap", &LoadOutputs::min_cap, &GraphView::min_cap, true},
    {"max_cap", &LoadOutputs::max_cap, &GraphView::max_cap, true},
    {"length", &LoadOutputs::length, &GraphView::length, true},
    {"q_weight", &LoadOutputs::q_weight, &GraphView::q_weight, true},
    {"q_origin", &LoadOutputs::q_origin, &GraphView::q_origin, true},
    {"weight", &LoadOutputs::weight, &GraphView::weight, true},
};

// A name as Python text: UTF-8, with bytes that are not UTF-8 kept as lone
// surrogates (as os.fsdecode does), so that a save writes them back.
py::str text_of(const char *bytes, std::size_t size) {
  PyObject *text = PyUnicode_DecodeUTF8(bytes, static_cast<Py_ssize_t>(size), "surrogateescape");
  if (text == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// A name array a load handed out, owned: the array and every name in it,
// released with the table.
class NameTable {
 public:
  NameTable(char **names, int count) : names_(names), count_(count) {}
  ~NameTable() {
    if (names_ == nullptr) return;
    for (int i = 0; i < count_; ++i) {
      if (names_[i] != nullptr) release(names_[i]);
    }
    release(names_);
  }
  NameTable(const NameTable &) = delete;
  NameTable &operator=(const NameTable &) = delete;

  int size() const { return count_; }
  char **data() const { return names_; }

  // Name `index` (from the end when negative) as Python text.
  py::str item(Py_ssize_t index) const {
    if (index < 0) index += count_;
    if (index < 0 || index >= count_) throw py::index_error("name index out of range");
    const char *name = names_[index];
    return text_of(name, std::strlen(name));
  }

  // Every name as Python text, in a new list.
  py::list list() const {
    py::list out(count_);
    for (int i = 0; i < count_; ++i) {
      const char *name = names_[i];
      PyList_SET_ITEM(out.ptr(), i, text_of(name, std::strlen(name)).release().ptr());
    }
    return out;
  }

 private:
  char **names_;
  int count_;
};

// A NumPy array over `block`, a block of the host heap, which the array
// then owns: freed when the array and every view of it are gone.
template <class T>
py::array adopt(T *block, int count) {
  if (block == nullptr) return py::array_t<T>(0);
  std::unique_ptr<T, void (*)(void *)> owned(block, [](void *p) { release(p); });
  py::capsule owner(block, [](void *p) { release(p); });
  owned.release();
  return py::array_t<T>({static_cast<py::ssize_t>(count)}, {static_cast<py::ssize_t>(sizeof(T))}, block, owner);
}

// The name array `field` of a load, taken out of it into a NameTable of
// `count` names.
py::object table_of(gfclient::Loaded &loaded, char **LoadOutputs::*field, int count) {
  auto table = std::make_unique<NameTable>(loaded.*field, count);
  loaded.take(field);
  return py::cast(std::move(table));
}

// Reports as Python bytes: they hold names and paths as the file and the
// caller gave them, not always UTF-8.
py::list bytes_of(const std::vector<std::string> &texts) {
  py::list out;
  for (const std::string &text : texts) out.append(py::bytes(text));
  return out;
}

// Loads the file `path` names.  Returns (reports, None) when the load
// failed, else ([], graph): a dict of the graph's name, directed, the five
// defaults, the two NameTables and the arrays by name.
py::tuple load(const py::bytes &path_bytes) {
  std::string path = path_bytes;
  if (path.size() > INT_MAX) throw py::value_error("the path is too long");
  Reports reports;
  gfclient::Loaded loaded{gfclient::Text(std::move(path))};
  {
    const py::gil_scoped_release unlocked;
    loaded.call();
  }
  const py::list texts = bytes_of(reports.take());
  if (!texts.empty()) return py::make_tuple(texts, py::none());

  const int nodes = loaded.node_count_copy;
  const int arcs = loaded.arc_count;
  py::dict graph;
  graph["name"] = text_of(loaded.graph_name, static_cast<std::size_t>(loaded.name_length));
  graph["directed"] = loaded.directed;
  graph["defaults"] = py::make_tuple(loaded.default_node_diameter, loaded.default_node_border, loaded.default_arc_width,
                                     loaded.default_hilited_arc_width, loaded.default_font_size);
  graph["node_names"] = table_of(loaded, &LoadOutputs::node_name, nodes);
  graph["arc_names"] = table_of(loaded, &LoadOutputs::arc_name, arcs);
  py::dict arrays;
  for (const auto &c : int_columns) arrays[c.name] = adopt(loaded.take(c.loaded), c.per_arc ? arcs : nodes);
  for (const auto &c : real_columns) arrays[c.name] = adopt(loaded.take(c.loaded), c.per_arc ? arcs : nodes);
  graph["arrays"] = arrays;
  return py::make_tuple(py::list(), graph);
}

// The names of a save as saveg_ takes them, a pointer per name, and what
// keeps the texts they point into alive while the GIL is released.
struct Names {
  std::vector<char *> pointers;
  std::vector<py::object> owners;
  char **data = nullptr;
  int count = 0;
};

// `names`: a NameTable, or a sequence of str.  A str is passed as its own
// UTF-8 when it has one, else encoded with its surrogates as the bytes
// they stand for.
Names names_of(const py::handle names, const char *what) {
  Names out;
  out.owners.push_back(py::reinterpret_borrow<py::object>(names));
  if (py::isinstance<NameTable>(names)) {
    const auto &table = names.cast<const NameTable &>();
    out.data = table.data();
    out.count = table.size();
    return out;
  }
  const py::sequence items = py::reinterpret_borrow<py::sequence>(names);
  const py::ssize_t count = py::len(items);
  if (count > INT_MAX) throw py::value_error(std::string("too many ") + what);
  out.pointers.reserve(static_cast<std::size_t>(count));
  out.owners.reserve(static_cast<std::size_t>(count) + 1);
  for (py::ssize_t i = 0; i < count; ++i) {
    py::object item = items[i];
    if (!PyUnicode_Check(item.ptr())) {
      throw py::type_error(std::string(what) + "[" + std::to_string(i) + "] is not a str");
    }
    Py_ssize_t size = 0;
    const char *utf8 = PyUnicode_AsUTF8AndSize(item.ptr(), &size);
    if (utf8 == nullptr) {
      PyErr_Clear();
      item = py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(item.ptr(), "utf-8", "surrogateescape"));
      if (!item) throw py::error_already_set();
      utf8 = PyBytes_AS_STRING(item.ptr());
      size = PyBytes_GET_SIZE(item.ptr());
    }
    if (std::strlen(utf8) != static_cast<std::size_t>(size)) {
      throw py::value_error(std::string(what) + "[" + std::to_string(i) + "] holds a NUL character");
    }
    out.pointers.push_back(const_cast<char *>(utf8));
    out.owners.push_back(std::move(item));
  }
  out.data = out.pointers.data();
  out.count = static_cast<int>(count);
  return out;
}

// The buffer of `arrays[column.name]`, which must be a C-contiguous
// one-dimensional array of T with `count` elements.
template <class T>
T *buffer_of(const py::dict &arrays, const Column<T> &column, int count, std::vector<py::object> &owners) {
  const py::object value = arrays[column.name];
  if (!py::isinstance<py::array_t<T, py::array::c_style>>(value)) {
    throw py::type_error(std::string("the array ") + column.name + " is not a C-contiguous array of " +
                         (sizeof(T) == sizeof(int) ? "int32" : "float64"));
  }
  const auto array = py::reinterpret_borrow<py::array_t<T, py::array::c_style>>(value);
  if (array.ndim() != 1 || array.shape(0) != count) {
    throw py::value_error(std::string("the array ") + column.name + " does not have " + std::to_string(count) +
                          " elements");
  }
  owners.push_back(value);
  // saveg_ takes non-const arrays in the host's style and only reads them.
  return const_cast<T *>(array.data());
}

// Saves a graph with saveg_; returns its reports, none when it was saved.
py::list save(const py::bytes &path_bytes, const py::bytes &name_bytes, int directed, const std::vector<int> &defaults,
              const py::handle node_names, const py::handle arc_names, const py::dict &arrays) {
  std::string path = path_bytes;
  std::string name = name_bytes;
  if (path.size() > INT_MAX || name.size() > INT_MAX) throw py::value_error("the path or the name is too long");
  if (defaults.size() != 5) throw py::value_error("there are five defaults");
  Names nodes = names_of(node_names, "node_names");
  Names arcs = names_of(arc_names, "arc_names");
  std::vector<py::object> owners;
  GraphView view;
  view.directed = directed;
  view.node_count = nodes.count;
  view.arc_count = arcs.count;
  for (const auto &c : int_columns) view.*c.saved = buffer_of(arrays, c, c.per_arc ? arcs.count : nodes.count, owners);
  for (const auto &c : real_columns) view.*c.saved = buffer_of(arrays, c, c.per_arc ? arcs.count : nodes.count, owners);
  view.node_name = &nodes.data;
  view.arc_name = &arcs.data;
  view.default_node_diameter = defaults[0];
  view.default_node_border = defaults[1];
  view.default_arc_width = defaults[2];
  view.default_hilited_arc_width = defaults[3];
  view.default_font_size = defaults[4];
  const gfclient::Text path_text(std::move(path));
  const gfclient::Text name_text(std::move(name));
  Reports reports;
  {
    const py::gil_scoped_release unlocked;
    gfclient::save(view, path_text, name_text);
  }
  return bytes_of(reports.take());
}

}  // namespace
}  // namespace gfpy

PYBIND11_MODULE(_graphfile, m) {
  m.doc() = "The compiled part of graphfile: load and save through the library, and the names a load hands out.";

  py::class_<gfpy::NameTable>(m, "NameTable", "Names as a load handed them out, turned into str on request.")
      .def("__len__", &gfpy::NameTable::size)
      .def("__getitem__", &gfpy::NameTable::item, py::arg("index"))
      .def("tolist", &gfpy::NameTable::list, "Every name as str, in a new list.");

  m.def("load", &gfpy::load, py::arg("path"),
        "load(path: bytes) -> (reports, graph or None): loads a .graph file with loadg_.");
  m.def("save", &gfpy::save, py::arg("path"), py::arg("name"), py::arg("directed"), py::arg("defaults"),
        py::arg("node_names"), py::arg("arc_names"), py::arg("arrays"),
        "save(path, name, directed, defaults, node_names, arc_names, arrays) -> reports: saves with saveg_.");
  gfpy::add_html(m);
}
