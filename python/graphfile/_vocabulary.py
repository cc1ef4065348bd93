"""The graph's fields and their names: one table for the whole package.

A ``Column`` is one array of a graph: its name as an attribute of
``graphfile.Graph``, its name in the compiled module (that of the library's
call layer), its name as a NetworkX or igraph attribute, its type, and what
a graph made elsewhere gets where it does not give the value. The names
outside are those of the program's GraphML export (``graphfile export --to
graphml``), so that a graph reaches NetworkX and igraph under the same names
whichever way it goes.
"""

from typing import NamedTuple, Union


class Column(NamedTuple):
    attribute: str  # the graphfile.Graph attribute
    native: str  # the array's name in the compiled module
    external: str  # the NetworkX / igraph attribute
    kind: type  # int (stored as int32) or float (float64)
    absent: Union[str, int, float]  # a value, or the name of the graph default it takes


NODE_COLUMNS = (
    Column("node_type", "node_type", "type", int, 0),
    Column("x", "node_x", "x", int, 0),
    Column("y", "node_y", "y", int, 0),
    Column("node_color", "node_color", "color", int, 0),
    Column("node_diameter", "node_diameter", "diameter", int, "default_node_diameter"),
    Column("node_border", "node_border", "border", int, "default_node_border"),
    Column("node_font_size", "node_font_size", "font_size", int, "default_font_size"),
    Column("demand", "demand", "demand", float, 0.0),
)

# In the order of the file's columns.
ARC_COLUMNS = (
    Column("arc_color", "arc_color", "color", int, 0),
    Column("arc_width", "arc_width", "width", int, "default_arc_width"),
    Column("arc_hiwidth", "arc_hiwidth", "hiwidth", int, "default_hilited_arc_width"),
    Column("arc_font_size", "arc_font_size", "font_size", int, "default_font_size"),
    Column("cost", "cost", "cost", float, 0.0),
    Column("min_cap", "min_cap", "min_cap", float, 0.0),
    Column("max_cap", "max_cap", "max_cap", float, 0.0),
    Column("length", "length", "length", float, 0.0),
    Column("q_weight", "q_weight", "q_weight", float, 0.0),
    Column("q_origin", "q_origin", "q_origin", float, 0.0),
    Column("weight", "weight", "weight", float, 0.0),
)

# The arcs' ends, node numbers from 1; outside they are the edges themselves.
END_COLUMNS = (
    Column("tail", "tail", "source", int, 0),
    Column("head", "head", "target", int, 0),
)

# The graph's defaults, under the same name as Graph attributes and outside,
# with the values a file gives when it leaves them out.
DEFAULTS = {
    "default_node_diameter": 20,
    "default_node_border": 2,
    "default_arc_width": 1,
    "default_hilited_arc_width": 3,
    "default_font_size": 12,
}

# Attributes that a graph made elsewhere may give as reals: rounded to whole
# numbers, as the GraphML import rounds positions.
ROUNDED = frozenset({"x", "y"})

# The attribute that holds a name outside: the graph's, an arc's, and in
# igraph a node's (NetworkX nodes are their names).
NAME = "name"

# Outside, directedness is the kind of graph, not an attribute.
DIRECTED = "directed"


def absent_value(column, graph):
    """What `column` holds for an element that does not give it, in `graph`."""
    return getattr(graph, column.absent) if isinstance(column.absent, str) else column.absent
