"""The exchange formats between graphfile and the tools on this machine:
files that NetworkX, igraph and pandas write (made here, at test time) are
imported with the right counts and attributes; what export writes is read by
NetworkX, igraph and pandas with every attribute the format holds; and the
formats that hold everything go .graph -> format -> .graph byte for byte.

usage: formats_test.py GRAPHFILE"""

import json
import os
import re
import sys
import warnings

sys.dont_write_bytecode = True  # leave nothing in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import graphfile_text as gt  # noqa: E402

try:
    import networkx as nx
    import igraph as ig
    import pandas as pd
except ImportError as missing:
    gt.skip(f"{missing.name} is not installed for {sys.executable}")

warnings.simplefilter("ignore")  # NetworkX warns of every attribute it leaves out of a Pajek file
GRAPHFILE = sys.argv[1]
NODE_INTS = ["type", "x", "y", "color", "diameter", "border", "font_size"]
ARC_INTS = ["color", "width", "hiwidth", "font_size"]
ARC_REALS = ["cost", "min_cap", "max_cap", "length", "q_weight", "q_origin", "weight"]
NODE_ATTRS = NODE_INTS + ["demand"]
ARC_ATTRS = ARC_INTS + ARC_REALS
DEFAULTS = ["default_node_diameter", "default_node_border", "default_arc_width", "default_hilited_arc_width",
            "default_font_size"]
PALETTE = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa", "#555555",
           "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
c = gt.Checks()


def arcs(graph, attrs, names=True, unordered=False):
    """The arcs as a sorted list, the ends unordered when undirected."""
    out = []
    for a in graph["arcs"]:
        ends = (a["tail"], a["head"])
        if unordered or not graph["directed"]:
            ends = tuple(sorted(ends))
        out.append((ends, a["name"] if names else "", tuple(a[k] for k in attrs)))
    return sorted(out)


def nodes(graph, attrs):
    return sorted((n["name"], tuple(n[k] for k in attrs)) for n in graph["nodes"])


def same_graph(label, got, want, node_attrs=NODE_ATTRS, arc_attrs=ARC_ATTRS, arc_names=True, defaults=True,
               directed=True):
    """`got` (a .graph file read back) holds what `want` holds of these attributes."""
    if node_attrs is not None:
        c.equal(len(got["nodes"]), len(want["nodes"]), f"{label}: nodes")
    c.equal(len(got["arcs"]), len(want["arcs"]), f"{label}: arcs")
    if directed:
        c.equal(got["directed"], want["directed"], f"{label}: directed")
    if defaults:
        c.equal(got["defaults"], want["defaults"], f"{label}: defaults")
    if node_attrs is not None:
        c.equal(nodes(got, node_attrs), nodes(want, node_attrs), f"{label}: nodes and their attributes")
    unordered = not (got["directed"] and want["directed"])
    c.equal(arcs(got, arc_attrs, arc_names, unordered), arcs(want, arc_attrs, arc_names, unordered),
            f"{label}: arcs and their attributes")


def import_back(path, out, *options):
    gt.run(GRAPHFILE, "import", *options, path, out)
    return gt.read_graph(out)


