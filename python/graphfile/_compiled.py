"""The package's compiled part, graphfile._graphfile, imported once, with a
message that says what to build when it is missing, and which Python to
use when this one has no NumPy."""

import importlib.util
import os
import sys

from ._version import BUILT_FOR

_HERE = os.path.dirname(os.path.abspath(__file__))

try:
    import numpy  # noqa: F401
except ImportError as error:
    raise ImportError(
        f"graphfile needs NumPy, which this Python ({sys.executable}) does not have: use the Python the package is "
        f"built for ({BUILT_FOR}; Debian's /usr/bin/python3 with python3-numpy)", name="numpy") from error

if importlib.util.find_spec("graphfile._graphfile") is None:
    raise ImportError(
        f"graphfile: the compiled part of the package (_graphfile*.so) is not in {_HERE}. From the source tree, "
        "build it with `cmake --preset default && cmake --build --preset default --target graphfile_python` and use "
        "the package the build lays out (PYTHONPATH=build/python), or install it with "
        "`/usr/bin/python3 -m pip install ./python`; it is built for Debian's /usr/bin/python3, which has NumPy",
        name="graphfile._graphfile", path=_HERE)

from . import _graphfile  # noqa: E402

__all__ = ["_graphfile"]
