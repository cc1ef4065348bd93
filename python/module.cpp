// graphfile._graphfile: the compiled part of the Python package.
//
// Two calls, load and save, through the host-side call layer, and the type
// NameTable; and the exchange formats of the formats library: their table,
// a reader and a writer of each, and the colour parser they share.  A load hands every array the library allocated to
// NumPy as it is: the blocks come from this module's own heap (malloc), so each array owns its block through a capsule
// that frees it.  The names stay in the library's blocks, in a NameTable, until Python asks for them as str.  A save
// passes NumPy's buffers and the UTF-8 of Python's str straight to saveg_.  The GIL is released during loadg_ and
// saveg_; the reports of a call are the calling thread's (bindings/host.h, the host the module shares with the Octave
// and R packages).  Everything friendlier (checks with clear messages, conversions, the error classes) is in the
// package's Python files.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings/host.h"
#include "client/client.h"
#include "formats/format.h"
#include "formats/vocabulary.h"
#include "python/columns.h"
#include "python/html.h"
#include "runtime/save_target.h"

namespace py = pybind11;

static_assert(sizeof(int) == 4, "the library's integers are 32 bits");

namespace gfpy {

using gfbind::release;
using gfbind::Reports;
namespace {

using gfclient::GraphView;
using gfclient::LoadOutputs;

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
      if (!item) {
        // A lone surrogate that stands for no byte (not U+DC80..U+DCFF).
        PyErr_Clear();
        throw py::value_error(std::string(what) + "[" + std::to_string(i) +
                              "] holds a lone surrogate that stands for no byte");
      }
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

// --- The exchange formats -----------------------------------------------------

// A NumPy array that owns `values`, moved into a block of its own.
template <class T>
py::array owned_array(std::vector<T> &&values) {
  auto held = std::make_unique<std::vector<T>>(std::move(values));
  py::capsule owner(held.get(), [](void *p) { delete static_cast<std::vector<T> *>(p); });
  std::vector<T> &block = *held.release();
  return py::array_t<T>({static_cast<py::ssize_t>(block.size())}, {static_cast<py::ssize_t>(sizeof(T))}, block.data(),
                        owner);
}

py::list texts_of(const std::vector<std::string> &names) {
  py::list out(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(i), text_of(names[i].data(), names[i].size()).release().ptr());
  }
  return out;
}

// A graph a reader gave, in the shape load() gives one, its names as lists
// of str and its arrays moved into NumPy.
py::dict graph_dict(gfclient::Graph &&g) {
  py::dict graph;
  graph["name"] = text_of(g.name.data(), g.name.size());
  graph["directed"] = g.directed;
  py::tuple defaults(std::size(default_fields));
  for (std::size_t i = 0; i < std::size(default_fields); ++i) defaults[i] = g.*default_fields[i].owned;
  graph["defaults"] = defaults;
  graph["node_names"] = texts_of(g.node_name);
  graph["arc_names"] = texts_of(g.arc_name);
  py::dict arrays;
  for (const auto &c : int_columns) arrays[c.name] = owned_array(std::move(g.*c.owned));
  for (const auto &c : real_columns) arrays[c.name] = owned_array(std::move(g.*c.owned));
  graph["arrays"] = arrays;
  return graph;
}

// The formats: (name, extensions, whether it reads, whether it writes).
py::list format_table() {
  py::list out;
  for (const gfformats::Format &f : gfformats::formats()) {
    py::list extensions;
    for (const std::string_view e : f.extensions) extensions.append(py::str(e.data(), e.size()));
    out.append(
        py::make_tuple(py::str(f.name.data(), f.name.size()), extensions, f.read != nullptr, f.write != nullptr));
  }
  return out;
}

// Reads a graph in the format `name` from the file `path` (bytes), or when
// it is None from `data` (bytes, named `source` in messages).  Returns
// (graph, notes, None), or (None, [], the reader's refusal as bytes).
py::tuple read_format(const std::string &name, const py::object &path, const py::object &data,
                      const std::string &source, bool rename, const std::string &name_attribute,
                      std::size_t max_whole_bytes) {
  const gfformats::Format *format = gfformats::find_format(name);
  if (format == nullptr || format->read == nullptr) {
    throw py::value_error("no reader of the format " + name);
  }
  const bool from_path = !path.is_none();
  const std::string path_text = from_path ? std::string(path.cast<py::bytes>()) : std::string();
  const std::string text = from_path ? std::string() : std::string(data.cast<py::bytes>());
  gfformats::Imported imported;
  std::optional<std::string> refusal;
  {
    const py::gil_scoped_release unlocked;
    try {
      gfformats::Input input =
          from_path ? gfformats::Input::open(name == "csv" ? gfformats::csv_input_path(path_text) : path_text)
                    : gfformats::Input::of_text(text, source);
      gfformats::ReadOptions options;
      options.rename = rename;
      options.max_whole_bytes = max_whole_bytes;
      options.name_attribute = name_attribute;
      imported = format->read(input, options);
    } catch (const gfformats::Error &error) {
      refusal = error.what();
    }
  }
  if (refusal) return py::make_tuple(py::none(), py::list(), py::bytes(*refusal));
  return py::make_tuple(graph_dict(std::move(imported.graph)), bytes_of(imported.notes), py::none());
}

// Copies `names` (as names_of takes them) into owned strings.
std::vector<std::string> owned_names(const Names &names) {
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(names.count));
  for (int i = 0; i < names.count; ++i) out.emplace_back(names.data[i]);
  return out;
}

