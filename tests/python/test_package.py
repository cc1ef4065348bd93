"""The package as a whole: the host services it exports, the stub against
the module, the attribute names against the GraphML export, its help."""

import ast
import inspect
import os
import pydoc
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest

import graphfile
from graphfile import _graphfile
from conftest import sample
from graphfile._vocabulary import PALETTE

SERVICES = {"MyHeapAlloc", "MyHeapFree", "Krelerror", "cerro", "to_wide_string"}


@pytest.mark.skipif(shutil.which("nm") is None, reason="nm (binutils) is not installed")
def test_the_module_exports_the_host_services():
    out = subprocess.run(["nm", "-D", "--defined-only", _graphfile.__file__], capture_output=True, text=True,
                         check=True).stdout
    exported = {line.split()[-1] for line in out.splitlines() if line.split()[-2:-1] == ["T"]}
    assert SERVICES <= exported
    # Nothing else of ours: pybind11's code stays hidden.
    assert exported - SERVICES == {"PyInit__graphfile"}


def stub():
    path = os.path.join(os.path.dirname(graphfile.__file__), "__init__.pyi")
    with open(path) as f:
        return ast.parse(f.read())


def defined(body):
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names


def test_the_stub_describes_the_module():
    tree = stub()
    public = defined(tree.body) - {"Int32Array", "Float64Array", "Numbers", "PathLike", "Source", "Target"}
    assert public == set(graphfile.__all__) | {"__version__"}
    graph_stub = next(n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "Graph")
    members = defined(graph_stub.body) - {"__init__", "__eq__"}
    g = graphfile.load(sample("transport"))
    assert members == {name for name in dir(g) if not name.startswith("_")}
    from_arrays = next(n for n in graph_stub.body if getattr(n, "name", None) == "from_arrays")
    stub_parameters = [a.arg for a in from_arrays.args.args + from_arrays.args.kwonlyargs]
    assert stub_parameters == ["cls", *inspect.signature(graphfile.Graph.from_arrays).parameters]


def test_help_reads_well():
    text = pydoc.render_doc(graphfile.load, renderer=pydoc.plaintext)
    assert "Loads a graph into a new Graph." in text
    assert "Bad graph file. Line 14" in text
    assert "tail and head as node" in pydoc.render_doc(graphfile, renderer=pydoc.plaintext)


@pytest.mark.skipif(not os.environ.get("GRAPHFILE_CLI"), reason="the graphfile program is not built")
def test_the_attribute_names_are_the_programs(work):
    out = os.path.join(work, "t.graphml")
    subprocess.run([os.environ["GRAPHFILE_CLI"], "export", "--to", "graphml", sample("transport"), out], check=True)
    ns = "{http://graphml.graphdrawing.org/xmlns}"
    root = ET.parse(out).getroot()
    keys = {"graph": [], "node": [], "edge": []}
    ids = {}
    for key in root.iter(ns + "key"):
        keys[key.get("for")].append(key.get("attr.name"))
        ids[key.get("id")] = key.get("attr.name")
    ours = {"graph": list(graphfile.ATTRIBUTES["graph"]), "node": list(graphfile.ATTRIBUTES["node"]),
            "edge": list(graphfile.ATTRIBUTES["arc"])}
    assert keys == ours
    # Every fill the program writes is the palette's entry for the colour.
    for element in [*root.iter(ns + "node"), *root.iter(ns + "edge")]:
        data = {ids[d.get("key")]: d.text for d in element.iter(ns + "data")}
        assert data["fill"] == PALETTE[int(data["color"]) % 16]


def test_the_vocabulary_is_the_formats(work):
    # The package's table comes from the formats library's: what its GML
    # writer puts out names the same attributes, in the same order.
    g = graphfile.load(sample("transport"))
    out = os.path.join(work, "t.gml")
    graphfile.save(g, out)
    text = open(out).read()
    node = text[text.index("node ["):]
    node = node[:node.index("]")]
    keys = [line.split()[0] for line in node.splitlines()[1:] if line.strip()]
    written = [k for k in keys if k not in ("id", "label", "fill")]
    assert written == [k for k in graphfile.ATTRIBUTES["node"] if k != "fill"]
    assert "fill" in keys
    assert graphfile.Graph().default_node_diameter == graphfile._vocabulary.DEFAULTS["default_node_diameter"]


def test_the_version_is_the_projects():
    assert re.fullmatch(r"\d+\.\d+\.\d+", graphfile.__version__)


def test_a_missing_compiled_part_says_what_to_build(tmp_path):
    package = tmp_path / "graphfile"
    package.mkdir()
    here = os.path.dirname(graphfile.__file__)
    for name in os.listdir(here):
        if name.endswith(".py"):
            shutil.copy(os.path.join(here, name), package / name)
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(tmp_path)
    done = subprocess.run([sys.executable, "-c", "import graphfile"], env=env, capture_output=True, text=True)
    assert done.returncode != 0
    last = done.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: graphfile: the compiled part of the package")
    assert "--target graphfile_python" in last and "pip install ./python" in last
    assert "circular import" not in done.stderr


def test_a_python_without_numpy_is_told_which_to_use(tmp_path):
    # A Python that has no NumPy hears which one the package is built for
    # (here: this Python with NumPy hidden).
    blocker = tmp_path / "numpy.py"
    blocker.write_text("raise ImportError('No module named numpy')\n")
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(tmp_path), env.get("PYTHONPATH", "")])
    done = subprocess.run([sys.executable, "-c", "import graphfile"], env=env, capture_output=True, text=True)
    last = done.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: graphfile needs NumPy, which this Python")
    assert graphfile._version.BUILT_FOR in last
