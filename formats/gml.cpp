// GML: "graph [ node [ id … label … ] edge [ source … target … ] ]" as
// NetworkX and igraph write it, read as a stream of tokens.
#include <charconv>
#include <cmath>

#include "client/printf.h"
#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/names.h"
#include "formats/reading.h"
#include "formats/text.h"
#include "formats/writing.h"

namespace gfformats {
namespace {

using gfcli::excerpt;
using gfclient::format;

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

struct Token {
  // The kind decides which field may be read. next() clears text but not integer or real, so those
  // two can still hold a value from an earlier token. A number also leaves its spelling in text.
  enum class Kind { key, integer, real, text, open, close, end } kind = Kind::end;
  std::string text;  // a key, or a string's decoded text
  long long integer = 0;
  double real = 0;
  long long line = 0;
};

// Takes an int because the scanner's peek gives a negative number at the end of the input, which
// falls outside these ranges.
bool key_start(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool key_char(int c) {
  return key_start(c) || (c >= '0' && c <= '9');
}
bool number_char(int c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

// "INF", "Inf", "NAN", "NaN", ... : the words GML writers use for the reals
// that are not finite.
std::optional<double> non_finite(std::string_view word) {
  // "inf" and "nan" have 3 letters and "infinity" has 8, so most other keys leave here before a
  // copy is made. The size test must stay in front of word[0], which an empty word does not have.
  if ((word.size() != 3 && word.size() != 8) ||
      (word[0] != 'i' && word[0] != 'I' && word[0] != 'n' && word[0] != 'N')) {
    return std::nullopt;
  }
  std::string lower;
  for (const char c : word) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (lower == "inf" || lower == "infinity") return HUGE_VAL;
  if (lower == "nan") return NAN;
  return std::nullopt;
}

class Tokens {
 public:
  Tokens(Scanner &scanner, Builder &builder) : in_(scanner), builder_(builder) {}

  // The next token, where a value stands: a word that names a real that is
  // not finite ("inf", "NaN", ...) is that real there, and a key anywhere
  // else.
  void next_value(Token &t) {
    next(t);
    if (t.kind != Token::Kind::key) return;
    if (const auto v = non_finite(t.text)) t.kind = Token::Kind::real, t.real = *v;
  }

  // The next token into `t`.
  void next(Token &t) {
    // Loops because a comment may be followed by more blanks or another comment. A "#" inside a
    // string never gets here, since string() consumes the whole string.
    for (;;) {
      int c = in_.peek();
      while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        in_.get();
        c = in_.peek();
      }
      if (c != '#') break;
      while (c >= 0 && c != '\n') c = (in_.get(), in_.peek());
    }
    // Taken once the blanks are behind, so it is the line on which the token starts, even when a
    // string runs over several lines.
    t.line = in_.line();
    t.text.clear();
    // The key test below has to come before the number test: "e" and "E" pass both, and "edge"
    // must become a key.
    const int c = in_.peek();
    if (c < 0) {
      t.kind = Token::Kind::end;
    } else if (c == '[' || c == ']') {
      in_.get();
      t.kind = c == '[' ? Token::Kind::open : Token::Kind::close;
    } else if (c == '"') {
      in_.get();
      string(t);
    } else if (key_start(c)) {
      while (key_char(in_.peek())) t.text += static_cast<char>(in_.get());
      t.kind = Token::Kind::key;
    } else if (number_char(c)) {
      number(t);
    } else {
      // refuse() must not return: no kind is set on this path, and other callers dereference a
      // pointer right after refusing a null one.
      builder_.refuse(Where{N_("line %lld"), t.line},
                      format(_("the character \"%s\" begins no GML key, number, string or list"),
                             gfcli::printable(std::string(1, static_cast<char>(c))).c_str()));
    }
  }

 private:
  // Takes the longest run of number characters first and judges it afterwards, so "2-3" is refused
  // as a whole and not split into two numbers.
  void number(Token &t) {
    while (number_char(in_.peek())) t.text += static_cast<char>(in_.get());
    // A sign before a word: "+INF", "-Inf", ...
    if ((t.text == "+" || t.text == "-") && key_start(in_.peek())) {
      // In "+INF" the run above stops after "+", because "I" is no number character, and the word
      // is collected here.
      std::string word;
      while (key_char(in_.peek())) word += static_cast<char>(in_.get());
      if (const auto v = non_finite(word)) {
        t.kind = Token::Kind::real;
        t.real = t.text == "-" ? -*v : *v;
        return;
      }
      // An unknown word joins its sign so that the message can quote both: "+foo" fails the two
      // conversions below and is refused there.
      t.text += word;
    }
    // A number run into a key ("2x") is no number, nor two tokens.
    if (key_char(in_.peek())) {
      while (key_char(in_.peek())) t.text += static_cast<char>(in_.get());
      builder_.refuse(Where{N_("line %lld"), t.line}, format(_("\"%s\" is not a number"), excerpt(t.text).c_str()));
    }
    // The text holds at least one character here, since next() calls this only when a number
    // character is waiting. The plus is stepped over because from_chars does not accept one.
    const char *first = t.text.data(), *last = first + t.text.size();
    if (*first == '+') ++first;
    if (t.text.find_first_of(".eE") == std::string::npos) {
      // An integer too large for long long fails here and goes on to be read as a real:
      // 9223372036854775808 becomes a real, while 9223372036854775807 stays an integer.
      const auto [end, error] = std::from_chars(first, last, t.integer);
      if (error == std::errc() && end == last) {
        t.kind = Token::Kind::integer;
        return;
      }
    }
    // The whole text has to be used up: "1.2.3" converts as 1.2 with ".3" left over and is
    // refused. So is a real out of range, such as "1e999".
    const auto [end, error] = std::from_chars(first, last, t.real);
    if (error != std::errc() || end != last) {
      builder_.refuse(Where{N_("line %lld"), t.line}, format(_("\"%s\" is not a number"), excerpt(t.text).c_str()));
    }
    t.kind = Token::Kind::real;
  }

  // A string after its opening quote, with its character references
  // decoded: "&#233;", "&#xe9;", "&amp;", "&quot;", "&lt;", "&gt;", "&apos;".
  void string(Token &t) {
    const long long line = t.line;
    for (;;) {
      const int c = in_.get();
      // Names the line of the opening quote, because by now the scanner stands at the end of the
      // file, perhaps far from the mistake.
      if (c < 0) builder_.refuse(Where{N_("line %lld"), line}, _("a string is not closed"));
      if (c == '"') break;
      if (c == '&') {
        reference(t.text, line);
        continue;
      }
      if (c == 0) builder_.refuse(Where{N_("line %lld"), in_.line()}, _("a string holds the character U+0000"));
      t.text += static_cast<char>(c);
    }
    t.kind = Token::Kind::text;
  }

  // Called with the "&" already consumed. Text that turns out to be no reference is put back as it
  // was: in "AT&T" the name is "T", no ";" follows, and "&T" is appended. Of a run longer than 12
  // characters, the rest is left for string() to read as plain text, so nothing is lost.
  void reference(std::string &out, long long line) {
    std::string name;
    while (name.size() < 12 && (key_char(in_.peek()) || in_.peek() == '#')) name += static_cast<char>(in_.get());
    if (in_.peek() != ';') {
      out += '&';
      out += name;
      return;
    }
    in_.get();
    static constexpr std::pair<std::string_view, char> named[] = {
        {"amp", '&'}, {"quot", '"'}, {"lt", '<'}, {"gt", '>'}, {"apos", '\''}};
    // The comparison minds case: "&AMP;" matches nothing here and is kept unchanged further down.
    for (const auto &[entity, c] : named) {
      if (name == entity) {
        out += c;
        return;
      }
    }
    unsigned long code = 0;
    bool ok = false;
    // For "&#xe9;" the name is "#xe9": the digits start at index 2 and are read in base 16, giving
    // 233. "&#233;" starts at index 1 in base 10 and gives the same. Trailing letters, as in
    // "#12a", leave ok false.
    if (name.size() > 1 && name[0] == '#') {
      const bool hex = name[1] == 'x' || name[1] == 'X';
      const char *first = name.data() + (hex ? 2 : 1), *last = name.data() + name.size();
      const auto [end, error] = std::from_chars(first, last, code, hex ? 16 : 10);
      ok = error == std::errc() && end == last && first != last;
    }
    if (!ok) {  // an entity we do not know stays as it is
      out += '&' + name + ';';
      return;
    }
    // Surrogates (0xD800 to 0xDFFF) and codes past 0x10FFFF have no UTF-8 form. Zero is refused
    // just as string() refuses the raw byte.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      builder_.refuse(
          Where{N_("line %lld"), line},
          format(_("the character reference \"&%s;\" names no character a name can hold"), excerpt(name).c_str()));
    }
    // UTF-8
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // 233 is 0xE9: its upper bits give 0xC0 | 3 = 0xC3 and its lower six give 0x80 | 0x29 =
      // 0xA9.
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  Scanner &in_;
  Builder &builder_;
};

// One key and its value inside a node or an edge, kept until the element
// ends (its id may come last).
struct Entry {
  std::string key;
  Token value;
};

// A bare word standing as a value arrives as a key token and falls under default, so "shape box"
// gives the text "box". Lists must be dealt with by the caller beforehand.
Value value_of(const Token &t) {
  switch (t.kind) {
    case Token::Kind::integer:
      return Value::of_integer(t.integer);
    case Token::Kind::real:
      return Value::of_real(t.real);
    default:
      return Value::of_text(t.text);
  }
}

// Ids are compared as text, so an id 7, a source "7" and a target 007 all come out as "7" and mean
// the same node.
std::string key_text(const Token &t) {
  if (t.kind == Token::Kind::integer) return std::to_string(t.integer);
  if (t.kind == Token::Kind::real) return gfcli::exact_real(t.real);
  return t.text;
}

// A recursive reader with one current token, t_. graph(), element(), graphics() and skip_list()
// are entered with t_ on the "[" of their list and return with t_ on the matching "]". Anything
// needed from a token must be copied before the next one is read.
class GmlReader {
 public:
  GmlReader(Input &input, const ReadOptions &options)
      : scanner_(input), builder_(input, options), tokens_(scanner_, builder_), rename_(options.rename) {}

