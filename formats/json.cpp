// JSON node-link, the layout of NetworkX's node_link_data: "directed",
// "multigraph", "graph", "nodes" with their "id", and "links" (or
// "edges") with "source" and "target".  Parsed by simdjson's on-demand
// parser over the whole document, which is read into memory.
#include <simdjson.h>

#include <cmath>
#include <optional>

#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/reading.h"
#include "formats/text.h"
#include "formats/writing.h"

namespace gfformats {
namespace {

using gfcli::excerpt;
using gfclient::format;
namespace od = simdjson::ondemand;

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

struct Field {
  std::string_view key;
  Value value;
  std::string number;  // an id given as a number, as text
};

// The slot of the key met last at one place of a node or link: nodes and
// links mostly give their keys in one order, so a key is looked up once.
struct Cached {
  std::string key;
  int slot = -1;
};

class JsonReader {
 public:
  JsonReader(Input &input, const ReadOptions &options) : input_(input), options_(options), builder_(input, options) {}

  Imported read() {
    data_ = input_.rest_bytes(options_.max_whole_bytes, simdjson::SIMDJSON_PADDING);
    try {
      od::document doc = parser_.iterate(data_.data(), data_.size(), data_.capacity());
      od::object root = doc.get_object();
      bool nodes_seen = false, links_seen = false;
      for (od::field field : root) {
        const std::string_view key = field.unescaped_key();
        od::value value = field.value();
        if (key == "directed") {
          builder_.set_directed(value.get_bool(), Where{N_("the key \"directed\" at byte %lld"), offset(value)});
        } else if (key == "graph") {
          graph(value);
        } else if (key == "nodes") {
          nodes_seen = true;
          nodes(value);
        } else if (key == "links" || key == "edges") {
          if (links_seen) builder_.refuse(_("the document holds both \"links\" and \"edges\""));
          links_seen = true;
          links(value);
        } else if (key != "multigraph") {
          builder_.left_out(Domain::graph, key);
        }
      }
      if (!nodes_seen) builder_.refuse(_("the document holds no \"nodes\": it is not a node-link graph"));
      const char *after = nullptr;
      if (doc.current_location().get(after) == simdjson::SUCCESS) {
        builder_.refuse(_("not a valid node-link JSON document: text follows its end"));
      }
    } catch (const simdjson::simdjson_error &error) {
      builder_.refuse(format(_("not a valid node-link JSON document: %s"), error.what()));
    }
    return builder_.finish();
  }

 private:
  long long offset(od::value &value) {
    const char *at = nullptr;
    if (value.raw_json_token().data() != nullptr) at = value.raw_json_token().data();
    return at == nullptr ? 0 : static_cast<long long>(at - data_.data());
  }

  // A string's text without escapes, taken where it stands in the document,
  // or nothing when it holds an escape (it is then unescaped by simdjson,
  // into its own buffer).  `open` is the string's opening quote; the
  // document is valid UTF-8 and its strings closed, as simdjson's first pass
  // found.
  static std::optional<std::string_view> plain(const char *open) {
    const char *at = open + 1;
    while (*at != '"' && *at != '\\') ++at;
    if (*at == '\\') return std::nullopt;
    return std::string_view(open + 1, static_cast<std::size_t>(at - open - 1));
  }

  // A field's key, as plain() takes it where it can.
  static std::string_view key_of(od::field &field) {
    if (const auto text = plain(reinterpret_cast<const char *>(field.key().raw()) - 1)) return *text;
    return field.unescaped_key();
  }

  // A value that an attribute can take; false for objects, arrays and null.
  bool scalar(od::value &v, Field &f) {
    switch (v.type()) {
      case od::json_type::string:
        if (const auto text = plain(v.raw_json_token().data())) {
          f.value = Value::of_text(*text);
        } else {
          f.value = Value::of_text(v.get_string());
        }
        return true;
      case od::json_type::boolean:
        f.value = Value::of_truth(v.get_bool());
        return true;
      case od::json_type::number: {
        od::number n = v.get_number();
        if (n.is_int64()) {
          f.value = Value::of_integer(n.get_int64());
        } else if (n.is_uint64()) {
          f.value = Value::of_real(static_cast<double>(n.get_uint64()));
        } else {
          f.value = Value::of_real(n.get_double());
        }
        return true;
      }
      default:
        return false;
    }
  }