// Writes a graph (given as save() takes it) in the format `name`.  Returns
// (parts, notes, None), each part (suffix, text) as bytes, or (None, [], the
// writer's refusal as bytes).
py::tuple write_format(const std::string &name, const py::bytes &name_bytes, int directed,
                       const std::vector<int> &defaults, const py::handle node_names, const py::handle arc_names,
                       const py::dict &arrays, bool neo4j) {
  const gfformats::Format *format = gfformats::find_format(name);
  if (format == nullptr || format->write == nullptr) {
    throw py::value_error("no writer of the format " + name);
  }
  if (defaults.size() != std::size(default_fields)) throw py::value_error("there are five defaults");
  gfclient::Graph g;
  g.name = std::string(name_bytes);
  g.directed = directed;
  for (std::size_t i = 0; i < std::size(default_fields); ++i) g.*default_fields[i].owned = defaults[i];
  g.node_name = owned_names(names_of(node_names, "node_names"));
  g.arc_name = owned_names(names_of(arc_names, "arc_names"));
  const int nodes = g.node_count(), arcs = g.arc_count();
  std::vector<py::object> owners;
  for (const auto &c : int_columns) {
    const int count = c.per_arc ? arcs : nodes;
    const int *from = buffer_of(arrays, c, count, owners);
    (g.*c.owned).assign(from, from + count);
  }
  for (const auto &c : real_columns) {
    const int count = c.per_arc ? arcs : nodes;
    const double *from = buffer_of(arrays, c, count, owners);
    (g.*c.owned).assign(from, from + count);
  }
  gfformats::Exported exported;
  std::optional<std::string> refusal;
  {
    const py::gil_scoped_release unlocked;
    try {
      gfformats::WriteOptions options;
      options.neo4j = neo4j;
      exported = format->write(g, options);
    } catch (const gfformats::Error &error) {
      refusal = error.what();
    }
  }
  if (refusal) return py::make_tuple(py::none(), py::list(), py::bytes(*refusal));
  py::list parts;
  for (const gfformats::Part &part : exported.parts) {
    parts.append(py::make_tuple(py::bytes(part.suffix), py::bytes(part.text)));
  }
  return py::make_tuple(parts, bytes_of(exported.notes), py::none());
}