  Imported read() {
    bool seen = false;
    for (;;) {
      tokens_.next(t_);
      if (t_.kind == Token::Kind::end) break;
      expect_key();
      const std::string key = t_.text;
      const long long line = t_.line;
      if (key == "graph") {
        if (seen) builder_.refuse(where(line), _("the file holds two graphs, and a .graph file holds one"));
        seen = true;
        tokens_.next(t_);
        if (t_.kind != Token::Kind::open) builder_.refuse(where(t_.line), _("\"graph\" is not followed by \"[\""));
        graph();
      } else {
        skip_value();  // Creator, Version, ...
      }
    }
    if (!seen) builder_.refuse(_("the file holds no \"graph [ … ]\""));
    return builder_.finish();
  }

 private:
  static Where where(long long line) { return Where{N_("line %lld"), line}; }

  // The other loops test for "]" themselves before they call this, so the message about a stray
  // "]" can only come from the top level in read().
  void expect_key() {
    if (t_.kind == Token::Kind::key) return;
    builder_.refuse(where(t_.line), t_.kind == Token::Kind::close ? _("a \"]\" closes no list")
                                                                  : _("a value stands where a key was expected"));
  }

  // Skips the value after a key; returns false when it was a list.
  bool skip_value() {
    tokens_.next_value(t_);
    if (t_.kind == Token::Kind::end) builder_.refuse(where(t_.line), _("the file ends after a key"));
    if (t_.kind == Token::Kind::close) builder_.refuse(where(t_.line), _("a key has no value"));
    if (t_.kind != Token::Kind::open) return true;
    skip_list();
    return false;
  }

