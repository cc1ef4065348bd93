"""The errors of a load or a save: the library's report, as it made it, and
what the host found out about the failure (the system's reason, the line)."""

import errno as _errno
import os
import re


class GraphFileError(Exception):
    """A load or a save failed. ``message`` is the library's report (or the
    formats' refusal), exactly as it made it, ``messages`` every report of
    the call, and ``line`` the line of the file a "Bad graph file. Line N: ..."
    or a "... (line N)" report names, else None. ``str(error)`` is the
    message with what the host adds: the system's reason of a file that
    cannot be opened or written."""

    def __init__(self, messages):
        messages = list(messages)
        super().__init__(messages[0] if messages else "")
        self.messages = messages
        self.found_line = None  # the line the host found for a report that names none

    @property
    def message(self):
        return self.messages[0] if self.messages else ""

    @property
    def line(self):
        found = _LINE.match(self.message)
        return int(found.group(1) or found.group(2)) if found else self.found_line

    def __str__(self):
        if self.found_line is not None and _LINE.match(self.message) is None:
            return f"{self.message} (line {self.found_line})"
        return self.message


class FileAccessError(GraphFileError, OSError):
    """The file could not be opened, or the directory written, or the file
    changed while it was loaded. ``errno``, ``strerror`` and ``filename``
    are the system's reason and the file it names where the host could find
    them (else None; ``filename`` as str); the error is then also the OSError subclass of that
    reason (FileNotFoundError, PermissionError, IsADirectoryError,
    NotADirectoryError)."""

    def __init__(self, messages, errno=None, filename=None):
        super().__init__(messages)
        self.errno = errno
        self.strerror = os.strerror(errno) if errno is not None else None
        self.filename = filename

    def __str__(self):
        return f"{self.message}: {self.strerror}" if self.strerror else self.message

    def __reduce__(self):
        return _file_access_error, (self.messages, self.errno, self.filename)


class FileAccessNotFoundError(FileAccessError, FileNotFoundError):
    """A FileAccessError whose reason is that a file or directory does not exist."""


class FileAccessPermissionError(FileAccessError, PermissionError):
    """A FileAccessError whose reason is a permission the process lacks."""


class FileAccessIsADirectoryError(FileAccessError, IsADirectoryError):
    """A FileAccessError whose reason is that the file is a directory."""


class FileAccessNotADirectoryError(FileAccessError, NotADirectoryError):
    """A FileAccessError whose reason is that a part of the path is no directory."""


class BadGraphError(GraphFileError, ValueError):
    """The file is not a valid graph file of its format, or the graph cannot
    be saved in it."""


class GraphMemoryError(GraphFileError, MemoryError):
    """The library ran out of memory."""


class GraphFileWarning(UserWarning):
    """What a format left out or changed on reading or writing a graph: the
    formats' note, one warning each."""


_LINE = re.compile(r"(?:Bad graph file\. Line (\d+):|.* \(line (\d+)\)$)", re.DOTALL)

_BY_ERRNO = {
    _errno.ENOENT: FileAccessNotFoundError,
    _errno.EACCES: FileAccessPermissionError,
    _errno.EPERM: FileAccessPermissionError,
    _errno.EISDIR: FileAccessIsADirectoryError,
    _errno.ENOTDIR: FileAccessNotADirectoryError,
}


def _file_access_error(messages, errno=None, filename=None):
    return _BY_ERRNO.get(errno, FileAccessError)(messages, errno, filename)


def file_access_error(messages, reason=None):
    """The FileAccessError of `messages`, of the subclass of `reason` (an
    OSError the host met on the same file, or None)."""
    if reason is None:
        return FileAccessError(messages)
    filename = reason.filename
    return _file_access_error(messages, reason.errno, os.fsdecode(filename) if filename is not None else None)


# The library's reports by how they begin (they are not translated unless
# the process binds a message catalogue of its own for the text domain):
# those of a file that cannot be opened or written, then the others.
_OPENING = ("Unable to open file",)
_WRITING = ("Unable to write file",)
_KINDS = (
    ("Unable to load graph. The file", FileAccessError),
    ("Could not get current working directory", FileAccessError),
    ("Running out of memory", GraphMemoryError),
)


# The reader's two reports of a node by name: the library says no line in
# them, the host finds it in the file after the failure.
NODE_REPORTS = re.compile(r'Bad graph file\. Node ".*" (?:is duplicated|referenced by arc ".*" not found)$', re.DOTALL)


def decoded(reports):
    """Reports (bytes) as text, with bytes that are not UTF-8 (a name, a
    path) kept as lone surrogates, as os.fsdecode keeps them."""
    return [report.decode("utf-8", "surrogateescape") for report in reports]


def error_of(reports, read_reason=None, write_reason=None):
    """The exception for a call that made `reports` (bytes). `read_reason()`
    and `write_reason()` give the OSError the host meets opening the file
    the call read or wrote (or None): called after a failure to open it."""
    messages = decoded(reports)
    first = messages[0] if messages else ""
    if first.startswith(_OPENING):
        return file_access_error(messages, read_reason() if read_reason else None)
    if first.startswith(_WRITING):
        return file_access_error(messages, write_reason() if write_reason else None)
    for start, kind in _KINDS:
        if first.startswith(start):
            return kind(messages)
    return BadGraphError(messages)
