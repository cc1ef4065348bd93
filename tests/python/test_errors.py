"""Every way a load or a save fails: the exception, its classes, the
library's message exactly; nothing printed, nothing left behind."""

import errno
import os
import pickle
import stat

import numpy as np
import pytest

import graphfile
from conftest import WORKED_EXAMPLE, read_bytes, sample


def lines_of_example():
    return read_bytes(WORKED_EXAMPLE).decode().split("\n")[:-1]


def example_with(line, text):
    lines = lines_of_example()
    lines[line - 1] = text
    return ("\n".join(lines) + "\n").encode()


BAD = "Bad graph file. Line "
BAD_FILES = [
    ("empty file", b"", BAD + "1: the file ends, but its counts need 17 lines", 1),
    ("graph type missing", example_with(2, "directed"), BAD + "2: the graph type is missing", 2),
    ("arc count negative", example_with(4, "-1"), BAD + "4: the number of arcs -1 is negative", 4),
    ("node name missing", example_with(20, ""), BAD + "20: the node name is missing", 20),
    ("head name missing", example_with(12, "AB A"), BAD + "12: the head node name is missing", 12),
    ("demand not a number", example_with(25, "x"), BAD + "25: the value of DEMAND is missing or not a number", 25),
    ("integer too large", example_with(24, "300 200 0 20 2 12345678901"),
     BAD + '24: the integer "12345678901" does not fit in 32 bits', 24),
    ("unknown head", example_with(12, "AB A Q 0 1 3 12"),
     'Bad graph file. Node "Q" referenced by arc "AB" not found', 12),
    ("duplicated node", example_with(23, "A"), 'Bad graph file. Node "A" is duplicated', 23),
]


@pytest.mark.parametrize("text, message, line", [row[1:] for row in BAD_FILES], ids=[row[0] for row in BAD_FILES])
def test_a_bad_file_raises_its_message(work, capfd, text, message, line):
    path = os.path.join(work, "bad.graph")
    with open(path, "wb") as f:
        f.write(text)
    with pytest.raises(graphfile.BadGraphError) as caught:
        graphfile.load(path)
    error = caught.value
    assert isinstance(error, graphfile.GraphFileError) and isinstance(error, ValueError)
    assert not isinstance(error, OSError)
    # The library's report as it gave it; the two node reports name no line,
    # which the module found in the file and adds to the text shown.
    assert error.message == message
    assert str(error) == (message if message.startswith(BAD) else f"{message} (line {line})")
    assert error.messages == [message]
    assert error.line == line
    assert capfd.readouterr() == ("", "")


def test_reports_that_are_not_utf8_keep_their_bytes(work):
    # A name that is not UTF-8 comes back in the message as it came in, as
    # surrogates for its bytes.
    latin1 = b"caf\xe9"
    lines = read_bytes(WORKED_EXAMPLE).split(b"\n")
    lines[19], lines[22] = latin1 + b" 2", latin1  # both nodes' names
    with open(os.path.join(work, "dup.graph"), "wb") as f:
        f.write(b"\n".join(lines))
    with pytest.raises(graphfile.BadGraphError) as caught:
        graphfile.load(os.path.join(work, "dup"))
    assert caught.value.message.encode("utf-8", "surrogateescape") == \
        b'Bad graph file. Node "caf\xe9" is duplicated'
    g = graphfile.load(sample("transport"))
    g.node_names[0] = latin1.decode("utf-8", "surrogateescape") + "\t"
    with pytest.raises(graphfile.BadGraphError) as caught:
        graphfile.save(g, work)
    assert caught.value.message.encode("utf-8", "surrogateescape") == \
        b'Unable to save graph. Node "caf\xe9\t" has white space in its name'
    # A file name that is not UTF-8 cannot be opened: the library names files
    # by wide characters.
    with pytest.raises(graphfile.FileAccessError) as caught:
        graphfile.load(os.path.join(os.fsencode(work), b"\xff"))
    assert caught.value.message.encode("utf-8", "surrogateescape") == f'Unable to open file "{work}/'.encode() + \
        b'\xff.graph"'


def test_a_missing_file_is_an_oserror(work, capfd):
    with pytest.raises(graphfile.FileAccessError) as caught:
        graphfile.load(os.path.join(work, "nosuch"))
    error = caught.value
    assert isinstance(error, OSError) and isinstance(error, graphfile.GraphFileError)
    assert not isinstance(error, ValueError)
    assert error.message == f'Unable to open file "{work}/nosuch.graph"'
    assert str(error) == f'Unable to open file "{work}/nosuch.graph": No such file or directory'
    assert error.line is None
    assert capfd.readouterr() == ("", "")


LONG = "n" * 300


