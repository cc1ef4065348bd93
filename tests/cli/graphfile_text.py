"""Test support for the interoperability tests: a reader of ".graph" files of
its own, written from the layout of the format (so that what the program
exports is compared with the file, not with the program's idea of it), and a
way to run the program."""

import os
import subprocess
import sys

SKIP = 77  # the exit status that CTest counts as skipped

# The palette of the colour numbers, for the hex "fill" the exports write.
PALETTE = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
           "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]


def run(graphfile, *args, check=True):
    """Runs graphfile; returns (status, stdout, stderr) as text."""
    done = subprocess.run([graphfile, *args], capture_output=True, text=True, timeout=60)
    if check and done.returncode != 0:
        raise AssertionError(f"graphfile {' '.join(args)} exited {done.returncode}: {done.stderr}")
    return done.returncode, done.stdout, done.stderr


def read_graph(path):
    """The graph in the file: {'directed', 'defaults', 'nodes': [...], 'arcs': [...]}.
    Nodes and arcs are dicts keyed by the attribute names that export uses."""
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8").split("\n")
    head = lines[1].split()
    directed = int(head[0])
    fallback = [20, 2, 1, 3, 12]
    defaults = [int(v) if i + 1 < len(head) and int(v) != 0 else fallback[i]
                for i, v in enumerate((head[1:] + ["0"] * 5)[:5])]
    arc_count = int(lines[3])
    node_count = int(lines[5])
    nodes = []
    first_node = 11 + 2 * arc_count + 6
    for k in range(node_count):
        first, second, third = lines[first_node + 3 * k: first_node + 3 * k + 3]
        words = first.split()
        ints = [int(v) for v in second.split()] + [0] * 6
        nodes.append({
            "name": words[0], "type": int(words[1]) if len(words) > 1 else 0,
            "x": ints[0], "y": ints[1], "color": ints[2], "diameter": ints[3], "border": ints[4],
            "font_size": ints[5], "demand": float(third),
        })
    arcs = []
    for k in range(arc_count):
        first, second = lines[11 + 2 * k: 11 + 2 * k + 2]
        words = first.split()
        ints = [int(v) for v in words[3:7]] + [0] * 4
        reals = [float(v) for v in second.split()[:7]]
        arcs.append({
            "name": words[0], "tail": words[1], "head": words[2],
            "color": ints[0], "width": ints[1], "hiwidth": ints[2], "font_size": ints[3],
            **dict(zip(["cost", "min_cap", "max_cap", "length", "q_weight", "q_origin", "weight"], reals)),
        })
    return {"directed": directed, "defaults": defaults, "nodes": nodes, "arcs": arcs}


def write_graph(path, graph):
    """Writes `graph` (as read_graph returns it) in the layout of the format."""
    out = ["GRAPH TYPE", " ".join(str(v) for v in [graph["directed"], *graph["defaults"]]),
           "NUMBER OF ARCS:", str(len(graph["arcs"])), "NUMBER OF NODES:", str(len(graph["nodes"])),
           "*" * 40, "DESCRIPTION OF ARCS:", "ARC NAME", "COST", ""]
    for a in graph["arcs"]:
        out.append(" ".join(str(a[k]) for k in ["name", "tail", "head", "color", "width", "hiwidth", "font_size"]))
        out.append(" ".join("%e" % a[k] for k in ["cost", "min_cap", "max_cap", "length", "q_weight", "q_origin",
                                                  "weight"]))
    out += ["*" * 40, "DESCRIPTION OF NODES:", "NODE NAME", "X", "DEMAND", ""]
    for n in graph["nodes"]:
        out.append(n["name"] + (" %d" % n["type"] if n["type"] else ""))
        out.append(" ".join(str(n[k]) for k in ["x", "y", "color", "diameter", "border", "font_size"]))
        out.append("%e" % n["demand"])
    with open(path, "wb") as f:
        f.write(("\n".join(out) + "\n").encode("utf-8"))


def arc_key(arc):
    """An arc as a sortable tuple, for comparing arcs as multisets."""
    return tuple(arc[k] for k in sorted(arc))


class Checks:
    """Collects failed expectations, so that one run reports all of them."""

    def __init__(self):
        self.failures = []

    def equal(self, got, expected, what):
        if got != expected:
            self.failures.append(f"{what}: got {got!r}, expected {expected!r}")

    def true(self, condition, what):
        if not condition:
            self.failures.append(what)

    def finish(self, name):
        for failure in self.failures:
            print("FAIL:", failure, file=sys.stderr)
        print(f"{name}: {'passed' if not self.failures else f'{len(self.failures)} failed'}")
        sys.exit(1 if self.failures else 0)


def skip(why):
    print("skipped:", why)
    sys.exit(SKIP)


AWKWARD_NAMES = ['a"b', 'd\\"e', "&amp;", "<x>", "\u00e9t\u00e9", "q'uote", "\\N", "]]>", "--", "->", "x;y}"]


def awkward_graph(directed=1):
    """A small graph whose names need escaping, with parallel arcs and a loop."""
    nodes = [{"name": name, "type": i % 3, "x": 30 * i, "y": 500 - 20 * i, "color": i, "diameter": 10 + i,
              "border": 1 + i % 2, "font_size": 8 + i, "demand": (i - 5) * 0.5}
             for i, name in enumerate(AWKWARD_NAMES)]
    arcs = []
    ends = [(i, (i + 1) % len(nodes)) for i in range(len(nodes))] + [(0, 1), (3, 3)]
    for k, (t, h) in enumerate(ends):
        arcs.append({"name": AWKWARD_NAMES[k % len(AWKWARD_NAMES)], "tail": AWKWARD_NAMES[t],
                     "head": AWKWARD_NAMES[h], "color": k % 16, "width": 1 + k % 3, "hiwidth": 3 + k % 2,
                     "font_size": 10, "cost": 1.5 * k, "min_cap": 0.0, "max_cap": 10.0 + k, "length": 2.25,
                     "q_weight": 0.125, "q_origin": -1.0, "weight": float(k)})
    return {"directed": directed, "defaults": [21, 3, 2, 4, 11], "nodes": nodes, "arcs": arcs}


def workdir():
    """A fresh directory under the build's temporary directory."""
    import tempfile
    return tempfile.TemporaryDirectory(prefix="graphfile-cli-", dir=os.environ.get("TMPDIR"))
