#include "dot.h"

#include <algorithm>

#include "cli.h"
#include "formats/palette.h"
#include "formats/text.h"
#include "formats/vocabulary.h"
#include "formats/writing.h"

namespace gfcli {
namespace {

using gfformats::Attribute;
using gfformats::attribute_text;
using gfformats::attributes;
using gfformats::Domain;
using gfformats::Kind;

// The reader's fixed defaults, used where a graph's own default is 0 or
// less.
constexpr int fixed_node_diameter = 20, fixed_node_border = 2, fixed_arc_width = 1, fixed_font_size = 12;

// Bounds on what a picture is asked for.
constexpr double max_size = 10000, max_line = 1000, max_font = 1000;

double size_or_default(int own, int graph_default, int fixed, double low, double high) {
  const int value = own > 0 ? own : (graph_default > 0 ? graph_default : fixed);
  return std::clamp(static_cast<double>(value), low, high);
}

// A quoted DOT identifier; `text` must be dot_quotable.
void put_id(std::string &out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

// A quoted label: Graphviz reads "\\" as one backslash and "&amp;" as one
// ampersand in labels, so these and the double quote are escaped and every
// other byte stands for itself.
void put_label(std::string &out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '&':
        out += "&amp;";
        break;
      default:
        out += c;
    }
  }
  out += '"';
}

void put_int(std::string &out, std::string_view key, long long value) {
  out += ", ";
  out += key;
  out += '=';
  out += std::to_string(value);
}

// Reals are quoted: an exponent form or NaN is no DOT numeral.
void put_real(std::string &out, std::string_view key, double value) {
  out += ", ";
  out += key;
  out += "=\"";
  out += exact_real(value);
  out += '"';
}

void put_text(std::string &out, std::string_view key, std::string_view value) {
  out += ", ";
  out += key;
  out += '=';
  put_label(out, value);
}

void check_utf8(std::string_view what, std::string_view name) {
  if (!valid_utf8(name)) {
    throw Failure(format(_("a DOT file holds UTF-8 text only, and the %s name \"%s\" is not UTF-8"),
                         std::string(what).c_str(), printable(name).c_str()));
  }
}

}  // namespace

bool dot_quotable(std::string_view text) {
  std::size_t run = 0;  // backslashes just before the current byte
  for (const char c : text) {
    if (c == '\\') {
      ++run;
      continue;
    }
    if (c == '"' && run % 2 == 1) return false;
    run = 0;
  }
  return run % 2 == 0;
}

namespace {

// The attributes of node or arc `i` under the exchange names, for a DOT
// file that other tools read back.
void put_exchanged(std::string &out, const gfprog::Graph &g, Domain domain, int i) {
  const auto k = static_cast<std::size_t>(i);
  for (const Attribute &at : attributes(domain)) {
    if (at.texts != nullptr) {
      // A node's name is in its xlabel (and its id, when nodes go by
      // name): an attribute "name" too would stop pydot, and with it
      // NetworkX's read_dot, whose nodes take their id by that keyword.
      if (domain == Domain::node) continue;
      // A name that no quoted DOT string holds exactly is in the label only.
      const std::string &name = (g.*at.texts)[k];
      if (dot_quotable(name)) {
        out += ", name=";
        put_id(out, name);
      }
    } else if (at.kind == Kind::real) {
      put_real(out, at.dot_name(), (g.*at.reals)[k]);
    } else if (at.derived) {
      put_text(out, at.dot_name(), attribute_text(g, at, i));
    } else {
      put_int(out, at.dot_name(), (g.*at.ints)[k]);
    }
  }
}

}  // namespace

NodeLook node_look(const gfprog::Graph &g, int i) {
  const auto k = static_cast<std::size_t>(i);
  return {size_or_default(g.node_diameter[k], g.default_node_diameter, fixed_node_diameter, 1, max_size),
          size_or_default(g.node_border[k], g.default_node_border, fixed_node_border, 0, max_line),
          size_or_default(g.node_font_size[k], g.default_font_size, fixed_font_size, 1, max_font)};
}

ArcLook arc_look(const gfprog::Graph &g, int i) {
  const auto k = static_cast<std::size_t>(i);
  return {size_or_default(g.arc_width[k], g.default_arc_width, fixed_arc_width, 0, max_line),
          size_or_default(g.arc_font_size[k], g.default_font_size, fixed_font_size, 1, max_font)};
}

std::string to_dot(const gfprog::Graph &g, DotPurpose purpose, const Placement *placement,
                   std::vector<std::string> *notes) {
  gfformats::TextSink sink;
  write_dot(g, sink, purpose, placement, notes);
  return std::move(sink.parts[0].text);
}

