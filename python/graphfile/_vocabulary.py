"""The graph's fields and their names: one table for the whole package.

A ``Column`` is one array of a graph: its name as an attribute of
``graphfile.Graph``, its name in the compiled module (that of the library's
call layer), its name as a NetworkX, igraph, pandas or exchange-format
attribute, its type, and what a graph made elsewhere gets where it does not
give the value.

Everything but the Graph attributes' names comes from the formats library's
own vocabulary, in ``_table.py``, which the build writes from it: on the
graph ``name``, ``graph_type`` and the five ``default_*``; on nodes ``name``
and ``type`` ... ``demand``; on arcs ``name``, ``color`` ... ``weight``; on
both, after ``color``, ``fill``: the colour as "#rrggbb" from the palette,
which a graph made elsewhere may give instead of ``color``. Colours are
read by the formats' own parser.
"""

from typing import NamedTuple, Union

from . import _table
from ._compiled import _graphfile


class Column(NamedTuple):
    attribute: str  # the graphfile.Graph attribute
    native: str  # the array's name in the compiled module
    external: str  # the NetworkX / igraph / pandas attribute
    kind: type  # int (stored as int32) or float (float64)
    absent: Union[str, int, float]  # a value, or the name of the graph default it takes


# Graph attributes named otherwise than the module's arrays.
_ATTRIBUTE_OF = {"node_x": "x", "node_y": "y"}
_KIND = {"integer": int, "real": float}


def _columns(table):
    return tuple(Column(_ATTRIBUTE_OF.get(field, field), field, name, _KIND[kind], absent)
                 for name, kind, field, absent, derived in table if field is not None)


# In the order of the file's columns (and of the writers').
NODE_COLUMNS = _columns(_table.NODE)
ARC_COLUMNS = _columns(_table.ARC)

# The arcs' ends, node numbers from 1; outside they are the edges themselves.
END_COLUMNS = (
    Column("tail", "tail", "source", int, 0),
    Column("head", "head", "target", int, 0),
)

# The attribute that holds a name outside: the graph's, a node's (NetworkX
# nodes are also keyed by it) and an arc's.
NAME = "name"

# The graph attribute that holds the file's graph type (Graph.directed);
# outside, directedness is also the kind of graph.
GRAPH_TYPE = next(name for name, _, field, _, _ in _table.GRAPH if field == "directed")

# The graph's defaults, under the same name as Graph attributes and outside,
# with the values a file gives when it leaves them out.
DEFAULTS = {name: absent for name, _, field, absent, _ in _table.GRAPH if field not in (None, "directed")}

# The attribute that follows each colour number outside, derived from it:
# its colour as "#rrggbb".  Colour number n stands for entry n mod 16 of the
# palette.
FILL = next(name for name, _, _, _, derived in _table.NODE if derived)
COLOR = next(name for name, _, field, _, _ in _table.NODE if field == "node_color")
PALETTE = _table.PALETTE

# Attributes that a graph made elsewhere may give as reals: rounded to whole
# numbers, as the GraphML import rounds positions.
ROUNDED = frozenset({"x", "y"})


def absent_value(column, graph):
    """What `column` holds for an element that does not give it, in `graph`."""
    return getattr(graph, column.absent) if isinstance(column.absent, str) else column.absent


def outside(columns):
    """The attribute names outside for elements of `columns`, in the
    formats' order: the name, then each column's, ``fill`` after
    ``color``."""
    names = [NAME]
    for column in columns:
        names.append(column.external)
        if column.external == COLOR:
            names.append(FILL)
    return names


def palette_number(fill):
    """The colour number of a "#rrggbb" (or "#rgb") text: the palette entry
    it names, else the nearest one; None when it is no such text."""
    return _graphfile.color_of_fill(fill) if isinstance(fill, str) else None