  // A graph without "directed" is undirected, as GML has it.
  void graph() {
    const long long opened = t_.line;
    // "directed" may stand anywhere in the list, even after nodes and edges, so the default can be
    // given only once the list closes without it.
    bool kind_given = false;
    for (;;) {
      tokens_.next(t_);
      if (t_.kind == Token::Kind::close) {
        if (!kind_given) builder_.set_directed(false, where(opened));
        return;
      }
      if (t_.kind == Token::Kind::end) builder_.refuse(where(opened), _("the graph's list is not closed"));
      expect_key();
      const std::string key = t_.text;
      const long long line = t_.line;
      if (key == "node" || key == "edge") {
        tokens_.next(t_);
        if (t_.kind != Token::Kind::open) {
          builder_.refuse(where(line), format(_("\"%s\" is not followed by \"[\""), key.c_str()));
        }
        element(key == "node", line);
        continue;
      }
      tokens_.next_value(t_);
      if (t_.kind == Token::Kind::open) {
        skip_list();
        builder_.left_out(Domain::graph, key);
      } else if (t_.kind == Token::Kind::close || t_.kind == Token::Kind::end) {
        builder_.refuse(where(line), _("a key has no value"));
      } else if (key == "directed") {
        if (t_.kind != Token::Kind::integer) builder_.refuse(where(line), _("\"directed\" is not 0 or 1"));
        builder_.set_directed(t_.integer != 0, where(line));
        kind_given = true;
      } else if (key != "multigraph" && key != "label" && key != "name" && key != "id") {
        // The four keys excluded above are dropped without a word to the builder. "multigraph"
        // needs no storing, since write_gml works it out from the arcs.
        builder_.graph_value(without_underscores_of(Domain::graph, key), value_of(t_), where(line));
      }
    }
  }

