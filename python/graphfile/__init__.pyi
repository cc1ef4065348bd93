"""graphfile: network graphs in .graph files, as NumPy arrays, NetworkX and
igraph graphs. The names and types of the public API; help() on the module
shows the same documentation at length."""

import os
from typing import IO, Any, Dict, List, Literal, Optional, Sequence, Tuple, Union

import numpy as np
import numpy.typing as npt

__version__: str

Int32Array = npt.NDArray[np.int32]
Float64Array = npt.NDArray[np.float64]
Numbers = Union[npt.ArrayLike, Sequence[float]]
PathLike = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
Source = Union[PathLike, IO[bytes], IO[str]]
Target = Union[PathLike, IO[bytes], IO[str]]

ATTRIBUTES: Dict[Literal["graph", "node", "arc"], Dict[str, str]]
"""The attribute names of the bridges (the program's), each with the Graph attribute it comes from."""

class GraphFileError(Exception):
    """A load or a save failed; ``message`` is the library's report exactly."""

    messages: List[str]
    @property
    def message(self) -> str: ...
    @property
    def line(self) -> Optional[int]:
        """The line a "Bad graph file. Line N: ..." report names, else None."""

class FileAccessError(GraphFileError, OSError):
    """The file could not be opened, or the directory written; errno,
    strerror and filename are the system's reason where it was found, and
    the error is then also FileNotFoundError, PermissionError,
    IsADirectoryError or NotADirectoryError as the reason is."""

    errno: Optional[int]
    strerror: Optional[str]
    filename: Optional[str]

class GraphFileWarning(UserWarning):
    """What a format left out or changed on reading or writing a graph."""

class BadGraphError(GraphFileError, ValueError):
    """The file is not a valid .graph file, or the graph cannot be saved as one."""

class GraphMemoryError(GraphFileError, MemoryError):
    """The library ran out of memory."""

class Graph:
    """A graph as a .graph file holds it: names as lists of str, every other
    field a NumPy array; tail and head are node numbers from 1."""

    name: str
    directed: int
    """The file's graph type: 0 undirected, else directed."""
    default_node_diameter: int
    default_node_border: int
    default_arc_width: int
    default_hilited_arc_width: int
    default_font_size: int

    tail: Int32Array
    """Each arc's tail node, numbered from 1."""
    head: Int32Array
    """Each arc's head node, numbered from 1."""
    node_type: Int32Array
    """0 plain, 1 sink, 2 source."""
    x: Int32Array
    y: Int32Array
    node_color: Int32Array
    node_diameter: Int32Array
    node_border: Int32Array
    node_font_size: Int32Array
    demand: Float64Array
    arc_color: Int32Array
    arc_width: Int32Array
    arc_hiwidth: Int32Array
    arc_font_size: Int32Array
    cost: Float64Array
    min_cap: Float64Array
    max_cap: Float64Array
    length: Float64Array
    q_weight: Float64Array
    q_origin: Float64Array
    weight: Float64Array

    def __init__(self) -> None:
        """An empty directed graph named "graph"."""
    @property
    def node_names(self) -> List[str]:
        """The nodes' names (node k is element k - 1)."""
    @node_names.setter
    def node_names(self, names: Sequence[str]) -> None: ...
    @property
    def arc_names(self) -> List[str]:
        """The arcs' names."""
    @arc_names.setter
    def arc_names(self, names: Sequence[str]) -> None: ...
    @property
    def node_count(self) -> int: ...
    @property
    def arc_count(self) -> int: ...
    @property
    def tail0(self) -> Int32Array:
        """The tails as node indices from 0 (a new array)."""
    @property
    def head0(self) -> Int32Array:
        """The heads as node indices from 0 (a new array)."""
    def edges(self) -> Int32Array:
        """The arcs as an (arc_count, 2) array of node indices from 0."""
    def __eq__(self, other: object) -> bool:
        """Equal when every name and value is (NaN equal to NaN)."""
    def to_pandas(self) -> Tuple[Any, Any]:
        """The graph as two pandas DataFrames, (nodes, arcs)."""
    @classmethod
    def from_pandas(cls, nodes: Any, arcs: Any, **graph: Any) -> "Graph":
        """A graph from a DataFrame of nodes (or None) and one of arcs."""
    @classmethod
    def from_arrays(
        cls,
        node_names: Sequence[str],
        tail: Numbers,
        head: Numbers,
        *,
        arc_names: Optional[Sequence[str]] = None,
        directed: Union[bool, int] = True,
        name: str = "graph",
        base: int = 1,
        node_type: Optional[Numbers] = None,
        x: Optional[Numbers] = None,
        y: Optional[Numbers] = None,
        node_color: Optional[Numbers] = None,
        node_diameter: Optional[Numbers] = None,
        node_border: Optional[Numbers] = None,
        node_font_size: Optional[Numbers] = None,
        demand: Optional[Numbers] = None,
        arc_color: Optional[Numbers] = None,
        arc_width: Optional[Numbers] = None,
        arc_hiwidth: Optional[Numbers] = None,
        arc_font_size: Optional[Numbers] = None,
        cost: Optional[Numbers] = None,
        min_cap: Optional[Numbers] = None,
        max_cap: Optional[Numbers] = None,
        length: Optional[Numbers] = None,
        q_weight: Optional[Numbers] = None,
        q_origin: Optional[Numbers] = None,
        weight: Optional[Numbers] = None,
        default_node_diameter: int = ...,
        default_node_border: int = ...,
        default_arc_width: int = ...,
        default_hilited_arc_width: int = ...,
        default_font_size: int = ...,
    ) -> "Graph":
        """A graph from its names and arrays, checked as the writer checks
        one; ValueError (TypeError) naming the first fault."""
    @classmethod
    def from_networkx(cls, graph: Any) -> "Graph":
        """A graph from a NetworkX Graph, DiGraph, MultiGraph or MultiDiGraph."""
    def to_networkx(self, multigraph: Optional[bool] = None) -> Any:
        """The graph as a NetworkX DiGraph or Graph, or a multigraph when
        asked for or when arcs are parallel."""
    @classmethod
    def from_igraph(cls, graph: Any) -> "Graph":
        """A graph from an igraph Graph."""
    def to_igraph(self) -> Any:
        """The graph as an igraph Graph, with the vertex attribute "name"."""
    def to_html(self, path: Optional[PathLike] = None) -> Optional[str]:
        """Writes the graph as one self-contained interactive page to `path`,
        or returns it when `path` is None."""

def formats() -> Dict[str, Dict[str, Any]]:
    """The formats load and save take, each with its extensions and whether it reads and writes."""

def load(
    path: Source,
    format: Optional[str] = None,
    *,
    rename: bool = False,
    name_attr: Optional[str] = None,
    max_size: Optional[int] = None,
) -> Graph:
    """Loads a .graph file or any other format (by extension or format=);
    FileAccessError or BadGraphError with the library's message, notes as
    GraphFileWarning."""

def save(
    graph: Graph, path: Target, name: Optional[str] = None, *, format: Optional[str] = None, neo4j: bool = False
) -> None:
    """Saves a graph as a .graph file (a directory, a file path, or " ") or
    in another format; BadGraphError or FileAccessError with the library's
    message, notes as GraphFileWarning."""
