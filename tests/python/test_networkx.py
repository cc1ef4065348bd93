"""The bridge to NetworkX, both ways: counts, every attribute, directedness,
parallel arcs; how nodes get their names."""

import subprocess
import sys

import numpy as np
import pytest

import graphfile
from conftest import NODE_FIELDS, SAMPLE_NAMES, outside_arc, outside_graph, outside_node, random_graph, sample
from graphfile import ATTRIBUTES
from graphfile._vocabulary import ARC_COLUMNS, DEFAULTS

nx = pytest.importorskip("networkx")


def ends(g, i):
    names = g.node_names
    return names[g.tail[i] - 1], names[g.head[i] - 1]


@pytest.mark.parametrize("name", SAMPLE_NAMES)
def test_to_networkx_carries_every_field(name):
    g = graphfile.load(sample(name))
    G = g.to_networkx()
    assert G.is_directed() == bool(g.directed)
    assert (G.number_of_nodes(), G.number_of_edges()) == (g.node_count, g.arc_count)
    assert list(G.nodes) == g.node_names
    assert G.graph == outside_graph(g)
    for k, node in enumerate(g.node_names):
        # The program's attributes in its order, then the position as
        # NetworkX's drawing takes it.
        want = {**outside_node(g, k), "pos": (int(g.x[k]), int(g.y[k]))}
        assert G.nodes[node] == want
        assert list(G.nodes[node]) == [*ATTRIBUTES["node"], "pos"]
        assert all(type(v) is type(want[key]) for key, v in G.nodes[node].items())
    order = {node: k for k, node in enumerate(g.node_names)}
    got = sorted((u, v, tuple(sorted(d.items()))) for u, v, d in G.edges(data=True))
    want = []
    for i in range(g.arc_count):
        u, v = ends(g, i)
        if not G.is_directed() and order[u] > order[v]:
            u, v = v, u
        want.append((u, v, tuple(sorted(outside_arc(g, i).items()))))
    assert got == sorted(want)


def test_positions_as_networkx_draws_them():
    g = graphfile.load(sample("transport"))
    G = g.to_networkx()
    pos = nx.get_node_attributes(G, "pos")
    assert [pos[n] for n in g.node_names] == list(zip(g.x.tolist(), g.y.tolist()))
    # A graph laid out by NetworkX gives its positions as pos alone: rounded.
    H = nx.path_graph(3)
    nx.set_node_attributes(H, {0: (1.4, -2.6), 1: np.array([10.5, 3.0])}, "pos")
    back = graphfile.Graph.from_networkx(H)
    assert (back.x.tolist(), back.y.tolist()) == ([1, 10, 0], [-3, 3, 0])
    # x and y, where given, win over pos.
    nx.set_node_attributes(G, (0, 0), "pos")
    again = graphfile.Graph.from_networkx(G)
    assert (again.x.tolist(), again.y.tolist()) == (g.x.tolist(), g.y.tolist())


def test_parallel_arcs_make_a_multigraph():
    campus = graphfile.load(sample("campus"))  # two edges between library and lab
    G = campus.to_networkx()
    assert isinstance(G, nx.MultiGraph) and not G.is_directed()
    assert G.number_of_edges("library", "lab") == 2
    assert type(graphfile.load(sample("transport")).to_networkx()) is nx.DiGraph
    assert type(graphfile.load(sample("transport")).to_networkx(multigraph=True)) is nx.MultiDiGraph
    assert type(graphfile.Graph().to_networkx()) is nx.DiGraph
    with pytest.raises(ValueError, match="parallel arcs"):
        campus.to_networkx(multigraph=False)
    # Directed, a->b and b->a are not parallel; undirected, they are.
    two_ways = graphfile.Graph.from_arrays(["a", "b"], [1, 2], [2, 1])
    assert type(two_ways.to_networkx()) is nx.DiGraph
    two_ways.directed = 0
    assert type(two_ways.to_networkx()) is nx.MultiGraph


