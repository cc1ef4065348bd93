"""The bridge to igraph, both ways: vertices and edges in the file's order,
names, every attribute, directedness, parallel edges."""

import subprocess
import sys

import numpy as np
import pytest

import graphfile
from conftest import SAMPLE_NAMES, assert_same_graph, outside_arc, outside_graph, outside_node, random_graph, sample

ig = pytest.importorskip("igraph")


@pytest.mark.parametrize("name", SAMPLE_NAMES)
def test_to_igraph_carries_every_field(name):
    g = graphfile.load(sample(name))
    G = g.to_igraph()
    assert G.is_directed() == bool(g.directed)
    assert (G.vcount(), G.ecount()) == (g.node_count, g.arc_count)
    assert G.get_edgelist() == [tuple(e) for e in g.edges().tolist()]
    assert {key: G[key] for key in G.attributes()} == outside_graph(g)
    assert [v.attributes() for v in G.vs] == [outside_node(g, k) for k in range(g.node_count)]
    assert [e.attributes() for e in G.es] == [outside_arc(g, i) for i in range(g.arc_count)]
    for k, node in enumerate(g.node_names):
        assert G.vs.find(name=node).index == k


def test_parallel_edges_and_loops_stay():
    G = graphfile.load(sample("campus")).to_igraph()
    assert not G.is_directed()
    assert G.count_multiple(G.get_eid("library", "lab")) == 2
    assert G.es[G.get_eid("office", "office")]["name"] == "office_lan"


def assert_comes_back(g):
    back = graphfile.Graph.from_igraph(g.to_igraph())
    if not g.directed:
        # igraph keeps an undirected edge with its lower vertex first.
        low, high = np.minimum(g.tail, g.head), np.maximum(g.tail, g.head)
        np.testing.assert_array_equal(back.tail, low)
        np.testing.assert_array_equal(back.head, high)
        back.tail, back.head = g.tail, g.head
    assert_same_graph(back, g)


@pytest.mark.parametrize("name", SAMPLE_NAMES)
def test_a_graph_comes_back_from_igraph(name):
    assert_comes_back(graphfile.load(sample(name)))


@pytest.mark.parametrize("directed", [True, False])
def test_a_large_graph_comes_back_from_igraph(directed):
    assert_comes_back(random_graph(20_000, nodes=2_000, seed=5, directed=directed))


def test_a_graph_made_in_igraph():
    G = ig.Graph(n=3, edges=[(0, 1), (1, 2), (1, 2)], directed=True)
    G.vs[1]["x"] = 12.4
    G.vs[2]["color"] = 6
    G.es[0]["name"] = "first"
    G.es[2]["cost"] = 1.25
    G["default_arc_width"] = 4
    g = graphfile.Graph.from_igraph(G)
    assert g.name == "graph" and g.directed == 1 and g.default_arc_width == 4
    assert g.node_names == ["0", "1", "2"]
    assert g.arc_names == ["first", "a2", "a3"]
    assert g.tail.tolist() == [1, 2, 2] and g.head.tolist() == [2, 3, 3]
    assert g.x.tolist() == [0, 12, 0] and g.node_color.tolist() == [0, 0, 6]
    assert g.cost.tolist() == [0.0, 0.0, 1.25]
    assert g.arc_width.tolist() == [4, 4, 4] and g.node_diameter.tolist() == [20] * 3
    undirected = graphfile.Graph.from_igraph(ig.Graph.Ring(4))
    assert undirected.directed == 0 and undirected.arc_count == 4
    G.vs["fill"] = ["#00aa00", "#ffff50", None]
    G.es["fill"] = [None, "#aaaaaa", "#000001"]
    g = graphfile.Graph.from_igraph(G)
    assert g.node_color.tolist() == [2, 14, 6] and g.arc_color.tolist() == [0, 7, 0]
    odd = graphfile.load(sample("transport"))
    odd.directed = -3
    assert graphfile.Graph.from_igraph(odd.to_igraph()).directed == -3


FAULTS = [
    ("a name with a blank", lambda G: G.vs.__setitem__("name", ["a b", "c"]), ValueError,
     r"igraph vertex 0: its name 'a b' holds white space"),
    ("two vertices, one name", lambda G: G.vs.__setitem__("name", ["a", "a"]), ValueError,
     "igraph vertices 0 and 1 both have the name 'a'"),
    ("an edge name with a blank", lambda G: G.es.__setitem__("name", ["x y"]), ValueError,
     r"igraph edge 0: its name 'x y' holds"),
    ("an attribute that is not a number", lambda G: G.vs.__setitem__("type", ["sink", 1]), TypeError,
     r"igraph vertex attribute 'type' of vertex 0 is 'sink', not a number"),
    ("a fill that is no colour", lambda G: G.es.__setitem__("fill", ["#12345"]), ValueError,
     r"igraph edge 0: the fill '#12345' is not a colour"),
    ("a graph type against the kind", lambda G: G.__setitem__("graph_type", 1), ValueError,
     "graph_type is 1, but the graph is undirected"),
]


@pytest.mark.parametrize("change, kind, match", [row[1:] for row in FAULTS], ids=[row[0] for row in FAULTS])
def test_what_a_graph_file_cannot_hold_is_named(change, kind, match):
    G = ig.Graph(n=2, edges=[(0, 1)])
    change(G)
    with pytest.raises(kind, match=match):
        graphfile.Graph.from_igraph(G)


def test_the_module_works_without_igraph():
    code = ("import sys; sys.modules['igraph'] = None\n"
            "import graphfile\n"
            "g = graphfile.load(sys.argv[1])\n"
            "try:\n    g.to_igraph()\nexcept ImportError as e:\n    print(e)\n")
    done = subprocess.run([sys.executable, "-c", code, sample("transport")], capture_output=True, text=True,
                          check=True)
    assert "install the Debian package python3-igraph" in done.stdout
