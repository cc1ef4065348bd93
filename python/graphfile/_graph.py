"""The Graph and the checks of what makes one."""

import re

import numpy as np

from ._vocabulary import ARC_COLUMNS, DEFAULTS, END_COLUMNS, NODE_COLUMNS, ROUNDED, absent_value

_INT32 = np.iinfo(np.int32)

# What a name cannot hold: white space as the file's readers split fields
# at it (the C locale's), and NUL, which ends a name.
_NOT_IN_NAMES = re.compile("[ \t\n\v\f\r\0]")


class Graph:
    """A graph as a .graph file holds it.

    ``node_names`` and ``arc_names`` are lists of str. Every other field is a
    one-dimensional NumPy array, ``int32`` or ``float64``, with an element per
    node (``node_type``, ``x``, ``y``, ``node_color``, ``node_diameter``,
    ``node_border``, ``node_font_size``, ``demand``) or per arc (``tail``,
    ``head``, ``arc_color``, ``arc_width``, ``arc_hiwidth``, ``arc_font_size``,
    ``cost``, ``min_cap``, ``max_cap``, ``length``, ``q_weight``,
    ``q_origin``, ``weight``). ``tail`` and ``head`` hold node numbers from 1,
    as the file does: node k is element k - 1 of the node arrays; ``tail0``,
    ``head0`` and ``edges()`` give them from 0.

    ``directed`` is the file's graph type (0 undirected, else directed); the
    five ``default_*`` are the graph's default sizes; ``name`` is its name (a
    loaded graph's is the file's base name).

    Make one with ``graphfile.load``, ``Graph.from_arrays``,
    ``Graph.from_networkx``, ``Graph.from_igraph`` or ``Graph.from_pandas``;
    ``Graph()`` is an empty directed graph. Graphs compare with ``==``,
    pickle and copy by value. The arrays may be changed in place or replaced; ``save``
    checks their sizes.
    """

    def __init__(self):
        self.name = "graph"
        self.directed = 1
        for key, value in DEFAULTS.items():
            setattr(self, key, value)
        self._node_names = []
        self._arc_names = []
        for column in (*END_COLUMNS, *NODE_COLUMNS, *ARC_COLUMNS):
            setattr(self, column.attribute, np.zeros(0, _dtype(column)))

    # --- names: a load keeps them in the library's blocks until asked for.

    @property
    def node_names(self):
        """The nodes' names, a list of str (node k is element k - 1)."""
        if not isinstance(self._node_names, list):
            self._node_names = self._node_names.tolist()
        return self._node_names

    @node_names.setter
    def node_names(self, names):
        self._node_names = list(names)

    @property
    def arc_names(self):
        """The arcs' names, a list of str."""
        if not isinstance(self._arc_names, list):
            self._arc_names = self._arc_names.tolist()
        return self._arc_names

    @arc_names.setter
    def arc_names(self, names):
        self._arc_names = list(names)

    @property
    def node_count(self):
        """The number of nodes: the length of ``node_names``."""
        return len(self._node_names)

    @property
    def arc_count(self):
        """The number of arcs: the length of ``arc_names``."""
        return len(self._arc_names)

    @property
    def tail0(self):
        """The arcs' tails as node indices from 0 (a new array)."""
        return self.tail - 1

    @property
    def head0(self):
        """The arcs' heads as node indices from 0 (a new array)."""
        return self.head - 1

    def edges(self):
        """The arcs as an ``(arc_count, 2)`` int32 array of (tail, head) node
        indices from 0."""
        return np.stack([self.tail0, self.head0], axis=1) if self.arc_count else np.zeros((0, 2), np.int32)

    def __repr__(self):
        kind = "directed" if self.directed else "undirected"
        return f"<graphfile.Graph {self.name!r}: {kind}, {self.node_count} nodes, {self.arc_count} arcs>"

    # --- a Python value: compared, pickled and copied by what it holds.

    def __eq__(self, other):
        """True when `other` is a Graph with the same name, graph type,
        defaults, names and values (NaN equal to NaN), element by element;
        the arrays' dtypes are the file's, so they are compared as values."""
        if not isinstance(other, Graph):
            return NotImplemented
        scalars = ("name", "directed", *DEFAULTS)
        if any(getattr(self, key) != getattr(other, key) for key in scalars):
            return False
        if self.node_names != other.node_names or self.arc_names != other.arc_names:
            return False
        return all(np.array_equal(getattr(self, c.attribute), getattr(other, c.attribute), equal_nan=c.kind is float)
                   for c in (*END_COLUMNS, *NODE_COLUMNS, *ARC_COLUMNS))

    __hash__ = None  # a Graph may change, so it is no dict key

    def __getstate__(self):
        state = dict(self.__dict__)
        state["_node_names"] = self.node_names
        state["_arc_names"] = self.arc_names
        return state

    def __setstate__(self, state):
        self.__dict__.update(state)

    # --- pandas

    def to_pandas(self):
        """The graph as two pandas DataFrames, ``(nodes, arcs)``, with the
        attribute names of ``graphfile.ATTRIBUTES``: nodes with ``name``,
        ``type``, ..., ``color``, ``fill`` ("#rrggbb"), ``diameter``, ...,
        ``demand``; arcs with ``name``, ``source`` and ``target`` (the node
        names of tail and head), ``color``, ``fill``, ``width``, ...,
        ``weight``. The graph's own attributes (name, graph type, defaults)
        are in ``DataFrame.attrs`` of both. Needs pandas."""
        from ._pandas import to_pandas

        return to_pandas(self)

    @classmethod
    def from_pandas(cls, nodes, arcs, **graph):
        """A graph from two DataFrames as ``to_pandas`` gives them: `nodes`
        with a ``name`` column (or None: the nodes the arcs name, in the
        order they first appear) and any of the node attributes, `arcs` with
        ``source`` and ``target`` (node names) and any of the arc
        attributes, ``name`` among them (else a1, a2, ...). A colour is
        ``color``, else the palette's entry for ``fill``; an absent column
        takes the graph's default for sizes, else 0. The graph's name, graph
        type and defaults are keyword arguments (``name``, ``graph_type``,
        ``default_*``), else ``nodes.attrs``' / ``arcs.attrs``'. Raises
        ValueError naming the row at fault. Needs pandas."""
        from ._pandas import from_pandas

        return from_pandas(cls, nodes, arcs, graph)

    # --- making one

    @classmethod
    def from_arrays(cls, node_names, tail, head, *, arc_names=None, directed=True, name="graph", base=1,
                    node_type=None, x=None, y=None, node_color=None, node_diameter=None, node_border=None,
                    node_font_size=None, demand=None, arc_color=None, arc_width=None, arc_hiwidth=None,
                    arc_font_size=None, cost=None, min_cap=None, max_cap=None, length=None, q_weight=None,
                    q_origin=None, weight=None, default_node_diameter=DEFAULTS["default_node_diameter"],
                    default_node_border=DEFAULTS["default_node_border"], default_arc_width=DEFAULTS["default_arc_width"],
                    default_hilited_arc_width=DEFAULTS["default_hilited_arc_width"],
                    default_font_size=DEFAULTS["default_font_size"]):
        """A graph from its names and arrays, checked as the library's writer
        checks a graph before it saves it.

        ``tail`` and ``head`` are node numbers from ``base`` (1, as in the
        file, unless given). ``arc_names`` defaults to a1, a2, ... Any array
        left out takes for every element what the GraphML import gives an
        absent attribute: the graph's default for the sizes, else 0. Values
        may be any sequence or array of numbers; integers must be whole and
        fit in 32 bits. The graph holds copies of the arrays given, never the
        caller's own: two graphs made from one array share nothing. Raises
        ValueError (TypeError for what is not names or numbers) naming the
        first fault.
        """
        given = locals()
        return assemble(
            copy=True, name=name, directed=directed, defaults={key: given[key] for key in DEFAULTS},
            node_names=node_names, arc_names=arc_names, ends=[given[c.attribute] for c in END_COLUMNS], base=base,
            values={c.attribute: given[c.attribute] for c in (*NODE_COLUMNS, *ARC_COLUMNS)},
            label=lambda column, i: column.attribute if i is None else f"{column.attribute}[{i}]")

    @classmethod
    def from_networkx(cls, graph):
        """A graph from a NetworkX graph (Graph, DiGraph, MultiGraph or
        MultiDiGraph), with the attribute names of ``graphfile.ATTRIBUTES``.

        A node's name is its attribute ``name``, else ``str()`` of the node;
        an arc's is its attribute ``name``, else its key when it is a str,
        else a1, a2, ... by its place. A colour is ``color``, else the
        palette's entry for ``fill`` ("#rrggbb", the nearest one). Positions
        given as reals are rounded. An absent attribute takes the graph's
        default for sizes, else 0. ``directed`` is the graph attribute
        ``graph_type`` when given (it must agree with the kind of graph),
        else 1 or 0. Raises ValueError naming a node whose name a .graph file
        cannot hold (empty, white space) or that two nodes share: give such
        nodes a ``name`` attribute, or relabel them
        (``networkx.relabel_nodes``). NetworkX keeps the arcs by node, so
        they may come in another order than they were added."""
        from ._networkx import from_networkx

        return from_networkx(cls, graph)

    def to_networkx(self, multigraph=None):
        """The graph in NetworkX, with the attribute names of
        ``graphfile.ATTRIBUTES``: nodes keyed by their names, each with
        ``name``, ``type``, ..., ``color`` and its ``fill`` ("#rrggbb"), and
        arcs likewise; ``G.graph`` holds ``name``, ``graph_type`` and the
        defaults. A DiGraph (Graph when undirected), or a MultiDiGraph
        (MultiGraph) when ``multigraph`` is True, or when it is None and the
        graph has parallel arcs. Raises ValueError when ``multigraph`` is
        False and arcs are parallel."""
        from ._networkx import to_networkx

        return to_networkx(self, multigraph)

    @classmethod
    def from_igraph(cls, graph):
        """A graph from an igraph Graph, with the attribute names of
        ``graphfile.ATTRIBUTES``: vertex attribute ``name`` (else the vertex
        index, as str) for node names, edge attribute ``name`` (else a1,
        a2, ...) for arc names; colours, positions, absent attributes and
        ``graph_type`` as for ``from_networkx``. igraph keeps an undirected
        edge with its lower vertex first."""
        from ._igraph import from_igraph

        return from_igraph(cls, graph)

    def to_igraph(self):
        """The graph in igraph, with the attribute names of
        ``graphfile.ATTRIBUTES``: vertices in node order, edges in arc order,
        the graph's name, type and defaults as graph attributes.
        ``g.vs.find(name=...)`` finds a node."""
        from ._igraph import to_igraph

        return to_igraph(self)

    def to_html(self, path=None):
        """Writes the graph as one self-contained interactive page (what
        ``graphfile export g.graph g.html`` writes: WebGL, no network when
        opened) to `path`, or returns it as str when `path` is None. Raises
        BadGraphError (a ValueError) for a graph that save refuses."""
        from ._html import to_html

        return to_html(self, path)

    def _repr_html_(self):
        """The page in an iframe: a Jupyter notebook shows the graph inline."""
        from ._html import notebook_view

        return notebook_view(self)



