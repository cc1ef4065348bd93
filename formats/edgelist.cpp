// Edge lists: a line "tail head" per arc, then nothing, a weight (igraph's
// NCOL), the Python dictionary that NetworkX's write_edgelist(data=True)
// writes ("{'weight': 1.5, 'name': 'a1'}"), or key=value pairs.  The nodes
// are the arcs' ends, in the order they first appear.
#include <charconv>
#include <cmath>

#include "formats/formats.h"
#include "formats/messages.h"
#include "formats/reading.h"
#include "formats/text.h"
#include "formats/writing.h"

namespace gfformats {
namespace {

using gfcli::excerpt;
using gfclient::format;

// The characters that part words on a line. '\r' is among them, so the carriage return of a CRLF
// line never becomes part of a name or a weight.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Reads one line at a time. read() takes the two node names off the front of the line, and the
// form of what remains decides which helper hands the arc's attributes to builder_. The helpers
// work on string_views into the current line and shorten them as they go, so no view may be kept
// past the next next_line().
class EdgeListReader {
 public:
  EdgeListReader(Input &input, const ReadOptions &options)
      : scanner_(input), builder_(input, options), line_limit_(options.max_whole_bytes) {}

  Imported read() {
    std::string line;
    while (next_line(line)) {
      // Set before any parsing, since every refusal in the helpers reports where_. line_ is
      // updated by the scanner and so counts comment and empty lines too.
      where_ = Where{N_("line %lld"), line_};
      std::string_view rest = line;
      if (const std::size_t hash = comment_start(rest); hash != std::string_view::npos) rest = rest.substr(0, hash);
      rest = gfcli::trim(rest);
      if (rest.empty()) continue;
      const std::string_view tail = word(rest);
      const std::string_view head = word(rest);
      if (head.empty()) builder_.refuse(where_, _("the line holds one node, and an arc needs two"));
      // The tail is looked up before the head, which gives the nodes their order: "b a" as the
      // first line makes b come before a.
      const int t = builder_.node_of(tail, where_);
      const int h = builder_.node_of(head, where_);
      builder_.begin_arc(t, h, where_);
      rest = gfcli::trim(rest);
      // The order of these tests matters. The brace is tested before "=", because a string inside
      // a dictionary may hold "=". A lone weight is what is left, so "a b 1.5 w=2" goes to
      // pairs(), which refuses "1.5".
      if (rest.empty()) {
      } else if (rest.front() == '{') {
        dictionary(rest);
      } else if (rest.find('=') != std::string_view::npos) {
        pairs(rest);
      } else {
        const std::string_view weight = word(rest);
        builder_.arc_value("weight", Value::of_text(weight));
        if (!gfcli::trim(rest).empty()) {
          builder_.refuse(where_, format(_("\"%s\" follows the arc's weight"), excerpt(gfcli::trim(rest)).c_str()));
        }
      }
      builder_.end_arc();
    }
    builder_.note(_("an edge list does not say whether the graph is directed: it was read as directed"));
    return builder_.finish();
  }

 private:
  // A line at a time, of at most the input limit (--max-size).
  bool next_line(std::string &line) { return scanner_.next_line(line, line_, line_limit_); }

  // Where a comment ("#" outside quotes) begins.
  static std::size_t comment_start(std::string_view text) {
    // The quote character now open, or 0 outside quotes. Inside quotes a backslash skips the next
    // character, so in {'name': 'it\'s #1'} the escaped quote does not end the string and the "#"
    // stays data.
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (quote != 0) {
        if (c == '\\') {
          ++i;
        } else if (c == quote) {
          quote = 0;
        }
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '#') {
        return i;
      }
    }
    return std::string_view::npos;
  }

  // Takes the next word off the front of rest and returns it, empty when only blanks are left.
  // With rest "a b 2" it returns "a" and leaves " b 2"; the blank before the next word is skipped
  // by the next call.
  static std::string_view word(std::string_view &rest) {
    std::size_t i = 0;
    while (i < rest.size() && blank(rest[i])) ++i;
    const std::size_t start = i;
    while (i < rest.size() && !blank(rest[i])) ++i;
    const std::string_view w = rest.substr(start, i - start);
    rest.remove_prefix(i);
    return w;
  }

  void skip_blanks(std::string_view &text) {
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  }

