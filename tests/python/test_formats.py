"""Every exchange format from Python: the same formats library as the
program (its export's bytes, its import's graph), chosen by extension or
by name, by path or file object, with its notes as warnings and its
options as keywords."""

import io
import os
import pathlib
import subprocess
import warnings

import pytest

import graphfile
from conftest import assert_same_graph, read_bytes, sample

CLI = os.environ.get("GRAPHFILE_CLI")
needs_cli = pytest.mark.skipif(not CLI, reason="the graphfile program is not built")

FORMATS = graphfile.formats()
# Every format that reads and writes, by its first extension.
BOTH = [(name, f["extensions"][0]) for name, f in FORMATS.items() if f["read"] and f["write"] and name != "graph"]


def run(command, *args):
    return subprocess.run([CLI, command, "--quiet", *args], check=True, capture_output=True)


def test_the_table_of_formats():
    assert FORMATS["graph"] == {"extensions": (".graph",), "read": True, "write": True}
    assert {"gml", "gexf", "graphml", "json", "csv", "pajek", "dot", "edgelist", "ncol"} <= set(FORMATS)
    assert FORMATS["dot"]["read"]


@needs_cli
@pytest.mark.parametrize("name, extension", BOTH)
def test_save_writes_what_the_program_exports(work, name, extension):
    g = graphfile.load(sample("transport"))
    ours = os.path.join(work, "ours" + extension)
    theirs = os.path.join(work, "theirs" + extension)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", graphfile.GraphFileWarning)
        graphfile.save(g, ours)
    run("export", sample("transport"), theirs)
    mine = sorted(f for f in os.listdir(work) if f.startswith("ours"))
    assert [f.replace("ours", "theirs") for f in mine] == sorted(f for f in os.listdir(work) if f.startswith("theirs"))
    for f in mine:
        assert read_bytes(os.path.join(work, f)) == read_bytes(os.path.join(work, f.replace("ours", "theirs"))), f


@needs_cli
@pytest.mark.parametrize("name, extension", BOTH)
def test_load_reads_what_the_program_imports(work, name, extension):
    exported = os.path.join(work, "t" + extension)
    run("export", sample("transport"), exported)
    run("import", exported, os.path.join(work, "imported.graph"))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", graphfile.GraphFileWarning)
        got = graphfile.load(exported)
    assert got.name == "t"
    assert_same_graph(got, graphfile.load(os.path.join(work, "imported")), name=False)


def test_a_round_trip_keeps_the_graph_in_the_formats_that_hold_it(work):
    g = graphfile.load(sample("transport"))
    for extension in (".gml", ".gexf", ".graphml", ".json", ".csv"):
        path = os.path.join(work, "t" + extension)
        graphfile.save(g, path)
        assert_same_graph(graphfile.load(path), g, name=False)


PATHS = [("str", str), ("bytes", os.fsencode), ("PathLike", pathlib.Path)]


@pytest.mark.parametrize("kind, make", PATHS, ids=[p[0] for p in PATHS])
def test_paths_of_every_kind(work, kind, make):
    g = graphfile.load(make(sample("transport")))
    for extension in (".gml", ".graph"):
        path = make(os.path.join(work, "t" + extension))
        graphfile.save(g, path)
        assert graphfile.load(path) == graphfile.load(os.path.join(work, "t" + extension))
    assert graphfile.load(make(os.path.join(work, "t.gml"))).name == "t"


def test_file_objects_binary_and_text(work):
    g = graphfile.load(sample("transport"))
    graphfile.save(g, os.path.join(work, "t.json"))
    for mode, buffer in (("b", io.BytesIO), ("", io.StringIO)):
        for format in ("graph", "json", "gml"):
            out = buffer()
            graphfile.save(g, out, format=format)
            out.seek(0)
            back = graphfile.load(out, format=format)
            assert_same_graph(back, g, name=False)
            assert back.name == "graph"
    # A file opened by name: its extension chooses, its name names the graph.
    with open(os.path.join(work, "t.json"), "rb") as f:
        assert graphfile.load(f) == graphfile.load(os.path.join(work, "t.json"))
    with open(os.path.join(work, "u.gml"), "w") as f:
        graphfile.save(g, f)
    assert read_bytes(os.path.join(work, "u.gml")).startswith(b"graph [")
    with open(sample("transport"), "rb") as f:
        assert graphfile.load(f) == g


