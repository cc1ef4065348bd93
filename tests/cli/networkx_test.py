"""GraphML, node-link JSON and GML between graphfile and NetworkX: NetworkX
reads what export writes, with the right counts, kinds, types and values, and
import takes what NetworkX writes.  Needs no NumPy, and runs with every
NetworkX of the machine (2.x reads node-link JSON's links under "links", 3.4
and later under "edges").

usage: networkx_test.py GRAPHFILE"""

import inspect
import json
import os
import sys

sys.dont_write_bytecode = True  # leave nothing in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import graphfile_text as gt  # noqa: E402

try:
    import networkx as nx
except ImportError:
    gt.skip("NetworkX is not installed for " + sys.executable)

GRAPHFILE = sys.argv[1]
INT_NODE = ["type", "x", "y", "color", "diameter", "border", "font_size"]
INT_ARC = ["color", "width", "hiwidth", "font_size"]
DEFAULTS = ["default_node_diameter", "default_node_border", "default_arc_width", "default_hilited_arc_width",
            "default_font_size"]
c = gt.Checks()


def ends(graph, tail, head):
    return (tail, head) if graph["directed"] else tuple(sorted((tail, head)))


def arcs_of(graph):
    """The arcs as a sorted list of tuples, ends unordered when undirected."""
    out = []
    for a in graph["arcs"]:
        rest = {k: v for k, v in a.items() if k not in ("tail", "head")}
        out.append((ends(graph, a["tail"], a["head"]), gt.arc_key(rest)))
    return sorted(out)


def check_read(label, path, graph, gml):
    """NetworkX reads the export (into `gml`) of `graph`, saved at `path`, as that graph."""
    gt.run(GRAPHFILE, "export", "--to", "graphml", path, gml)
    g = nx.read_graphml(gml)
    c.equal(g.is_directed(), graph["directed"] != 0, f"{label}: directed")
    c.equal(g.number_of_nodes(), len(graph["nodes"]), f"{label}: nodes")
    c.equal(g.number_of_edges(), len(graph["arcs"]), f"{label}: edges")
    c.equal(list(g.nodes), [n["name"] for n in graph["nodes"]], f"{label}: node names in order")
    c.equal([g.graph[k] for k in DEFAULTS], graph["defaults"], f"{label}: defaults")
    c.equal(g.graph["graph_type"], graph["directed"], f"{label}: graph attribute graph_type")
    c.true("directed" not in g.graph, f"{label}: no graph attribute directed (igraph's GML writer warns of it)")
    for n in graph["nodes"]:
        got = g.nodes[n["name"]]
        for k in INT_NODE:
            c.true(type(got.get(k)) is int, f"{label}: node {n['name']} {k} is {type(got.get(k))}, not int")
        c.true(type(got.get("demand")) is float, f"{label}: node {n['name']} demand is not float")
        c.equal(dict(got), {**n, "fill": gt.PALETTE[n["color"] % 16]}, f"{label}: node {n['name']}")
    got_arcs = []
    for tail, head, data in g.edges(data=True):
        for k in INT_ARC:
            c.true(type(data.get(k)) is int, f"{label}: edge {data.get('name')} {k} is not int")
        c.equal(data.get("fill"), gt.PALETTE[data.get("color", 0) % 16], f"{label}: edge {data.get('name')} fill")
        got_arcs.append((ends(graph, tail, head), gt.arc_key({k: v for k, v in data.items() if k != "fill"})))
    c.equal(sorted(got_arcs), arcs_of(graph), f"{label}: edges and their attributes")
    c.equal(g.is_multigraph(), len({a[0] for a in arcs_of(graph)}) < len(graph["arcs"]),
            f"{label}: a multigraph exactly when arcs are parallel")
    return g