  void graph(od::value v) {
    for (od::field field : v.get_object()) {
      const std::string_view key = field.unescaped_key();
      od::value value = field.value();
      Field f;
      if (!scalar(value, f)) {
        builder_.left_out(Domain::graph, key);
        continue;
      }
      builder_.graph_value(key, f.value, Where{N_("the graph's attributes, byte %lld"), offset(value)});
    }
  }

  // The fields of one node or link, kept until its end: its id may come
  // last, as NetworkX writes it.  The first field of each of the keys that
  // name a node or a link's ends ("id", "source", "target") is marked as it
  // is met.
  std::size_t fields(od::value v, Domain domain) {
    std::size_t count = 0;
    id_ = source_ = target_ = 0;
    for (od::field field : v.get_object()) {
      if (fields_.size() <= count) fields_.emplace_back();
      Field &f = fields_[count];
      f.key = key_of(field);
      od::value value = field.value();
      if (!scalar(value, f)) {
        if (value.type() != od::json_type::null) builder_.left_out(domain, f.key);
        continue;
      }
      ++count;
      if (id_ == 0 && same_key(f.key, "id")) id_ = count;
      if (source_ == 0 && same_key(f.key, "source")) source_ = count;
      if (target_ == 0 && same_key(f.key, "target")) target_ = count;
    }
    return count;
  }

  // The field marked `mark`, or null.
  Field *marked(std::size_t mark) { return mark == 0 ? nullptr : &fields_[mark - 1]; }

  // An id as the key of a node: text as it is, a number as its decimal
  // form, so that the links' ends find it whichever way they give it.
  std::string_view key_of(Field &f, const Where &where) {
    switch (f.value.kind) {
      case Value::Kind::text:
        return f.value.text;
      case Value::Kind::integer:
        f.number = std::to_string(f.value.integer);
        return f.number;
      case Value::Kind::real:
        f.number = gfcli::exact_real(f.value.real);
        return f.number;
      case Value::Kind::truth:
        break;
    }
    builder_.refuse(where, _("an id is neither a string nor a number"));
  }

  // Keys are short: compared here, without a call of the C library.
  static bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  int slot_at(std::vector<Cached> &cache, std::size_t i, Domain domain) {
    if (cache.size() <= i) cache.resize(i + 1);
    Cached &c = cache[i];
    if (!same_key(c.key, fields_[i].key)) {
      c.key.assign(fields_[i].key);
      c.slot = Builder::slot(domain, c.key);
    }
    return c.slot;
  }

  void nodes(od::value v) {
    long long number = 0;
    for (od::value node : v.get_array()) {
      const Where where{N_("node %lld"), ++number};
      if (node.type() != od::json_type::object) builder_.refuse(where, _("a node is not an object"));
      const std::size_t count = fields(node, Domain::node);
      Field *id = marked(id_);
      if (id == nullptr) builder_.refuse(where, _("the node has no \"id\""));
      builder_.begin_node(key_of(*id, where), where);
      for (std::size_t i = 0; i < count; ++i) {
        if (&fields_[i] != id)
          builder_.node_slot_value(slot_at(node_slots_, i, Domain::node), fields_[i].key, fields_[i].value);
      }
      builder_.end_node();
    }
  }

  void links(od::value v) {
    long long number = 0;
    for (od::value link : v.get_array()) {
      const Where where{N_("link %lld"), ++number};
      if (link.type() != od::json_type::object) builder_.refuse(where, _("a link is not an object"));
      const std::size_t count = fields(link, Domain::arc);
      Field *source = marked(source_), *target = marked(target_);
      if (source == nullptr) builder_.refuse(where, _("the link has no \"source\""));
      if (target == nullptr) builder_.refuse(where, _("the link has no \"target\""));
      builder_.begin_arc(key_of(*source, where), key_of(*target, where), where);
      for (std::size_t i = 0; i < count; ++i) {
        Field &f = fields_[i];
        // NetworkX's keys of a multigraph's edges tell them apart, and the
        // arcs' own names do that here.
        if (&f == source || &f == target || same_key(f.key, "key")) continue;
        builder_.arc_slot_value(slot_at(arc_slots_, i, Domain::arc), f.key, f.value);
      }
      builder_.end_arc();
    }
  }