# Each way a file cannot be opened or written: the library's report exactly,
# and the system's reason, errno, file and OSError subclass the host found.
ACCESS_FAULTS = [
    ("missing file", "load", lambda w: os.path.join(w, "nosuch"), lambda w: f'Unable to open file "{w}/nosuch.graph"',
     errno.ENOENT, FileNotFoundError, lambda w: os.path.join(w, "nosuch.graph")),
    ("a directory", "load", lambda w: os.path.join(w, "d"), lambda w: f'Unable to open file "{w}/d.graph"',
     errno.EISDIR, IsADirectoryError, lambda w: os.path.join(w, "d.graph")),
    ("a name too long", "load", lambda w: os.path.join(w, LONG), lambda w: f'Unable to open file "{w}/{LONG}.graph"',
     errno.ENAMETOOLONG, graphfile.FileAccessError, lambda w: os.path.join(w, LONG + ".graph")),
    ("a missing directory", "save", lambda w: os.path.join(w, "no", "such", "t"),
     lambda w: f"Unable to write file in directory {w}/no/such, check access", errno.ENOENT, FileNotFoundError,
     lambda w: os.path.join(w, "no", "such")),
    ("a name too long", "save", lambda w: os.path.join(w, LONG), None, errno.ENAMETOOLONG,
     graphfile.FileAccessError, None),
    ("a part of the path is a file", "save", lambda w: os.path.join(w, "f", "t"), None, errno.ENOTDIR,
     NotADirectoryError, lambda w: os.path.join(w, "f")),
]


@pytest.mark.parametrize("call, path, message, number, kind, filename", [row[1:] for row in ACCESS_FAULTS],
                         ids=[f"{row[1]} {row[0]}" for row in ACCESS_FAULTS])
def test_the_system_s_reason_is_found(work, call, path, message, number, kind, filename):
    os.mkdir(os.path.join(work, "d.graph"))
    open(os.path.join(work, "f"), "w").close()
    with pytest.raises(graphfile.FileAccessError) as caught:
        if call == "load":
            graphfile.load(path(work))
        else:
            graphfile.save(graphfile.load(sample("transport")), path(work))
    error = caught.value
    assert isinstance(error, kind) and isinstance(error, OSError)
    assert error.errno == number and error.strerror == os.strerror(number)
    if message:
        assert error.message == message(work)
    assert str(error) == f"{error.message}: {os.strerror(number)}"
    if filename:
        assert error.filename == filename(work)


def test_an_unwritable_place_says_why(work):
    # /proc takes no new file, whoever the user is.
    with pytest.raises(graphfile.FileAccessError) as caught:
        graphfile.save(graphfile.load(sample("transport")), "/proc/t")
    assert caught.value.message == "Unable to write file in directory /proc, check access"
    assert caught.value.errno is not None and str(caught.value).endswith(os.strerror(caught.value.errno))


@pytest.mark.skipif(os.geteuid() == 0, reason="root writes into any directory")
def test_an_unwritable_directory(work, capfd):
    locked = os.path.join(work, "locked")
    os.mkdir(locked)
    os.chmod(locked, stat.S_IRUSR | stat.S_IXUSR)
    with pytest.raises(PermissionError) as caught:
        graphfile.save(graphfile.load(sample("transport")), os.path.join(locked, "t"))
    assert caught.value.message == f"Unable to write file in directory {locked}, check access"
    assert caught.value.errno == errno.EACCES
    assert os.listdir(locked) == []
    assert capfd.readouterr() == ("", "")


def test_file_access_errors_pickle():
    with pytest.raises(graphfile.FileAccessError) as caught:
        graphfile.load("/nonexistent/g")
    again = pickle.loads(pickle.dumps(caught.value))
    assert type(again) is type(caught.value) and str(again) == str(caught.value)
    assert (again.errno, again.filename) == (caught.value.errno, caught.value.filename)


def refused(change):
    """The library's report on saving the transport sample after `change`."""
    g = graphfile.load(sample("transport"))
    change(g)
    return g


LIBRARY_REFUSALS = [
    ("duplicated node", lambda g: g.node_names.__setitem__(4, "mill_north"),
     'Bad graph file. Node "mill_north" is duplicated'),
    ("node name with a blank", lambda g: g.node_names.__setitem__(1, "mill south"),
     'Unable to save graph. Node "mill south" has white space in its name'),
    ("empty arc name", lambda g: g.arc_names.__setitem__(2, ""), "Unable to save graph. Arc 3 has no name"),
    ("tail out of range", lambda g: g.tail.__setitem__(0, 9),
     'Unable to save graph. Arc "north_west" has tail node 9, not between 1 and 8'),
    ("head out of range", lambda g: g.head.__setitem__(11, 0),
     'Unable to save graph. Arc "east_c" has head node 0, not between 1 and 8'),
]


@pytest.mark.parametrize("change, message", [row[1:] for row in LIBRARY_REFUSALS],
                         ids=[row[0] for row in LIBRARY_REFUSALS])
def test_a_graph_the_library_refuses_to_save(work, capfd, change, message):
    path = os.path.join(work, "t.graph")
    with open(path, "wb") as f:
        f.write(b"what was there")
    with pytest.raises(graphfile.BadGraphError) as caught:
        graphfile.save(refused(change), path)
    assert isinstance(caught.value, ValueError)
    assert str(caught.value) == message
    assert read_bytes(path) == b"what was there"
    assert capfd.readouterr() == ("", "")


