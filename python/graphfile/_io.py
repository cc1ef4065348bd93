"""load and save: .graph files through the library, every other format
through the formats library, by path or file object."""

import errno
import os
import re
import tempfile
import warnings

from ._compiled import _graphfile
from ._errors import NODE_REPORTS, BadGraphError, GraphFileWarning, decoded, error_of, file_access_error
from ._graph import Graph, checked_int, checked_text, column_array
from ._vocabulary import ARC_COLUMNS, DEFAULTS, END_COLUMNS, NODE_COLUMNS

GRAPH = "graph"
SUFFIX = ".graph"

# The exchange formats: name -> (extensions, reads, writes).
FORMATS = {name: (tuple(extensions), reads, writes) for name, extensions, reads, writes in _graphfile.formats()}


def formats():
    """The formats ``load`` and ``save`` take: a dict of each name to its
    extensions and whether it reads and writes (``"graph"`` first)."""
    table = {GRAPH: {"extensions": (SUFFIX,), "read": True, "write": True}}
    for name, (extensions, reads, writes) in FORMATS.items():
        table[name] = {"extensions": extensions, "read": reads, "write": writes}
    return table


def _is_file_object(target, mode):
    return hasattr(target, mode) and not isinstance(target, (str, bytes, os.PathLike))


def _path_bytes(path):
    try:
        path = os.fsencode(path)
    except TypeError:
        raise TypeError(f"a path is a str, bytes or os.PathLike, or a file object, not {type(path).__name__}") \
            from None
    if b"\0" in path:
        raise ValueError("the path holds a NUL byte")
    return path


def _format_of(path, given, writing):
    """The format `given`, else the one `path`'s extension (bytes) names,
    else "graph"."""
    if given is not None:
        if not isinstance(given, str):
            raise TypeError(f"format is a str, not {type(given).__name__}")
        if given != GRAPH and given not in FORMATS:
            raise ValueError(f"format is one of {', '.join(formats())}, not {given!r}")
        if given != GRAPH and not FORMATS[given][2 if writing else 1]:
            raise ValueError(f"the format {given} is {'read' if writing else 'written'} only")
        return given
    extension = os.path.splitext(os.fsdecode(path or b""))[1].lower()
    for name, (extensions, reads, writes) in FORMATS.items():
        if extension in extensions:
            if not (writes if writing else reads):
                raise ValueError(f"the format {name} (the extension {extension}) is "
                                 f"{'read' if writing else 'written'} only")
            return name
    return GRAPH


def _stem(path):
    """The name of a graph read from `path` (bytes): its file name less the
    extension, as the program names an imported graph."""
    stem = os.path.splitext(os.path.basename(os.fsdecode(path)))[0]
    return stem or "imported"


def _graph_file(path):
    """The file the library reads for `path` (bytes)."""
    return path if path.endswith(SUFFIX.encode()) else path + SUFFIX.encode()


def _reason_reading(path):
    """The OSError of opening `path` to read it, or None when it opens."""
    try:
        os.close(os.open(path, os.O_RDONLY | os.O_CLOEXEC | os.O_NONBLOCK | os.O_NOCTTY))
    except OSError as error:
        return error
    if os.path.isdir(path):
        return IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), os.fsdecode(path))
    return None


def _reason_writing(target):
    """The OSError of making a file beside `target` (bytes) and putting it
    in its place, or None."""
    if os.path.isdir(target):
        return IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), os.fsdecode(target))
    try:
        os.lstat(target)
    except FileNotFoundError:
        pass
    except OSError as error:
        if error.errno != errno.ENOTDIR:
            return error
    directory = os.path.dirname(target) or b"."
    try:
        fd, probe = tempfile.mkstemp(prefix=b".graphfile-", dir=directory)
    except OSError as error:
        if error.filename is None or os.fsencode(error.filename).startswith(os.path.join(directory, b".graphfile-")):
            error = type(error)(error.errno, error.strerror, os.fsdecode(directory))
        return error
    os.close(fd)
    os.unlink(probe)
    return None


