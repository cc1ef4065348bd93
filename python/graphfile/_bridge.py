"""What the bridges to NetworkX and igraph share: a graph's attributes under
the names outside (_vocabulary.py) and back."""

import contextlib
import gc

from ._vocabulary import ARC_COLUMNS, COLOR, DEFAULTS, GRAPH_TYPE, NAME, NODE_COLUMNS, PALETTE, outside, palette_number


def graph_attributes(g):
    """The graph's own attributes outside: name, graph type, defaults."""
    return {NAME: g.name, GRAPH_TYPE: g.directed, **{key: getattr(g, key) for key in DEFAULTS}}


def element_values(g, nodes):
    """The nodes' (else the arcs') attributes outside: their names in the
    program's order and a list of values for each, ``fill`` from ``color``."""
    columns = NODE_COLUMNS if nodes else ARC_COLUMNS
    values = [g.node_names if nodes else g.arc_names]
    for column in columns:
        values.append(getattr(g, column.attribute).tolist())
        if column.external == COLOR:
            values.append(list(map(PALETTE.__getitem__, (getattr(g, column.attribute) % len(PALETTE)).tolist())))
    return outside(columns), values


def colour_numbers(colors, fills, label):
    """The colour numbers of elements that give a ``color`` (colors[i] not
    None), else a ``fill`` (the palette entry it names or is nearest to),
    else neither (0). `label(i)` names element i in a message."""
    out = []
    for i, (color, fill) in enumerate(zip(colors, fills)):
        if color is not None or fill is None:
            out.append(0 if color is None else color)
            continue
        number = palette_number(fill)
        if number is None:
            raise ValueError(f"{label(i)}: the fill {fill!r} is not a colour of the form #rrggbb")
        out.append(number)
    return out


def file_graph_type(given, directed, what):
    """The file's graph type of a graph made elsewhere: its attribute
    ``graph_type`` when it gives one that agrees with its kind, else 1 or 0."""
    if given is None:
        return 1 if directed else 0
    if isinstance(given, bool) or not isinstance(given, int):
        raise TypeError(f"the {what} graph attribute {GRAPH_TYPE} is {given!r}, not an int")
    if (given != 0) != bool(directed):
        kind = "directed" if directed else "undirected"
        raise ValueError(f"the {what} graph attribute {GRAPH_TYPE} is {given}, but the graph is {kind}")
    return given


@contextlib.contextmanager
def paused_collector():
    """The cyclic garbage collector paused while a bridge makes millions of
    containers that hold no cycles (dicts, tuples, lists): each of its
    collections would walk every object made so far, the new graph's among
    them. Reference counting still frees what is dropped; the collector runs
    again afterwards as it was."""
    enabled = gc.isenabled()
    gc.disable()
    try:
        yield
    finally:
        if enabled:
            gc.enable()