void write_dot(const gfprog::Graph &g, gfformats::Sink &sink, DotPurpose purpose, const Placement *placement,
               std::vector<std::string> *notes) {
  const bool exchange = purpose == DotPurpose::exchange;
  const int n = g.node_count();
  const int a = g.arc_count();
  if (exchange) {
    for (const std::string &name : g.node_name) check_utf8("node", name);
    for (const std::string &name : g.arc_name) check_utf8("arc", name);
  }
  const double look = placement != nullptr ? placement->look : 1.0;
  const bool node_labels = placement == nullptr || placement->node_labels;
  const bool arc_labels = placement == nullptr || placement->arc_labels;
  // Nodes are named by their names when Graphviz can read every one of them
  // back exactly (and, in a picture, show it); otherwise by their numbers,
  // and the names are kept in the labels.
  const bool by_name = std::all_of(g.node_name.begin(), g.node_name.end(), [&](const std::string &name) {
    return dot_quotable(name) && (exchange || xml_safe(name));
  });
  const auto label_text = [&](const std::string &name) { return exchange ? name : displayable(name); };
  const auto put_node_id = [&](std::string &out, int node) {  // node: from 1
    if (by_name) {
      put_id(out, g.node_name[static_cast<std::size_t>(node - 1)]);
    } else {
      out += std::to_string(node);
    }
  };

  gfformats::Stream stream(sink);
  std::string &out = stream.text();
  out +=
      "// Written by graphfile.  The nodes are pinned at their positions (layout=nop): dot, neato and the\n"
      "// other Graphviz commands draw them where they are.\n";
  out += g.directed != 0 ? "digraph " : "graph ";
  const bool named =
      valid_utf8(g.name) && !has_white_space(g.name) && dot_quotable(g.name) && xml_safe(g.name) && !g.name.empty();
  if (named) {
    put_id(out, g.name);
    out += ' ';
  } else if (exchange && notes != nullptr && !g.name.empty()) {
    notes->push_back(
        format(_("the graph's name \"%s\" cannot be a DOT graph's name and was left out"), printable(g.name).c_str()));
  }
  // "nop" keeps every node at its pos and only draws the arcs; margin=0
  // makes a PDF page the size of the SVG and PNG pictures.
  out +=
      "{\n  graph [layout=nop, outputorder=edgesfirst, forcelabels=true, dpi=72, pad=0.25, margin=0, "
      "bgcolor=\"#ffffff\"";
  if (exchange) {
    for (const Attribute &at : attributes(Domain::graph)) {
      if (at.graph_text != nullptr) continue;  // the graph's name is its DOT name
      put_int(out, at.dot_name(), g.*at.graph_field);
    }
  }
  // Statements end at their lines, without ";": pydot (and so NetworkX's
  // read_dot) takes a ";" at the end of a line for one more node, "\n".
  out += "]\n";
  out += "  node [shape=circle, fixedsize=true, style=filled, color=\"#000000\", label=\"\", fontname=\"Helvetica\"]\n";
  out += "  edge [fontname=\"Helvetica\"]\n";

  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const NodeLook shape = node_look(g, i);
    out += "  ";
    put_node_id(out, i + 1);
    out += " [pos=\"";
    if (placement != nullptr) {
      out += exact_real(placement->x[k]);
      out += ',';
      out += exact_real(-placement->y[k]);
    } else {
      out += std::to_string(g.node_x[k]);
      out += ',';
      out += std::to_string(-static_cast<long long>(g.node_y[k]));
    }
    out += "!\"";
    put_real(out, "width", shape.diameter * look / 72);
    put_real(out, "height", shape.diameter * look / 72);
    put_real(out, "penwidth", shape.border * look);
    out += ", fillcolor=\"";
    out += colour(g.node_color[k]).rgb;
    out += '"';
    if (node_labels) {
      put_real(out, "fontsize", shape.font_size * look);
      put_text(out, "xlabel", label_text(g.node_name[k]));
    }
    if (exchange) put_exchanged(out, g, Domain::node, i);
    out += "]\n";
    stream.flush_if_full();
  }

  const char *const connector = g.directed != 0 ? " -> " : " -- ";
  for (int i = 0; i < a; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const ArcLook shape = arc_look(g, i);
    out += "  ";
    put_node_id(out, g.tail[k]);
    out += connector;
    put_node_id(out, g.head[k]);
    out += " [";
    if (arc_labels) {
      out += "label=";
      put_label(out, label_text(g.arc_name[k]));
      put_real(out, "fontsize", shape.font_size * look);
      out += ", ";
    }
    out += "penwidth=\"";
    out += exact_real(shape.width * look);
    out += "\", color=\"";
    out += colour(g.arc_color[k]).rgb;
    out += '"';
    if (exchange) put_exchanged(out, g, Domain::arc, i);
    out += "]\n";
    stream.flush_if_full();
  }
  out += "}\n";
  stream.close();
}

}  // namespace gfcli