  Input &input_;
  const ReadOptions &options_;
  Builder builder_;
  Bytes data_;
  od::parser parser_;
  std::vector<Field> fields_;
  std::size_t id_ = 0, source_ = 0, target_ = 0;  // among the fields of the last element, from 1; 0: none
  std::vector<Cached> node_slots_, arc_slots_;
};

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void put_string(std::string &out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A real, or, for one that JSON cannot write as a number, the text that
// Python and JavaScript give it.
void put_json_real(std::string &out, double value) {
  if (std::isnan(value)) {
    out += "\"NaN\"";
  } else if (std::isinf(value)) {
    out += value < 0 ? "\"-Infinity\"" : "\"Infinity\"";
  } else {
    put_real(out, value);
  }
}

void put_member(std::string &out, std::string_view key) {
  out += ", \"";
  out += key;
  out += "\": ";
}

// The fields of node or arc `k`, its fill, and the end of its object.
void put_fields(std::string &out, const Graph &g, Domain domain, std::size_t k) {
  for (const Attribute &a : fields(domain)) {
    put_member(out, a.name);
    if (a.kind == Kind::integer) {
      put_int(out, (g.*a.ints)[k]);
    } else {
      put_json_real(out, (g.*a.reals)[k]);
    }
  }
  put_member(out, fill_attribute);
  put_string(out, fill_of((domain == Domain::node ? g.node_color : g.arc_color)[k]));
  out += '}';
}

}  // namespace

std::vector<std::string> write_json(const Graph &g, const WriteOptions &, Sink &sink) {
  check_names_utf8(g, "JSON");
  Stream stream(sink);
  std::string &out = stream.text();
  out += "{\"directed\": ";
  out += g.directed != 0 ? "true" : "false";
  out += ", \"multigraph\": ";
  out += has_parallel_arcs(g) ? "true" : "false";
  out += ", \"graph\": {\"name\": ";
  put_string(out, gfcli::valid_utf8(g.name) ? g.name : std::string());
  for (std::size_t i = 1; i < graph_fields.size(); ++i) {
    put_member(out, graph_fields[i].name);
    put_int(out, g.*graph_fields[i].graph_field);
  }
  out += "},\n\"nodes\": [";
  for (std::size_t k = 0; k < g.node_name.size(); ++k) {
    out += k == 0 ? "\n{\"id\": " : ",\n{\"id\": ";
    put_string(out, g.node_name[k]);
    out += ", \"name\": ";
    put_string(out, g.node_name[k]);
    put_fields(out, g, Domain::node, k);
    stream.flush_if_full();
  }
  out += "],\n\"links\": [";
  for (std::size_t k = 0; k < g.arc_name.size(); ++k) {
    out += k == 0 ? "\n{\"source\": " : ",\n{\"source\": ";
    put_string(out, g.node_name[static_cast<std::size_t>(g.tail[k] - 1)]);
    out += ", \"target\": ";
    put_string(out, g.node_name[static_cast<std::size_t>(g.head[k] - 1)]);
    out += ", \"name\": ";
    put_string(out, g.arc_name[k]);
    put_fields(out, g, Domain::arc, k);
    stream.flush_if_full();
  }
  out += "]}\n";
  stream.close();
  std::vector<std::string> notes;
  if (has_non_finite_reals(g)) {
    notes.push_back(
        _("reals that are not finite were written as the strings \"NaN\", \"Infinity\" and "
          "\"-Infinity\", which JSON numbers cannot be"));
  }
  return notes;
}

Imported read_json(Input &input, const ReadOptions &options) {
  return JsonReader(input, options).read();
}

}  // namespace gfformats
