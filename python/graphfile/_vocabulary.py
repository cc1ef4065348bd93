"""The graph's fields and their names: one table for the whole package.

A ``Column`` is one array of a graph: its name as an attribute of
``graphfile.Graph``, its name in the compiled module (that of the library's
call layer), its name as a NetworkX or igraph attribute, its type, and what
a graph made elsewhere gets where it does not give the value.

The names outside are the program's (``graphfile export``, ``import``; its
README has the table): on the graph ``name``, ``graph_type`` and the five
``default_*``; on nodes ``name`` and ``type`` ... ``demand``; on arcs
``name``, ``color`` ... ``weight``; on both, after ``color``, ``fill``: the
colour as "#rrggbb" from the palette, which a graph made elsewhere may give
instead of ``color``.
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

# The attribute that holds a name outside: the graph's, a node's (NetworkX
# nodes are also keyed by it) and an arc's.
NAME = "name"

# The graph attribute that holds the file's graph type (Graph.directed);
# outside, directedness is also the kind of graph.
GRAPH_TYPE = "graph_type"

# The attribute that follows each colour number outside: its colour as
# "#rrggbb".  Colour number n stands for entry n mod 16 of the palette.
COLOR = "color"
FILL = "fill"
PALETTE = ("#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
           "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff")

# Attributes that a graph made elsewhere may give as reals: rounded to whole
# numbers, as the GraphML import rounds positions.
ROUNDED = frozenset({"x", "y"})


def absent_value(column, graph):
    """What `column` holds for an element that does not give it, in `graph`."""
    return getattr(graph, column.absent) if isinstance(column.absent, str) else column.absent


def outside(columns):
    """The attribute names outside for elements of `columns`, in the
    program's order: the name, then each column's, ``fill`` after
    ``color``."""
    names = [NAME]
    for column in columns:
        names.append(column.external)
        if column.external == COLOR:
            names.append(FILL)
    return names


def palette_number(fill):
    """The colour number of a "#rrggbb" text: the palette entry it names,
    else the nearest one; None when it is no such text."""
    text = fill.strip() if isinstance(fill, str) else ""
    if len(text) != 7 or text[0] != "#":
        return None
    try:
        rgb = int(text[1:], 16)
    except ValueError:
        return None
    channels = [(rgb >> shift) & 0xFF for shift in (16, 8, 0)]

    def distance(entry):
        value = int(entry[1:], 16)
        return sum((c - ((value >> shift) & 0xFF)) ** 2 for c, shift in zip(channels, (16, 8, 0)))

    return min(range(len(PALETTE)), key=lambda i: distance(PALETTE[i]))
