#!/usr/bin/env python3
"""The Python package against the library's own C host and against NetworkX
and igraph reading their own formats. Prints Markdown tables (median, min
and max of the rounds) and the machine's load; not a test.

usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py
           [--arcs N] [--runs N] [--build DIR] [--dir DIR]

On a graph from `graphfile generate` (N arcs, N/10 nodes, every attribute
filled; 10^6 arcs by default):
  - graphfile.load against `graphfile_bench --load` (loadg_ through the
    minimal host), both with freed memory kept by the C heap as
    graphfile_bench keeps it, and against graphfile.load with glibc's own
    settings, and the first load of a fresh process for both;
  - what building the name lists costs (they are built on first access),
    and what copying the arrays would have cost;
  - graphfile.save of a loaded graph against `graphfile_bench --save`;
  - networkx.read_edgelist of the same arcs with their twelve attributes,
    igraph's Read_Ncol of the arcs with one weight;
  - Graph.to_networkx against NetworkX building the same graph from Python
    lists, and Graph.to_igraph.
"""

import argparse
import ctypes
import gc
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import graphfile
from graphfile._bridge import element_values, graph_attributes
from graphfile._vocabulary import ARC_COLUMNS, NAME, NODE_COLUMNS


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def timed(action, runs, before=None):
    """The wall times of `runs` calls of `action` (with `before` run first,
    untimed, each round), collected garbage out of the way."""
    times = []
    for _ in range(runs):
        if before:
            before()
        gc.collect()
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return times


def spread(times):
    return f"{statistics.median(times):.3f} s ({min(times):.3f}–{max(times):.3f})"


def keep_freed_memory():
    """The C heap keeps freed memory for the next round, at every size, as
    graphfile_bench sets it: no round pays the first touch of new pages."""
    libc = ctypes.CDLL(None)
    M_TRIM_THRESHOLD, M_MMAP_MAX = -1, -4
    libc.mallopt(M_MMAP_MAX, 0)
    libc.mallopt(M_TRIM_THRESHOLD, 2**31 - 1)


def c_host(bench, mode, path, runs):
    """The times graphfile_bench prints for --load or --save."""
    out = subprocess.run([bench, mode, path, "--runs", str(runs)], capture_output=True, text=True, check=True).stdout
    return [float(t) for t in re.findall(r"^\w+ \d+: ([0-9.]+) s", out, re.M)]


