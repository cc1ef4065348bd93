#include "dot.h"

#include <algorithm>

#include "cli.h"
#include "palette.h"
#include "text.h"

namespace gfcli {
namespace {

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

std::string to_dot(const gfprog::Graph &g, DotPurpose purpose) {
  const bool exchange = purpose == DotPurpose::exchange;
  const int n = g.node_count();
  const int a = g.arc_count();
  if (exchange) {
    for (const std::string &name : g.node_name) check_utf8("node", name);
    for (const std::string &name : g.arc_name) check_utf8("arc", name);
  }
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

  std::string out;
  out.reserve(static_cast<std::size_t>(n) * (exchange ? 260 : 160) + static_cast<std::size_t>(a) * (exchange ? 300 : 120));
  out += "// Written by graphfile.  The nodes are pinned at their positions: draw with \"neato -n2\".\n";
  out += g.directed != 0 ? "digraph " : "graph ";
  if (valid_utf8(g.name) && !has_white_space(g.name) && dot_quotable(g.name) && xml_safe(g.name) && !g.name.empty()) {
    put_id(out, g.name);
    out += ' ';
  }
  out += "{\n  graph [outputorder=edgesfirst, forcelabels=true, dpi=72, pad=0.25, bgcolor=\"#ffffff\"";
  if (exchange) {
    put_int(out, "graph_type", g.directed);
    put_int(out, "default_node_diameter", g.default_node_diameter);
    put_int(out, "default_node_border", g.default_node_border);
    put_int(out, "default_arc_width", g.default_arc_width);
    put_int(out, "default_hilited_arc_width", g.default_hilited_arc_width);
    put_int(out, "default_font_size", g.default_font_size);
  }
  out += "];\n";
  out += "  node [shape=circle, fixedsize=true, style=filled, color=\"#000000\", label=\"\", fontname=\"Helvetica\"];\n";
  out += "  edge [fontname=\"Helvetica\"];\n";

  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const NodeLook look = node_look(g, i);
    out += "  ";
    put_node_id(out, i + 1);
    out += " [pos=\"";
    out += std::to_string(g.node_x[k]);
    out += ',';
    out += std::to_string(-static_cast<long long>(g.node_y[k]));
    out += "!\"";
    put_real(out, "width", look.diameter / 72);
    put_real(out, "height", look.diameter / 72);
    put_real(out, "penwidth", look.border);
    out += ", fillcolor=\"";
    out += colour(g.node_color[k]).rgb;
    out += '"';
    put_real(out, "fontsize", look.font_size);
    put_text(out, "xlabel", label_text(g.node_name[k]));
    if (exchange) {
      put_int(out, "type", g.node_type[k]);
      put_int(out, "x", g.node_x[k]);
      put_int(out, "y", g.node_y[k]);
      put_int(out, "color_index", g.node_color[k]);
      put_int(out, "diameter", g.node_diameter[k]);
      put_int(out, "border", g.node_border[k]);
      put_int(out, "font_size", g.node_font_size[k]);
      put_real(out, "demand", g.demand[k]);
    }
    out += "];\n";
  }

  const char *const connector = g.directed != 0 ? " -> " : " -- ";
  for (int i = 0; i < a; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const ArcLook look = arc_look(g, i);
    out += "  ";
    put_node_id(out, g.tail[k]);
    out += connector;
    put_node_id(out, g.head[k]);
    out += " [label=";
    put_label(out, label_text(g.arc_name[k]));
    put_real(out, "penwidth", look.width);
    out += ", color=\"";
    out += colour(g.arc_color[k]).rgb;
    out += '"';
    put_real(out, "fontsize", look.font_size);
    if (exchange) {
      put_int(out, "color_index", g.arc_color[k]);
      put_int(out, "arc_width", g.arc_width[k]);
      put_int(out, "hiwidth", g.arc_hiwidth[k]);
      put_int(out, "font_size", g.arc_font_size[k]);
      put_real(out, "cost", g.cost[k]);
      put_real(out, "min_cap", g.min_cap[k]);
      put_real(out, "max_cap", g.max_cap[k]);
      put_real(out, "length", g.length[k]);
      put_real(out, "q_weight", g.q_weight[k]);
      put_real(out, "q_origin", g.q_origin[k]);
      put_real(out, "arc_weight", g.weight[k]);
    }
    out += "];\n";
  }
  out += "}\n";
  return out;
}

}  // namespace gfcli