def _warn(notes, source):
    for note in decoded(notes):
        warnings.warn(f"{source}: {note}", GraphFileWarning, stacklevel=3)


# --- loading ------------------------------------------------------------------


def load(path, format=None, *, rename=False, name_attr=None, max_size=None):
    """Loads a graph into a new Graph.

    `path` is a str, bytes or os.PathLike, or a file object open for
    reading (binary, or text for the text formats). `format` is ``"graph"``
    or one of ``graphfile.formats()`` (gml, gexf, graphml, json, csv,
    pajek, dot, edgelist, ncol); without it, the path's extension (or the
    file object's ``name``) chooses, and anything else is a .graph file.

    A .graph file is read by the graphfile library: `path` names it with or
    without its ".graph" ("dir/g" and "dir/g.graph" both read dir/g.graph),
    the graph's name is the file's base name and the arrays are the
    library's own blocks, not copies. Any other format is read by the same
    formats library as ``graphfile import``, with its options: `rename`
    maps the names a .graph file cannot hold instead of refusing them,
    `name_attr` (GraphML) is the attribute that names nodes and edges, and
    `max_size` raises the limit in bytes of a file read whole (1 GiB). What
    the format left out or changed comes as GraphFileWarning warnings.

    Raises FileAccessError (an OSError, with errno and filename) when the
    file cannot be opened, BadGraphError (a ValueError) when it is not a
    valid file of its format, both GraphFileError with the library's
    message, e.g. 'Bad graph file. Line 14: the head node name is missing'.
    """
    if _is_file_object(path, "read"):
        return _load_file_object(path, format, rename, name_attr, max_size)
    path = _path_bytes(path)
    chosen = _format_of(path, format, writing=False)
    if chosen == GRAPH:
        _no_options(rename, name_attr, max_size)
        return _load_graph_file(path)
    return _read_exchange(chosen, path, None, os.fsdecode(path), _stem(path), rename, name_attr, max_size)


def _no_options(rename, name_attr, max_size):
    if rename or name_attr is not None or max_size is not None:
        raise ValueError("rename, name_attr and max_size are options of the exchange formats, not of .graph files")


def _load_graph_file(path):
    reports, loaded = _graphfile.load(path)
    if loaded is None:
        raise _located(error_of(reports, read_reason=lambda: _reason_reading(_graph_file(path))), path, reports)
    return _graph_of(loaded)


def _located(error, path, reports):
    """`error` with the line of the file that a node report names, where
    the report does not say it: found host-side, after the failure, by the
    call layer's finder (the second node of that name, or the arc of that
    name with that end, in one pass over the file). Until the module has
    that finder (report_line), the library's report itself names the line."""
    finder = getattr(_graphfile, "report_line", None)
    if finder is not None and error.line is None and NODE_REPORTS.match(error.message):
        error.found_line = finder(_graph_file(path), reports[0])
    return error


def _graph_of(loaded):
    g = Graph()
    g.name = loaded["name"]
    g.directed = loaded["directed"]
    for key, value in zip(DEFAULTS, loaded["defaults"]):
        setattr(g, key, value)
    g._node_names = loaded["node_names"]
    g._arc_names = loaded["arc_names"]
    arrays = loaded["arrays"]
    for column in (*END_COLUMNS, *NODE_COLUMNS, *ARC_COLUMNS):
        setattr(g, column.attribute, arrays[column.native])
    return g


def _read_exchange(chosen, path, data, source, name, rename, name_attr, max_size):
    if name_attr is not None and chosen != "graphml":
        raise ValueError("name_attr is for GraphML only")
    limit = _graphfile.default_max_whole_bytes if max_size is None else checked_size(max_size)
    loaded, notes, refusal = _graphfile.read_format(chosen, path, data, source, bool(rename),
                                                    "name" if name_attr is None else checked_text("name_attr",
                                                                                                  name_attr), limit)
    if refusal is not None:
        opened = _graphfile.csv_input_path(path) if chosen == "csv" and path is not None else path
        reason = _reason_reading(opened) if opened is not None else None
        if reason is not None:
            raise file_access_error(decoded([refusal]), reason)
        raise BadGraphError(decoded([refusal]))
    _warn(notes, source)
    g = _graph_of(loaded)
    g.name = name
    return g