  // A Python string literal in ' or ", with its escapes.
  std::string python_string(std::string_view &text) {
    // The caller has checked that text starts with a quote. On return, text begins just after the
    // closing one.
    const char quote = text.front();
    text.remove_prefix(1);
    std::string out;
    for (;;) {
      // Here and below, the code relies on refuse() not returning: front() of an empty view is
      // undefined.
      if (text.empty()) builder_.refuse(where_, _("a string in the arc's data is not closed"));
      const char c = text.front();
      text.remove_prefix(1);
      if (c == quote) return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (text.empty()) builder_.refuse(where_, _("a string in the arc's data is not closed"));
      const char e = text.front();
      text.remove_prefix(1);
      switch (e) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'x': {
          unsigned v = 0;
          // The min keeps from_chars inside the text when fewer than two characters are left. It
          // also stops early at a character that is no hexadecimal digit, so the end is compared
          // as well: "\x4'" yields one digit and is refused.
          const auto [end, error] =
              std::from_chars(text.data(), text.data() + std::min<std::size_t>(2, text.size()), v, 16);
          if (error != std::errc() || end != text.data() + 2) {
            builder_.refuse(where_, _("a \\x escape in the arc's data is not two hexadecimal digits"));
          }
          out += static_cast<char>(v);
          text.remove_prefix(2);
          break;
        }
        default:
          out += e;
      }
    }
  }

  // {'key': value, ...} with strings, numbers, True and False as values.
  void dictionary(std::string_view text) {
    text.remove_prefix(1);
    skip_blanks(text);
    // finish_dictionary() expects text to be still at the "}", here for "{}" as well as at the end
    // of the loop.
    if (!text.empty() && text.front() == '}') return finish_dictionary(text);
    for (;;) {
      skip_blanks(text);
      if (text.empty() || (text.front() != '\'' && text.front() != '"')) {
        builder_.refuse(where_, _("the arc's data is not a dictionary of named values"));
      }
      const std::string key = python_string(text);
      skip_blanks(text);
      if (text.empty() || text.front() != ':')
        builder_.refuse(where_, _("the arc's data is not a dictionary of named values"));
      text.remove_prefix(1);
      skip_blanks(text);
      if (text.empty()) builder_.refuse(where_, _("the arc's data is not a dictionary of named values"));
      if (text.front() == '\'' || text.front() == '"') {
        const std::string value = python_string(text);
        builder_.arc_value(key, Value::of_text(value));
      } else {
        std::size_t n = 0;
        while (n < text.size() && text[n] != ',' && text[n] != '}' && !blank(text[n])) ++n;
        const std::string_view literal = text.substr(0, n);
        text.remove_prefix(n);
        if (literal == "True" || literal == "False") {
          builder_.arc_value(key, Value::of_truth(literal == "True"));
        } else if (gfcli::parse_real(literal) && literal.find_first_of("iInN") == std::string_view::npos) {
          // The test for the letters i and n turns away a bare inf or nan, whatever parse_real()
          // makes of it. The number is passed on as its text, not as the parsed double.
          builder_.arc_value(key, Value::of_text(literal));
        } else {
          builder_.refuse(where_, format(_("the value \"%s\" of \"%s\" is not a string, number or truth value"),
                                         excerpt(literal).c_str(), excerpt(key).c_str()));
        }
      }
      skip_blanks(text);
      if (!text.empty() && text.front() == ',') {
        text.remove_prefix(1);
        skip_blanks(text);
        // A comma before the closing brace is allowed, as in Python: "{'weight': 2,}" holds one
        // value.
        if (!text.empty() && text.front() == '}') break;
        continue;
      }
      break;
    }
    finish_dictionary(text);
  }

  void finish_dictionary(std::string_view text) {
    if (text.empty() || text.front() != '}') builder_.refuse(where_, _("the arc's data is not closed by \"}\""));
    text.remove_prefix(1);
    if (!gfcli::trim(text).empty()) builder_.refuse(where_, _("text follows the arc's data"));
  }

  void pairs(std::string_view text) {
    for (;;) {
      const std::string_view pair = word(text);
      if (pair.empty()) return;
      const std::size_t equals = pair.find('=');
      if (equals == std::string_view::npos || equals == 0) {
        builder_.refuse(where_, format(_("\"%s\" is not key=value"), excerpt(pair).c_str()));
      }
      // Split at the first "=", so "a=b=c" is the key "a" with the value "b=c", and "a=" has an
      // empty value. A value cannot hold blanks, since word() ends it there.
      builder_.arc_value(pair.substr(0, equals), Value::of_text(pair.substr(equals + 1)));
    }
  }