with gt.workdir() as work:
    def at(name):
        return os.path.join(work, name)

    gt.run(GRAPHFILE, "generate", "--nodes", "40", "--arcs", "150", "--seed", "5", at("generated.graph"))
    gt.run(GRAPHFILE, "generate", "--nodes", "25", "--arcs", "60", "--undirected", at("undirected.graph"))
    gt.write_graph(at("awkward-text.graph"), gt.awkward_graph())
    gt.write_graph(at("awkward0-text.graph"), gt.awkward_graph(directed=0))
    # In the text our writer gives it, for the byte-for-byte comparisons.
    gt.run(GRAPHFILE, "convert", at("awkward-text.graph"), at("awkward.graph"))
    gt.run(GRAPHFILE, "convert", at("awkward0-text.graph"), at("awkward0.graph"))
    graphs = {name: gt.read_graph(at(name + ".graph")) for name in ["generated", "undirected", "awkward", "awkward0"]}
    generated = graphs["generated"]

    # 1. .graph -> format -> .graph, byte for byte, for every format that
    #    holds everything.
    for name in graphs:
        original = open(at(name + ".graph"), "rb").read()
        for ext in ["gml", "gexf", "json", "csv", "dot"]:
            gt.run(GRAPHFILE, "convert", at(name + ".graph"), at(f"{name}.{ext}"))
            gt.run(GRAPHFILE, "convert", at(f"{name}.{ext}"), at(f"{name}-{ext}.graph"))
            back = open(at(f"{name}-{ext}.graph"), "rb").read()
            c.true(back == original, f"{name}: .graph -> {ext} -> .graph is not byte-identical")

    # 2. What export writes, the other tools read, with every attribute.
    g = nx.read_gml(at("generated.gml"))
    c.equal((g.number_of_nodes(), g.number_of_edges()), (40, 150), "NetworkX GML: counts")
    for n in generated["nodes"]:
        got = g.nodes[n["name"]]
        c.equal({k: got[k] for k in NODE_ATTRS}, {k: n[k] for k in NODE_ATTRS}, f"NetworkX GML: node {n['name']}")
        c.equal(got["fill"], PALETTE[n["color"] % 16], f"NetworkX GML: node {n['name']} fill")
        c.equal(got["name"], n["name"], f"NetworkX GML: node {n['name']} name")
    c.equal(sorted(((u, v), d["name"], tuple(d[k] for k in ARC_ATTRS)) for u, v, d in g.edges(data=True)),
            arcs(generated, ARC_ATTRS), "NetworkX GML: edges")
    c.equal([g.graph[k] for k in DEFAULTS], generated["defaults"], "NetworkX GML: defaults")

    g = nx.read_gexf(at("generated.gexf"))
    c.equal((g.number_of_nodes(), g.number_of_edges(), g.is_directed()), (40, 150, True), "NetworkX GEXF: counts")
    for n in generated["nodes"]:
        got = g.nodes[n["name"]]
        c.equal({k: got[k] for k in NODE_ATTRS}, {k: n[k] for k in NODE_ATTRS}, f"NetworkX GEXF: node {n['name']}")
        c.equal((got["viz"]["position"]["x"], got["viz"]["position"]["y"], got["viz"]["size"]),
                (n["x"], n["y"], n["diameter"]), f"NetworkX GEXF: node {n['name']} viz")
    c.equal(sorted(((u, v), d["name"], tuple(d[k] for k in ARC_ATTRS)) for u, v, d in g.edges(data=True)),
            arcs(generated, ARC_ATTRS), "NetworkX GEXF: edges")

    with open(at("generated.json")) as f:
        g = nx.node_link_graph(json.load(f))
    c.equal((g.number_of_nodes(), g.number_of_edges(), g.is_directed()), (40, 150, True), "NetworkX JSON: counts")
    c.equal([g.graph[k] for k in DEFAULTS], generated["defaults"], "NetworkX JSON: defaults")
    for n in generated["nodes"]:
        got = g.nodes[n["name"]]
        c.equal({k: got[k] for k in NODE_ATTRS}, {k: n[k] for k in NODE_ATTRS}, f"NetworkX JSON: node {n['name']}")
    c.equal(sorted(((u, v), d["name"], tuple(d[k] for k in ARC_ATTRS)) for u, v, d in g.edges(data=True)),
            arcs(generated, ARC_ATTRS), "NetworkX JSON: edges")

    # NetworkX reads DOT through pydot (Debian's python3-pydot): the nodes'
    # ids are their names (or numbers, with the names in their xlabels),
    # and every value comes as the text of the file.
    try:
        import pydot  # noqa: F401
    except ImportError:
        print("formats: pydot is not installed: NetworkX's reading of DOT is not checked", file=sys.stderr)
    else:
        def unquoted(text):
            return text[1:-1] if text.startswith('"') and text.endswith('"') else text

        def label(text):
            """A name in a label, as Graphviz reads it: \\" and \\\\ escaped, & as &amp;."""
            return re.sub(r'\\(["\\])', r"\1", unquoted(text)).replace("&amp;", "&")

        def dot_key(key):  # "color" is Graphviz's own
            return "color_index" if key == "color" else key

        for name in ["generated", "undirected", "awkward", "awkward0"]:
            want = graphs[name]
            g = nx.nx_pydot.read_dot(at(f"{name}.dot"))
            c.equal((g.number_of_nodes(), g.number_of_edges(), g.is_directed()),
                    (len(want["nodes"]), len(want["arcs"]), bool(want["directed"])), f"NetworkX DOT {name}: counts")
            names = {n: label(d["xlabel"]) for n, d in g.nodes(data=True)}
            c.equal(sorted(names.values()), sorted(n["name"] for n in want["nodes"]), f"NetworkX DOT {name}: names")
            c.equal(sorted((names[n], tuple(float(unquoted(d[dot_key(k)])) for k in NODE_ATTRS))
                           for n, d in g.nodes(data=True)),
                    nodes(want, NODE_ATTRS), f"NetworkX DOT {name}: nodes")
            got = sorted(((names[u], names[v]) if want["directed"] else tuple(sorted((names[u], names[v]))),
                          label(d["label"]),
                          tuple(float(unquoted(d[dot_key(k)])) for k in ARC_ATTRS))
                         for u, v, d in g.edges(data=True))
            c.equal([a[:2] for a in got], [a[:2] for a in arcs(want, ARC_ATTRS)], f"NetworkX DOT {name}: edges")
            c.equal([a[2] for a in got], [a[2] for a in arcs(want, ARC_ATTRS)], f"NetworkX DOT {name}: edges' values")

    gt.run(GRAPHFILE, "export", at("generated.graph"), at("generated.net"))
    g = nx.read_pajek(at("generated.net"))
    c.equal((g.number_of_nodes(), g.number_of_edges(), g.is_directed()), (40, 150, True), "NetworkX Pajek: counts")
    c.equal(sorted((n, float(d["x"]), float(d["y"])) for n, d in g.nodes(data=True)),
            sorted((n["name"], float(n["x"]), float(n["y"])) for n in generated["nodes"]), "NetworkX Pajek: nodes")
    c.equal(sorted(((u, v), d["l"], d["weight"]) for u, v, d in g.edges(data=True)),
            sorted(((a["tail"], a["head"]), a["name"], a["weight"]) for a in generated["arcs"]),
            "NetworkX Pajek: edges")

    gt.run(GRAPHFILE, "export", at("generated.graph"), at("generated.edgelist"))
    g = nx.read_edgelist(at("generated.edgelist"), create_using=nx.MultiDiGraph, data=True)
    c.equal(sorted(((u, v), d["name"], tuple(d[k] for k in ARC_ATTRS)) for u, v, d in g.edges(data=True)),
            arcs(generated, ARC_ATTRS), "NetworkX edge list: edges")

    h = ig.Graph.Read_GML(at("generated.gml"))
    c.equal((h.vcount(), h.ecount(), h.is_directed()), (40, 150, True), "igraph GML: counts")
    c.equal(h.vs["name"], [n["name"] for n in generated["nodes"]], "igraph GML: names")
    for k in NODE_ATTRS:
        c.equal(h.vs[k], [float(n[k]) for n in generated["nodes"]], f"igraph GML: node {k}")
    for k in ARC_ATTRS:
        c.equal(h.es[k], [float(a[k]) for a in generated["arcs"]], f"igraph GML: edge {k}")
    c.equal(h.es["name"], [a["name"] for a in generated["arcs"]], "igraph GML: edge names")

    h = ig.Graph.Read_Pajek(at("generated.net"))
    c.equal((h.vcount(), h.ecount(), h.is_directed()), (40, 150, True), "igraph Pajek: counts")
    c.equal(h.vs["x"], [float(n["x"]) for n in generated["nodes"]], "igraph Pajek: x")
    c.equal(h.es["weight"], [a["weight"] for a in generated["arcs"]], "igraph Pajek: weights")

    gt.run(GRAPHFILE, "export", at("generated.graph"), at("generated.ncol"))
    h = ig.Graph.Read_Ncol(at("generated.ncol"), directed=True)
    c.equal(sorted(((h.vs[e.source]["name"], h.vs[e.target]["name"]), e["weight"]) for e in h.es),
            sorted(((a["tail"], a["head"]), a["weight"]) for a in generated["arcs"]), "igraph NCOL: edges")

    for neo4j in [False, True]:
        stem = at("tables4j" if neo4j else "tables")
        gt.run(GRAPHFILE, "export", *(["--neo4j"] if neo4j else []), at("awkward.graph"), stem + ".csv")
        awkward = graphs["awkward"]
        node_table = pd.read_csv(stem + ".nodes.csv", keep_default_na=False)
        arc_table = pd.read_csv(stem + ".arcs.csv", keep_default_na=False)
        label = "pandas CSV" + (" (Neo4j)" if neo4j else "")
        key = (lambda k, kind: f"{k}:{kind}") if neo4j else (lambda k, kind: k)
        name = "name:ID" if neo4j else "name"
        c.equal(list(node_table[name]), [n["name"] for n in awkward["nodes"]], f"{label}: node names")
        for k in NODE_INTS:
            c.equal(list(node_table[key(k, "int")]), [n[k] for n in awkward["nodes"]], f"{label}: node {k}")
        c.equal(list(node_table[key("demand", "double")]), [n["demand"] for n in awkward["nodes"]], f"{label}: demand")
        c.equal(list(arc_table[":START_ID" if neo4j else "source"]), [a["tail"] for a in awkward["arcs"]],
                f"{label}: sources")
        c.equal(list(arc_table["name"]), [a["name"] for a in awkward["arcs"]], f"{label}: arc names")
        for k in ARC_INTS:
            c.equal(list(arc_table[key(k, "int")]), [a[k] for a in awkward["arcs"]], f"{label}: arc {k}")
        for k in ARC_REALS:
            c.equal(list(arc_table[key(k, "double")]), [a[k] for a in awkward["arcs"]], f"{label}: arc {k}")
        same_graph(label + " read back", import_back(stem + ".arcs.csv", at("tables-back.graph")), awkward)

    # 3. What NetworkX, igraph and pandas write, import reads.
    def networkx_graph(graph):
        g = nx.MultiDiGraph() if graph["directed"] else nx.MultiGraph()
        g.graph.update(dict(zip(DEFAULTS, graph["defaults"])))
        for n in graph["nodes"]:
            g.add_node(n["name"], **{k: n[k] for k in NODE_ATTRS})
        for a in graph["arcs"]:
            g.add_edge(a["tail"], a["head"], **{k: a[k] for k in ["name"] + ARC_ATTRS})
        return g

    for name in ["generated", "undirected", "awkward"]:
        want = graphs[name]
        g = networkx_graph(want)
        nx.write_gml(g, at(f"nx-{name}.gml"))
        same_graph(f"NetworkX GML {name}", import_back(at(f"nx-{name}.gml"), at("back.graph")), want)
        nx.write_gexf(g, at(f"nx-{name}.gexf"))
        same_graph(f"NetworkX GEXF {name}", import_back(at(f"nx-{name}.gexf"), at("back.graph")), want,
                   defaults=False)
        with open(at(f"nx-{name}.json"), "w") as f:
            json.dump(nx.node_link_data(g), f)
        same_graph(f"NetworkX JSON {name}", import_back(at(f"nx-{name}.json"), at("back.graph")), want)

    # NetworkX writes DOT through pydot (Debian's python3-pydot), with the
    # attributes as they are and without the graph's defaults.
    try:
        import pydot  # noqa: F401
    except ImportError:
        print("formats: pydot is not installed: NetworkX's DOT is not checked", file=sys.stderr)
    else:
        for name in ["generated", "undirected"]:
            want = graphs[name]
            nx.nx_pydot.write_dot(networkx_graph(want), at(f"nx-{name}.dot"))
            same_graph(f"NetworkX DOT {name}", import_back(at(f"nx-{name}.dot"), at("back.graph")), want,
                       defaults=False)

    g = networkx_graph(generated)
    nx.write_edgelist(g, at("nx.edgelist"), data=True)
    same_graph("NetworkX edge list", import_back(at("nx.edgelist"), at("back.graph")), generated, node_attrs=None,
               defaults=False)
    for n, d in g.nodes(data=True):
        d.update({k: str(v) for k, v in d.items()})  # NetworkX writes only strings into Pajek files
    for u, v, d in g.edges(data=True):
        d["name"] = str(d["name"])
    nx.write_pajek(g, at("nx.net"))
    same_graph("NetworkX Pajek", import_back(at("nx.net"), at("back.graph")), generated, node_attrs=NODE_ATTRS,
               arc_attrs=["weight"], defaults=False)

    nodes_frame = pd.DataFrame([{k: n[k] for k in ["name"] + NODE_ATTRS} for n in generated["nodes"]])
    edges_frame = nx.to_pandas_edgelist(networkx_graph(generated))
    nodes_frame.to_csv(at("pandas.nodes.csv"), index=False)
    edges_frame[["source", "target", "name"] + ARC_ATTRS].to_csv(at("pandas.arcs.csv"), index=False)
    same_graph("pandas CSV", import_back(at("pandas.arcs.csv"), at("back.graph")), generated, defaults=False)

    def igraph_graph(graph):
        names = [n["name"] for n in graph["nodes"]]
        index = {name: i for i, name in enumerate(names)}
        h = ig.Graph(n=len(names), edges=[(index[a["tail"]], index[a["head"]]) for a in graph["arcs"]],
                     directed=bool(graph["directed"]))
        h.vs["name"] = names
        for k in NODE_ATTRS:
            h.vs[k] = [n[k] for n in graph["nodes"]]
        for k in ["name"] + ARC_ATTRS:
            h.es[k] = [a[k] for a in graph["arcs"]]
        for k, v in zip(DEFAULTS, graph["defaults"]):
            h[k] = v
        return h

    for name in ["generated", "undirected"]:
        want = graphs[name]
        h = igraph_graph(want)
        h.write_gml(at(f"ig-{name}.gml"))
        same_graph(f"igraph GML {name}", import_back(at(f"ig-{name}.gml"), at("back.graph")), want)
        h.write_dot(at(f"ig-{name}.dot"))
        same_graph(f"igraph DOT {name}", import_back(at(f"ig-{name}.dot"), at("back.graph")), want)
        h.write_ncol(at(f"ig-{name}.ncol"))
        same_graph(f"igraph NCOL {name}", import_back(at(f"ig-{name}.ncol"), at("back.graph")), want,
                   node_attrs=None, arc_attrs=["weight"], arc_names=False, defaults=False, directed=False)
        h.write_pajek(at(f"ig-{name}.net"))
        back = import_back(at(f"ig-{name}.net"), at("back.graph"))
        numbered = dict(want, nodes=[dict(n, name=str(i + 1)) for i, n in enumerate(want["nodes"])])
        numbered["arcs"] = [dict(a, tail=str(1 + [n["name"] for n in want["nodes"]].index(a["tail"])),
                                 head=str(1 + [n["name"] for n in want["nodes"]].index(a["head"])))
                            for a in want["arcs"]]
        same_graph(f"igraph Pajek {name} (igraph writes numbers, not names)", back, numbered,
                   node_attrs=["x", "y"], arc_attrs=["weight"], arc_names=False, defaults=False)
        vertices = h.get_vertex_dataframe()
        vertices.index.name = "id"
        vertices.to_csv(at(f"ig-{name}.nodes.csv"))
        h.get_edge_dataframe().to_csv(at(f"ig-{name}.arcs.csv"), index=False)
        back = import_back(at(f"ig-{name}.arcs.csv"), at("back.graph"))
        same_graph(f"igraph CSV {name}", back, want, defaults=False, directed=False)

    # 4. Names a .graph file cannot hold: refused with the line, or mapped.
    with open(at("spaces.gml"), "w") as f:
        f.write('graph [\n  node [ id 0 label "New York" ]\n  node [ id 1 label "New York" ]\n'
                '  edge [ source 0 target 1 ]\n]\n')
    status, _, err = gt.run(GRAPHFILE, "import", at("spaces.gml"), at("spaces.graph"), check=False)
    c.equal(status, 1, "a name with white space: exit status")
    c.true("line 2: the node name \"New York\" holds white space" in err, f"a name with white space: {err!r}")
    status, _, err = gt.run(GRAPHFILE, "import", "--rename", at("spaces.gml"), at("spaces.graph"), check=False)
    c.equal(status, 0, "--rename: exit status")
    c.equal([n["name"] for n in gt.read_graph(at("spaces.graph"))["nodes"]], ["New_York", "New_York_2"],
            "--rename: the names")
    c.true("\"New York\" -> \"New_York\"" in err, f"--rename: the note {err!r}")

c.finish("formats")
