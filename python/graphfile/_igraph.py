"""The bridge to igraph: vertices and edges in the file's order, names and
attributes by the names of the vocabulary table (_vocabulary.py)."""

import numpy as np

from ._graph import assemble, name_fault, rounded
from ._optional import require
from ._vocabulary import ARC_COLUMNS, DEFAULTS, END_COLUMNS, NAME, NODE_COLUMNS, absent_value


def to_igraph(g):
    ig = require("igraph", "Graph.to_igraph")
    out = ig.Graph(n=g.node_count, directed=bool(g.directed))
    if g.arc_count:
        out.add_edges(g.edges())
    out[NAME] = g.name
    for key in DEFAULTS:
        out[key] = getattr(g, key)
    out.vs[NAME] = g.node_names
    for column in NODE_COLUMNS:
        out.vs[column.external] = getattr(g, column.attribute).tolist()
    out.es[NAME] = g.arc_names
    for column in ARC_COLUMNS:
        out.es[column.external] = getattr(g, column.attribute).tolist()
    return out


def from_igraph(cls, graph):
    require("igraph", "Graph.from_igraph")
    n, a = graph.vcount(), graph.ecount()
    vertex_attributes = set(graph.vs.attributes())
    edge_attributes = set(graph.es.attributes())
    names = graph.vs[NAME] if NAME in vertex_attributes else [None] * n
    names = [str(i) if name is None else name if isinstance(name, str) else str(name) for i, name in enumerate(names)]
    for i, name in enumerate(names):
        fault = name_fault(name)
        if fault:
            raise ValueError(f"igraph vertex {i}: its name {name!r} {fault}; give the vertices {NAME!r} "
                             "attributes that a .graph file can hold")
    if len(set(names)) < n:
        first = {}
        for i, name in enumerate(names):
            if name in first:
                raise ValueError(f"igraph vertices {first[name]} and {i} both have the name {name!r}")
            first[name] = i
    arc_names = graph.es[NAME] if NAME in edge_attributes else [None] * a
    arc_names = [f"a{i}" if name is None else name if isinstance(name, str) else str(name)
                 for i, name in enumerate(arc_names, start=1)]
    for i, name in enumerate(arc_names):
        fault = name_fault(name)
        if fault:
            raise ValueError(f"igraph edge {i}: its name {name!r} {fault}")
    graph_attributes = set(graph.attributes())
    defaults = {key: graph[key] if key in graph_attributes else value for key, value in DEFAULTS.items()}
    sized = cls()
    for key, value in defaults.items():
        setattr(sized, key, value)

    def column_values(column, sequence, present):
        """The attribute's values, None for an attribute no element has (the
        elements that lack it hold None in igraph)."""
        if column.external not in present:
            return None
        absent = absent_value(column, sized)
        return rounded(column, [absent if value is None else value for value in sequence[column.external]])

    values = {c.attribute: column_values(c, graph.vs, vertex_attributes) for c in NODE_COLUMNS}
    values.update({c.attribute: column_values(c, graph.es, edge_attributes) for c in ARC_COLUMNS})
    edges = np.asarray(graph.get_edgelist(), dtype=np.int64).reshape(a, 2) + 1

    def label(column, i):
        kind = "edge" if column in ARC_COLUMNS or column in END_COLUMNS else "vertex"
        return f"igraph {kind} attribute {column.external!r}" + ("" if i is None else f" of {kind} {i}")

    name = graph[NAME] if NAME in graph_attributes else "graph"
    return assemble(name=name if isinstance(name, str) else str(name), directed=graph.is_directed(),
                    defaults=defaults, node_names=names, arc_names=arc_names, ends=[edges[:, 0], edges[:, 1]],
                    base=1, values=values, label=label)