@pytest.mark.parametrize("name", SAMPLE_NAMES)
def test_a_graph_comes_back_from_networkx(name):
    g = graphfile.load(sample(name))
    back = graphfile.Graph.from_networkx(g.to_networkx())
    # NetworkX keeps the arcs by node, not in the file's order.
    assert_same_graph_unordered(back, g)
    assert back.name == g.name
    assert [getattr(back, key) for key in DEFAULTS] == [getattr(g, key) for key in DEFAULTS]


def arc_rows(g):
    names = g.node_names
    ends = [tuple(sorted((names[t - 1], names[h - 1]))) if not g.directed else (names[t - 1], names[h - 1])
            for t, h in zip(g.tail.tolist(), g.head.tolist())]
    return [g.arc_names, ends, *(getattr(g, c.attribute).tolist() for c in ARC_COLUMNS)]


def test_a_large_multigraph_round_trip():
    g = random_graph(20_000, nodes=500, seed=3)  # many parallel arcs
    G = g.to_networkx()
    assert isinstance(G, nx.MultiDiGraph) and G.number_of_edges() == 20_000
    back = graphfile.Graph.from_networkx(G)
    assert_same_graph_unordered(back, g)


def assert_same_graph_unordered(got, want):
    assert got.node_names == want.node_names and got.directed == want.directed
    for field in NODE_FIELDS:
        np.testing.assert_array_equal(getattr(got, field), getattr(want, field))
    assert sorted(zip(*arc_rows(got))) == sorted(zip(*arc_rows(want)))


def test_integer_ids_and_name_attributes():
    G = nx.MultiDiGraph()
    G.add_node(10, x=5, y=7.6, type=2)  # a position given as reals is rounded
    G.add_node(20, name="named")
    G.add_node("thirty", color=3, diameter=40, demand=-1.5)
    G.add_edge(10, 20, key="road", cost=2.5)
    G.add_edge(10, 20, weight=4)
    G.add_edge(20, "thirty", name="rail", width=5)
    G.add_edge("thirty", "thirty", key=7)
    G.graph.update(name="made", default_node_diameter=33)
    g = graphfile.Graph.from_networkx(G)
    assert g.name == "made" and g.directed == 1 and g.default_node_diameter == 33
    assert g.node_names == ["10", "named", "thirty"]
    assert g.arc_names == ["road", "a2", "rail", "a4"]
    assert g.tail.tolist() == [1, 1, 2, 3] and g.head.tolist() == [2, 2, 3, 3]
    assert (g.x.tolist(), g.y.tolist(), g.node_type.tolist()) == ([5, 0, 0], [8, 0, 0], [2, 0, 0])
    assert g.node_diameter.tolist() == [33, 33, 40] and g.node_color.tolist() == [0, 0, 3]
    assert g.demand.tolist() == [0.0, 0.0, -1.5]
    assert g.cost.tolist() == [2.5, 0, 0, 0] and g.weight.tolist() == [0, 4, 0, 0]
    assert g.arc_width.tolist() == [1, 1, 5, 1] and g.arc_hiwidth.tolist() == [3] * 4


def test_colours_from_fill_and_the_graph_type():
    G = nx.Graph(graph_type=0)
    G.add_node("exact", fill="#aa0000")  # red: 4
    G.add_node("near", fill="#fefe50")  # nearest: yellow, 14
    G.add_node("both", color=20, fill="#ffffff")  # color wins
    G.add_edge("exact", "near", fill="#5555FF")
    G.add_edge("near", "both")
    g = graphfile.Graph.from_networkx(G)
    assert g.node_color.tolist() == [4, 14, 20] and g.arc_color.tolist() == [9, 0]
    assert g.directed == 0
    assert g.to_networkx().nodes["both"]["fill"] == "#aa0000"  # 20 mod 16
    G.nodes["near"]["fill"] = "yellow"
    with pytest.raises(ValueError, match=r"NetworkX node 'near': the fill 'yellow' is not a colour of the form"):
        graphfile.Graph.from_networkx(G)