  // Skips the rest of a list whose "[" was read last.
  void skip_list() {
    // Counts brackets in a loop instead of recursing, so deep nesting costs no stack. For "[ a [ b
    // 1 ] ]" depth goes 1, 2, 1, 0. A bracket within a string is part of a text token and does not
    // count.
    int depth = 1;
    const long long line = t_.line;
    while (depth > 0) {
      tokens_.next(t_);
      if (t_.kind == Token::Kind::end) builder_.refuse(where(line), _("a list is not closed"));
      if (t_.kind == Token::Kind::open) ++depth;
      if (t_.kind == Token::Kind::close) --depth;
    }
  }

  // A node's or an edge's list, after its "[".
  void element(bool node, long long line) {
    // entries_ is reused from one element to the next and never shrinks. Only the first count
    // entries belong to this element; those after them are leftovers, so count has to travel with
    // every lookup.
    std::size_t count = 0;
    const auto add = [&](std::string key) -> Entry & {
      if (entries_.size() <= count) entries_.emplace_back();
      Entry &e = entries_[count++];
      e.key = std::move(key);
      // Copies the current token, so add must be called while t_ is still the value of that key.
      e.value = t_;
      return e;
    };
    for (;;) {
      tokens_.next(t_);
      if (t_.kind == Token::Kind::close) break;
      if (t_.kind == Token::Kind::end) builder_.refuse(where(line), _("a list is not closed"));
      expect_key();
      std::string key = t_.text;
      tokens_.next_value(t_);
      if (t_.kind == Token::Kind::close || t_.kind == Token::Kind::end) {
        builder_.refuse(where(t_.line), _("a key has no value"));
      }
      if (t_.kind != Token::Kind::open) {
        add(std::move(key));
        continue;
      }
      if (node && key == "graphics") {
        graphics(add, line);
      } else {
        skip_list();
        // An edge's graphics are dropped without being reported; every other list skipped here is
        // reported as left out.
        if (node || key != "graphics") builder_.left_out(node ? Domain::node : Domain::arc, key);
      }
    }
    // Handed over only now that the list is complete, because the id, source or target may come
    // after the other keys.
    if (node) {
      end_node(count, line);
    } else {
      end_edge(count, line);
    }
  }

