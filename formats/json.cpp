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

bool json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the value that begins at `at` ends, or null when a string in it is
// not closed (`open` is then its opening quote) or it ends early: for the
// reasons simdjson gives without a place.  `end` is the document's end.
const char *value_end(const char *at, const char *end, const char *&open) {
  int depth = 0;
  while (at < end) {
    const char c = *at++;
    if (c == '"') {
      open = at - 1;
      while (at < end && *at != '"') at += *at == '\\' && end - at > 1 ? 2 : 1;
      if (at >= end) return nullptr;
      ++at;
      if (depth == 0) return at;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth <= 0) return at;
    } else if (depth == 0 && !json_space(c)) {
      while (at < end && !json_space(*at)) ++at;
      return at;
    }
  }
  return nullptr;
}

// The offset of the first byte of `text` that is not part of well-formed
// UTF-8: whole blocks are checked first, each cut where a character
// begins, then the first bad one a character at a time.
std::size_t first_bad_utf8(std::string_view text) {
  constexpr std::size_t block = std::size_t{1} << 16;
  std::size_t at = 0;
  while (text.size() - at > block) {
    std::size_t cut = at + block;
    while (cut > at && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    if (cut == at || !gfcli::valid_utf8(text.substr(at, cut - at))) break;
    at = cut;
  }
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (at + n > text.size() || !gfcli::valid_utf8(text.substr(at, n))) return at;
    at += n;
  }
  return at;
}

class JsonReader {
 public:
  JsonReader(Input &input, const ReadOptions &options) : input_(input), options_(options), builder_(input, options) {}

  Imported read() {
    data_ = input_.rest_bytes(options_.max_whole_bytes, simdjson::SIMDJSON_PADDING);
    bool started = false;
    try {
      doc_ = parser_.iterate(data_.data(), data_.size(), data_.capacity());
      started = true;
      document();
    } catch (const simdjson::simdjson_error &error) {
      refuse_document(error.error(), started);
    }
    Imported imported = builder_.finish();
    if (!multigraph_ && has_parallel_arcs(imported.graph)) {
      imported.notes.push_back(
          _("the document says \"multigraph\": false, yet links join the same nodes: they were kept as parallel "
            "arcs, which NetworkX would merge into one edge"));
    }
    return imported;
  }

 private:
  void document() {
    if (doc_.type() != od::json_type::object) {
      builder_.refuse(_("the document is not a JSON object: it is not a node-link graph"));
    }
    od::object root = doc_.get_object();
    bool nodes_seen = false, links_seen = false, directed_seen = false, multigraph_seen = false;
    std::vector<std::string_view> keys;
    for (od::field field : root) {
      const std::string_view key = field.unescaped_key();
      od::value value = field.value();
      last_ = value.raw_json_token().data();
      once(keys, key, at(value));
      if (key == "directed") {
        directed_seen = true;
        builder_.set_directed(truth(value, "directed"), at(value));
      } else if (key == "multigraph") {
        multigraph_seen = true;
        multigraph_ = truth(value, "multigraph");
      } else if (key == "graph") {
        const od::json_type type = value.type();
        if (type != od::json_type::object && type != od::json_type::array) {
          builder_.refuse(at(value), _("\"graph\" is neither an object nor a list of [key, value] pairs"));
        }
        graph(value);
      } else if (key == "nodes") {
        nodes_seen = true;
        list(value, key);
        nodes(value);
      } else if (key == "links" || key == "edges") {
        if (links_seen) builder_.refuse(at(value), _("the document holds both \"links\" and \"edges\""));
        links_seen = true;
        list(value, key);
        links(value);
      } else {
        builder_.left_out(Domain::graph, key);
      }
    }
    const char *after = nullptr;
    if (doc_.current_location().get(after) == simdjson::SUCCESS) {
      builder_.refuse(Where{N_("byte %lld"), offset(after)},
                      _("not a valid node-link JSON document: text follows its end"));
    }
    if (!nodes_seen) builder_.refuse(_("the document holds no \"nodes\": it is not a node-link graph"));
    // NetworkX's node_link_graph takes a document that does not say as
    // undirected and as a multigraph (parallel links are kept, which they
    // are here in any case).
    std::string defaults;
    if (!directed_seen && !type_given_) {
      builder_.set_directed(false, Where{N_("byte %lld"), 0});
      defaults = "\"directed\": false";
    }
    if (!multigraph_seen) defaults += defaults.empty() ? "\"multigraph\": true" : ", \"multigraph\": true";
    if (!defaults.empty())
      builder_.note(format(_("keys the document does not give took NetworkX's defaults: %s"), defaults.c_str()));
    if (unnumbered_ > 0) {
      builder_.note(
          format(_("%lld nodes had no \"id\" and were numbered by their place from 0, as NetworkX numbers them"),
                 unnumbered_));
    }
  }

