// DOT in: a Graphviz file read by Graphviz's own cgraph library.  A node's
// name is its attribute "name", else its xlabel (where the program's DOT
// export keeps names when it numbers the nodes), else its DOT id; an
// arc's name is its attribute "name", else its label.  The attributes take
// the shared names, and the export's own (color_index, arc_width,
// arc_weight, graph_type); "pos" places a node that has no x and y, with
// y turned over (Graphviz's y grows upwards, a .graph file's downwards).
#include <graphviz/cgraph.h>

#include <algorithm>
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

// What cgraph reports while it reads: each message with whether it is an
// error.  cgraph hands its messages to one function of the process, in
// pieces ("Error", ": ", the text), with nothing of the caller's: the
// messages of the read in progress on this thread are collected through a
// pointer that only a CgraphMessages object sets, for its lifetime.
struct CgraphMessage {
  bool error = false;
  std::string text;
};

thread_local std::vector<CgraphMessage> *collecting = nullptr;

int collect(char *piece) {
  if (collecting == nullptr) return 0;
  const std::string_view text = piece;
  if (text == "Error" || text == "Warning") {
    collecting->push_back({text == "Error", {}});
  } else if (!(text == ": " && !collecting->empty() && collecting->back().text.empty())) {
    if (collecting->empty()) collecting->push_back({});
    collecting->back().text += text;
  }
  return 0;
}

// While the object lives, cgraph's errors and warnings of this thread go
// to messages() instead of standard error.
class CgraphMessages {
 public:
  CgraphMessages() : level_(agseterr(AGWARN)), function_(agseterrf(collect)), outer_(collecting) {
    collecting = &messages_;
    agreseterrors();
  }
  ~CgraphMessages() {
    collecting = outer_;
    agseterrf(function_);
    agseterr(level_);
  }
  CgraphMessages(const CgraphMessages &) = delete;
  CgraphMessages &operator=(const CgraphMessages &) = delete;
  const std::vector<CgraphMessage> &messages() const { return messages_; }

 private:
  agerrlevel_t level_;
  agusererrf function_;
  std::vector<CgraphMessage> *outer_;
  std::vector<CgraphMessage> messages_;
};

// A message as one line: its lines joined, without the line end.
std::string one_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// A graph's DOT name; empty for an anonymous graph, which cgraph names
// "%" and its number.
std::string_view graph_name(Agraph_t *g) {
  const std::string_view name = agnameof(g);
  if (name.size() > 1 && name[0] == '%' && name.find_first_not_of("0123456789", 1) == std::string_view::npos) return {};
  return name;
}

// cgraph reads from this: the text, in blocks.
struct TextChannel {
  std::string_view text;
  std::size_t at = 0;
};

int read_channel(void *channel, char *into, int size) {
  auto *c = static_cast<TextChannel *>(channel);
  const std::size_t n = std::min(c->text.size() - c->at, static_cast<std::size_t>(std::max(size, 0)));
  std::copy_n(c->text.data() + c->at, n, into);
  c->at += n;
  return static_cast<int>(n);
}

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
    // Every graph of the file is read, so that cgraph's reader is at the
    // end of its input when it returns, and so that no graph is dropped
    // unsaid: a file of several is refused, unless --graph names the one to
    // read.
    std::unique_ptr<Agraph_t, GraphCloser> graph;
    {
      const CgraphMessages messages;
      Agiodisc_t io = {read_channel, AgIoDisc.putstr, AgIoDisc.flush};
      Agdisc_t discipline = {&AgMemDisc, &AgIdDisc, &io};
      TextChannel channel{text};
      long long graphs = 0;
      std::string names;  // of the graphs, quoted, for a message
      for (;;) {
        std::unique_ptr<Agraph_t, GraphCloser> next(agread(&channel, &discipline));
        if (!next) break;
        ++graphs;
        const std::string_view name = graph_name(next.get());
        names += (names.empty() ? "\"" : ", \"") + excerpt(name) + "\"";
        if (!graph && (options_.graph.empty() || name == options_.graph)) graph = std::move(next);
      }
      // An error is refused, and a warning that cgraph read the text other
      // than it is written ("badly delimited number": "2x" as "2" and "x");
      // the others are noted.
      for (const CgraphMessage &m : messages.messages()) {
        if (m.error || m.text.find("syntax ambiguity") != std::string::npos) {
          builder_.refuse(format(_("not a DOT file that Graphviz reads: %s"), excerpt(one_line(m.text)).c_str()));
        }
      }
      for (const CgraphMessage &m : messages.messages()) {
        builder_.note(format(_("Graphviz warns: %s"), excerpt(one_line(m.text)).c_str()));
      }
      if (graphs == 0) builder_.refuse(format(_("not a DOT file that Graphviz reads: %s"), _("no graph in it")));
      if (!graph) {
        builder_.refuse(format(_("the file holds no graph named \"%s\"; its graphs are %s"),
                               excerpt(options_.graph).c_str(), names.c_str()));
      }
      if (graphs > 1 && options_.graph.empty()) {
        builder_.refuse(format(_("the file holds %lld graphs (%s), and a .graph file holds one; --graph NAME reads "
                                 "the one of that name"),
                               graphs, names.c_str()));
      }
      if (graphs > 1) {
        builder_.note(format(_("the file holds %lld graphs (%s): only \"%s\" was read"), graphs, names.c_str(),
                             excerpt(options_.graph).c_str()));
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
