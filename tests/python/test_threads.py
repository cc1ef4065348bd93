"""Loads and saves from several Python threads at once: each call gets its
own graph and its own report."""

import os
import threading

import pytest

import graphfile
from conftest import WORKED_EXAMPLE, random_graph, read_bytes, sample

THREADS = 8
ROUNDS = 25


def run_threads(work):
    errors = []
    barrier = threading.Barrier(THREADS)

    def guarded(k):
        try:
            barrier.wait()
            work(k)
        except BaseException as error:  # noqa: B902 -- reported below
            errors.append((k, error))

    threads = [threading.Thread(target=guarded, args=(k,)) for k in range(THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors, errors


def test_concurrent_loads_keep_their_own_reports(work):
    big = os.path.join(work, "big.graph")
    graphfile.save(random_graph(20_000), big)
    expected = graphfile.load(big)
    bad = {}
    for k in range(THREADS):
        bad[k] = os.path.join(work, f"bad{k}.graph")
        lines = read_bytes(WORKED_EXAMPLE).split(b"\n")
        lines[11] = f"AB A missing{k} 0 1 3 12".encode()
        with open(bad[k], "wb") as f:
            f.write(b"\n".join(lines))

    def loads(k):
        for i in range(ROUNDS):
            if (i + k) % 3 == 0:
                with pytest.raises(graphfile.BadGraphError) as caught:
                    graphfile.load(bad[k])
                assert caught.value.messages == [
                    f'Bad graph file. Node "missing{k}" referenced by arc "AB" not found']
            elif (i + k) % 3 == 1:
                with pytest.raises(graphfile.FileAccessError) as caught:
                    graphfile.load(os.path.join(work, f"none{k}"))
                assert caught.value.messages == [f'Unable to open file "{work}/none{k}.graph"']
            else:
                g = graphfile.load(big if k % 2 else sample("transport"))
                assert g.arc_count == (expected.arc_count if k % 2 else 12)
                if k % 2:
                    assert g.arc_names[-1] == expected.arc_names[-1]
                    assert (g.cost == expected.cost).all()

    run_threads(loads)


def test_concurrent_saves(work):
    g = graphfile.load(sample("campus"))
    want = read_bytes(sample("campus"))

    def saves(k):
        for i in range(ROUNDS):
            graphfile.save(g, os.path.join(work, f"t{k}.graph"))
            assert read_bytes(os.path.join(work, f"t{k}.graph")) == want
            with pytest.raises(graphfile.FileAccessError) as caught:
                graphfile.save(g, os.path.join(work, f"no{k}", "x"))
            assert caught.value.messages == [f"Unable to write file in directory {work}/no{k}, check access"]

    run_threads(saves)
