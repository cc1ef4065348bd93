"""The bridge to pandas: a DataFrame of nodes and one of arcs, with the
attribute names of the vocabulary table (_vocabulary.py)."""

import numpy as np

from ._bridge import colour_numbers, element_values, file_graph_type, graph_attributes
from ._graph import assemble, name_fault, rounded
from ._optional import require
from ._vocabulary import ARC_COLUMNS, COLOR, DEFAULTS, END_COLUMNS, FILL, GRAPH_TYPE, NAME, NODE_COLUMNS, absent_value

SOURCE, TARGET = (column.external for column in END_COLUMNS)


def to_pandas(g):
    pd = require("pandas", "Graph.to_pandas")
    attributes = graph_attributes(g)
    keys, values = element_values(g, nodes=True)
    nodes = pd.DataFrame(dict(zip(keys, values)), columns=keys)
    keys, values = element_values(g, nodes=False)
    names = np.asarray(g.node_names, dtype=object)
    columns = dict(zip(keys, values))
    ends = {SOURCE: names[g.tail0] if g.arc_count else [], TARGET: names[g.head0] if g.arc_count else []}
    order = [keys[0], SOURCE, TARGET, *keys[1:]]
    arcs = pd.DataFrame({**columns, **ends}, columns=order)
    for frame in (nodes, arcs):
        frame.attrs.update(attributes)
    return nodes, arcs


def _text(value):
    return value if isinstance(value, str) else str(value)


def from_pandas(cls, nodes, arcs, given):
    pd = require("pandas", "Graph.from_pandas")
    unknown = set(given) - {NAME, GRAPH_TYPE, *DEFAULTS}
    if unknown:
        raise TypeError(f"from_pandas takes the graph's {NAME}, {GRAPH_TYPE} and defaults as keywords, "
                        f"not {', '.join(sorted(unknown))}")
    if not isinstance(arcs, pd.DataFrame) or (nodes is not None and not isinstance(nodes, pd.DataFrame)):
        raise TypeError("from_pandas takes two DataFrames, nodes (or None) and arcs")
    for column in (SOURCE, TARGET):
        if column not in arcs.columns:
            raise ValueError(f"the arcs have no column {column!r}: the node names of each arc's ends")
    attrs = {**(nodes.attrs if nodes is not None else {}), **arcs.attrs, **given}
    sources = [_text(v) for v in arcs[SOURCE].tolist()]
    targets = [_text(v) for v in arcs[TARGET].tolist()]
    if nodes is None:
        names = list(dict.fromkeys(v for pair in zip(sources, targets) for v in pair))
        nodes = pd.DataFrame({NAME: names})
    elif NAME not in nodes.columns:
        raise ValueError(f"the nodes have no column {NAME!r}")
    names = [_text(v) for v in nodes[NAME].tolist()]
    for i, name in enumerate(names):
        fault = name_fault(name)
        if fault:
            raise ValueError(f"nodes row {i}: the name {name!r} {fault}")
    number = {}
    for i, name in enumerate(names, start=1):
        if name in number:
            raise ValueError(f"nodes rows {number[name] - 1} and {i - 1} both have the name {name!r}")
        number[name] = i
    ends = []
    for column, given_names in ((SOURCE, sources), (TARGET, targets)):
        missing = next((i for i, v in enumerate(given_names) if v not in number), None)
        if missing is not None:
            raise ValueError(f"arcs row {missing}: the {column} {given_names[missing]!r} is no node's name")
        ends.append(np.fromiter((number[v] for v in given_names), np.int32, len(given_names)))
    arc_names = [_text(v) for v in arcs[NAME].tolist()] if NAME in arcs.columns else None

    defaults = {key: attrs.get(key, value) for key, value in DEFAULTS.items()}
    sized = cls()
    for key, value in defaults.items():
        setattr(sized, key, value)

    def label(column, i):
        frame = "arcs" if column in ARC_COLUMNS or column in END_COLUMNS else "nodes"
        return f"{frame} column {column.external!r}" + ("" if i is None else f", row {i}")

    def values_of(column, frame):
        if column.external == COLOR:
            given = [frame[key].tolist() if key in frame.columns else [None] * len(frame) for key in (COLOR, FILL)]
            given = [[None if v is None or (isinstance(v, float) and v != v) else v for v in vs] for vs in given]
            where = "arcs" if column in ARC_COLUMNS else "nodes"
            return colour_numbers(*given, lambda i: f"{where} row {i}")
        if column.external not in frame.columns:
            return None
        series = frame[column.external]
        if series.isna().any():
            series = series.fillna(absent_value(column, sized))
        return rounded(column, series.to_numpy())

    values = {c.attribute: values_of(c, nodes) for c in NODE_COLUMNS}
    values.update({c.attribute: values_of(c, arcs) for c in ARC_COLUMNS})
    name = attrs.get(NAME, "graph")
    graph_type = attrs.get(GRAPH_TYPE)
    directed = True if graph_type is None else bool(graph_type)
    return assemble(name=_text(name), directed=file_graph_type(graph_type, directed, "pandas"), defaults=defaults,
                    node_names=names, arc_names=arc_names, ends=ends, base=1, values=values, label=label)