ARRAY_FAULTS = [
    ("an array too short", lambda g: setattr(g, "cost", g.cost[:-1]), ValueError, "cost has 11 elements, not 12"),
    ("an array too long", lambda g: setattr(g, "x", np.zeros(9)), ValueError, "x has 9 elements, not 8"),
    ("a node more than the arrays", lambda g: g.node_names.append("extra"), ValueError, "has 8 elements, not 9"),
    ("not numbers", lambda g: setattr(g, "demand", ["a"] * 8), TypeError, r"demand\[0\] is 'a', not a number"),
    ("not whole", lambda g: setattr(g, "y", g.y + 0.5), ValueError, r"y\[0\] is .*, not a whole number"),
    ("too large", lambda g: setattr(g, "arc_width", g.arc_width.astype(np.int64) * 2**32), ValueError,
     r"arc_width\[0\] is 8589934592, which does not fit in 32 bits"),
    ("two-dimensional", lambda g: setattr(g, "weight", np.ones((12, 1))), ValueError, "one-dimensional"),
    ("a name not a str", lambda g: g.arc_names.__setitem__(0, b"x"), TypeError, r"arc_names\[0\] is not a str"),
    ("a NUL in a name", lambda g: g.node_names.__setitem__(0, "a\0b"), ValueError, "NUL"),
    ("a lone surrogate in a name", lambda g: g.arc_names.__setitem__(1, "a\ud800"), ValueError,
     r"arc_names\[1\] holds a lone surrogate"),
    ("a default too large", lambda g: setattr(g, "default_font_size", 2**31), ValueError, "does not fit in 32 bits"),
    ("directed not an int", lambda g: setattr(g, "directed", "yes"), TypeError, "directed must be an int"),
]


@pytest.mark.parametrize("change, kind, match", [row[1:] for row in ARRAY_FAULTS], ids=[row[0] for row in ARRAY_FAULTS])
def test_arrays_that_do_not_fit_are_refused_before_the_call(work, change, kind, match):
    with pytest.raises(kind, match=match):
        graphfile.save(refused(change), work)
    assert os.listdir(work) == []


def test_a_path_with_a_nul_byte():
    with pytest.raises(ValueError, match="NUL"):
        graphfile.load("samples/a\0b")
    with pytest.raises(ValueError, match="NUL"):
        graphfile.save(graphfile.Graph(), "a\0b")


def rss_kb():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


@pytest.mark.skipif(bool(os.environ.get("GRAPHFILE_SANITIZED")), reason="the sanitizer holds freed memory back")
def test_failed_loads_leave_nothing_behind(work):
    # Fails after the library has handed out every array and most names.
    bad = os.path.join(work, "bad.graph")
    g = graphfile.Graph.from_arrays([f"n{i}" for i in range(2000)], np.arange(1, 2001), np.arange(1, 2001))
    graphfile.save(g, bad)
    text = read_bytes(bad)
    with open(bad, "wb") as f:
        f.write(text.replace(b"\na2000 n1999 n1999 ", b"\na2000 n1999 nowhere "))
    missing = os.path.join(work, "missing")

    def fail_often(times):
        for _ in range(times):
            for path in (bad, missing):
                with pytest.raises(graphfile.GraphFileError):
                    graphfile.load(path)

    fail_often(100)  # the heap and the interpreter settle
    before = rss_kb()
    fail_often(1000)
    grown = rss_kb() - before
    # A leak of the arrays alone would be about 100 kB a load: 100 MB here.
    assert grown < 4096, f"RSS grew by {grown} kB over 1000 failed loads"


NODE_REPORTS = [
    ("unknown head", 12, "AB A Q 0 1 3 12", 'Bad graph file. Node "Q" referenced by arc "AB" not found'),
    ("duplicated node", 23, "A", 'Bad graph file. Node "A" is duplicated'),
]


@pytest.mark.parametrize("line, text, report", [r[1:] for r in NODE_REPORTS], ids=[r[0] for r in NODE_REPORTS])
def test_the_node_reports_name_their_line(work, monkeypatch, line, text, report):
    # Python's message names the line, whether the library's report says it
    # or the host finds it after the failure (a finder standing in for the
    # call layer's, given the library's report without the line).
    path = os.path.join(work, "bad.graph")
    with open(path, "wb") as f:
        f.write(example_with(line, text))
    with pytest.raises(graphfile.BadGraphError) as caught:
        graphfile.load(path)
    assert caught.value.line == line and str(caught.value) == f"{report} (line {line})"
    from graphfile import _io

    calls = []
    monkeypatch.setattr(_io._graphfile, "load", lambda p: ([report.encode()], None), raising=True)
    monkeypatch.setattr(_io._graphfile, "report_line", lambda p, r: calls.append((p, r)) or line, raising=False)
    with pytest.raises(graphfile.BadGraphError) as caught:
        graphfile.load(path)
    assert caught.value.message == report and caught.value.line == line
    assert str(caught.value) == f"{report} (line {line})"
    assert calls == [(os.fsencode(path), report.encode())]