  // A node's graphics: x, y, w and fill stand for the node's own x, y,
  // diameter and fill where it has none.
  template <class Add>
  void graphics(Add &add, long long line) {
    for (;;) {
      tokens_.next(t_);
      if (t_.kind == Token::Kind::close) return;
      if (t_.kind == Token::Kind::end) builder_.refuse(where(line), _("a list is not closed"));
      expect_key();
      std::string key = t_.text;
      // The report carries the path, so a skipped "type" appears as "graphics.type".
      if (!skip_value_into(key, add)) builder_.left_out(Domain::node, "graphics." + key);
    }
  }

  // Returns false when the value was not kept, either because it is a list or because the key is
  // not one of the four used; the caller then reports it.
  template <class Add>
  bool skip_value_into(const std::string &key, Add &add) {
    tokens_.next_value(t_);
    if (t_.kind == Token::Kind::close || t_.kind == Token::Kind::end)
      builder_.refuse(where(t_.line), _("a key has no value"));
    if (t_.kind == Token::Kind::open) {
      skip_list();
      return false;
    }
    if (key == "x" || key == "y" || key == "w" || key == "fill") {
      // The leading space marks the entry as coming from graphics. No key from the file can begin
      // with one, so it cannot clash with the node's own "x".
      add(" graphics " + key);
      return true;
    }
    return false;
  }

  // The first entry wins when a key is repeated. The pointer stays good only until another entry
  // is added, which may move the vector.
  const Entry *find(std::size_t count, std::string_view key) const {
    for (std::size_t i = 0; i < count; ++i) {
      if (entries_[i].key == key) return &entries_[i];
    }
    return nullptr;
  }

  // The entry that names the node or edge, when its text is not UTF-8: it
  // is refused (the graph could not be exported to GML, JSON, GraphML or
  // GEXF again), or with --rename made UTF-8 into fitted_, which the caller
  // then gives as the name.  False when the name is UTF-8.
  bool not_utf8(const Entry *named, const char *kind, long long line) {
    // Only text can fail the check: integers, reals and bare words are made of ASCII characters.
    if (named == nullptr || named->value.kind != Token::Kind::text || gfcli::valid_utf8(named->value.text)) {
      return false;
    }
    if (!rename_) builder_.refuse(where(line), not_utf8_message(kind, named->value.text));
    // The next call that has to fit a name overwrites fitted_, so the caller must use it before
    // its element ends.
    fitted_ = utf8_fitted(named->value.text);
    builder_.renamed(named->value.text, fitted_);
    return true;
  }

