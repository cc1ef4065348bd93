"""The errors of a load or a save: the library's report, as it made it."""

import re


class GraphFileError(Exception):
    """A load or a save failed. ``message`` is the library's report, exactly
    as it made it (``str(error)`` too), ``messages`` every report of the call,
    and ``line`` the line of the file a "Bad graph file. Line N: ..." or a
    "Bad graph file. ... (line N)" report names, else None."""

    def __init__(self, messages):
        messages = list(messages)
        super().__init__(messages[0] if messages else "")
        self.messages = messages

    @property
    def message(self):
        return self.messages[0] if self.messages else ""

    @property
    def line(self):
        found = _LINE.match(self.message)
        return int(found.group(1) or found.group(2)) if found else None

    def __str__(self):
        return self.message


class FileAccessError(GraphFileError, OSError):
    """The file could not be opened, or the directory written, or the file
    changed while it was loaded."""


class BadGraphError(GraphFileError, ValueError):
    """The file is not a valid .graph file, or the graph cannot be saved as one."""


class GraphMemoryError(GraphFileError, MemoryError):
    """The library ran out of memory."""


_LINE = re.compile(r"Bad graph file\. (?:Line (\d+):|.* \(line (\d+)\)$)", re.DOTALL)

# The library's reports by how they begin (they are not translated unless
# the process binds a message catalogue of its own for the text domain).
_KINDS = (
    ("Unable to open file", FileAccessError),
    ("Unable to write file", FileAccessError),
    ("Unable to load graph. The file", FileAccessError),
    ("Could not get current working directory", FileAccessError),
    ("Running out of memory", GraphMemoryError),
)


def error_of(reports):
    """The exception for a call that made `reports` (bytes): as text, with
    bytes that are not UTF-8 (a name, a path) kept as lone surrogates, as
    os.fsdecode keeps them."""
    messages = [report.decode("utf-8", "surrogateescape") for report in reports]
    first = messages[0] if messages else ""
    for start, kind in _KINDS:
        if first.startswith(start):
            return kind(messages)
    return BadGraphError(messages)
