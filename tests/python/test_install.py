"""cmake --install puts the package where the Python finds it, and the
installed module finds the installed library beside it, wherever the tree
is moved."""

import ast
import os
import shutil
import subprocess
import sys

import pytest

from conftest import sample

BUILD = os.environ.get("GRAPHFILE_BUILD_DIR")
CMAKE = os.environ.get("GRAPHFILE_CMAKE")
PYTHON_DIR = os.environ.get("GRAPHFILE_PYTHON_INSTALL_DIR")
pytestmark = pytest.mark.skipif(not (BUILD and CMAKE and PYTHON_DIR), reason="not run by CTest")

USE = """
import sys, graphfile
g = graphfile.load(sys.argv[1])
print(graphfile.__file__)
print(g.node_count, g.arc_count)
with open("/proc/self/maps") as f:
    print(sorted({line.split()[-1] for line in f if "libgraphfile.so" in line}))
"""


def test_the_installed_package_imports_with_its_library(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(prefix)], check=True, capture_output=True)
    package = prefix / PYTHON_DIR / "graphfile"
    installed = {p.name for p in package.iterdir()}
    assert {"__init__.py", "__init__.pyi", "py.typed", "_graph.py", "_vocabulary.py", "_version.py"} <= installed
    assert any(name.startswith("_graphfile.") and name.endswith(".so") for name in installed)
    moved = tmp_path / "moved"
    shutil.move(str(prefix), str(moved))
    env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "PYTHONPATH")}
    env["PYTHONPATH"] = str(moved / PYTHON_DIR)
    done = subprocess.run([sys.executable, "-c", USE, sample("transport")], cwd=str(tmp_path), env=env,
                          capture_output=True, text=True, check=True)
    module, counts, libraries = done.stdout.splitlines()
    assert module == str(moved / PYTHON_DIR / "graphfile" / "__init__.py")
    assert counts == "8 12"
    libraries = ast.literal_eval(libraries)
    assert libraries and all(path.startswith(str(moved) + "/") for path in libraries), libraries


def test_the_default_prefix_is_on_the_pythons_path():
    prefix = os.environ.get("GRAPHFILE_INSTALL_PREFIX", "")
    if prefix not in ("/usr/local", "/usr"):
        pytest.skip(f"installing to {prefix}, which the Python does not search")
    assert os.path.join(prefix, PYTHON_DIR) in sys.path
