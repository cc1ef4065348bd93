"""Graph.to_html and the notebook's view: the program's HTML export, from
Python."""

import html
import os
import re
import subprocess

import pytest

import graphfile
from conftest import SAMPLES

CLI = os.environ.get("GRAPHFILE_CLI")


def page_or_skip(graph):
    try:
        return graph.to_html()
    except ValueError as error:
        if "built without npm" in str(error):
            pytest.skip(str(error))
        raise


@pytest.mark.parametrize("sample", ["transport", "campus", "empty"])
def test_the_page_is_the_programs(sample, tmp_path):
    if CLI is None:
        pytest.skip("the program is not built")
    graph = graphfile.load(os.path.join(SAMPLES, sample + ".graph"))
    page_or_skip(graph)
    graph.to_html(tmp_path / "py.html")
    subprocess.run([CLI, "export", "-q", os.path.join(SAMPLES, sample + ".graph"), str(tmp_path / "cli.html")],
                   check=True)
    assert (tmp_path / "py.html").read_bytes() == (tmp_path / "cli.html").read_bytes()


def test_names_are_data_never_markup():
    # Names without white space may still look like markup.
    graph = graphfile.Graph.from_arrays(["</script><b>a</b>", "b&amp;"], [1], [2], name="<i>g</i>")
    page = page_or_skip(graph)
    for text in ("</script><b>a</b>", "b&amp;", "<i>g</i>"):
        assert text not in page
    assert re.search(r'"nodes":\{"count":2,', page)


def test_the_notebook_shows_the_page_in_an_iframe():
    graph = graphfile.load(os.path.join(SAMPLES, "transport.graph"))
    page = page_or_skip(graph)
    view = graph._repr_html_()
    found = re.fullmatch(r'<iframe srcdoc="([^"]*)" [^>]*></iframe>', view)
    assert found
    assert html.unescape(found.group(1)) == page


def test_a_graph_save_refuses_is_refused():
    graph = graphfile.Graph.from_arrays(["a", "b"], [1], [2])
    graph.node_names = ["a", "a"]
    with pytest.raises(graphfile.BadGraphError):
        graph.to_html()