// The file that writing `path` replaces, by the rules of the library's
// saves (runtime/save_target.h): its links followed only where the kernel
// would follow them for this process, and it must be absent or a regular
// file the process may write.  Returns (file, None) when it does not exist,
// else (file, (mode, uid, gid)); raises OSError with the system's reason.
py::tuple output_target(const py::bytes &path_bytes) {
  std::string target = path_bytes;
  std::string refused;
  bool exists = false;
  struct stat existing {};
  if (!graphfile::rt::resolve_links(target, refused) || !graphfile::rt::replaceable(target, exists, existing)) {
    const int error = errno;
    const py::bytes named(refused.empty() ? target : refused);
    errno = error;
    PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, named.ptr());
    throw py::error_already_set();
  }
  if (!exists) return py::make_tuple(py::bytes(target), py::none());
  return py::make_tuple(py::bytes(target),
                        py::make_tuple(static_cast<int>(existing.st_mode & 07777), static_cast<long>(existing.st_uid),
                                       static_cast<long>(existing.st_gid)));
}

// The colour number of a "#rrggbb" or "#rgb" text (the palette's entry, or
// the nearest), or None when it is no such text: the formats' one parser.
std::optional<int> color_of_fill(const std::string &text) {
  bool exact = false;
  return gfformats::color_of_fill(text, exact);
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
  m.def(
      "report_line",
      [](const py::bytes &file, const py::bytes &report) -> py::object {
        const std::string path(file), text(report);
        std::optional<long long> line;
        {
          const py::gil_scoped_release unlocked;
          line = gfclient::report_line(path, text);
        }
        return line ? py::object(py::int_(*line)) : py::object(py::none());
      },
      py::arg("file"), py::arg("report"),
      "report_line(file: bytes, report: bytes) -> int or None: the line of `file` that a failed load's node "
      "report is about, found by the call layer in one pass over the file.");
  m.def("formats", &gfpy::format_table, "[(name, extensions, reads, writes)]: the exchange formats.");
  m.def("read_format", &gfpy::read_format, py::arg("format"), py::arg("path"), py::arg("data"), py::arg("source"),
        py::arg("rename"), py::arg("name_attribute"), py::arg("max_whole_bytes"),
        "read_format(...) -> (graph or None, notes, refusal or None): reads a graph in an exchange format.");
  m.def("write_format", &gfpy::write_format, py::arg("format"), py::arg("name"), py::arg("directed"),
        py::arg("defaults"), py::arg("node_names"), py::arg("arc_names"), py::arg("arrays"), py::arg("neo4j"),
        "write_format(...) -> (parts or None, notes, refusal or None): writes a graph in an exchange format.");
  m.def(
      "part_path",
      [](const std::string &path, const std::string &suffix) {
        return py::bytes(gfformats::part_path(path, gfformats::Part{suffix, {}}));
      },
      py::arg("path"), py::arg("suffix"), "The file a writer's part goes to, for the output `path`.");
  m.def(
      "csv_input_path", [](const std::string &path) { return py::bytes(gfformats::csv_input_path(path)); },
      py::arg("path"), "The file the CSV reader opens for `path`: `path` itself when it exists, else its arcs table.");
  m.def(
      "csv_stem", [](const std::string &path) { return py::bytes(gfformats::csv_stem(path)); }, py::arg("path"),
      "`path` less a CSV table's suffix.");
  m.def("color_of_fill", &gfpy::color_of_fill, py::arg("text"),
        "The colour number of \"#rrggbb\" (or \"#rgb\"): the palette's entry, else the nearest; None for other text.");
  m.def("output_target", &gfpy::output_target, py::arg("path"),
        "(file, None or (mode, uid, gid)): the file writing `path` replaces, links followed as a save follows them.");
  m.attr("default_max_whole_bytes") = gfformats::default_max_whole_bytes;
  gfpy::add_html(m);
}
