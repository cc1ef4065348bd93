"""The bridge to NetworkX: nodes keyed by their names, attributes under the
names of the vocabulary table (_vocabulary.py)."""

from operator import itemgetter

import numpy as np

from ._bridge import colour_numbers, element_values, file_graph_type, graph_attributes, paused_collector
from ._graph import assemble, first_name_fault, name_fault, rounded
from ._optional import require
from ._vocabulary import ARC_COLUMNS, COLOR, DEFAULTS, END_COLUMNS, FILL, GRAPH_TYPE, NAME, NODE_COLUMNS, absent_value


def has_parallel_arcs(g):
    """True when two arcs join the same two nodes (in the same direction,
    when directed)."""
    if g.arc_count < 2:
        return False
    tail = g.tail.astype(np.int64)
    head = g.head.astype(np.int64)
    if not g.directed:
        tail, head = np.minimum(tail, head), np.maximum(tail, head)
    pairs = tail * (g.node_count + 1) + head
    return np.unique(pairs).size < pairs.size


# The node attribute of NetworkX's drawing functions: the position (x, y).
POS = "pos"


def attribute_columns(datas, keys):
    """A function of (key, absent) that gives the values of attribute `key`
    of every dict in `datas`, `absent` where one lacks it. While every dict
    has all of `keys` (a graph from to_networkx), they are read in one pass
    of itemgetter, each dict once (at 10^6 arcs, 1.8 s against 3.0 s for a
    pass an attribute); else attribute by attribute."""
    keys = list(keys)
    try:
        rows = list(map(itemgetter(*keys), datas)) if len(keys) > 1 and datas else None
    except KeyError:
        rows = None
    columns = dict(zip(keys, map(list, zip(*rows)))) if rows else {}
    del rows

    def column(key, absent):
        if key in columns:
            return columns.pop(key)
        try:
            return list(map(itemgetter(key), datas))
        except KeyError:
            return [data.get(key, absent) for data in datas]

    return column


def positions(datas, axis):
    """Coordinate `axis` of the nodes' ``pos`` where no node gives ``x``
    and ``y`` but some give ``pos`` (NetworkX's layouts give (x, y)
    pairs): 0 for a node without one. None otherwise."""
    if any(COORDINATES & data.keys() for data in datas) or not any(POS in data for data in datas):
        return None
    out = []
    for data in datas:
        pos = data.get(POS)
        out.append(0 if pos is None else pos[axis])
    return out


COORDINATES = frozenset({"x", "y"})


def to_networkx(g, multigraph):
    with paused_collector():
        return _to_networkx(g, multigraph)


def _to_networkx(g, multigraph):
    nx = require("networkx", "Graph.to_networkx")
    if not multigraph:
        parallel = has_parallel_arcs(g)
        if multigraph is None:
            multigraph = parallel
        elif parallel:
            raise ValueError("the graph has parallel arcs, which a NetworkX graph that is not a multigraph "
                             "cannot hold: ask for multigraph=True")
    kinds = {(True, True): nx.MultiDiGraph, (True, False): nx.DiGraph, (False, True): nx.MultiGraph,
             (False, False): nx.Graph}
    out = kinds[bool(g.directed), bool(multigraph)]()
    out.graph.update(graph_attributes(g))
    names = g.node_names
    keys, values = element_values(g, nodes=True)
    # The position also as NetworkX's drawing takes it: nx.draw(G, pos).
    keys.append(POS)
    values.append(list(zip(g.x.tolist(), g.y.tolist())))
    out.add_nodes_from(zip(names, (dict(zip(keys, row)) for row in zip(*values))))
    keys, values = element_values(g, nodes=False)
    tails = map(names.__getitem__, g.tail0.tolist())
    heads = map(names.__getitem__, g.head0.tolist())
    out.add_edges_from(zip(tails, heads, (dict(zip(keys, row)) for row in zip(*values))))
    return out


def edges_of(graph, number, multigraph):
    """The edges in the order NetworkX gives them, as (u, v, data) or (u,
    v, key, data), and their tails' and heads' node numbers. A directed
    graph's are read from its adjacency, each once; an undirected graph
    holds each edge at both ends, and its edge view gives it once."""
    if not graph.is_directed():
        edges = list(graph.edges(keys=True, data=True) if multigraph else graph.edges(data=True))
        return edges, [number[e[0]] for e in edges], [number[e[1]] for e in edges]
    edges, tails, heads = [], [], []
    add_edge, add_tail, add_head = edges.append, tails.append, heads.append
    for u, neighbours in graph.adjacency():
        tail = number[u]
        for v, link in neighbours.items():
            head = number[v]
            if multigraph:
                for key, data in link.items():
                    add_edge((u, v, key, data))
                    add_tail(tail)
                    add_head(head)
            else:
                add_edge((u, v, link))
                add_tail(tail)
                add_head(head)
    return edges, tails, heads