  void end_node(std::size_t count, long long line) {
    const Entry *id = find(count, "id");
    if (id == nullptr) builder_.refuse(where(line), _("a node has no id"));
    builder_.begin_node(key_text(id->value), where(line));
    // The name is taken from "name", else "label", else the id; just the one chosen is checked for
    // UTF-8.
    const Entry *named = find(count, "name");
    if (named == nullptr) named = find(count, "label");
    if (named == nullptr) named = id;
    const Entry *refitted = not_utf8(named, "node", line) ? named : nullptr;
    // When the bad text came from the label or the id, its fitted form becomes the label. A bad
    // "name" is replaced at its own place in the loop below.
    if (refitted != nullptr && refitted->key != "name") builder_.node_label(fitted_);
    bool has[3] = {false, false, false};  // x, y, diameter of its own
    for (std::size_t i = 0; i < count; ++i) {
      const Entry &e = entries_[i];
      if (e.key == "id") continue;
      // Compares addresses, not keys, so that only the very entry that was refitted is replaced.
      // Its raw text must not reach the builder as well.
      if (&e == refitted) {
        if (e.key == "name") builder_.node_value("name", Value::of_text(fitted_));
        continue;
      }
      if (e.key == "label") {
        builder_.node_label(key_text(e.value));
        continue;
      }
      if (e.key.starts_with(' ')) continue;  // graphics, below
      const std::string_view name = without_underscores_of(Domain::node, e.key);
      if (name == "x") has[0] = true;
      if (name == "y") has[1] = true;
      if (name == "diameter") has[2] = true;
      builder_.node_value(name, value_of(e.value));
    }
    // A second pass, because the node's own x, y or diameter may come after its graphics and has
    // to win regardless of order.
    for (std::size_t i = 0; i < count; ++i) {
      const Entry &e = entries_[i];
      if (!e.key.starts_with(' ')) continue;
      // " graphics " is 10 characters long, so " graphics x" leaves "x". This must agree with the
      // prefix added in skip_value_into().
      const std::string_view key = std::string_view(e.key).substr(10);  // after " graphics "
      if (key == "x" && !has[0]) builder_.node_value("x", value_of(e.value));
      if (key == "y" && !has[1]) builder_.node_value("y", value_of(e.value));
      if (key == "w" && !has[2]) builder_.node_value("diameter", value_of(e.value));
      if (key == "fill" && find(count, "color") == nullptr) builder_.node_value("fill", value_of(e.value));
    }
    builder_.end_node();
  }

  void end_edge(std::size_t count, long long line) {
    const Entry *source = find(count, "source");
    const Entry *target = find(count, "target");
    if (source == nullptr) builder_.refuse(where(line), _("an edge has no source"));
    if (target == nullptr) builder_.refuse(where(line), _("an edge has no target"));
    builder_.begin_arc(key_text(source->value), key_text(target->value), where(line));
    const Entry *named = find(count, "name");
    if (named == nullptr) named = find(count, "label");
    const Entry *refitted = not_utf8(named, "arc", line) ? named : nullptr;
    for (std::size_t i = 0; i < count; ++i) {
      const Entry &e = entries_[i];
      if (e.key == "source" || e.key == "target") continue;
      if (&e == refitted) {
        // Given as "name" even if the text came from the label, as an arc without a name takes its
        // label for one.
        builder_.arc_value("name", Value::of_text(fitted_));
        continue;
      }
      // With a name present, the label is passed on below as an ordinary value called "label".
      if (e.key == "label" && find(count, "name") == nullptr) {
        builder_.arc_value("name", value_of(e.value));
        continue;
      }
      builder_.arc_value(without_underscores_of(Domain::arc, e.key), value_of(e.value));
    }
    builder_.end_arc();
  }