def test_csv_tables_by_path_and_neo4j(work):
    g = graphfile.load(sample("transport"))
    graphfile.save(g, os.path.join(work, "t.csv"))
    assert sorted(os.listdir(work)) == ["t.arcs.csv", "t.graph.csv", "t.nodes.csv"]
    assert_same_graph(graphfile.load(os.path.join(work, "t.csv")), g, name=False)
    graphfile.save(g, os.path.join(work, "n.csv"), neo4j=True)
    assert read_bytes(os.path.join(work, "n.nodes.csv")).startswith(b"name:ID")
    # A table the reader refuses is a bad file, not a missing one, though
    # no t.csv itself exists.
    with open(os.path.join(work, "t.arcs.csv"), "ab") as f:
        f.write(b'"unclosed\n')
    with pytest.raises(graphfile.BadGraphError):
        graphfile.load(os.path.join(work, "t.csv"))
    with pytest.raises(ValueError, match="several files"):
        graphfile.save(g, io.BytesIO(), format="csv")


def test_notes_are_warnings(work):
    g = graphfile.load(sample("transport"))
    path = os.path.join(work, "t.ncol")
    with pytest.warns(graphfile.GraphFileWarning, match=r"t\.ncol: an NCOL file holds the arcs' ends and weights"):
        graphfile.save(g, path)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        graphfile.save(g, os.path.join(work, "t.gml"))  # GML holds it all: no warning


GML_BLANK = b'graph [ directed 1 node [ id 0 label "a b" ] node [ id 1 label "c" ] edge [ source 0 target 1 ] ]\n'


def test_rename_and_name_attr(work):
    path = os.path.join(work, "blank.gml")
    with open(path, "wb") as f:
        f.write(GML_BLANK)
    with pytest.raises(graphfile.BadGraphError, match="rename"):
        graphfile.load(path)
    with pytest.warns(graphfile.GraphFileWarning):
        g = graphfile.load(path, rename=True)
    assert g.node_names == ["a_b", "c"]
    graphml = os.path.join(work, "k.graphml")
    with open(graphml, "w") as f:
        f.write('<graphml xmlns="http://graphml.graphdrawing.org/xmlns"><key id="k" for="node" attr.name="label" '
                'attr.type="string"/><graph edgedefault="directed"><node id="n0"><data key="k">first</data></node>'
                '<node id="n1"><data key="k">second</data></node><edge source="n0" target="n1"/></graph></graphml>')
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", graphfile.GraphFileWarning)
        assert graphfile.load(graphml, name_attr="label").node_names == ["first", "second"]
        assert graphfile.load(graphml).node_names == ["n0", "n1"]
    with pytest.raises(ValueError, match="GraphML only"):
        graphfile.load(path, name_attr="label")
    with pytest.raises(ValueError, match="not of .graph files"):
        graphfile.load(sample("transport"), rename=True)


def test_choosing_the_format(work):
    g = graphfile.load(sample("transport"))
    odd = os.path.join(work, "t.txt")
    graphfile.save(g, odd, format="json")
    assert read_bytes(odd).startswith(b"{")
    assert graphfile.load(odd, format="json") == graphfile.load(odd, format="json")
    # Without format, a name with no known extension is a .graph file.
    graphfile.save(g, os.path.join(work, "plain"))
    assert os.path.exists(os.path.join(work, "plain.graph"))
    with pytest.raises(ValueError, match="format is one of"):
        graphfile.load(odd, format="yaml")
    for given in ("dot", None):  # DOT is read only, by name or by extension
        with pytest.raises(ValueError, match="read only"):
            graphfile.save(g, os.path.join(work, "t.dot"), format=given)
    assert not os.path.exists(os.path.join(work, "t.dot.graph"))