def from_networkx(cls, graph):
    with paused_collector():
        return _from_networkx(cls, graph)


def _from_networkx(cls, graph):
    require("networkx", "Graph.from_networkx")
    nodes = list(graph.nodes(data=True))
    names = []
    for node, data in nodes:
        name = data.get(NAME, node)
        name = name if isinstance(name, str) else str(name)
        fault = name_fault(name)
        if fault:
            raise ValueError(f"NetworkX node {node!r}: its name {name!r} {fault}; give the node a {NAME!r} "
                             "attribute that a .graph file can hold, or relabel the nodes (networkx.relabel_nodes)")
        names.append(name)
    if len(set(names)) < len(names):
        first = {}
        for (node, _), name in zip(nodes, names):
            if name in first:
                raise ValueError(f"NetworkX nodes {first[name]!r} and {node!r} both have the name {name!r}")
            first[name] = node
    number = {node: i for i, (node, _) in enumerate(nodes, start=1)}
    multigraph = graph.is_multigraph()
    edges, tails, heads = edges_of(graph, number, multigraph)
    arc_datas = [e[-1] for e in edges]
    arc_columns = attribute_columns(arc_datas, [NAME, COLOR, *(c.external for c in ARC_COLUMNS if c.external != COLOR)])
    arc_names = arc_columns(NAME, None)
    if not all(type(name) is str for name in arc_names):
        for i, edge in enumerate(edges):
            name = arc_names[i]
            if name is None:
                name = edge[2] if multigraph and isinstance(edge[2], str) else f"a{i + 1}"
            arc_names[i] = name if isinstance(name, str) else str(name)
    bad = first_name_fault(arc_names)
    if bad is not None:
        raise ValueError(f"NetworkX edge {edges[bad][:-1]!r}: its name {arc_names[bad]!r} "
                         f"{name_fault(arc_names[bad])}")

    def element(column, i):
        if column in NODE_COLUMNS:
            return "the NetworkX nodes" if i is None else f"NetworkX node {nodes[i][0]!r}"
        return "the NetworkX edges" if i is None else f"NetworkX edge {edges[i][:-1]!r}"

    def label(column, i):
        if column in END_COLUMNS:
            return f"the {column.external} of {element(column, i)}"
        return f"attribute {column.external!r} of {element(column, i)}"

    defaults = {key: graph.graph.get(key, value) for key, value in DEFAULTS.items()}
    sized = cls()
    for key, value in defaults.items():
        setattr(sized, key, value)
    values = {}
    node_datas = [data for _, data in nodes]
    node_columns = attribute_columns(node_datas, [COLOR, *(c.external for c in NODE_COLUMNS if c.external != COLOR)])
    for columns, datas, given in ((NODE_COLUMNS, node_datas, node_columns), (ARC_COLUMNS, arc_datas, arc_columns)):
        for column in columns:
            if column.external == COLOR:
                colors = given(COLOR, None) if datas and COLOR in datas[0] else None
                if colors is not None and None not in colors:
                    values[column.attribute] = colors
                else:
                    values[column.attribute] = colour_numbers(
                        [data.get(COLOR) for data in datas], [data.get(FILL) for data in datas],
                        lambda i, c=column: element(c, i))
                continue
            if column.attribute in ("x", "y") and columns is NODE_COLUMNS:
                coordinate = positions(datas, "xy".index(column.attribute))
                if coordinate is not None:
                    values[column.attribute] = rounded(column, coordinate)
                    continue
            values[column.attribute] = rounded(column, given(column.external, absent_value(column, sized)))
    ends = [np.array(tails, np.int32), np.array(heads, np.int32)]
    name = graph.graph.get(NAME, "graph")
    return assemble(name=name if isinstance(name, str) else str(name),
                    directed=file_graph_type(graph.graph.get(GRAPH_TYPE), graph.is_directed(), "NetworkX"),
                    defaults=defaults, node_names=names, arc_names=arc_names, ends=ends, base=1, values=values,
                    label=label)