  // The order of these members matters: tokens_ keeps references to scanner_ and builder_, and
  // members are constructed in the order they are declared.
  Scanner scanner_;
  Builder builder_;
  Tokens tokens_;
  Token t_;
  std::vector<Entry> entries_;
  const bool rename_;
  std::string fitted_;  // a name made UTF-8
};

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// A string: ASCII only, with "&#N;" for every other character and for the
// double quote and the ampersand, as NetworkX writes and reads them.
void put_string(std::string &out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Printable ASCII passes unchanged, while control characters and DEL become references too: a
    // newline is written as "&#10;".
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '&') {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The name is valid UTF-8 (checked before): decode one character.
    std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte. For the bytes C3 A9 the length is 2 and
    // the mask 0x1F, leaving 3; the next line makes (3 << 6) | 0x29 = 233, written "&#233;".
    unsigned long code = length == 1 ? c : c & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += "&#" + std::to_string(code) + ';';
    i += length;
  }
  out += '"';
}

// A real as GML has it: with a decimal point (NetworkX reads a number
// without one as an integer), "+INF", "-INF" and "NAN" for the others.
void put_gml_real(std::string &out, double value) {
  if (std::isnan(value)) {
    out += "NAN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "+INF";
    return;
  }
  // out already holds earlier text, so the search for a point must begin where this number does.
  const std::size_t at = out.size();
  put_real(out, value);
  const std::string_view text = std::string_view(out).substr(at);
  if (text.find('.') != std::string_view::npos) return;
  const std::size_t e = text.find('e');
  // The ".0" goes before an exponent or at the end: "3" becomes "3.0" and "1e+20" becomes
  // "1.0e+20". The view text is not used after this, as the insertion may move the storage.
  out.insert(e == std::string_view::npos ? out.size() : at + e, ".0");
}

void put_key(std::string &out, const char *indent, std::string_view key) {
  out += indent;
  out += key;
  out += ' ';
}

// The fields of node or arc `k`, a line each, its fill, and the end of its
// list.
void put_fields(std::string &out, const Graph &g, Domain domain, std::size_t k) {
  for (const Attribute &a : fields(domain)) {
    put_key(out, "    ", a.name);
    // The kind selects which member pointer of the attribute is followed, to an integer or a real
    // column, and k indexes that column from 0.
    if (a.kind == Kind::integer) {
      put_int(out, (g.*a.ints)[k]);
    } else {
      put_gml_real(out, (g.*a.reals)[k]);
    }
    out += '\n';
  }
  // The fill is written between quotes as it is, without the escaping of put_string(). The closing
  // bracket ends the list that write_gml opened.
  out += "    fill \"";
  out += fill_of((domain == Domain::node ? g.node_color : g.arc_color)[k]);
  out += "\"\n  ]\n";
}

}  // namespace

std::vector<std::string> write_gml(const Graph &g, const WriteOptions &, Sink &sink) {
  // Has to come first: put_string() trusts the lead byte for the length and reads the following
  // bytes without a check, so a cut-off character would take it past the end of the name.
  check_names_utf8(g, "GML");
  Stream stream(sink);
  std::string &out = stream.text();
  out += "graph [\n";
  out += g.directed != 0 ? "  directed 1\n" : "  directed 0\n";
  if (has_parallel_arcs(g)) out += "  multigraph 1\n";
  // Starts at 1, so the first entry of graph_fields is not written by this loop; the order of that
  // table matters here.
  for (std::size_t i = 1; i < graph_fields.size(); ++i) {
    put_key(out, "  ", graph_fields[i].name);
    put_int(out, g.*graph_fields[i].graph_field);
    out += '\n';
  }
  for (std::size_t k = 0; k < g.node_name.size(); ++k) {
    out += "  node [\n    id ";
    // The id is the node's position counted from 0, so names need not be unique for the edges to
    // find their nodes.
    put_int(out, static_cast<long long>(k));
    out += "\n    label ";
    put_string(out, g.node_name[k]);
    out += "\n    name ";
    put_string(out, g.node_name[k]);
    out += '\n';
    put_fields(out, g, Domain::node, k);
    stream.flush_if_full();
  }
  for (std::size_t k = 0; k < g.arc_name.size(); ++k) {
    out += "  edge [\n    source ";
    // Tails and heads count nodes from 1 and the ids above from 0: a tail of 3 is written as
    // source 2.
    put_int(out, g.tail[k] - 1);
    out += "\n    target ";
    put_int(out, g.head[k] - 1);
    out += "\n    name ";
    put_string(out, g.arc_name[k]);
    out += '\n';
    put_fields(out, g, Domain::arc, k);
    // Flushing after each element keeps the buffer from growing with the whole graph.
    stream.flush_if_full();
  }
  out += "]\n";
  stream.close();
  return {};
}

Imported read_gml(Input &input, const ReadOptions &options) {
  return GmlReader(input, options).read();
}

}  // namespace gfformats