with gt.workdir() as work:
    def at(name):
        return os.path.join(work, name)

    # 1. What export writes, NetworkX reads.
    graphs = {}
    gt.run(GRAPHFILE, "generate", "--nodes", "40", "--arcs", "150", "--seed", "5", at("generated.graph"))
    gt.run(GRAPHFILE, "generate", "--nodes", "25", "--arcs", "60", "--undirected", at("undirected.graph"))
    gt.write_graph(at("awkward.graph"), gt.awkward_graph())
    gt.write_graph(at("awkward0.graph"), gt.awkward_graph(directed=0))
    for name in ["generated", "undirected", "awkward", "awkward0"]:
        graphs[name] = gt.read_graph(at(name + ".graph"))
        check_read(name, at(name + ".graph"), graphs[name], at(name + ".graphml"))
    sample = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples", "transport.graph")
    check_read("transport sample", sample, gt.read_graph(sample), at("transport.graphml"))

    # 2. What NetworkX writes back after reading ours, import takes: the same
    # nodes in the same order, the same arcs.
    for name in ["generated", "undirected", "awkward", "awkward0"]:
        g = nx.read_graphml(at(name + ".graphml"))
        nx.write_graphml(g, at(name + "-nx.graphml"))
        gt.run(GRAPHFILE, "import", "--from", "graphml", at(name + "-nx.graphml"), at(name + "-back.graph"))
        back = gt.read_graph(at(name + "-back.graph"))
        c.equal(back["directed"], graphs[name]["directed"], f"{name} via NetworkX: directed")
        c.equal(back["defaults"], graphs[name]["defaults"], f"{name} via NetworkX: defaults")
        c.equal(back["nodes"], graphs[name]["nodes"], f"{name} via NetworkX: nodes")
        c.equal(arcs_of(back), arcs_of(graphs[name]), f"{name} via NetworkX: arcs")

    # 3. A graph made in NetworkX, with only some of our attributes, of
    # NetworkX's own types.
    d = nx.DiGraph()
    d.add_node("plant", type=2, x=10, y=20.0, demand=-5)
    d.add_node("shop", type=1, demand=5.0, color=4, label="not ours")
    d.add_node("depot")
    d.add_edge("plant", "depot", name="road", cost=2.5, max_cap=7)
    d.add_edge("depot", "shop", weight=1.25, capacity=3)
    nx.write_graphml(d, at("made.graphml"))
    status, out, err = gt.run(GRAPHFILE, "import", at("made.graphml"), at("made.graph"))
    c.true("placed on a circle" in err, "made: unplaced nodes are noted")
    c.true('edge "capacity"' in err and 'node "label"' in err, f"made: left-out attributes are noted: {err}")
    made = gt.read_graph(at("made.graph"))
    c.equal(made["directed"], 1, "made: directed")
    c.equal(made["defaults"], [20, 2, 1, 3, 12], "made: the fixed defaults")
    c.equal([n["name"] for n in made["nodes"]], ["plant", "shop", "depot"], "made: node names")
    c.equal([(n["type"], n["color"], n["demand"]) for n in made["nodes"]], [(2, 0, -5.0), (1, 4, 5.0), (0, 0, 0.0)],
            "made: types, colours and demands")
    c.equal((made["nodes"][0]["x"], made["nodes"][0]["y"]), (10, 20), "made: a given position")
    c.true((made["nodes"][1]["x"], made["nodes"][1]["y"]) != (made["nodes"][2]["x"], made["nodes"][2]["y"]),
           "made: unplaced nodes apart")
    c.equal([(n["diameter"], n["border"], n["font_size"]) for n in made["nodes"]], [(20, 2, 12)] * 3,
            "made: node sizes from the defaults")
    c.equal([(a["name"], a["tail"], a["head"]) for a in made["arcs"]], [("road", "plant", "depot"),
                                                                        ("a2", "depot", "shop")], "made: arcs")
    c.equal([(a["cost"], a["max_cap"], a["weight"], a["width"], a["hiwidth"]) for a in made["arcs"]],
            [(2.5, 7.0, 0.0, 1, 3), (0.0, 0.0, 1.25, 1, 3)], "made: arc values and defaults")

    # An undirected multigraph with a loop, and a node whose attribute
    # "name" differs from its key: the attribute names the node.
    m = nx.MultiGraph()
    m.add_node(1, name="first")
    m.add_edge(1, 2, name="one")
    m.add_edge(1, 2, name="two")
    m.add_edge(2, 2)
    nx.write_graphml(m, at("multi.graphml"))
    gt.run(GRAPHFILE, "import", at("multi.graphml"), at("multi.graph"))
    multi = gt.read_graph(at("multi.graph"))
    c.equal(multi["directed"], 0, "multi: undirected")
    c.equal([n["name"] for n in multi["nodes"]], ["first", "2"], "multi: node names")
    c.equal(sorted((a["name"], a["tail"], a["head"]) for a in multi["arcs"]),
            [("a3", "2", "2"), ("one", "first", "2"), ("two", "first", "2")],
            "multi: parallel edges, and the loop named by its place (the ids are edge keys, which repeat)")

    # A multigraph's edges without names get names of their own, not the
    # edge keys NetworkX writes as ids (0 1 0 0).
    md = nx.MultiDiGraph()
    md.add_edges_from([("p", "q"), ("p", "q"), ("q", "p"), ("q", "q")])
    nx.write_graphml(md, at("keys.graphml"))
    gt.run(GRAPHFILE, "import", at("keys.graphml"), at("keys.graph"))
    keys = gt.read_graph(at("keys.graph"))
    names = [a["name"] for a in keys["arcs"]]
    c.equal(len(set(names)), 4, f"multigraph: unique arc names {names}")

    # Reals a .graph file cannot hold exactly are rounded, and said so; -q
    # silences it.
    r = nx.DiGraph()
    r.add_edge("u", "v", cost=0.123456789, weight=2.5)
    r.add_node("w", demand=1.0 / 3)
    nx.write_graphml(r, at("reals.graphml"))
    status, out, err = gt.run(GRAPHFILE, "import", at("reals.graphml"), at("reals.graph"))
    c.true("warning: " in err and "2 reals were rounded to 7 significant digits" in err, f"reals: {err!r}")
    status, out, err = gt.run(GRAPHFILE, "import", "-q", at("reals.graphml"), at("reals.graph"))
    c.equal(err, "", "reals: -q is quiet")

    # What a .graph file cannot hold is refused.
    bad = nx.Graph()
    bad.add_edge("new york", "boston")
    nx.write_graphml(bad, at("bad.graphml"))
    status, out, err = gt.run(GRAPHFILE, "import", at("bad.graphml"), at("bad.graph"), check=False)
    c.equal(status, 1, "white space: exit status")
    c.true('the node name "new york" holds white space' in err, f"white space: message {err!r}")
    c.true(not os.path.exists(at("bad.graph")), "white space: nothing written")

    # 4. Node-link JSON and GML.  node_link_graph with this NetworkX's
    #    defaults reads the key its version looks for, which export writes
    #    with --json-edges or without; the other key it reads when told.
    edges = inspect.signature(nx.node_link_graph).parameters.get("edges")
    own_key = "edges" if edges is not None and edges.default == "edges" else "links"
    other_key = {"edges": "links", "links": "edges"}[own_key]

    def node_link_graph(data, key):
        if key == own_key:
            return nx.node_link_graph(data)
        return nx.node_link_graph(data, **({"edges": key} if edges is not None else {"link": key}))

    def check_values(label, g, graph):
        """`g` holds the nodes, edges and values of `graph`."""
        c.equal((g.is_directed(), g.number_of_nodes(), g.number_of_edges()),
                (graph["directed"] != 0, len(graph["nodes"]), len(graph["arcs"])), f"{label}: counts")
        c.equal(list(g.nodes), [n["name"] for n in graph["nodes"]], f"{label}: node names in order")
        for n in graph["nodes"]:
            got = g.nodes[n["name"]]
            c.equal({k: got.get(k) for k in INT_NODE + ["demand"]}, {k: n[k] for k in INT_NODE + ["demand"]},
                    f"{label}: node {n['name']}")
        got_arcs = [(ends(graph, u, v), gt.arc_key({k: v for k, v in d.items() if k not in ("fill", "label")}))
                    for u, v, d in g.edges(data=True)]
        c.equal(sorted(got_arcs), arcs_of(graph), f"{label}: edges and their attributes")

    for name in ["generated", "awkward", "awkward0"]:
        graph = graphs[name]
        for key in [own_key, other_key]:
            option = ["--json-edges"] if key == "edges" else []
            gt.run(GRAPHFILE, "export", *option, at(name + ".graph"), at(f"{name}-{key}.json"))
            with open(at(f"{name}-{key}.json")) as f:
                data = json.load(f)
            c.true(key in data and ({"edges", "links"} - {key}).isdisjoint(data), f"{name}: JSON links under {key}")
            check_values(f"{name} JSON under {key}", node_link_graph(data, key), graph)
        gt.run(GRAPHFILE, "export", at(name + ".graph"), at(name + ".gml"))
        check_values(f"{name} GML", nx.read_gml(at(name + ".gml")), graph)

        # What this NetworkX writes of it, import reads as the same graph.
        g = nx.read_gml(at(name + ".gml"))
        with open(at(name + "-nx.json"), "w") as f:
            json.dump(nx.node_link_data(g), f)
        nx.write_gml(g, at(name + "-nx.gml"))
        for ext in ["json", "gml"]:
            gt.run(GRAPHFILE, "import", at(f"{name}-nx.{ext}"), at(f"{name}-{ext}-back.graph"))
            back = gt.read_graph(at(f"{name}-{ext}-back.graph"))
            c.equal((back["directed"], back["defaults"], back["nodes"], arcs_of(back)),
                    (graph["directed"], graph["defaults"], graph["nodes"], arcs_of(graph)),
                    f"{name} via NetworkX {nx.__version__} {ext}")

    # 5. What other tools write that a .graph file cannot hold as it is, but
    # that does not change the graph, is taken with a note, and what was
    # taken exports to GraphML and GEXF that NetworkX reads again.
    t = nx.Graph()
    t.add_node("a", color="green", type="disease")
    t.add_node("b", color=3)
    t.add_edge("a", "b")
    nx.write_graphml(t, at("text.graphml"))
    status, out, err = gt.run(GRAPHFILE, "import", at("text.graphml"), at("text.graph"))
    c.true("declared as text" in err and 'node "color"' in err and 'node "type"' in err,
           f"text values under our names are left out with a note: {err!r}")
    text = gt.read_graph(at("text.graph"))
    c.equal([(n["color"], n["type"]) for n in text["nodes"]], [(0, 0), (3, 0)],
            "text values under our names are left out; the number (under a key of its own type) is taken")

    v = nx.Graph()
    v.add_node("p", viz={"size": 28.685715, "position": {"x": 1.5, "y": 2.0, "z": 0.0}})
    v.add_node("q", viz={"size": 10.0, "position": {"x": 3.0, "y": 4.0, "z": 0.0}})
    v.add_edge("p", "q")
    nx.write_gexf(v, at("viz.gexf"))
    status, out, err = gt.run(GRAPHFILE, "import", at("viz.gexf"), at("viz.graph"))
    c.true("viz:size values that were not whole numbers were rounded" in err, f"viz:size rounded: {err!r}")
    c.equal([n["diameter"] for n in gt.read_graph(at("viz.graph"))["nodes"]], [29, 10], "viz:size rounded")

    with open(at("latin1.graphml"), "wb") as f:
        f.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<graphml><graph edgedefault="undirected">\n'
                b'<node id="caf\xe9"/><node id="b"/><edge source="caf\xe9" target="b"/>'
                b'<edge source="b" target="c"/></graph></graphml>\n')
    status, out, err = gt.run(GRAPHFILE, "import", at("latin1.graphml"), at("latin1.graph"), check=False)
    c.equal(status, 1, "a name that is not UTF-8 is refused at import")
    c.true("line 3, node" in err and "is not UTF-8" in err, f"with its line and node: {err!r}")
    status, out, err = gt.run(GRAPHFILE, "import", "--rename", at("latin1.graphml"), at("latin1.graph"))
    c.true("1 nodes that arcs refer to were not declared by the file and were added" in err, f"added: {err!r}")
    for to in ["graphml", "gexf"]:
        gt.run(GRAPHFILE, "export", "--to", to, at("latin1.graph"), at("latin1-out." + to))
        back = (nx.read_graphml if to == "graphml" else nx.read_gexf)(at("latin1-out." + to))
        c.equal(sorted(back.nodes), ["b", "c", "caf_"], f"what imports with --rename exports to {to}")

c.finish("networkx")