# --- checks and conversions -------------------------------------------------


def _dtype(column):
    return np.int32 if column.kind is int else np.float64


def checked_text(what, text):
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    if "\0" in text:
        raise ValueError(f"{what} holds a NUL character")
    return text


def checked_int(what, value):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{what} must be an int, not {type(value).__name__}")
    if not _INT32.min <= value <= _INT32.max:
        raise ValueError(f"{what} is {value}, which does not fit in 32 bits")
    return int(value)


def name_fault(text):
    """Why a .graph file cannot hold the name `text`, or None when it can."""
    if not isinstance(text, str):
        return "is not a str"
    if not text:
        return "is empty"
    if _NOT_IN_NAMES.search(text):
        return "holds white space or NUL, which a name in a .graph file cannot hold"
    return None


def first_name_fault(names):
    """The index of the first of `names` (str) that a .graph file cannot
    hold (name_fault), or None: one search over them all when none is."""
    if (not names or min(map(len, names)) > 0) and not _NOT_IN_NAMES.search("/".join(names)):
        return None
    return next(i for i, text in enumerate(names) if name_fault(text))


def _encodable(text):
    try:
        text.encode("utf-8", "surrogateescape")
        return True
    except UnicodeEncodeError:
        return False


def _checked_names(what, names, unique):
    """`names` as a list of str that a .graph file can hold: non-empty,
    without white space or NUL, and for nodes each once."""
    if isinstance(names, (str, bytes)):
        raise TypeError(f"{what} must be a sequence of str, not one {type(names).__name__}")
    names = list(names)
    if not all(isinstance(text, str) for text in names) or (names and min(map(len, names)) == 0) or \
            _NOT_IN_NAMES.search("/".join(names)):
        i, fault = next((i, name_fault(t)) for i, t in enumerate(names) if name_fault(t))
        raise (ValueError if isinstance(names[i], str) else TypeError)(f"{what}[{i}] {names[i]!r} {fault}")
    try:
        "/".join(names).encode("utf-8", "surrogateescape")
    except UnicodeEncodeError:
        i = next(i for i, t in enumerate(names) if not _encodable(t))
        raise ValueError(f"{what}[{i}] {names[i]!r} holds a lone surrogate that stands for no byte: "
                         "a name is UTF-8, or bytes kept as surrogates U+DC80 to U+DCFF") from None
    if unique and len(set(names)) != len(names):
        seen = set()
        for i, text in enumerate(names):
            if text in seen:
                raise ValueError(f"{what}[{i}] {text!r} is given twice: node names must be unique")
            seen.add(text)
    return names