def test_failures_of_the_formats(work):
    with pytest.raises(FileNotFoundError) as caught:
        graphfile.load(os.path.join(work, "missing.gml"))
    assert isinstance(caught.value, graphfile.FileAccessError)
    assert caught.value.filename == os.path.join(work, "missing.gml")
    bad = os.path.join(work, "bad.json")
    with open(bad, "w") as f:
        f.write('{"nodes": [')
    with pytest.raises(graphfile.BadGraphError, match="bad.json"):
        graphfile.load(bad)
    with pytest.raises(FileNotFoundError):
        graphfile.save(graphfile.load(sample("transport")), os.path.join(work, "no", "t.gml"))
    assert os.listdir(work) == ["bad.json"]


def test_a_failed_save_leaves_the_old_file(work):
    g = graphfile.load(sample("transport"))
    path = os.path.join(work, "t.gml")
    with open(path, "wb") as f:
        f.write(b"before")
    os.chmod(path, 0o640)
    g.node_names[0] = "caf\udce9"  # not UTF-8: the XML formats refuse it
    with pytest.raises(graphfile.BadGraphError):
        graphfile.save(g, os.path.join(work, "t.graphml"))
    graphfile.save(graphfile.load(sample("transport")), path)
    assert os.stat(path).st_mode & 0o777 == 0o640  # the target's mode kept
    assert sorted(os.listdir(work)) == ["t.gml"]


def test_dot_is_read(work):
    path = os.path.join(work, "t.gv")
    with open(path, "w") as f:
        f.write('digraph g { a -> b [cost=2.5, name="ab"]; b -> c; }\n')
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", graphfile.GraphFileWarning)
            g = graphfile.load(path)
    except graphfile.BadGraphError as error:
        if "Graphviz" in str(error):
            pytest.skip("built without Graphviz")
        raise
    assert (g.name, g.node_names, g.arc_names[0]) == ("t", ["a", "b", "c"], "ab")
    assert g.cost.tolist() == [2.5, 0.0] and g.tail.tolist() == [1, 2]


def test_saves_write_through_links_and_keep_modes(work):
    g = graphfile.load(sample("transport"))
    real = os.path.join(work, "real.gml")
    with open(real, "wb") as f:
        f.write(b"before")
    os.chmod(real, 0o604)
    link = os.path.join(work, "link.gml")
    os.symlink("real.gml", link)
    graphfile.save(g, link)
    assert os.path.islink(link) and read_bytes(real).startswith(b"graph [")
    assert os.stat(real).st_mode & 0o777 == 0o604
    old = os.umask(0o027)
    try:
        graphfile.save(g, os.path.join(work, "new.gml"))
    finally:
        os.umask(old)
    assert os.stat(os.path.join(work, "new.gml")).st_mode & 0o777 == 0o640
    os.mkdir(os.path.join(work, "d.gml"))
    with pytest.raises(IsADirectoryError) as caught:
        graphfile.save(g, os.path.join(work, "d.gml"))
    assert str(caught.value) == f'cannot write "{work}/d.gml": Is a directory'
    assert sorted(os.listdir(work)) == ["d.gml", "link.gml", "new.gml", "real.gml"]


@pytest.mark.skipif(os.geteuid() != 0, reason="giving a link to another user needs root")
def test_a_link_planted_in_a_shared_directory_is_not_followed(work):
    shared = os.path.join(work, "shared")
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    planted = os.path.join(shared, "out.gml")
    os.symlink(os.path.join(work, "victim.gml"), planted)
    os.lchown(planted, 65534, 65534)  # nobody's
    with pytest.raises(PermissionError) as caught:
        graphfile.save(graphfile.load(sample("transport")), planted)
    assert caught.value.filename == planted
    assert not os.path.exists(os.path.join(work, "victim.gml"))
