"""The optional packages the bridges use, imported when a bridge is called."""

import importlib

# Module, Debian package, what it is called.
PACKAGES = {
    "networkx": ("python3-networkx", "NetworkX"),
    "igraph": ("python3-igraph", "igraph"),
    "pandas": ("python3-pandas", "pandas"),
}


def require(module, caller):
    """The module `module`, or an ImportError that says which Debian package
    brings it."""
    try:
        return importlib.import_module(module)
    except ImportError as error:
        package, title = PACKAGES[module]
        raise ImportError(f"graphfile: {caller} needs {title}, which is not installed for this Python; "
                          f"install the Debian package {package} (apt-get install {package})",
                          name=module) from error