def assemble(name, directed, defaults, node_names, arc_names, ends, base, values, label, copy=False):
    """A checked Graph: what from_arrays and the bridges make. `values` maps
    Graph attributes to values (None: absent); `label(column, i)` names
    element i of a column (i None: the column) in messages. With `copy`,
    arrays given in the Graph's own type are copied, not taken."""
    if copy:
        ends = [np.array(values, copy=True) if isinstance(values, np.ndarray) else values for values in ends]
        values = {key: np.array(given, copy=True) if isinstance(given, np.ndarray) else given
                  for key, given in values.items()}
    g = Graph()
    g.name = checked_text("name", name)
    g.directed = checked_int("directed", int(directed) if isinstance(directed, bool) else directed)
    for key, value in defaults.items():
        setattr(g, key, checked_int(key, value))
    g._node_names = _checked_names("node_names", node_names, unique=True)
    n = len(g._node_names)
    tail, head = (_int_array(values, None, lambda i, c=c: label(c, i)) for c, values in zip(END_COLUMNS, ends))
    if tail.shape != head.shape:
        raise ValueError(f"tail has {tail.size} elements and head {head.size}: one per arc each")
    a = tail.size
    base = checked_int("base", base)
    for column, numbers in zip(END_COLUMNS, (tail, head)):
        bad = (numbers < base) | (numbers > base + n - 1)
        if bad.any():
            i = int(np.argmax(bad))
            raise ValueError(f"{label(column, i)} is {numbers[i]}, not a node number from {base} to {base + n - 1}")
        setattr(g, column.attribute, numbers if base == 1 else (numbers - (base - 1)).astype(np.int32))
    if arc_names is None:
        g._arc_names = [f"a{i}" for i in range(1, a + 1)]
    else:
        g._arc_names = _checked_names("arc_names", arc_names, unique=False)
        if len(g._arc_names) != a:
            raise ValueError(f"arc_names has {len(g._arc_names)} names for {a} arcs")
    for columns, count in ((NODE_COLUMNS, n), (ARC_COLUMNS, a)):
        for column in columns:
            given = values.get(column.attribute)
            if given is None:
                given = np.full(count, absent_value(column, g), _dtype(column))
            setattr(g, column.attribute, column_array(column, given, count, lambda i, c=column: label(c, i)))
    return g