def checked_size(value):
    if isinstance(value, bool) or not isinstance(value, int) or value <= 0:
        raise ValueError(f"max_size is a number of bytes above 0, not {value!r}")
    return value


def _name_of_object(f):
    name = getattr(f, "name", None)
    return os.fsencode(name) if isinstance(name, (str, bytes)) else None


def _read_all(f):
    data = f.read()
    if isinstance(data, str):
        return data.encode("utf-8", "surrogateescape")
    if not isinstance(data, (bytes, bytearray, memoryview)):
        raise TypeError(f"the file object's read() gave {type(data).__name__}, not bytes or str")
    return bytes(data)


def _load_file_object(f, format, rename, name_attr, max_size):
    named = _name_of_object(f)
    chosen = _format_of(named, format, writing=False)
    data = _read_all(f)
    name = _stem(named) if named else "graph"
    source = os.fsdecode(named) if named else "file object"
    if chosen != GRAPH:
        return _read_exchange(chosen, None, data, source, name, rename, name_attr, max_size)
    _no_options(rename, name_attr, max_size)
    # The library reads files by name only: the text goes to a private
    # copy (in a directory of mode 0700), read from there.
    with tempfile.TemporaryDirectory(prefix="graphfile-") as scratch:
        copy = os.path.join(os.fsencode(scratch), b"copy.graph")
        with open(copy, "wb") as out:
            out.write(data)
        g = _load_graph_file(copy)
    g.name = name
    return g


# --- saving -------------------------------------------------------------------


def save(graph, path, name=None, *, format=None, neo4j=False):
    """Saves `graph` as a .graph file, or in another format.

    `path` is a str, bytes or os.PathLike, or a file object open for
    writing (binary, or text). `format` is ``"graph"`` or one of
    ``graphfile.formats()`` that writes; without it, the path's extension
    (or the file object's ``name``) chooses, and anything else is a .graph
    file.

    For a .graph file, `path` is a directory (the file is named after the
    graph: `name`, else ``graph.name``), a file path (its ".graph" added
    when missing), or " " (the current directory, named after the graph).
    Any other format is written by the same formats library as ``graphfile
    export``, to `path` itself (CSV: the tables beside it, as the program
    writes them; `neo4j` gives them Neo4j's headers). What the format cannot
    hold comes as GraphFileWarning warnings. Every file is written beside
    its target and renamed over it, so a failed save leaves any earlier
    file as it was. Arrays already C-contiguous int32 or float64 are passed
    as they are; others are converted first.

    Raises BadGraphError (a ValueError) for a graph the library or the
    format refuses (duplicated or missing node names, white space in names,
    a tail or head that is no node) and FileAccessError (an OSError, with
    errno and filename) when the file cannot be written, both
    GraphFileError with the library's message; ValueError or TypeError when
    an array does not fit the counts.
    """
    name = graph.name if name is None else name
    if _is_file_object(path, "write"):
        return _save_file_object(graph, path, name, format, neo4j)
    path = _path_bytes(path)
    chosen = _format_of(path, format, writing=True)
    if chosen == GRAPH:
        _save_graph_file(graph, path, name)
        return
    parts = _write_exchange(graph, chosen, name, neo4j, os.fsdecode(path))
    write_files([(_graphfile.part_path(path, suffix), text) for suffix, text in parts])


def _arguments(graph, name):
    n, a = graph.node_count, graph.arc_count
    arrays = {}
    for columns, count in ((END_COLUMNS, a), (NODE_COLUMNS, n), (ARC_COLUMNS, a)):
        for column in columns:
            arrays[column.native] = column_array(column, getattr(graph, column.attribute), count)
    defaults = [checked_int(key, getattr(graph, key)) for key in DEFAULTS]
    encoded = checked_text("name", name).encode("utf-8", "surrogateescape")
    return (encoded, checked_int("directed", graph.directed), defaults, graph._node_names, graph._arc_names, arrays)


