"""Python -> file -> Python: what a load gives, and that a save of it writes
the same bytes."""

import os

import numpy as np
import pytest

import graphfile
from conftest import (ARC_FIELDS, DEFAULTS, NODE_FIELDS, SAMPLE_NAMES, WORKED_EXAMPLE, assert_same_graph, graphfile_text,
                      random_graph, read_bytes, sample)


@pytest.mark.parametrize("name", SAMPLE_NAMES + ["worked_example"])
def test_a_load_gives_what_the_file_holds(name):
    path = WORKED_EXAMPLE if name == "worked_example" else sample(name)
    want = graphfile_text.read_graph(path)
    g = graphfile.load(path)
    assert g.name == os.path.basename(path)[:-len(".graph")]
    assert g.directed == want["directed"]
    assert [getattr(g, key) for key in DEFAULTS] == want["defaults"]
    assert g.node_names == [n["name"] for n in want["nodes"]]
    assert g.arc_names == [a["name"] for a in want["arcs"]]
    assert (g.node_count, g.arc_count) == (len(want["nodes"]), len(want["arcs"]))
    node_keys = {"node_type": "type", "node_color": "color", "node_diameter": "diameter", "node_border": "border",
                 "node_font_size": "font_size"}
    for field in NODE_FIELDS:
        assert getattr(g, field).tolist() == [n[node_keys.get(field, field)] for n in want["nodes"]], field
    arc_keys = {"arc_color": "color", "arc_width": "width", "arc_hiwidth": "hiwidth", "arc_font_size": "font_size"}
    for field in ARC_FIELDS[2:]:
        assert getattr(g, field).tolist() == [a[arc_keys.get(field, field)] for a in want["arcs"]], field
    names = g.node_names
    assert [names[t - 1] for t in g.tail] == [a["tail"] for a in want["arcs"]]
    assert [names[h - 1] for h in g.head] == [a["head"] for a in want["arcs"]]
    for field in ["tail", "head", "node_type", "x", "arc_color"]:
        assert getattr(g, field).dtype == np.int32
    for field in ["demand", "cost", "weight"]:
        assert getattr(g, field).dtype == np.float64


@pytest.mark.parametrize("name", SAMPLE_NAMES + ["worked_example"])
@pytest.mark.parametrize("names_read", [False, True], ids=["names as loaded", "names as lists"])
def test_a_save_of_a_load_writes_the_same_bytes(work, name, names_read):
    path = WORKED_EXAMPLE if name == "worked_example" else sample(name)
    g = graphfile.load(path)
    if names_read:
        g.node_names, g.arc_names  # noqa: B018 -- the names now come from Python's str
    graphfile.save(g, work)
    assert read_bytes(os.path.join(work, g.name + ".graph")) == read_bytes(path)


def test_the_arrays_are_the_librarys_blocks_and_writable(work):
    g = graphfile.load(sample("transport"))
    for field in NODE_FIELDS + ARC_FIELDS:
        array = getattr(g, field)
        assert not array.flags.owndata and array.base is not None, f"{field} is a copy"
        assert array.flags.c_contiguous and array.flags.writeable
    # A view outlives the graph: its block goes with the last reference.
    cost = g.cost[2:5]
    del g
    assert cost.tolist() == [3.0, 7.0, 2.0]
    g = graphfile.load(sample("transport"))
    g.cost[0] = 99.5
    g.x += 1
    graphfile.save(g, os.path.join(work, "changed"))
    back = graphfile.load(os.path.join(work, "changed.graph"))
    assert back.cost[0] == 99.5
    np.testing.assert_array_equal(back.x, g.x)


def test_the_empty_graph(work):
    g = graphfile.Graph()
    assert (g.node_count, g.arc_count, g.edges().shape) == (0, 0, (0, 2))
    graphfile.save(g, os.path.join(work, "nothing"))
    back = graphfile.load(os.path.join(work, "nothing"))
    assert back.name == "nothing"
    back.name = g.name
    assert_same_graph(back, g)
    loaded = graphfile.load(sample("empty"))
    assert (loaded.node_count, loaded.arc_count) == (0, 0)
    assert all(getattr(loaded, f).size == 0 for f in NODE_FIELDS + ARC_FIELDS)


