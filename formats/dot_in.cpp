// DOT in: a Graphviz file read by Graphviz's own cgraph library.  A node's
// name is its attribute "name", else its xlabel (where the program's DOT
// export keeps names when it numbers the nodes), else its DOT id; an
// arc's name is its attribute "name", else its label.  The attributes take
// the shared names, and the export's own (color_index, arc_width,
// arc_weight, graph_type); "pos" places a node that has no x and y, with
// y turned over (Graphviz's y grows upwards, a .graph file's downwards).
#include <graphviz/cgraph.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/reading.h"
#include "formats/text.h"

namespace gfformats {
namespace {

using gfcli::excerpt;
using gfclient::format;

struct GraphCloser {
  void operator()(Agraph_t *g) const { agclose(g); }
};

// cgraph prints its errors unless told otherwise: while the object lives
// they are kept for aglasterr() instead.
class QuietErrors {
 public:
  QuietErrors() : level_(agseterr(AGMAX)) {}
  ~QuietErrors() { agseterr(level_); }
  QuietErrors(const QuietErrors &) = delete;
  QuietErrors &operator=(const QuietErrors &) = delete;

 private:
  agerrlevel_t level_;
};

// Graphviz's own attributes that say how a file is drawn, which a .graph
// file holds in its own fields or not at all: read without a note.
bool drawing_attribute(std::string_view name) {
  static constexpr std::string_view names[] = {
      "pos",      "width",     "height",    "penwidth",    "fillcolor",   "color",       "fontsize",
      "fontname", "shape",     "style",     "label",       "xlabel",      "fixedsize",   "fontcolor",
      "bgcolor",  "dpi",       "pad",       "outputorder", "forcelabels", "layout",      "splines",
      "overlap",  "arrowhead", "arrowsize", "dir",         "size",        "ratio",       "rankdir",
      "bb",       "lp",        "xlp",       "lwidth",      "lheight",     "_draw_",      "_ldraw_",
      "_hdraw_",  "_tdraw_",   "_hldraw_",  "_tldraw_",    "margin",      "peripheries", "weight",
  };
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

// The shared name of an attribute of the program's DOT export, or of the
// vocabulary itself.
std::string_view shared_name(std::string_view name) {
  if (name == "color_index") return "color";
  if (name == "arc_width") return "width";
  if (name == "arc_weight") return "weight";
  return name;
}

// A label's text as a name: Graphviz reads "\\\\" in a label as one
// backslash and "&amp;" as one ampersand, and the program's export writes
// them so.
std::string label_text(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '\\' && i + 1 < label.size() && label[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (label.substr(i, 5) == "&amp;") {
      out += '&';
      i += 4;
    } else {
      out += label[i];
    }
  }
  return out;
}

class DotReader {
 public:
  DotReader(Input &input, const ReadOptions &options) : input_(input), options_(options), builder_(input, options) {}

  Imported read() {
    const std::string text = input_.rest(options_.max_whole_bytes);
    if (text.find('\0') != std::string::npos) builder_.refuse(_("not a DOT file: it holds the byte 0"));
    std::unique_ptr<Agraph_t, GraphCloser> graph;
    {
      const QuietErrors quiet;
      agreseterrors();
      graph.reset(agmemread(text.c_str()));
      if (!graph) {
        // This Graphviz hands the last message out in a block of its own.
        char *why = agerrors() > 0 ? aglasterr() : nullptr;
        std::string reason = why != nullptr ? std::string(why) : std::string(_("no graph in it"));
        std::free(why);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
        builder_.refuse(format(_("not a DOT file that Graphviz reads: %s"), excerpt(reason).c_str()));
      }
    }
    Agraph_t *g = graph.get();
    builder_.set_directed(agisdirected(g) != 0, Where{N_("line %lld"), 1});

    // The graph's attributes: those of the root graph's own.
    for (Agsym_t *sym = agnxtattr(g, AGRAPH, nullptr); sym != nullptr; sym = agnxtattr(g, AGRAPH, sym)) {
      const std::string_view name = shared_name(sym->name);
      const char *value = agxget(g, sym);
      if (value == nullptr || *value == '\0' || drawing_attribute(sym->name)) continue;
      builder_.graph_value(name, Value::of_text(value), Where{N_("the graph, attribute %lld"), sym->id + 1});
    }

    std::vector<Agsym_t *> node_attributes;
    for (Agsym_t *sym = agnxtattr(g, AGNODE, nullptr); sym != nullptr; sym = agnxtattr(g, AGNODE, sym)) {
      node_attributes.push_back(sym);
    }
    const auto attribute = [](void *object, std::vector<Agsym_t *> &symbols, std::string_view name) -> const char * {
      for (Agsym_t *sym : symbols) {
        if (name == sym->name) {
          const char *value = agxget(object, sym);
          return value != nullptr && *value != '\0' ? value : nullptr;
        }
      }
      return nullptr;
    };
    long long number = 0;
    for (Agnode_t *n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
      const Where where{N_("node %lld"), ++number};
      builder_.begin_node(agnameof(n), where);
      if (const char *xlabel = attribute(n, node_attributes, "xlabel")) builder_.node_label(label_text(xlabel));
      bool has_x = false, has_y = false;
      const bool own_color = attribute(n, node_attributes, "color_index") != nullptr;
      for (Agsym_t *sym : node_attributes) {
        const char *value = agxget(n, sym);
        if (value == nullptr || *value == '\0') continue;
        if (std::string_view(sym->name) == "color" && !own_color && gfcli::parse_integer(value)) {
          builder_.node_value("color", Value::of_text(value));  // a colour number, as igraph writes it
          continue;
        }
        if (drawing_attribute(sym->name)) continue;
        const std::string_view name = shared_name(sym->name);
        if (name == "x") has_x = true;
        if (name == "y") has_y = true;
        builder_.node_value(name, Value::of_text(value));
      }
      if (const char *pos = attribute(n, node_attributes, "pos"); pos != nullptr && !(has_x && has_y)) {
        position(pos, has_x, has_y, where);
      }
      builder_.end_node();
    }

    std::vector<Agsym_t *> edge_attributes;
    for (Agsym_t *sym = agnxtattr(g, AGEDGE, nullptr); sym != nullptr; sym = agnxtattr(g, AGEDGE, sym)) {
      edge_attributes.push_back(sym);
    }
    // The edges in the order of the file, which is cgraph's sequence.
    std::vector<Agedge_t *> edges;
    for (Agnode_t *n = agfstnode(g); n != nullptr; n = agnxtnode(g, n)) {
      for (Agedge_t *e = agfstout(g, n); e != nullptr; e = agnxtout(g, e)) edges.push_back(e);
    }
    std::sort(edges.begin(), edges.end(), [](Agedge_t *a, Agedge_t *b) { return AGSEQ(a) < AGSEQ(b); });
    number = 0;
    for (Agedge_t *e : edges) {
      const Where where{N_("edge %lld"), ++number};
      builder_.begin_arc(agnameof(agtail(e)), agnameof(aghead(e)), where);
      bool named = false, weighted = false, own_color = false, own_width = false;
      for (Agsym_t *sym : edge_attributes) {
        const char *value = agxget(e, sym);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view own = sym->name;
        if (own == "name") named = true;
        if (own == "arc_weight") weighted = true;
        if (own == "color_index") own_color = true;
        if (own == "arc_width") own_width = true;
      }
      for (Agsym_t *sym : edge_attributes) {
        const char *value = agxget(e, sym);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view own = sym->name;
        if (own == "label" && !named) {
          builder_.arc_value("name", Value::of_text(label_text(value)));
          continue;
        }
        // Graphviz's weight is the arc's weight unless the export's own
        // arc_weight is there.
        if (own == "weight" && !weighted) {
          builder_.arc_value("weight", Value::of_text(value));
          continue;
        }
        // A colour or width that is a whole number is the arc's own, as
        // igraph writes them, unless the export's own names are there.
        if (((own == "color" && !own_color) || (own == "width" && !own_width)) && gfcli::parse_integer(value)) {
          builder_.arc_value(own, Value::of_text(value));
          continue;
        }
        if (drawing_attribute(own) || own == "key") continue;
        builder_.arc_value(shared_name(own), Value::of_text(value));
      }
      builder_.end_arc();
    }
    return builder_.finish();
  }

 private:
  // "x,y" or "x,y!" (Graphviz's points, y upwards).
  void position(std::string_view pos, bool has_x, bool has_y, const Where &where) {
    if (!pos.empty() && pos.back() == '!') pos.remove_suffix(1);
    const std::size_t comma = pos.find(',');
    const auto x = comma == std::string_view::npos ? std::nullopt : gfcli::parse_real(pos.substr(0, comma));
    const auto y = comma == std::string_view::npos ? std::nullopt : gfcli::parse_real(pos.substr(comma + 1));
    if (!x || !y) builder_.refuse(where, format(_("the pos \"%s\" is not \"x,y\""), excerpt(pos).c_str()));
    if (!has_x) builder_.node_value("x", Value::of_real(*x));
    if (!has_y) builder_.node_value("y", Value::of_real(-*y));
  }

  Input &input_;
  const ReadOptions &options_;
  Builder builder_;
};

}  // namespace

Imported read_dot(Input &input, const ReadOptions &options) {
  return DotReader(input, options).read();
}

}  // namespace gfformats