def _save_graph_file(graph, path, name):
    reports = _graphfile.save(path, *_arguments(graph, name))
    if reports:
        raise error_of(reports, write_reason=lambda: _reason_writing(_saved_file(path, name)))


def _saved_file(path, name):
    """The file the library writes for `path` (bytes) and a graph named `name`."""
    if os.path.isdir(path):
        return os.path.join(path, os.fsencode(name) + SUFFIX.encode())
    return _graph_file(path)


def _write_exchange(graph, chosen, name, neo4j, source):
    parts, notes, refusal = _graphfile.write_format(chosen, *_arguments(graph, name), bool(neo4j))
    if refusal is not None:
        raise BadGraphError(decoded([refusal]))
    _warn(notes, source)
    return parts


def _save_file_object(graph, f, name, format, neo4j):
    named = _name_of_object(f)
    chosen = _format_of(named, format, writing=True)
    if chosen == GRAPH:
        with tempfile.TemporaryDirectory(prefix="graphfile-") as scratch:
            copy = os.path.join(os.fsencode(scratch), b"copy.graph")
            _save_graph_file(graph, copy, name)
            with open(copy, "rb") as written:
                data = written.read()
    else:
        parts = _write_exchange(graph, chosen, name, neo4j, os.fsdecode(named) if named else "file object")
        if len(parts) != 1:
            raise ValueError(f"{chosen} writes several files, and a file object is one")
        data = parts[0][1]
    try:
        f.write(data)
    except TypeError:
        f.write(data.decode("utf-8", "surrogateescape"))


# --- writing files whole ----------------------------------------------------------


def _umask():
    """The process's umask, read without changing it."""
    try:
        with open("/proc/self/status") as status:
            found = re.search(r"^Umask:\s*([0-7]+)", status.read(), re.MULTILINE)
            if found:
                return int(found.group(1), 8)
    except OSError:
        pass
    return 0o022


def write_files(files):
    """Writes each (path, data) of `files` (bytes) whole, as the program
    writes its outputs: the file a path names is found as a save finds it
    (links followed only where the kernel would follow them for this
    process; absent, or a regular file the process may write), the data goes
    into a private file beside it (mode 0600 while it is written), which
    gets the replaced file's mode and owner (a new file's: 0666 less the
    umask) and is renamed over it once every file is written; the
    directories are flushed after. A failure leaves every target as it was
    and raises FileAccessError."""
    made = []
    try:
        for path, data in files:
            try:
                target, existing = _graphfile.output_target(path)
            except OSError as error:
                raise _cannot_write(path, error) from None
            directory = os.path.dirname(target) or b"."
            try:
                fd, temporary = tempfile.mkstemp(prefix=b"." + os.path.basename(target)[:200] + b".",
                                                 dir=directory)
            except OSError as error:
                raise _cannot_write(path, error) from None
            made.append((temporary, target))
            try:
                with os.fdopen(fd, "wb") as out:
                    out.write(data)
                    out.flush()
                    os.fsync(out.fileno())
                    if existing is None:
                        os.fchmod(out.fileno(), 0o666 & ~_umask())
                    else:
                        mode, uid, gid = existing
                        if (uid, gid) != (os.geteuid(), os.getegid()):
                            try:
                                os.fchown(out.fileno(), uid, gid)
                            except OSError:
                                pass  # only a privileged process may give a file away
                        os.fchmod(out.fileno(), mode)
            except OSError as error:
                raise _cannot_write(path, error) from None
        for temporary, target in made:
            try:
                os.replace(temporary, target)
            except OSError as error:
                raise _cannot_write(target, error) from None
        directories = {os.path.dirname(target) or b"." for _, target in made}
        made.clear()
        for directory in directories:
            fd = os.open(directory, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
            try:
                os.fsync(fd)
            finally:
                os.close(fd)
    finally:
        for temporary, _ in made:
            try:
                os.unlink(temporary)
            except OSError:
                pass


def _cannot_write(path, error):
    shown = os.fsdecode(path)
    reason = type(error)(error.errno, error.strerror, shown)
    return file_access_error([f'cannot write "{shown}"'], reason)
