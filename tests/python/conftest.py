"""Shared fixtures of the Python package's tests.

CTest runs each test file with the build's package first on the path and
these variables set: GRAPHFILE_SOURCE_DIR (the source tree), and for the
install test GRAPHFILE_BUILD_DIR, GRAPHFILE_CMAKE and
GRAPHFILE_PYTHON_INSTALL_DIR."""

import os
import sys

import numpy as np
import pytest

SOURCE_DIR = os.environ.get("GRAPHFILE_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SAMPLES = os.path.join(SOURCE_DIR, "samples")
WORKED_EXAMPLE = os.path.join(SOURCE_DIR, "tests", "data", "worked_example.graph")

# The interoperability tests' own reader of .graph files, written from the
# format's layout: what a load gives is compared with it.
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "cli"))
import graphfile_text  # noqa: E402

import graphfile  # noqa: E402

SAMPLE_NAMES = ["transport", "campus", "empty"]

NODE_FIELDS = ["node_type", "x", "y", "node_color", "node_diameter", "node_border", "node_font_size", "demand"]
ARC_FIELDS = ["tail", "head", "arc_color", "arc_width", "arc_hiwidth", "arc_font_size", "cost", "min_cap", "max_cap",
              "length", "q_weight", "q_origin", "weight"]
DEFAULTS = ["default_node_diameter", "default_node_border", "default_arc_width", "default_hilited_arc_width",
            "default_font_size"]


# The palette is the formats library's (the package's table is written from
# it); the names of the attributes outside are written out here so that the
# package's own table is checked against them.
PALETTE = list(graphfile._vocabulary.PALETTE)
NODE_OUTSIDE = {"type": "node_type", "x": "x", "y": "y", "color": "node_color", "diameter": "node_diameter",
                "border": "node_border", "font_size": "node_font_size", "demand": "demand"}
ARC_OUTSIDE = {"color": "arc_color", "width": "arc_width", "hiwidth": "arc_hiwidth", "font_size": "arc_font_size",
               "cost": "cost", "min_cap": "min_cap", "max_cap": "max_cap", "length": "length",
               "q_weight": "q_weight", "q_origin": "q_origin", "weight": "weight"}


# Every attribute outside in the program's order (fill after color).
ATTRIBUTES_ORDER = {
    "node": ["name", "type", "x", "y", "color", "fill", "diameter", "border", "font_size", "demand"],
    "arc": ["name", "color", "fill", "width", "hiwidth", "font_size", "cost", "min_cap", "max_cap", "length",
            "q_weight", "q_origin", "weight"],
}


def outside_graph(g):
    """The graph's attributes as the bridges should give them."""
    return {"name": g.name, "graph_type": g.directed, **{key: getattr(g, key) for key in DEFAULTS}}


def outside_node(g, k):
    """Node k's attributes (from 0) as the bridges should give them."""
    out = {"name": g.node_names[k], **{key: getattr(g, field)[k].item() for key, field in NODE_OUTSIDE.items()}}
    out["fill"] = PALETTE[out["color"] % 16]
    return out


def outside_arc(g, i):
    """Arc i's attributes as the bridges should give them."""
    out = {"name": g.arc_names[i], **{key: getattr(g, field)[i].item() for key, field in ARC_OUTSIDE.items()}}
    out["fill"] = PALETTE[out["color"] % 16]
    return out


def sample(name):
    return os.path.join(SAMPLES, name + ".graph")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def assert_same_graph(got, want, name=True):
    """Every field of two Graphs equal: names, scalars, arrays (NaN equal to
    NaN), dtypes."""
    if name:
        assert got.name == want.name
    assert got.directed == want.directed
    for key in DEFAULTS:
        assert getattr(got, key) == getattr(want, key), key
    assert got.node_names == want.node_names
    assert got.arc_names == want.arc_names
    for field in NODE_FIELDS + ARC_FIELDS:
        a, b = getattr(got, field), getattr(want, field)
        assert a.dtype == b.dtype, field
        np.testing.assert_array_equal(a, b, err_msg=field)


def random_graph(arcs, nodes=None, seed=1, directed=True):
    """A graph of random values in every field (names n1.., a1..)."""
    nodes = nodes or max(1, arcs // 10)
    rng = np.random.default_rng(seed)
    ints = lambda count, low=-1000, high=1000: rng.integers(low, high, count, dtype=np.int32)  # noqa: E731
    reals = lambda count: np.round(rng.normal(0, 1000, count), 2)  # noqa: E731
    return graphfile.Graph.from_arrays(
        [f"n{i}" for i in range(1, nodes + 1)], rng.integers(1, nodes + 1, arcs), rng.integers(1, nodes + 1, arcs),
        arc_names=[f"a{i}" for i in range(1, arcs + 1)], directed=directed, name="random",
        node_type=ints(nodes, 0, 3), x=ints(nodes), y=ints(nodes), node_color=ints(nodes, 0, 16),
        node_diameter=ints(nodes, 1, 50), node_border=ints(nodes, 0, 5), node_font_size=ints(nodes, 6, 30),
        demand=reals(nodes), arc_color=ints(arcs, 0, 16), arc_width=ints(arcs, 1, 5), arc_hiwidth=ints(arcs, 1, 9),
        arc_font_size=ints(arcs, 6, 30), cost=reals(arcs), min_cap=reals(arcs), max_cap=reals(arcs),
        length=reals(arcs), q_weight=reals(arcs), q_origin=reals(arcs), weight=reals(arcs),
        default_node_diameter=25, default_node_border=3, default_arc_width=2, default_hilited_arc_width=5,
        default_font_size=11)


@pytest.fixture
def work(tmp_path):
    """A fresh directory, as a str."""
    return str(tmp_path)
