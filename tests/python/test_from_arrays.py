"""Graph.from_arrays: the checks a graph passes before it becomes a Graph,
with a clear error naming the first fault, and what it fills in."""

import inspect

import numpy as np
import pytest

import graphfile
from graphfile._vocabulary import ARC_COLUMNS, DEFAULTS, END_COLUMNS, NODE_COLUMNS

NODES = ["a", "b", "c"]


def make(**changes):
    given = {"node_names": NODES, "tail": [1, 2, 3], "head": [2, 3, 1]}
    given.update(changes)
    return graphfile.Graph.from_arrays(**given)


FAULTS = [
    ("duplicated node", {"node_names": ["a", "b", "a"]}, ValueError, r"node_names\[2\] 'a' is given twice"),
    ("empty node name", {"node_names": ["a", "", "c"]}, ValueError, r"node_names\[1\] '' is empty"),
    ("blank in a node name", {"node_names": ["a", "b c", "d"]}, ValueError, r"node_names\[1\] 'b c' holds white space"),
    ("tab in an arc name", {"arc_names": ["x", "y\tz", "w"]}, ValueError, r"arc_names\[1\] 'y\\tz' holds white space"),
    ("NUL in a name", {"node_names": ["a", "b\0", "c"]}, ValueError, "NUL"),
    ("a lone surrogate in a node name", {"node_names": ["a", "b\ud800", "c"]}, ValueError,
     r"node_names\[1\] 'b\\ud800' holds a lone surrogate"),
    ("a lone surrogate in an arc name", {"arc_names": ["x", "y", "\udfff"]}, ValueError,
     r"arc_names\[2\] '\\udfff' holds a lone surrogate"),
    ("a name not a str", {"node_names": ["a", 2, "c"]}, TypeError, r"node_names\[1\] 2 is not a str"),
    ("names as one str", {"node_names": "abc"}, TypeError, "sequence of str"),
    ("arc names miscounted", {"arc_names": ["x", "y"]}, ValueError, "arc_names has 2 names for 3 arcs"),
    ("tail and head of different lengths", {"head": [2, 3]}, ValueError, "tail has 3 elements and head 2"),
    ("tail 0", {"tail": [1, 0, 3]}, ValueError, r"tail\[1\] is 0, not a node number from 1 to 3"),
    ("head past the nodes", {"head": [2, 3, 4]}, ValueError, r"head\[2\] is 4, not a node number from 1 to 3"),
    ("from 0: head 3", {"base": 0, "tail": [0, 1, 2], "head": [1, 2, 3]}, ValueError,
     r"head\[2\] is 3, not a node number from 0 to 2"),
    ("tail not whole", {"tail": [1.5, 2, 3]}, ValueError, r"tail\[0\] is 1.5, not a whole number"),
    ("tail not a number", {"tail": ["1", "2", "3"]}, TypeError, r"tail\[0\] is '1', not a number"),
    ("a node array too short", {"x": [1, 2]}, ValueError, "x has 2 elements, not 3"),
    ("an arc array too long", {"cost": [1, 2, 3, 4]}, ValueError, "cost has 4 elements, not 3"),
    ("an integer too large", {"node_color": [0, 2**31, 0]}, ValueError,
     r"node_color\[1\] is 2147483648, which does not fit in 32 bits"),
    ("NaN where an integer belongs", {"y": [0.0, np.nan, 1.0]}, ValueError, r"y\[1\] is nan, not a whole number"),
    ("booleans for numbers", {"node_type": [True, False, True]}, TypeError, r"node_type\[0\] is True, not a number"),
    ("None among reals", {"demand": [1.0, None, 2.0]}, TypeError, r"demand\[1\] is None, not a number"),
    ("a matrix", {"weight": [[1, 2, 3]]}, ValueError, "weight must be one-dimensional"),
    ("a default too large", {"default_font_size": 2**40}, ValueError, "default_font_size is 1099511627776"),
    ("a default not an int", {"default_arc_width": 1.5}, TypeError, "default_arc_width must be an int"),
    ("the graph's name not a str", {"name": 7}, TypeError, "name must be a str"),
]