def python_round(code, runs):
    """The times a fresh interpreter prints for `code`, one process a round."""
    times = []
    for _ in range(runs):
        done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
        times.append(float(done.stdout))
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--arcs", type=float, default=1e6)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default="build")
    parser.add_argument("--dir", default=None)
    o = parser.parse_args()
    arcs = int(o.arcs)
    nodes = arcs // 10
    program = os.path.join(o.build, "programs", "graphfile", "graphfile")
    bench = os.path.join(o.build, "bench", "graphfile_bench")
    for needed in (program, bench):
        if not os.access(needed, os.X_OK):
            sys.exit(f"python_bench: {needed} is not built (cmake --build --preset default)")
    load_start = os.getloadavg()
    rows = []

    with tempfile.TemporaryDirectory(prefix="graphfile-pybench-", dir=o.dir) as work:
        path = os.path.join(work, "g.graph")
        log(f"generating {arcs} arcs, {nodes} nodes")
        subprocess.run([program, "generate", "--nodes", str(nodes), "--arcs", str(arcs), path], check=True)

        # --- loading: the C host, then this process.
        log("loads")
        fresh_code = (f"import time, graphfile; t = time.perf_counter(); graphfile.load({path!r}); "
                      "print(time.perf_counter() - t)")
        kept_code = f"import sys; sys.path.insert(0, {os.path.dirname(os.path.abspath(__file__))!r}); " \
                    "import python_bench; python_bench.keep_freed_memory(); " + fresh_code
        first_c = [c_host(bench, "--load", path, 1)[0] for _ in range(o.runs)]
        first_py = python_round(kept_code, o.runs)
        first_default = python_round(fresh_code, o.runs)
        default_heap = timed(lambda: graphfile.load(path), o.runs)
        keep_freed_memory()
        warm_c = c_host(bench, "--load", path, o.runs + 1)[1:]
        warm_py = timed(lambda: graphfile.load(path), o.runs + 1)[1:]
        rows.append(("load, again and again, freed memory kept (graphfile_bench's heap settings)", spread(warm_c), spread(warm_py),
                     statistics.median(warm_py) / statistics.median(warm_c)))
        rows.append(("load, the first of a fresh process, same heap settings", spread(first_c), spread(first_py),
                     statistics.median(first_py) / statistics.median(first_c)))
        rows.append(("load, glibc's own heap settings in Python, again and again", "", spread(default_heap),
                     statistics.median(default_heap) / statistics.median(warm_c)))
        rows.append(("load, glibc's own heap settings in Python, the first of a fresh process", "",
                     spread(first_default), statistics.median(first_default) / statistics.median(first_c)))

        g = graphfile.load(path)
        names = timed(lambda: (g._node_names.tolist(), g._arc_names.tolist()), o.runs)
        arrays = [getattr(g, c.attribute) for c in (*NODE_COLUMNS, *ARC_COLUMNS)] + [g.tail, g.head]
        copies = timed(lambda: [a.copy() for a in arrays], o.runs)
        mib = sum(a.nbytes for a in arrays) / 2**20

        log("saves")
        save_c = c_host(bench, "--save", path, o.runs)
        out = os.path.join(work, "saved.graph")
        save_loaded = timed(lambda: graphfile.save(g, out), o.runs)
        listed = graphfile.load(path)
        listed.node_names, listed.arc_names  # noqa: B018 -- names as Python lists
        save_lists = timed(lambda: graphfile.save(listed, out), o.runs)
        rows.append(("save of a loaded graph (names as loaded)", spread(save_c), spread(save_loaded),
                     statistics.median(save_loaded) / statistics.median(save_c)))
        rows.append(("save, names as lists of str", spread(save_c), spread(save_lists),
                     statistics.median(save_lists) / statistics.median(save_c)))

        # --- the other readers, on the same arcs.
        other = []
        node_names = g.node_names
        arc_names = g.arc_names
        tails = [node_names[t] for t in g.tail0.tolist()]
        heads = [node_names[h] for h in g.head0.tolist()]
        load_median = statistics.median(warm_py)
        try:
            import networkx as nx
        except ImportError:
            nx = None
        try:
            import igraph as ig
        except ImportError:
            ig = None
        if nx:
            log("networkx.read_edgelist")
            edgelist = os.path.join(work, "g.edgelist")
            columns = [getattr(g, c.attribute).tolist() for c in ARC_COLUMNS]
            with open(edgelist, "w") as f:
                for row in zip(tails, heads, arc_names, *columns):
                    f.write(" ".join(map(str, row)) + "\n")
            data = [(NAME, str)] + [(c.external, int if c.kind is int else float) for c in ARC_COLUMNS]
            read = timed(lambda: nx.read_edgelist(edgelist, create_using=nx.MultiDiGraph, data=data), 2)
            other.append(("networkx.read_edgelist, 12 attributes an arc (MultiDiGraph)", spread(read),
                          statistics.median(read) / load_median))
        if ig:
            log("igraph.Graph.Read_Ncol")
            ncol = os.path.join(work, "g.ncol")
            with open(ncol, "w") as f:
                for row in zip(tails, heads, g.weight.tolist()):
                    f.write(" ".join(map(str, row)) + "\n")
            read = timed(lambda: ig.Graph.Read_Ncol(ncol, names=True, weights=True, directed=True), 3)
            other.append(("igraph Read_Ncol, names and a weight an arc", spread(read),
                          statistics.median(read) / load_median))

        # --- building graphs.
        built = []
        if nx:
            log("to_networkx")
            # The same attributes as Python lists: names, numbers, fills.
            node_keys, node_values = element_values(g, nodes=True)
            arc_keys, arc_values = element_values(g, nodes=False)

            def from_lists():
                out = nx.MultiDiGraph()
                out.graph.update(graph_attributes(g))
                out.add_nodes_from(zip(node_names, (dict(zip(node_keys, r)) for r in zip(*node_values))))
                out.add_edges_from(zip(tails, heads, (dict(zip(arc_keys, r)) for r in zip(*arc_values))))
                return out

            fresh = []
            lists = timed(from_lists, 3)
            ours = timed(lambda: fresh[-1].to_networkx(), 3, before=lambda: fresh.append(graphfile.load(path)))
            built.append(("NetworkX MultiDiGraph from Python lists", spread(lists), ""))
            built.append(("Graph.to_networkx() of a fresh load (names built too)", spread(ours),
                          f"{statistics.median(ours) / statistics.median(lists):.2f}"))
            del fresh
        if ig:
            log("to_igraph")
            ours = timed(lambda: g.to_igraph(), 3)
            built.append(("Graph.to_igraph()", spread(ours), ""))

    load_end = os.getloadavg()
    print(f"### graphfile.load and save against the C host: {arcs:,} arcs, {nodes:,} nodes\n")
    print(f"{time.strftime('%Y-%m-%d')}, {os.cpu_count()} CPUs; load average {load_start[0]:.1f} at the start, {load_end[0]:.1f} at the end; "
          f"Python {sys.version.split()[0]}, NumPy {np.__version__}"
          + (f", NetworkX {nx.__version__}" if nx else "") + (f", igraph {ig.__version__}" if ig else "") + ".\n")
    print("| measurement | C host (graphfile_bench) | graphfile (Python) | Python / C |")
    print("|---|---|---|---|")
    for what, c, py, ratio in rows:
        print(f"| {what} | {c} | {py} | {ratio:.2f} |")
    print(f"\nBuilding both name lists ({len(node_names):,} + {len(arc_names):,} str) on first access: "
          f"{spread(names)}. Copying the {len(arrays)} arrays ({mib:.0f} MiB) that a load hands over without a "
          f"copy would take {spread(copies)}.\n")
    if other:
        print("| other reader, same arcs | time | against graphfile.load |")
        print("|---|---|---|")
        for what, t, ratio in other:
            print(f"| {what} | {t} | {ratio:.0f}× slower |")
        print()
    if built:
        print("| building a graph | time | against from lists |")
        print("|---|---|---|")
        for what, t, ratio in built:
            print(f"| {what} | {t} | {ratio} |")


if __name__ == "__main__":
    main()
