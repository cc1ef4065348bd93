#!/usr/bin/env python3
"""Graph.to_networkx and Graph.from_networkx against NetworkX building the
same graph from ready Python lists. Prints a Markdown table (median, min and
max of the rounds) and the machine's load; not a test.

usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_bridges.py
           [--arcs N] [--runs N] [--build DIR]

On a graph from `graphfile generate` (N arcs, N/10 nodes, every attribute
filled; 10^6 arcs by default), each round:
  - from lists: a new nx.MultiDiGraph, add_nodes_from and add_edges_from
    with one dict per element, the same attributes to_networkx gives (pos
    among them), from lists made before the round; and the same with the
    cyclic garbage collector paused, as the bridges pause it;
  - to_networkx(multigraph=True) of a fresh load (its name lists built on
    the way, untimed load);
  - from_networkx of the MultiDiGraph that to_networkx gave.
"""

import argparse
import gc
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from python_bench import spread, timed  # noqa: E402

import networkx as nx  # noqa: E402

import graphfile  # noqa: E402
from graphfile._bridge import element_values, graph_attributes, paused_collector  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--arcs", type=float, default=1e6)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--build", default="build")
    o = parser.parse_args()
    arcs = int(o.arcs)
    program = os.path.join(o.build, "programs", "graphfile", "graphfile")
    load_start = os.getloadavg()
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "g.graph")
        subprocess.run([program, "generate", "--nodes", str(arcs // 10), "--arcs", str(arcs), path], check=True)
        g = graphfile.load(path)
        names = g.node_names
        tails = [names[t] for t in g.tail0.tolist()]
        heads = [names[h] for h in g.head0.tolist()]
        node_keys, node_values = element_values(g, nodes=True)
        node_keys.append("pos")
        node_values.append(list(zip(g.x.tolist(), g.y.tolist())))
        arc_keys, arc_values = element_values(g, nodes=False)

        def from_lists():
            out = nx.MultiDiGraph()
            out.graph.update(graph_attributes(g))
            out.add_nodes_from(zip(names, (dict(zip(node_keys, r)) for r in zip(*node_values))))
            out.add_edges_from(zip(tails, heads, (dict(zip(arc_keys, r)) for r in zip(*arc_values))))
            return out

        print("from lists", file=sys.stderr, flush=True)
        lists = timed(from_lists, o.runs)

        def from_lists_paused():
            with paused_collector():
                return from_lists()

        paused = timed(from_lists_paused, o.runs)
        fresh = []
        print("to_networkx", file=sys.stderr, flush=True)
        ours_to = timed(lambda: fresh.append(fresh.pop().to_networkx(multigraph=True)), o.runs,
                        before=lambda: (fresh.clear(), gc.collect(), fresh.append(graphfile.load(path))))
        G = fresh.pop()
        print("from_networkx", file=sys.stderr, flush=True)
        ours_from = timed(lambda: graphfile.Graph.from_networkx(G), o.runs)
    load_end = os.getloadavg()
    median = sorted(lists)[len(lists) // 2]
    paused_median = sorted(paused)[len(paused) // 2]
    print(f"{time.strftime('%Y-%m-%d %H:%M')}, {arcs:,} arcs, {arcs // 10:,} nodes; {os.cpu_count()} CPUs, load "
          f"average {load_start[0]:.1f} → {load_end[0]:.1f}; Python {sys.version.split()[0]}, NetworkX "
          f"{nx.__version__}.\n")
    print("| building a graph | time | against from lists | against from lists, collector paused |")
    print("|---|---|---|---|")
    print(f"| NetworkX `MultiDiGraph` from Python lists | {spread(lists)} | | |")
    print(f"| the same, collector paused | {spread(paused)} | {paused_median / median:.2f}× | |")
    for what, times in (("`Graph.to_networkx()` of a fresh load", ours_to), ("`Graph.from_networkx(G)`", ours_from)):
        ours = sorted(times)[len(times) // 2]
        print(f"| {what} | {spread(times)} | {ours / median:.2f}× | {ours / paused_median:.2f}× |")


if __name__ == "__main__":
    main()