@pytest.mark.parametrize("changes, kind, match", [row[1:] for row in FAULTS], ids=[row[0] for row in FAULTS])
def test_invalid_arrays_are_refused(changes, kind, match):
    with pytest.raises(kind, match=match):
        make(**changes)


def test_what_is_left_out_is_filled_in():
    g = make(default_node_diameter=31, default_node_border=4, default_arc_width=6, default_hilited_arc_width=7,
             default_font_size=9)
    assert g.arc_names == ["a1", "a2", "a3"]
    assert g.directed == 1 and g.name == "graph"
    assert g.node_diameter.tolist() == [31] * 3 and g.node_border.tolist() == [4] * 3
    assert g.node_font_size.tolist() == [9] * 3 and g.arc_font_size.tolist() == [9] * 3
    assert g.arc_width.tolist() == [6] * 3 and g.arc_hiwidth.tolist() == [7] * 3
    for field in ["node_type", "x", "y", "node_color", "arc_color"]:
        assert getattr(g, field).tolist() == [0] * 3 and getattr(g, field).dtype == np.int32
    for field in ["demand", "cost", "min_cap", "max_cap", "length", "q_weight", "q_origin", "weight"]:
        assert getattr(g, field).tolist() == [0.0] * 3 and getattr(g, field).dtype == np.float64


def test_nodes_numbered_from_zero():
    g = make(tail=np.array([0, 1, 2]), head=np.array([1, 2, 0]), base=0)
    assert g.tail.tolist() == [1, 2, 3] and g.head.tolist() == [2, 3, 1]
    assert g.tail0.tolist() == [0, 1, 2] and g.edges().tolist() == [[0, 1], [1, 2], [2, 0]]
    assert g.tail.dtype == np.int32 and g.edges().dtype == np.int32


def test_the_graph_holds_copies_of_the_arrays():
    # Two graphs from one array share nothing, and changing the caller's
    # array later changes neither.
    cost = np.array([1.5, 2.5, 3.5])
    tail = np.array([1, 2, 3], dtype=np.int32)
    g, h = make(tail=tail, cost=cost), make(tail=tail, cost=cost)
    assert not np.shares_memory(g.cost, cost) and not np.shares_memory(g.tail, tail)
    assert not np.shares_memory(g.tail, h.tail)
    tail[0], cost[0] = 3, 9.0
    assert g.tail.tolist() == [1, 2, 3] and g.cost.tolist() == [1.5, 2.5, 3.5]
    assert g.cost.dtype == np.float64 and g.tail.dtype == np.int32


def test_types_are_converted():
    converted = make(tail=np.array([1, 2, 3], dtype=np.int64), cost=[1, 2, 3], x=np.array([1.0, -2.0, 3.0]))
    assert converted.tail.dtype == np.int32 and converted.cost.dtype == np.float64
    assert converted.x.tolist() == [1, -2, 3] and converted.x.dtype == np.int32


def test_directed_and_the_graph_type():
    assert make(directed=False).directed == 0
    assert make(directed=True).directed == 1
    assert make(directed=5).directed == 5  # any other value the file may hold


def test_the_signature_names_every_column():
    parameters = inspect.signature(graphfile.Graph.from_arrays).parameters
    columns = {c.attribute for c in (*END_COLUMNS, *NODE_COLUMNS, *ARC_COLUMNS)}
    assert columns | set(DEFAULTS) <= set(parameters)
    assert set(parameters) - columns - set(DEFAULTS) == {"node_names", "arc_names", "directed", "name", "base"}


def test_bytes_kept_as_surrogates_are_names(work):
    # What a load gives for a name that is not UTF-8 is taken back as it is.
    g = make(node_names=["a", "caf\udce9", "c"])
    graphfile.save(g, work + "/s")
    with open(work + "/s.graph", "rb") as f:
        assert b"\ncaf\xe9\n" in f.read()
    assert graphfile.load(work + "/s").node_names[1] == "caf\udce9"
