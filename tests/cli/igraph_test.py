"""GraphML between graphfile and igraph: igraph reads what export writes, and
import takes what igraph writes.

usage: igraph_test.py GRAPHFILE"""

import os
import sys

sys.dont_write_bytecode = True  # leave nothing in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import graphfile_text as gt  # noqa: E402

try:
    import igraph
except ImportError:
    gt.skip("igraph is not installed for " + sys.executable)

GRAPHFILE = sys.argv[1]
NODE = ["type", "x", "y", "color", "diameter", "border", "font_size", "demand"]
ARC = ["color", "width", "hiwidth", "font_size", "cost", "min_cap", "max_cap", "length", "q_weight", "q_origin",
       "weight"]
c = gt.Checks()

with gt.workdir() as work:
    def at(name):
        return os.path.join(work, name)

    gt.run(GRAPHFILE, "generate", "--nodes", "30", "--arcs", "100", "--seed", "8", at("generated.graph"))
    gt.run(GRAPHFILE, "generate", "--nodes", "20", "--arcs", "50", "--undirected", at("undirected.graph"))
    # igraph 0.10 reads "&amp;" in an XML attribute as "&#38;" (its node ids
    # come out wrong), so the awkward names here leave the ampersand out.
    awkward = gt.awkward_graph()
    for n in awkward["nodes"]:
        n["name"] = n["name"].replace("&", "+")
    for a in awkward["arcs"]:
        a["tail"], a["head"] = a["tail"].replace("&", "+"), a["head"].replace("&", "+")
    gt.write_graph(at("awkward.graph"), awkward)
    for name in ["generated", "undirected", "awkward"]:
        graph = gt.read_graph(at(name + ".graph"))
        gt.run(GRAPHFILE, "export", "--to", "graphml", at(name + ".graph"), at(name + ".graphml"))
        g = igraph.Graph.Read_GraphML(at(name + ".graphml"))
        c.equal(g.is_directed(), graph["directed"] != 0, f"{name}: directed")
        c.equal(g.vcount(), len(graph["nodes"]), f"{name}: nodes")
        c.equal(g.ecount(), len(graph["arcs"]), f"{name}: edges")
        # igraph keeps GraphML ids in the vertex attribute "id", and the
        # names are in "name" too, so that find(name=...) works.
        c.equal(g.vs["id"], [n["name"] for n in graph["nodes"]], f"{name}: node ids")
        c.equal(g.vs["name"], [n["name"] for n in graph["nodes"]], f"{name}: node names")
        first = graph["nodes"][0]["name"]
        c.equal(g.vs.find(name=first).index, 0, f"{name}: find(name=...)")
        c.equal(g.vs["fill"], [gt.PALETTE[n["color"] % 16] for n in graph["nodes"]], f"{name}: node fill")
        for k in NODE:
            c.equal([float(v) for v in g.vs[k]], [float(n[k]) for n in graph["nodes"]], f"{name}: node {k}")
        c.equal(g.es["name"], [a["name"] for a in graph["arcs"]], f"{name}: edge names in order")
        for k in ARC:
            c.equal([float(v) for v in g.es[k]], [float(a[k]) for a in graph["arcs"]], f"{name}: edge {k}")
        # igraph keeps an undirected edge's ends in the order of the nodes.
        def ends(tail, head):
            return (tail, head) if graph["directed"] else tuple(sorted((tail, head), key=names.index))
        names = [n["name"] for n in graph["nodes"]]
        c.equal([(g.vs[e.source]["id"], g.vs[e.target]["id"]) for e in g.es],
                [ends(a["tail"], a["head"]) for a in graph["arcs"]], f"{name}: edge ends")
        c.equal(g["default_font_size"], graph["defaults"][4], f"{name}: a default")

        # igraph writes it back (numbers as doubles, ids in an attribute):
        # import gives the file we started from.
        g.write_graphml(at(name + "-ig.graphml"))
        # igraph's GML writer takes the graph without a word about it.
        import warnings
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            g.write_gml(at(name + ".gml"))
        c.equal([str(w.message) for w in caught], [], f"{name}: igraph's GML writer warns")
        gt.run(GRAPHFILE, "import", at(name + "-ig.graphml"), at(name + "-back.graph"))
        back = gt.read_graph(at(name + "-back.graph"))
        if graph["directed"]:
            c.equal(back, graph, f"{name}: igraph's GraphML imports as the same graph")
        else:
            for arcs in (back["arcs"], graph["arcs"]):
                for a in arcs:
                    a["tail"], a["head"] = ends(a["tail"], a["head"])
            c.equal(back, graph, f"{name}: igraph's GraphML imports as the same graph, ends aside")

    # A graph made in igraph: names in "name", a weight, nothing else.
    g = igraph.Graph(directed=True)
    g.add_vertices(3)
    g.vs["name"] = ["alpha", "beta", "gamma"]
    g.add_edges([(0, 1), (1, 2), (2, 0)])
    g.es["weight"] = [0.5, 1.5, 2.5]
    g.write_graphml(at("made.graphml"))
    gt.run(GRAPHFILE, "import", at("made.graphml"), at("made.graph"))
    made = gt.read_graph(at("made.graph"))
    c.equal([n["name"] for n in made["nodes"]], ["alpha", "beta", "gamma"], "made: names from the name attribute")
    c.equal([(a["tail"], a["head"], a["weight"]) for a in made["arcs"]],
            [("alpha", "beta", 0.5), ("beta", "gamma", 1.5), ("gamma", "alpha", 2.5)], "made: arcs")
    c.equal([a["name"] for a in made["arcs"]], ["a1", "a2", "a3"], "made: arc names given")

c.finish("igraph")