  // A refusal of what simdjson found, with the byte it found it at.
  [[noreturn]] void refuse_document(simdjson::error_code code, bool started) {
    const char *begin = data_.data(), *end = begin + data_.size();
    const char *place = nullptr;
    if (code == simdjson::UTF8_ERROR) {
      place = begin + first_bad_utf8(std::string_view(begin, data_.size()));
    } else if (code == simdjson::UNCLOSED_STRING || code == simdjson::INCOMPLETE_ARRAY_OR_OBJECT ||
               code == simdjson::TAPE_ERROR) {
      // Text after the document's value, or a string not closed: found by
      // walking the value.
      const char *at = begin;
      while (at < end && json_space(*at)) ++at;
      const char *open = nullptr;
      const char *after = value_end(at, end, open);
      while (after != nullptr && after < end && json_space(*after)) ++after;
      if (after != nullptr && after < end) {
        builder_.refuse(Where{N_("byte %lld"), after - begin},
                        _("not a valid node-link JSON document: text follows its end"));
      }
      if (code == simdjson::UNCLOSED_STRING) place = open;
    }
    if (place == nullptr && started) {
      const char *location = nullptr;
      if (doc_.current_location().get(location) == simdjson::SUCCESS) place = location;
    }
    if (place == nullptr) place = last_;
    const std::string why = format(_("not a valid node-link JSON document: %s"), simdjson::error_message(code));
    if (place == nullptr) builder_.refuse(why);
    builder_.refuse(Where{N_("byte %lld"), place - begin}, why);
  }

  void list(od::value &value, std::string_view key) {
    if (value.type() != od::json_type::array) {
      builder_.refuse(at(value), format(_("\"%s\" is not a list"), std::string(key).c_str()));
    }
  }

  bool truth(od::value &value, const char *key) {
    bool truth = false;
    if (value.get_bool().get(truth) != simdjson::SUCCESS) {
      builder_.refuse(at(value), format(_("\"%s\" is neither true nor false"), key));
    }
    return truth;
  }

  long long offset(const char *at) const { return at == nullptr ? 0 : static_cast<long long>(at - data_.data()); }
  long long offset(od::value &value) { return offset(value.raw_json_token().data()); }
  Where at(od::value &value) { return Where{N_("byte %lld"), offset(value)}; }

