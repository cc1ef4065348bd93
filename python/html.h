// graphfile._graphfile.html: the HTML export's page of a saved graph, for
// Graph.to_html and the notebook's view (graphfile/_html.py).
#ifndef GRAPHFILE_PYTHON_HTML_H
#define GRAPHFILE_PYTHON_HTML_H

#include <pybind11/pybind11.h>

namespace gfpy {

// Adds html(path: bytes, name: bytes) -> (reports, page: bytes or None).
void add_html(pybind11::module_ &module);

}  // namespace gfpy

#endif  // GRAPHFILE_PYTHON_HTML_H
