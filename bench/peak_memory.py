#!/usr/bin/env python3
"""Runs a command and prints its wall time and the peak memory of the
process and every process it starts, summed (proportional set size, so
that pages a fork shares are counted once), sampled every 50 ms.

    bench/peak_memory.py COMMAND [ARG...]
prints on standard error: seconds peak_pss_mib exit_status
"""
import os
import subprocess
import sys
import time


def tree(root):
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(pid))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    start = time.monotonic()
    process = subprocess.Popen(sys.argv[1:])
    peak = 0
    while process.poll() is None:
        peak = max(peak, sum(pss_kib(pid) for pid in tree(process.pid)))
        time.sleep(0.05)
    print(f"{time.monotonic() - start:.1f} {peak / 1024:.0f} {process.returncode}", file=sys.stderr)


main()