@pytest.mark.parametrize("directed", [True, False])
def test_a_graph_of_ten_to_the_five_arcs(work, directed):
    g = random_graph(100_000, directed=directed)
    path = os.path.join(work, "big.graph")
    graphfile.save(g, path)
    back = graphfile.load(path)
    assert_same_graph(back, g, name=False)
    graphfile.save(back, os.path.join(work, "again.graph"))
    assert read_bytes(os.path.join(work, "again.graph")) == read_bytes(path)


def test_non_finite_reals(work):
    special = [np.nan, np.inf, -np.inf, -0.0, 5e-324, 1.7976931348623157e308]
    g = graphfile.Graph.from_arrays(["a", "b"], [1] * len(special), [2] * len(special), demand=[np.nan, -np.inf],
                                    cost=special, weight=special[::-1], q_origin=np.full(len(special), np.inf))
    graphfile.save(g, os.path.join(work, "special"))
    back = graphfile.load(os.path.join(work, "special"))
    np.testing.assert_array_equal(back.demand, [np.nan, -np.inf])
    np.testing.assert_array_equal(np.isnan(back.cost), np.isnan(g.cost))
    # Reals go through the file with seven significant digits.
    np.testing.assert_allclose(back.cost, g.cost, rtol=1e-6)
    np.testing.assert_allclose(back.weight, g.weight, rtol=1e-6)
    assert np.signbit(back.cost[3])
    np.testing.assert_array_equal(back.q_origin, g.q_origin)


def test_names_beyond_ascii_and_utf8_come_back_as_they_were(work):
    # A name that is not UTF-8 comes as str with surrogates for its bytes, as
    # os.fsdecode gives, and is written back byte for byte.
    latin1 = b"caf\xe9".decode("utf-8", "surrogateescape")
    names = ["\u00e9t\u00e9", "\u6771\u4eac", latin1, "plain"]
    g = graphfile.Graph.from_arrays(names, [1, 2, 3], [2, 3, 4], arc_names=["\u2192", latin1, "x"])
    graphfile.save(g, os.path.join(work, "names"))
    text = read_bytes(os.path.join(work, "names.graph"))
    assert b"caf\xe9 " in text and "\u6771\u4eac".encode() in text
    back = graphfile.load(os.path.join(work, "names"))
    assert back.node_names == names
    assert back.arc_names == ["\u2192", latin1, "x"]
    assert graphfile.load(os.path.join(work, "names")).node_names[2] == latin1


def test_paths_as_the_library_takes_them(work, monkeypatch):
    g = graphfile.load(sample("transport"))
    want = read_bytes(sample("transport"))
    # A directory: the file is named after the graph, or after `name`.
    graphfile.save(g, work)
    graphfile.save(g, work, name="other")
    # A file path with or without ".graph"; bytes and path objects.
    graphfile.save(g, os.path.join(work, "plain"))
    graphfile.save(g, os.fsencode(os.path.join(work, "given.graph")))
    import pathlib
    graphfile.save(g, pathlib.Path(work) / "path")
    # One blank: the current directory.
    monkeypatch.chdir(work)
    graphfile.save(g, " ", name="here")
    for file in ["transport", "other", "plain", "given", "path", "here"]:
        assert read_bytes(os.path.join(work, file + ".graph")) == want, file
    for path in [os.path.join(work, "plain"), pathlib.Path(work) / "plain.graph", b"plain", "plain.graph"]:
        assert graphfile.load(path).name == "plain"


def test_arrays_of_other_types_are_converted_on_save(work):
    g = graphfile.load(sample("transport"))
    g.x = g.x.astype(np.int64)  # whole numbers of another type
    g.cost = g.cost.tolist()  # a list
    g.weight = np.asfortranarray(np.stack([g.weight, g.weight]))[0]  # not contiguous
    graphfile.save(g, os.path.join(work, "converted"))
    assert read_bytes(os.path.join(work, "converted.graph")) == read_bytes(sample("transport"))