def rounded(column, values):
    """Positions given as reals rounded to whole numbers, as the GraphML
    import rounds them; any other values as they are."""
    if column.attribute not in ROUNDED or values is None or not len(values):
        return values
    array = np.asarray(values)
    return np.rint(array) if array.dtype.kind == "f" else values


def _number_fault(values, label):
    """A TypeError naming the first of `values` that is not a number."""
    for i, value in enumerate(values):
        if isinstance(value, (bool, np.bool_)) or not isinstance(value, (int, float, np.integer, np.floating)):
            return TypeError(f"{label(i)} is {value!r}, not a number")
    return TypeError(f"{label(None)} must hold numbers")


def _int_array(values, count, label):
    """`values` as a one-dimensional int32 array (itself when it is one
    already), of `count` elements unless None. Whole numbers within 32 bits
    only."""
    array = np.asarray(values)
    if array.ndim != 1 and array.size == 0:
        array = array.reshape(0)
    if array.ndim != 1:
        raise ValueError(f"{label(None)} must be one-dimensional, not of shape {array.shape}")
    if array.dtype == np.int32:
        result = np.ascontiguousarray(array)
    else:
        if array.size and array.dtype.kind not in "iuf":
            raise _number_fault(array.tolist(), label)
        if array.size and array.dtype.kind == "f":
            bad = ~np.isfinite(array) | (array != np.round(array))
            if bad.any():
                i = int(np.argmax(bad))
                raise ValueError(f"{label(i)} is {array[i]}, not a whole number")
        if array.size and (array.min() < _INT32.min or array.max() > _INT32.max):
            i = int(np.argmax((array < _INT32.min) | (array > _INT32.max)))
            raise ValueError(f"{label(i)} is {array[i]}, which does not fit in 32 bits")
        result = array.astype(np.int32)
    if count is not None and result.size != count:
        raise ValueError(f"{label(None)} has {result.size} elements, not {count}")
    return result


def _real_array(values, count, label):
    """`values` as a one-dimensional float64 array (itself when it is one
    already) of `count` elements."""
    array = np.asarray(values)
    if array.ndim != 1 and array.size == 0:
        array = array.reshape(0)
    if array.ndim != 1:
        raise ValueError(f"{label(None)} must be one-dimensional, not of shape {array.shape}")
    if array.size and array.dtype.kind not in "iuf":
        raise _number_fault(array.tolist(), label)
    result = np.ascontiguousarray(array, dtype=np.float64)
    if result.size != count:
        raise ValueError(f"{label(None)} has {result.size} elements, not {count}")
    return result


def column_array(column, values, count, label=None):
    label = label or (lambda i: column.attribute if i is None else f"{column.attribute}[{i}]")
    if column.kind is int:
        return _int_array(values, count, label)
    return _real_array(values, count, label)
