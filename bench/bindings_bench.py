#!/usr/bin/env python3
"""The Octave and R packages against the library's own C host, and the R
package's as_igraph() against igraph building the same graph from data
frames. Prints a Markdown table (median, min and max of the rounds) and the
machine's load; not a test.

usage: python3 bench/bindings_bench.py [--arcs N] [--runs N] [--build DIR] [--dir DIR]

On a graph from `graphfile generate` (N arcs, N/10 nodes, every attribute
filled; 10^6 arcs by default), each in rounds within one process, the
first round left out:
  - `graphfile_bench --load` (loadg_ through the minimal host);
  - graphfile_load in octave-cli, read_graphfile in Rscript, both with the
    C heap keeping freed memory as graphfile_bench keeps it
    (MALLOC_MMAP_MAX_=0, MALLOC_TRIM_THRESHOLD_) and with glibc's own
    settings;
  - as_igraph(x) of a loaded graph against
    igraph::graph_from_data_frame(arcs, vertices = nodes) of the same
    attributes, the arcs' ends given by name (the data frame is made
    before the clock starts).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

KEPT = {"MALLOC_MMAP_MAX_": "0", "MALLOC_TRIM_THRESHOLD_": str(2**31 - 1)}

OCTAVE = """
addpath ('{build}/octave');
for i = 1:{rounds}
  t = tic (); g = graphfile_load ('{path}'); e = toc (t);
  printf ('round %d: %.6f s\\n', i, e);
  clear g;
endfor
"""

R_LOAD = """
.libPaths(c('{build}/r/library', .libPaths()))
library(graphfile)
for (i in seq_len({rounds})) {{
  t <- proc.time()[["elapsed"]]; x <- read_graphfile('{path}'); e <- proc.time()[["elapsed"]] - t
  cat(sprintf('round %d: %.6f s\\n', i, e)); rm(x); invisible(gc())
}}
"""

R_IGRAPH = """
.libPaths(c('{build}/r/library', .libPaths()))
library(graphfile)
x <- read_graphfile('{path}')
arcs <- data.frame(from = x$nodes$name[x$arcs$tail], to = x$nodes$name[x$arcs$head], x$arcs[-(1:2)])
names(arcs)[names(arcs) == "name"] <- "arc_name"
for (i in seq_len({rounds})) {{
  invisible(gc())
  t <- proc.time()[["elapsed"]]; g <- as_igraph(x); e <- proc.time()[["elapsed"]] - t
  cat(sprintf('as_igraph %d: %.6f s\\n', i, e)); rm(g); invisible(gc())
  t <- proc.time()[["elapsed"]]; g <- igraph::graph_from_data_frame(arcs, directed = TRUE, vertices = x$nodes)
  e <- proc.time()[["elapsed"]] - t
  cat(sprintf('from_data_frame %d: %.6f s\\n', i, e)); rm(g)
}}
"""


def log(*args):
    print(*args, file=sys.stderr, flush=True)


def spread(times):
    return f"{statistics.median(times):.3f} s ({min(times):.3f}–{max(times):.3f})"


def times_of(command, env_extra, label="round"):
    env = dict(os.environ, **env_extra)
    out = subprocess.run(command, capture_output=True, text=True, check=True, env=env).stdout
    found = {}
    for name, index, seconds in re.findall(r"^(\w+) (\d+): ([0-9.]+) s", out, re.M):
        found.setdefault(name, []).append(float(seconds))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--arcs", type=float, default=1e6)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default="build")
    parser.add_argument("--dir", default=None)
    o = parser.parse_args()
    arcs = int(o.arcs)
    nodes = arcs // 10
    build = os.path.abspath(o.build)
    program = os.path.join(build, "programs", "graphfile", "graphfile")
    bench = os.path.join(build, "bench", "graphfile_bench")
    for needed in (program, bench, os.path.join(build, "octave", "__graphfile__.oct"),
                   os.path.join(build, "r", "library", "graphfile")):
        if not os.path.exists(needed):
            sys.exit(f"bindings_bench: {needed} is not built (cmake --build --preset default)")
    load_start = os.getloadavg()
    rounds = o.runs + 1
    with tempfile.TemporaryDirectory(prefix="graphfile-bindbench-", dir=o.dir) as work:
        path = os.path.join(work, "g.graph")
        log(f"generating {arcs} arcs, {nodes} nodes")
        subprocess.run([program, "generate", "--nodes", str(nodes), "--arcs", str(arcs), path], check=True)
        log("C host")
        c_host = times_of([bench, "--load", path, "--runs", str(rounds)], {})
        c_host = next(iter(c_host.values()))[1:]
        rows = []
        for label, env in (("freed memory kept", KEPT), ("glibc's own settings", {})):
            log(f"Octave, {label}")
            octave = times_of(["octave-cli", "--norc", "-q", "--eval", OCTAVE.format(build=build, path=path, rounds=rounds)],
                              env)["round"][1:]
            rows.append((f"Octave `graphfile_load`, {label}", octave))
            log(f"R, {label}")
            r = times_of(["Rscript", "--vanilla", "-e", R_LOAD.format(build=build, path=path, rounds=rounds)], env)["round"][1:]
            rows.append((f"R `read_graphfile`, {label}", r))
        log("R, igraph")
        igraph = times_of(["Rscript", "--vanilla", "-e", R_IGRAPH.format(build=build, path=path, rounds=rounds)], {})
    load_end = os.getloadavg()

    c_median = statistics.median(c_host)
    print(f"{arcs} arcs, {nodes} nodes; {o.runs} rounds each after one left out; "
          f"load average {load_start[0]:.1f} → {load_end[0]:.1f}\n")
    print("| load | time | against the C host |")
    print("|---|---|---|")
    print(f"| C host (`graphfile_bench --load`) | {spread(c_host)} | 1 |")
    for label, times in rows:
        print(f"| {label} | {spread(times)} | {statistics.median(times) / c_median:.2f} |")
    a, d = igraph["as_igraph"][1:], igraph["from_data_frame"][1:]
    print("\n| building an igraph graph | time | against `graph_from_data_frame` |")
    print("|---|---|---|")
    print(f"| `igraph::graph_from_data_frame(arcs, vertices = nodes)` | {spread(d)} | 1 |")
    print(f"| `as_igraph(x)` | {spread(a)} | {statistics.median(a) / statistics.median(d):.2f} |")


if __name__ == "__main__":
    main()