  // Refuses a key given twice in one object: NetworkX takes the last, a
  // reader of the first would read another graph.
  void once(std::vector<std::string_view> &keys, std::string_view key, const Where &where) {
    for (const std::string_view k : keys) {
      if (same_key(k, key)) builder_.refuse(where, format(_("the key \"%s\" is given twice"), excerpt(key).c_str()));
    }
    keys.push_back(key);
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
  // An integer too large for 64 bits is a real, as Python reads it.
  bool scalar(od::value &v, Field &f, const Where &where) {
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
        od::number n;
        if (v.get_number().get(n) == simdjson::SUCCESS) {
          if (n.is_int64()) {
            f.value = Value::of_integer(n.get_int64());
          } else if (n.is_uint64()) {
            f.value = Value::of_real(static_cast<double>(n.get_uint64()));
          } else {
            f.value = Value::of_real(n.get_double());
          }
          return true;
        }
        double real = 0;
        if (v.get_double().get(real) != simdjson::SUCCESS) {
          builder_.refuse(where, format(_("the number %s is not one a 64-bit real can hold"),
                                        excerpt(gfcli::trim(v.raw_json_token())).c_str()));
        }
        f.value = Value::of_real(real);
        return true;
      }
      default:
        return false;
    }
  }

  // An array or an object given for a key that the graph holds as a
  // number or a string is refused; for any other key it is left out.
  void not_scalar(od::value &v, std::string_view key, bool ours, Domain domain, const Where &where) {
    if (v.type() == od::json_type::null) return;
    if (ours) {
      builder_.refuse(where, format(_("the value of \"%s\" is an array or an object, and it must be a number or a "
                                      "string"),
                                    excerpt(key).c_str()));
    }
    builder_.left_out(domain, key);
  }

  static bool graph_field(std::string_view key) {
    if (key == "directed") return true;
    for (const Attribute &a : graph_fields) {
      if (a.name == key) return true;
    }
    return false;
  }

  // The graph's attributes: an object, or, as NetworkX 1.x writes them, a
  // list of [key, value] pairs.
  void graph(od::value v) {
    std::vector<std::string_view> keys;
    const auto one = [&](std::string_view key, od::value value) {
      last_ = value.raw_json_token().data();
      const Where where{N_("the graph's attributes, byte %lld"), offset(value)};
      once(keys, key, where);
      Field f;
      if (!scalar(value, f, where)) return not_scalar(value, key, graph_field(key), Domain::graph, where);
      if (key == "directed" || key == graph_fields[0].name) type_given_ = true;
      builder_.graph_value(key, f.value, where);
    };
    if (v.type() == od::json_type::array) {
      for (od::value pair : v.get_array()) {
        const Where where{N_("the graph's attributes, byte %lld"), offset(pair)};
        if (pair.type() != od::json_type::array)
          builder_.refuse(where, _("a graph attribute is not a [key, value] pair"));
        od::array items = pair.get_array();
        auto item = items.begin();
        if (item == items.end()) builder_.refuse(where, _("a graph attribute is not a [key, value] pair"));
        od::value first = *item;
        if (first.type() != od::json_type::string)
          builder_.refuse(where, _("a graph attribute is not a [key, value] pair"));
        const std::string_view key = first.get_string();
        if (++item == items.end()) builder_.refuse(where, _("a graph attribute is not a [key, value] pair"));
        one(key, *item);
        if (++item != items.end()) builder_.refuse(where, _("a graph attribute is not a [key, value] pair"));
      }
      return;
    }
    for (od::field field : v.get_object()) one(field.unescaped_key(), field.value());
  }

  // The fields of one node or link, kept until its end: its id may come
  // last, as NetworkX writes it.  The first field of each of the keys that
  // name a node or a link's ends ("id", "source", "target") is marked as it
  // is met.  A key given twice is refused: elements mostly give their keys
  // in the order of the one before, and only a key out of that order is
  // compared with the others.
  std::size_t fields(od::value v, Domain domain, const Where &where) {
    std::size_t count = 0, keys = 0;
    bool same = true;  // the keys so far are those of the element before
    id_ = source_ = target_ = 0;
    for (od::field field : v.get_object()) {
      const std::string_view key = key_of(field);
      same = same && keys < keys_.size() && same_key(keys_[keys], key);
      if (!same) {
        for (std::size_t i = 0; i < keys; ++i) {
          if (same_key(keys_[i], key)) {
            builder_.refuse(where, format(_("the key \"%s\" is given twice"), excerpt(key).c_str()));
          }
        }
        if (keys_.size() <= keys) keys_.resize(keys + 1);
        keys_[keys] = key;
      }
      ++keys;
      if (fields_.size() <= count) fields_.emplace_back();
      Field &f = fields_[count];
      f.key = key;
      od::value value = field.value();
      if (!scalar(value, f, where)) {
        const bool ours = Builder::slot(domain, key) >= 0 || same_key(key, domain == Domain::node ? "id" : "source") ||
                          (domain != Domain::node && same_key(key, "target"));
        not_scalar(value, key, ours, domain, where);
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

  // Nodes without an "id" are numbered by their place in the list, from 0,
  // as NetworkX numbers them (D3's documents give none, and their links
  // name nodes by that number).
  void nodes(od::value v) {
    long long place = 0;
    for (od::value node : v.get_array()) {
      last_ = node.raw_json_token().data();
      const Where where{N_("the node at byte %lld"), offset(node)};
      if (node.type() != od::json_type::object) builder_.refuse(where, _("a node is not an object"));
      const std::size_t count = fields(node, Domain::node, where);
      Field *id = marked(id_);
      if (id == nullptr) {
        number_ = std::to_string(place);
        ++unnumbered_;
        builder_.begin_node(number_, where);
      } else {
        builder_.begin_node(key_of(*id, where), where);
      }
      ++place;
      for (std::size_t i = 0; i < count; ++i) {
        if (&fields_[i] != id)
          builder_.node_slot_value(slot_at(node_slots_, i, Domain::node), fields_[i].key, fields_[i].value);
      }
      builder_.end_node();
    }
  }

  void links(od::value v) {
    for (od::value link : v.get_array()) {
      last_ = link.raw_json_token().data();
      const Where where{N_("the link at byte %lld"), offset(link)};
      if (link.type() != od::json_type::object) builder_.refuse(where, _("a link is not an object"));
      const std::size_t count = fields(link, Domain::arc, where);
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
  od::document doc_;
  const char *last_ = nullptr;  // the start of the value read last, for a reason simdjson gives without a place
  std::vector<Field> fields_;
  std::vector<std::string_view> keys_;            // of the element read last, in its order
  std::size_t id_ = 0, source_ = 0, target_ = 0;  // among the fields of the last element, from 1; 0: none
  std::vector<Cached> node_slots_, arc_slots_;
  std::string number_;  // the id of a node without one
  long long unnumbered_ = 0;
  bool type_given_ = false;  // the graph's attributes give its type
  bool multigraph_ = true;   // as the document says, or NetworkX's default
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

std::vector<std::string> write_json(const Graph &g, const WriteOptions &options, Sink &sink) {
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
  out += options.json_edges ? "],\n\"edges\": [" : "],\n\"links\": [";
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
