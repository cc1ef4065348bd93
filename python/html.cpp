// The page of a .graph file by the formats' HTML writer: the file is loaded
// through the call layer as the program loads it, so that the page shows
// what the file holds, named `name`.
#include "python/html.h"

#include <climits>
#include <string>
#include <vector>

#include "bindings/host.h"
#include "client/client.h"
#include "formats/format.h"
#include "formats/formats.h"

namespace py = pybind11;

namespace gfpy {

using gfbind::release;
using gfbind::Reports;
namespace {

py::tuple html(const py::bytes &path_bytes, const py::bytes &name_bytes) {
  std::string path = path_bytes;
  std::string name = name_bytes;
  if (path.size() > INT_MAX) throw py::value_error("the path is too long");
  Reports reports;
  gfclient::Loaded loaded{gfclient::Text(std::move(path))};
  std::vector<std::string> failed;
  std::string page, refused;
  {
    const py::gil_scoped_release unlocked;
    loaded.call();
    failed = reports.take();
    if (failed.empty()) {
      gfclient::Graph graph = loaded.graph();
      loaded.release();
      graph.name = std::move(name);
      try {
        gfformats::TextSink sink;
        gfformats::write_html(graph, {}, sink);
        page = std::move(sink.parts.front().text);
      } catch (const gfformats::Error &error) {
        refused = error.what();
      }
    }
  }
  if (!refused.empty()) throw py::value_error(refused);
  py::list texts;
  for (const std::string &text : failed) texts.append(py::bytes(text));
  if (!failed.empty()) return py::make_tuple(texts, py::none());
  return py::make_tuple(texts, py::bytes(page));
}

}  // namespace

void add_html(py::module_ &module) {
  module.def("html", &html, py::arg("path"), py::arg("name"),
             "html(path: bytes, name: bytes) -> (reports, page or None): the HTML export's page of a .graph file.");
}

}  // namespace gfpy
