"""graphfile: network graphs in .graph files and the exchange formats, as
NumPy arrays, pandas DataFrames, NetworkX and igraph graphs.

    import graphfile
    g = graphfile.load("samples/transport.graph")
    g.node_names[:3], g.tail[:3], g.cost[:3]
    G = g.to_networkx()
    graphfile.save(graphfile.Graph.from_networkx(G), "out/transport2.graph")
    graphfile.save(g, "out/transport.gml")       # any format by its extension
    nodes, arcs = g.to_pandas()

A Graph holds a graph as the file does: its names as lists of str, every
other field as a NumPy array (int32 or float64), tail and head as node
numbers from 1. ``load`` and ``save`` go through the graphfile library
(libgraphfile.so) for .graph files and through the program's formats
library for the others (``formats()``), with their own messages in the
errors they raise, and what a format leaves out as GraphFileWarning: a
GraphFileError, which is also an OSError when a file cannot be opened or
written (FileAccessError) and a ValueError when a file or a graph is not
valid (BadGraphError). Nothing is printed. Loads and saves release the GIL,
so threads may load and save at once.

NetworkX, igraph and pandas are optional: the bridges import them when
called.
``ATTRIBUTES`` lists the attribute names the bridges use.
"""

from . import _compiled  # noqa: F401  (first: it says what is missing, if anything)
from ._errors import BadGraphError, FileAccessError, GraphFileError, GraphFileWarning, GraphMemoryError
from ._graph import Graph
from ._io import formats, load, save
from ._version import __version__
from ._vocabulary import ARC_COLUMNS, COLOR, DEFAULTS, GRAPH_TYPE, NAME, NODE_COLUMNS, outside


def _with_fill(columns):
    for column in columns:
        yield column.attribute
        if column.external == COLOR:
            yield column.attribute

__all__ = ["ATTRIBUTES", "BadGraphError", "FileAccessError", "Graph", "GraphFileError", "GraphFileWarning",
           "GraphMemoryError", "formats", "load", "save"]


# The attribute names of the bridges, the program's: for the graph, nodes
# and arcs, each name outside with the Graph attribute it comes from
# ("fill", the colour as "#rrggbb", from the colour number).
ATTRIBUTES = {
    "graph": {NAME: "name", GRAPH_TYPE: "directed", **{key: key for key in DEFAULTS}},
    "node": dict(zip(outside(NODE_COLUMNS), ["node_names", *_with_fill(NODE_COLUMNS)])),
    "arc": dict(zip(outside(ARC_COLUMNS), ["arc_names", *_with_fill(ARC_COLUMNS)])),
}
