"""A Graph as a Python value: compared, pickled and copied by what it
holds; and the pandas bridge."""

import copy
import pickle

import numpy as np
import pytest

import graphfile
from conftest import ATTRIBUTES_ORDER, SAMPLE_NAMES, assert_same_graph, random_graph, sample

pd = pytest.importorskip("pandas")


@pytest.mark.parametrize("name", SAMPLE_NAMES)
def test_pickle_and_copies_keep_every_field(name):
    g = graphfile.load(sample(name))  # names still in the library's blocks
    for again in (pickle.loads(pickle.dumps(g)), copy.deepcopy(g), copy.copy(g)):
        assert_same_graph(again, g)
        assert again == g
    deep = copy.deepcopy(g)
    if g.node_count:
        deep.x[0] += 1
        assert g.x[0] != deep.x[0]


# One change each, every one making the graphs unequal.
CHANGES = [
    ("name", lambda g: setattr(g, "name", "other")),
    ("graph type", lambda g: setattr(g, "directed", 0)),
    ("a default", lambda g: setattr(g, "default_font_size", 13)),
    ("a node name", lambda g: g.node_names.__setitem__(0, "zz")),
    ("an arc name", lambda g: g.arc_names.__setitem__(0, "zz")),
    ("a tail", lambda g: g.tail.__setitem__(0, g.tail[0] % g.node_count + 1)),
    ("an integer", lambda g: g.node_color.__setitem__(1, g.node_color[1] + 1)),
    ("a real", lambda g: g.weight.__setitem__(2, g.weight[2] + 0.5)),
    ("a real to NaN", lambda g: g.cost.__setitem__(0, np.nan)),
]


@pytest.mark.parametrize("change", [c[1] for c in CHANGES], ids=[c[0] for c in CHANGES])
def test_equal_by_value(change):
    g = random_graph(40, seed=5)
    other = copy.deepcopy(g)
    assert g == other and not g != other
    change(other)
    assert g != other


def test_equality_details():
    g = random_graph(10, seed=2)
    g.cost[3] = np.nan
    assert g == copy.deepcopy(g)  # NaN equal to NaN
    # Values are compared, not dtypes of arrays changed in place.
    h = copy.deepcopy(g)
    h.x = h.x.astype(np.int64)
    assert g == h
    assert g != "graph" and g != None  # noqa: E711
    with pytest.raises(TypeError):
        hash(g)


def test_to_pandas_has_the_vocabulary_columns():
    g = graphfile.load(sample("transport"))
    nodes, arcs = g.to_pandas()
    assert list(nodes.columns) == ATTRIBUTES_ORDER["node"]
    assert list(arcs.columns) == ["name", "source", "target", *ATTRIBUTES_ORDER["arc"][1:]]
    assert nodes["name"].tolist() == g.node_names and nodes["x"].tolist() == g.x.tolist()
    assert nodes["fill"].tolist() == [graphfile._vocabulary.PALETTE[c % 16] for c in g.node_color.tolist()]
    assert arcs["source"].tolist() == [g.node_names[t] for t in g.tail0]
    assert arcs["cost"].tolist() == g.cost.tolist()
    assert nodes.attrs == arcs.attrs == {"name": "transport", "graph_type": g.directed,
                                         **{k: getattr(g, k) for k in graphfile._vocabulary.DEFAULTS}}


@pytest.mark.parametrize("name", SAMPLE_NAMES)
def test_from_pandas_gives_back_the_graph(name):
    g = graphfile.load(sample(name))
    assert graphfile.Graph.from_pandas(*g.to_pandas()) == g


def test_from_pandas_of_frames_made_by_hand():
    arcs = pd.DataFrame({"source": ["a", "b", "c"], "target": ["b", "c", "a"], "cost": [1.0, 2.0, np.nan],
                         "fill": ["#aa0000", None, "#5555ff"]})
    g = graphfile.Graph.from_pandas(None, arcs, name="made", graph_type=0, default_arc_width=4)
    assert g.node_names == ["a", "b", "c"] and g.arc_names == ["a1", "a2", "a3"]
    assert (g.name, g.directed, g.default_arc_width) == ("made", 0, 4)
    assert g.cost.tolist() == [1.0, 2.0, 0.0] and g.arc_color.tolist() == [4, 0, 9]
    assert g.arc_width.tolist() == [4, 4, 4]
    nodes = pd.DataFrame({"name": ["c", "b", "a", "lone"], "x": [1.6, 2.0, 3.0, 4.0]})
    g = graphfile.Graph.from_pandas(nodes, arcs)
    assert g.node_names == ["c", "b", "a", "lone"] and g.x.tolist() == [2, 2, 3, 4]
    assert g.tail.tolist() == [3, 2, 1]


PANDAS_FAULTS = [
    ("no target", None, pd.DataFrame({"source": ["a"]}), "no column 'target'"),
    ("an unknown end", pd.DataFrame({"name": ["a"]}), pd.DataFrame({"source": ["a"], "target": ["b"]}),
     "arcs row 0: the target 'b' is no node's name"),
    ("a duplicated node", pd.DataFrame({"name": ["a", "a"]}), pd.DataFrame({"source": ["a"], "target": ["a"]}),
     "nodes rows 0 and 1 both have the name 'a'"),
    ("a blank in a name", pd.DataFrame({"name": ["a b"]}), pd.DataFrame({"source": ["a b"], "target": ["a b"]}),
     "nodes row 0: the name 'a b' holds white space"),
    ("a bad fill", None, pd.DataFrame({"source": ["a"], "target": ["a"], "fill": ["red"]}),
     "arcs row 0: the fill 'red' is not a colour"),
]


@pytest.mark.parametrize("nodes, arcs, match", [f[1:] for f in PANDAS_FAULTS], ids=[f[0] for f in PANDAS_FAULTS])
def test_from_pandas_names_the_row_at_fault(nodes, arcs, match):
    with pytest.raises(ValueError, match=match):
        graphfile.Graph.from_pandas(nodes, arcs)
