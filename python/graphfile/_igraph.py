"""The bridge to igraph: vertices and edges in the file's order, names and
attributes under the names of the vocabulary table (_vocabulary.py)."""

import numpy as np

from ._bridge import colour_numbers, element_values, file_graph_type, graph_attributes
from ._graph import assemble, name_fault, rounded
from ._optional import require
from ._vocabulary import ARC_COLUMNS, COLOR, DEFAULTS, END_COLUMNS, FILL, GRAPH_TYPE, NAME, NODE_COLUMNS, absent_value


def to_igraph(g):
    ig = require("igraph", "Graph.to_igraph")
    out = ig.Graph(n=g.node_count, directed=bool(g.directed))
    if g.arc_count:
        out.add_edges(g.edges())
    for key, value in graph_attributes(g).items():
        out[key] = value
    for sequence, nodes in ((out.vs, True), (out.es, False)):
        for key, values in zip(*element_values(g, nodes)):
            sequence[key] = values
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
    graph_keys = set(graph.attributes())
    defaults = {key: graph[key] if key in graph_keys else value for key, value in DEFAULTS.items()}
    sized = cls()
    for key, value in defaults.items():
        setattr(sized, key, value)

    def label(column, i):
        kind = "edge" if column in ARC_COLUMNS or column in END_COLUMNS else "vertex"
        return f"igraph {kind} attribute {column.external!r}" + ("" if i is None else f" of {kind} {i}")

    def column_values(column, sequence, present, count):
        """The attribute's values, None where no element has it (elements
        that lack it hold None in igraph)."""
        if column.external == COLOR:
            given = [sequence[key] if key in present else [None] * count for key in (COLOR, FILL)]
            kind = "edge" if column in ARC_COLUMNS else "vertex"
            return colour_numbers(*given, lambda i: f"igraph {kind} {i}")
        if column.external not in present:
            return None
        absent = absent_value(column, sized)
        return rounded(column, [absent if value is None else value for value in sequence[column.external]])

    values = {c.attribute: column_values(c, graph.vs, vertex_attributes, n) for c in NODE_COLUMNS}
    values.update({c.attribute: column_values(c, graph.es, edge_attributes, a) for c in ARC_COLUMNS})
    edges = np.asarray(graph.get_edgelist(), dtype=np.int64).reshape(a, 2) + 1
    name = graph[NAME] if NAME in graph_keys else "graph"
    graph_type = graph[GRAPH_TYPE] if GRAPH_TYPE in graph_keys else None
    return assemble(name=name if isinstance(name, str) else str(name),
                    directed=file_graph_type(graph_type, graph.is_directed(), "igraph"), defaults=defaults,
                    node_names=names, arc_names=arc_names, ends=[edges[:, 0], edges[:, 1]], base=1, values=values,
                    label=label)