  Scanner scanner_;
  Builder builder_;
  std::size_t line_limit_;
  Where where_{};
  long long line_ = 0;
};

void put_python_string(std::string &out, std::string_view text) {
  out += '\'';
  for (const char c : text) {
    // Unsigned, because a plain char may be signed and the bytes of UTF-8 text would then be
    // negative and count as below 0x20.
    const auto u = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7F) {
      static constexpr char hex[] = "0123456789abcdef";
      // The two halves of the byte become two digits: 0x1F gives "\x1f". A line feed in a name is
      // escaped this way too, which keeps each arc on one line.
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '\'';
}

// A real as Python writes a float: with a decimal point.
void put_python_real(std::string &out, double value) {
  // The search starts at the number just added, as out already holds other text with dots in it.
  // "2" becomes "2.0", which Python reads as a float and not an int; a number with an exponent is
  // left alone. The value must be finite, which the caller tests.
  const std::size_t at = out.size();
  put_real(out, value);
  if (out.find_first_of(".e", at) == std::string::npos) out += ".0";
}

// Writes both formats: with dictionaries each arc carries its name and all of arc_fields, without
// them only its weight. The names are checked before the Stream is made, so a graph refused for
// its names puts nothing into the sink.
std::vector<std::string> edges(const Graph &g, bool dictionaries, Sink &sink) {
  check_names_utf8(g, dictionaries ? "edge list" : "NCOL");
  for (const std::string &name : g.node_name) {
    if (name.find('#') != std::string::npos) {
      throw Error(format(_("an edge list cannot hold the node name \"%s\": its readers take \"#\" as the start of a "
                           "comment"),
                         excerpt(name).c_str()));
    }
  }
  Stream stream(sink);
  std::string &out = stream.text();
  bool non_finite = false;
  for (std::size_t k = 0; k < g.arc_name.size(); ++k) {
    // tail and head hold node numbers that start at 1, hence the subtraction.
    out += g.node_name[static_cast<std::size_t>(g.tail[k] - 1)];
    out += ' ';
    out += g.node_name[static_cast<std::size_t>(g.head[k] - 1)];
    if (!dictionaries) {
      out += ' ';
      if (!put_finite_weight(out, g.weight[k])) non_finite = true;
      out += '\n';
      stream.flush_if_full();
      continue;
    }
    out += " {'name': ";
    put_python_string(out, g.arc_name[k]);
    for (const Attribute &a : arc_fields) {
      out += ", '";
      out += a.name;
      out += "': ";
      if (a.kind == Kind::integer) {
        put_int(out, (g.*a.ints)[k]);
      } else if (std::isfinite((g.*a.reals)[k])) {
        put_python_real(out, (g.*a.reals)[k]);
      } else {
        // A quoted string, since the reader above refuses a bare inf or nan in a dictionary.
        put_python_string(out, gfcli::exact_real((g.*a.reals)[k]));
        non_finite = true;
      }
    }
    // No fill: NetworkX's reader takes "#" as the start of a comment.
    out += "}\n";
    stream.flush_if_full();
  }
  stream.close();
  std::vector<std::string> notes;
  notes.push_back(dictionaries ? _("an edge list holds the arcs with every attribute; the nodes' attributes, "
                                   "nodes without arcs, whether the graph is directed and its defaults "
                                   "were left out")
                               : _("an NCOL file holds the arcs' ends and weights; every other attribute, "
                                   "nodes without arcs, whether the graph is directed and its defaults were "
                                   "left out"));
  if (non_finite) {
    notes.push_back(dictionaries ? _("reals that are not finite were written as strings")
                                 : _("weights that are not finite were written as 0"));
  }
  return notes;
}

}  // namespace

std::vector<std::string> write_edgelist(const Graph &g, const WriteOptions &, Sink &sink) {
  return edges(g, true, sink);
}
std::vector<std::string> write_ncol(const Graph &g, const WriteOptions &, Sink &sink) {
  return edges(g, false, sink);
}

Imported read_edgelist(Input &input, const ReadOptions &options) {
  return EdgeListReader(input, options).read();
}

}  // namespace gfformats
