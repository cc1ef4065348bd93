#!/usr/bin/python3
"""The exchange formats' import against NetworkX's and igraph's readers of the
same files, side by side in one run: a generated graph of --nodes nodes and
--arcs arcs with every attribute is exported as GML, GEXF, JSON node-link and
CSV tables; each file is then read --rounds times by `graphfile import` (to a
.graph file) and by the peers, and the median, the spread (fastest and
slowest round) and the ratio are printed as a Markdown table, with the
machine's load before and after.  Also the two JSON libraries of Debian on the
JSON file (graphfile_json_parsers).  Not a test: run by hand, e.g.

    bench/formats_bench.py build/programs/graphfile/graphfile --arcs 1000000

Needs Debian's python3-networkx, python3-igraph and python3-pandas (run it
with /usr/bin/python3)."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

import igraph as ig
import networkx as nx
import pandas as pd


def timed(action, rounds):
    times = []
    for _ in range(rounds):
        start = time.perf_counter()
        action()
        times.append(time.perf_counter() - start)
    return statistics.median(times), min(times), max(times)


def shown(t):
    median, low, high = t
    return f"{median:.2f} s ({low:.2f}–{high:.2f})"


def networkx_csv(stem):
    nodes = pd.read_csv(stem + ".nodes.csv")
    arcs = pd.read_csv(stem + ".arcs.csv")
    g = nx.from_pandas_edgelist(arcs, "source", "target", edge_attr=True, create_using=nx.MultiDiGraph)
    nx.set_node_attributes(g, nodes.set_index("name").to_dict("index"))
    return g


def pandas_csv(stem):
    return pd.read_csv(stem + ".nodes.csv"), pd.read_csv(stem + ".arcs.csv")


def igraph_csv(stem):
    nodes, arcs = pandas_csv(stem)
    return ig.Graph.DataFrame(arcs, directed=True, vertices=nodes, use_vids=False)


def networkx_json(path):
    with open(path) as f:
        return nx.node_link_graph(json.load(f))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("graphfile")
    parser.add_argument("--nodes", type=int, default=100000)
    parser.add_argument("--arcs", type=int, default=1000000)
    parser.add_argument("--rounds", type=int, default=3, help="rounds of graphfile import (default 3)")
    parser.add_argument("--peer-rounds", type=int, default=2, help="rounds of each peer (default 2)")
    parser.add_argument("--formats", default="gml,gexf,json,csv",
                        help="which of gml, gexf, graphml, json, csv (default the four but GraphML)")
    parser.add_argument("--json-parsers", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                               "build", "bench", "graphfile_json_parsers"))
    args = parser.parse_args()

    def graphfile(*words):
        subprocess.run([args.graphfile, *words], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    print(f"load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}; {os.cpu_count()} cores",
          file=sys.stderr)
    with tempfile.TemporaryDirectory(prefix="graphfile-formats-bench-", dir=os.environ.get("TMPDIR")) as work:
        def at(name):
            return os.path.join(work, name)

        graphfile("generate", "--nodes", str(args.nodes), "--arcs", str(args.arcs), at("g.graph"))
        chosen = args.formats.split(",")
        for ext in chosen:
            graphfile("export", at("g.graph"), at("g." + ext))
        load_before = os.getloadavg()
        peers = {
            "gml": [("NetworkX read_gml", lambda: nx.read_gml(at("g.gml"))),
                    ("igraph Read_GML", lambda: ig.Graph.Read_GML(at("g.gml")))],
            "gexf": [("NetworkX read_gexf", lambda: nx.read_gexf(at("g.gexf")))],
            "graphml": [("NetworkX read_graphml", lambda: nx.read_graphml(at("g.graphml")))],
            "json": [("NetworkX json.load + node_link_graph", lambda: networkx_json(at("g.json")))],
            "csv": [("NetworkX pandas.read_csv + from_pandas_edgelist", lambda: networkx_csv(at("g"))),
                    ("pandas read_csv alone", lambda: pandas_csv(at("g"))),
                    ("igraph pandas.read_csv + Graph.DataFrame", lambda: igraph_csv(at("g")))],
        }
        sizes = {ext: os.path.getsize(at("g." + ext)) for ext in chosen if ext != "csv"}
        if "csv" in chosen:
            sizes["csv"] = sum(os.path.getsize(at("g" + s)) for s in [".nodes.csv", ".arcs.csv", ".graph.csv"])
        rows = []
        for ext, readers in peers.items():
            if ext not in chosen:
                continue
            source = at("g.arcs.csv") if ext == "csv" else at("g." + ext)
            ours = timed(lambda: graphfile("import", source, at("back.graph")), args.rounds)
            print(f"{ext}: graphfile {shown(ours)}", file=sys.stderr)
            for name, read in readers:
                theirs = timed(read, args.peer_rounds)
                print(f"{ext}: {name} {shown(theirs)}", file=sys.stderr)
                rows.append((ext, sizes[ext], ours, name, theirs))
        parsers = None
        if os.path.exists(args.json_parsers) and "json" in chosen:
            done = subprocess.run([args.json_parsers, at("g.json"), "3"], check=True, capture_output=True, text=True)
            parsers = [line.split() for line in done.stdout.splitlines()]
        load_after = os.getloadavg()

    print(f"Graph: {args.nodes} nodes, {args.arcs} arcs, every attribute (graphfile generate); "
          f"graphfile import {args.rounds} rounds, each peer {args.peer_rounds}; median (fastest–slowest).")
    print(f"Load average (1, 5, 15 min) before: {' '.join(f'{x:.2f}' for x in load_before)}, "
          f"after: {' '.join(f'{x:.2f}' for x in load_after)}; {os.cpu_count()} cores.\n")
    print("| format | file | graphfile import | peer | peer's time | peer / graphfile |")
    print("|---|---:|---:|---|---:|---:|")
    for ext, size, ours, name, theirs in rows:
        print(f"| {ext} | {size / 1e6:.0f} MB | {shown(ours)} | {name} | {shown(theirs)} | "
              f"{theirs[0] / ours[0]:.1f}× |")
    if parsers:
        print("\nParsing the JSON file and visiting every value (graphfile_json_parsers, 3 rounds):\n")
        print("| library | median | fastest–slowest |")
        print("|---|---:|---:|")
        for name, median, low, high, _ in parsers:
            print(f"| {name} | {float(median):.2f} s | {float(low):.2f}–{float(high):.2f} s |")


if __name__ == "__main__":
    main()