# Fills as the formats' one parser reads them: "#rrggbb" and "#rgb", any
# case, with white space around, and nothing else (int(..., 16) took
# "#0x1234" and "#-00001" as numbers).
FILLS = [("#a00", 4), ("#AA0000", 4), ("#5555ff", 9), ("#0x1234", None), ("#-00001", None), (" #aa0000 ", 4),
         ("#aa000", None), ("aa0000", None)]


@pytest.mark.parametrize("fill, number", FILLS)
def test_fills_are_read_by_the_formats_parser(fill, number):
    G = nx.Graph()
    G.add_node("n", fill=fill)
    if number is None:
        with pytest.raises(ValueError, match="is not a colour of the form"):
            graphfile.Graph.from_networkx(G)
    else:
        assert graphfile.Graph.from_networkx(G).node_color.tolist() == [number]
    # An odd graph type of the file goes through NetworkX and back.
    odd = graphfile.load(sample("transport"))
    odd.directed = 5
    assert graphfile.Graph.from_networkx(odd.to_networkx()).directed == 5
    with pytest.raises(ValueError, match="graph_type is 0, but the graph is directed"):
        graphfile.Graph.from_networkx(nx.DiGraph(graph_type=0))


def test_an_undirected_simple_graph():
    G = nx.path_graph(4)
    g = graphfile.Graph.from_networkx(G)
    assert g.directed == 0 and g.node_names == ["0", "1", "2", "3"]
    assert g.edges().tolist() == [[0, 1], [1, 2], [2, 3]]


NAME_FAULTS = [
    ("a name with a blank", lambda G: G.add_node("new york"), r"NetworkX node 'new york': its name 'new york' holds"),
    ("an id whose str has a blank", lambda G: G.add_node((1, 2)), r"NetworkX node \(1, 2\): its name '\(1, 2\)' holds"),
    ("an empty name", lambda G: G.add_node(5, name=""), r"NetworkX node 5: its name '' is empty"),
    ("two nodes, one name", lambda G: G.add_nodes_from([1, "1"]), r"NetworkX nodes 1 and '1' both have the name '1'"),
    ("an arc name with a blank", lambda G: G.add_edge("a", "b", name="a b"), r"NetworkX edge \('a', 'b'\): its name"),
    ("an attribute that is not a number", lambda G: G.add_node("n", color="red"),
     r"attribute 'color' of NetworkX node 'n' is 'red', not a number"),
    ("an attribute too large", lambda G: G.add_edge("a", "b", width=2**33),
     r"attribute 'width' of NetworkX edge \('a', 'b'\) is 8589934592, which does not fit"),
]


@pytest.mark.parametrize("add, match", [row[1:] for row in NAME_FAULTS], ids=[row[0] for row in NAME_FAULTS])
def test_what_a_graph_file_cannot_hold_is_named(add, match):
    G = nx.DiGraph()
    add(G)
    with pytest.raises((ValueError, TypeError), match=match):
        graphfile.Graph.from_networkx(G)


def test_the_module_works_without_networkx():
    code = ("import sys; sys.modules['networkx'] = None\n"
            "import graphfile\n"
            "g = graphfile.load(sys.argv[1])\n"
            "try:\n    g.to_networkx()\nexcept ImportError as e:\n    print(e)\n")
    done = subprocess.run([sys.executable, "-c", code, sample("transport")], capture_output=True, text=True,
                          check=True)
    assert "install the Debian package python3-networkx" in done.stdout
    assert "Graph.to_networkx needs NetworkX" in done.stdout


def test_the_collector_runs_again_after_a_bridge():
    import gc

    G = nx.Graph()
    G.add_node("a b")
    with pytest.raises(ValueError):
        graphfile.Graph.from_networkx(G)
    assert gc.isenabled()
    graphfile.load(sample("transport")).to_networkx()
    assert gc.isenabled()
    gc.disable()
    try:
        graphfile.load(sample("transport")).to_networkx()
        assert not gc.isenabled()  # left as the caller had it
    finally:
        gc.enable()
