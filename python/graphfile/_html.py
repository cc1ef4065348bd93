"""The HTML export's page of a Graph: Graph.to_html and the notebook's view."""

import html
import os
import tempfile

from . import _graphfile
from ._errors import error_of


def page_of(graph):
    """The page as bytes: `graph` saved as a .graph file (with save's checks)
    and written by the HTML export, as ``graphfile export g.graph g.html``
    writes it."""
    from ._io import save

    with tempfile.TemporaryDirectory(prefix="graphfile-html-") as scratch:
        path = os.path.join(scratch, "graph.graph")
        save(graph, path)
        reports, page = _graphfile.html(os.fsencode(path), os.fsencode(graph.name))
    if page is None:
        raise error_of(reports)
    return page


def to_html(graph, path=None):
    """Writes the page to `path` (str, bytes or a path object), or returns
    it as str when `path` is None."""
    page = page_of(graph)
    if path is None:
        return page.decode("utf-8")
    with open(path, "wb") as out:
        out.write(page)
    return None


def notebook_view(graph, height=560):
    """The page in an iframe of its own (its script and style kept apart
    from the notebook's), for Jupyter's rich display."""
    page = page_of(graph).decode("utf-8")
    return (f'<iframe srcdoc="{html.escape(page, quote=True)}" style="width: 100%; height: {int(height)}px; '
            f'border: 1px solid #ccc" sandbox="allow-scripts"></iframe>')
