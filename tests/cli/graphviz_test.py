"""DOT between graphfile and Graphviz: dot reads what export writes, with the
node names, every attribute and the labels as they are, and "neato -n2" keeps
the nodes where they are.

usage: graphviz_test.py GRAPHFILE DOT NEATO"""

import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # leave nothing in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import graphfile_text as gt  # noqa: E402

GRAPHFILE, DOT, NEATO = sys.argv[1:4]
NODE_INTS = {"type": "type", "x": "x", "y": "y", "color": "color_index", "diameter": "diameter", "border": "border",
             "font_size": "font_size"}
ARC_INTS = {"color": "color_index", "width": "width", "hiwidth": "hiwidth", "font_size": "font_size"}
ARC_REALS = {"cost": "cost", "min_cap": "min_cap", "max_cap": "max_cap", "length": "length", "q_weight": "q_weight",
             "q_origin": "q_origin", "weight": "weight"}
SVG = "{http://www.w3.org/2000/svg}"
c = gt.Checks()


def label_in_dot(text):
    """A label as it stands in a DOT attribute: Graphviz reads \\\\ as one
    backslash and &amp; as one ampersand when it shows it."""
    return text.replace("\\", "\\\\").replace("&", "&amp;")


def graphviz(*args, timeout=60):
    done = subprocess.run(list(args), capture_output=True, timeout=timeout)
    c.equal(done.returncode, 0, f"{' '.join(args)}: exit status")
    c.equal(done.stderr.decode(errors="replace"), "", f"{' '.join(args)}: messages")
    return done.stdout


with gt.workdir() as work:
    def at(name):
        return os.path.join(work, name)

    gt.run(GRAPHFILE, "generate", "--nodes", "30", "--arcs", "80", "--seed", "3", at("generated.graph"))
    gt.run(GRAPHFILE, "generate", "--nodes", "12", "--arcs", "20", "--undirected", at("undirected.graph"))
    gt.write_graph(at("awkward.graph"), gt.awkward_graph())
    quotable = gt.awkward_graph()
    for n in quotable["nodes"]:
        n["name"] = n["name"].replace("\\", "/")
    for a in quotable["arcs"]:
        a["tail"], a["head"] = a["tail"].replace("\\", "/"), a["head"].replace("\\", "/")
    gt.write_graph(at("quotable.graph"), quotable)

    for name in ["generated", "undirected", "awkward", "quotable"]:
        graph = gt.read_graph(at(name + ".graph"))
        gt.run(GRAPHFILE, "export", "--to", "dot", at(name + ".graph"), at(name + ".dot"))
        data = json.loads(graphviz(DOT, "-Tjson", at(name + ".dot")))
        objects = data.get("objects", [])
        c.equal(len(objects), len(graph["nodes"]), f"{name}: nodes")
        c.equal(len(data.get("edges", [])), len(graph["arcs"]), f"{name}: edges")
        c.equal(data.get("directed"), graph["directed"] != 0, f"{name}: directed")
        names = [n["name"] for n in graph["nodes"]]
        # Nodes go by their names when Graphviz can read all of them exactly,
        # as here unless a backslash stands before a quote.
        if name != "awkward":
            c.equal([o["name"] for o in objects], names, f"{name}: node names")
        for o, n in zip(objects, graph["nodes"]):
            c.equal({k: int(o[v]) for k, v in NODE_INTS.items()}, {k: n[k] for k in NODE_INTS},
                    f"{name}: node {n['name']}")
            c.equal(float(o["demand"]), n["demand"], f"{name}: node {n['name']} demand")
            c.equal(o.get("xlabel"), label_in_dot(n["name"]), f"{name}: node {n['name']} label")
        # Graphviz lists edges by their tails: compare them as multisets.
        got_arcs = sorted((names[e["tail"]], names[e["head"]], e["label"],
                           tuple(int(e[v]) for v in ARC_INTS.values()),
                           tuple(float(e[v]) for v in ARC_REALS.values())) for e in data.get("edges", []))
        want_arcs = sorted((a["tail"], a["head"], label_in_dot(a["name"]), tuple(a[k] for k in ARC_INTS),
                            tuple(a[k] for k in ARC_REALS)) for a in graph["arcs"])
        c.equal(got_arcs, want_arcs, f"{name}: arcs with every attribute")
        c.equal(data.get("graph_type"), str(graph["directed"]), f"{name}: graph type")
        c.equal([o.get("fill") for o in objects], [gt.PALETTE[n["color"] % 16] for n in graph["nodes"]],
                f"{name}: node fill")
        if name != "awkward":
            c.equal([o.get("name") for o in objects], names, f"{name}: node name attribute")
        c.equal([data.get("default_" + k) for k in ["node_diameter", "node_border", "arc_width",
                                                    "hilited_arc_width", "font_size"]],
                [str(v) for v in graph["defaults"]], f"{name}: defaults")

        # neato -n2 keeps every node where it is (one offset for all, y up).
        laid = json.loads(graphviz(NEATO, "-n2", "-Tjson", at(name + ".dot")))
        offsets = set()
        for o, n in zip(laid.get("objects", []), graph["nodes"]):
            px, py = (float(v) for v in o["pos"].split(","))
            offsets.add((round(px - n["x"], 3), round(py + n["y"], 3)))
        c.true(len(offsets) <= 1, f"{name}: neato -n2 moved nodes apart: {sorted(offsets)[:4]}")

        # The picture shows every name as it is.
        svg = ElementTree.fromstring(graphviz(NEATO, "-n2", "-Tsvg", at(name + ".dot")))
        shown = sorted(t.text for t in svg.iter(SVG + "text"))
        c.equal(shown, sorted(names + [a["name"] for a in graph["arcs"]]), f"{name}: labels")

    # Plain "dot -Tsvg" and "neato -Tsvg" draw the export where its nodes
    # are, and in seconds: the file's layout is nop.  (Without it, dot took
    # minutes to lay out this graph.)
    gt.run(GRAPHFILE, "generate", "--nodes", "300", "--arcs", "1500", "--seed", "2", at("g300.graph"))
    gt.run(GRAPHFILE, "export", at("g300.graph"), at("g300.dot"))
    g300 = gt.read_graph(at("g300.graph"))
    for command in (DOT, NEATO):
        laid = json.loads(graphviz(command, "-Tjson", at("g300.dot"), timeout=120))
        offsets = set()
        for o, n in zip(laid.get("objects", []), g300["nodes"]):
            px, py = (float(v) for v in o["pos"].split(","))
            offsets.add((round(px - n["x"], 3), round(py + n["y"], 3)))
        c.true(len(offsets) == 1, f"{command} -Tjson moved the nodes of the 300-node export: {sorted(offsets)[:4]}")
        svg = ElementTree.fromstring(graphviz(command, "-Tsvg", at("g300.dot"), timeout=120))
        c.equal(sum(1 for g in svg.iter(SVG + "g") if g.get("class") == "node"), 300, f"{command} -Tsvg: nodes")

c.finish("graphviz")
