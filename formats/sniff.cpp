/*
 * Guesses a format from the head of a file by trying one test after another, each a small parser
 * that shortens a view of the text until it succeeds or gives up. The tests decided by a first
 * character come first, then those that must read several words. Each test starts again from the
 * same text, so a failed one leaves nothing behind for the next. A head that ends inside a token
 * makes the test fail.
 */
#include "formats/sniff.h"

#include <algorithm>
#include <string>

namespace gfformats {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_name_char(char c) {
  // Bytes from 0x80 up count as part of a name, so UTF-8 names pass undecoded. Where char is
  // signed these bytes are negative, and without the cast the comparison would fail.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool starts_with_lower(std::string_view text, std::string_view prefix) {
  // Only `text` is lowered, so `prefix` must be given in lower case. The size test has to come
  // first, because std::equal is given no end for `text`.
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) { return p == lower(t); });
}

std::string_view skip_space(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  return text;
}

// `text` from the line after its first.
std::string_view next_line(std::string_view text) {
  const std::size_t end = text.find('\n');
  return end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
}

// White space and comments that begin with one of `line_comments` (to the
// end of the line) or, with `c_comments`, "//" and "/* */".
std::string_view skip_comments(std::string_view text, std::string_view line_comments, bool c_comments) {
  // Loops because a comment may be followed by white space or by another comment: with "#" and
  // `c_comments`, "# a\n // b\ngraph" becomes "graph".
  for (;;) {
    text = skip_space(text);
    if (!text.empty() && line_comments.find(text.front()) != std::string_view::npos) {
      text = next_line(text);
    } else if (c_comments && text.starts_with("//")) {
      text = next_line(text);
    } else if (c_comments && text.starts_with("/*")) {
      const std::size_t end = text.find("*/", 2);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    } else {
      return text;
    }
  }
}

// The name of an XML document's root element, without its prefix.
std::string_view xml_root(std::string_view text) {
  for (;;) {
    text = skip_space(text);
    if (!text.starts_with('<')) return {};
    std::string_view end = ">";
    if (text.starts_with("<?")) {
      end = "?>";
    } else if (text.starts_with("<!--")) {
      end = "-->";
    } else if (text.starts_with("<!")) {
      // A document type, perhaps with its internal subset.
      const std::size_t open = text.find_first_of("[>");
      // Declarations in the internal subset have ">" of their own, so when a "[" comes before the
      // first ">" the search is for "]>" instead.
      if (open != std::string_view::npos && text[open] == '[') end = "]>";
    } else {
      text.remove_prefix(1);
      std::size_t length = 0;
      while (length < text.size() && !is_space(text[length]) && text[length] != '>' && text[length] != '/') ++length;
      std::string_view name = text.substr(0, length);
      // "<g:graphml>" thus gives "graphml".
      if (const std::size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      return name;
    }
    const std::size_t at = text.find(end);
    if (at == std::string_view::npos) return {};
    text.remove_prefix(at + end.size());
  }
}

// DOT: [strict] (graph | digraph) [ID] "{".
bool is_dot(std::string_view text) {
  // Matches a whole word in any case: "graphs" is not "graph". On success the captured `text`
  // moves past the word and the comments after it; on failure it stays put, so another word can be
  // tried at the same place.
  const auto word = [&](std::string_view name) {
    if (!starts_with_lower(text, name) || (text.size() > name.size() && is_name_char(text[name.size()]))) return false;
    text = skip_comments(text.substr(name.size()), "#", true);
    return true;
  };
  // The result is dropped because the word is optional.
  word("strict");
  if (!word("digraph") && !word("graph")) return false;
  if (text.starts_with('{')) return true;
  // The graph's name: a word, a number or a quoted string.
  if (text.starts_with('"')) {
    const std::size_t end = text.find('"', 1);
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end + 1);
  } else {
    std::size_t length = 0;
    while (length < text.size() && (is_name_char(text[length]) || text[length] == '.' || text[length] == '-')) ++length;
    // GML's "graph [" fails here, since "[" begins no name, and is left for is_gml().
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return skip_comments(text, "#", true).starts_with('{');
}

// GML: key value pairs ending in "graph [", "#" comments between them.
bool is_gml(std::string_view text) {
  // Gives up after 16 pairs. For "Version 1 graph [" the first round passes "Version 1" and the
  // second finds the bracket.
  for (int pairs = 0; pairs < 16; ++pairs) {
    text = skip_comments(text, "#", false);
    std::size_t length = 0;
    while (length < text.size() && is_name_char(text[length])) ++length;
    if (length == 0) return false;
    const std::string_view key = text.substr(0, length);
    text = skip_comments(text.substr(length), "#", false);
    // The first "[" after a key decides, so a list under another key that comes before "graph"
    // makes this false.
    if (text.starts_with('[')) return key == "graph";
    // A value: a string or a number.
    if (text.starts_with('"')) {
      const std::size_t end = text.find('"', 1);
      if (end == std::string_view::npos) return false;
      text.remove_prefix(end + 1);
    } else {
      // An unquoted value is whatever stands before the next white space; that it is a number is
      // not checked.
      std::size_t number = 0;
      while (number < text.size() && !is_space(text[number])) ++number;
      if (number == 0) return false;
      text.remove_prefix(number);
    }
  }
  return false;
}

// A CSV header of arcs: source and target, or :START_ID and :END_ID.
bool is_csv(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  bool source = false, target = false;
  while (!line.empty()) {
    const std::size_t comma = line.find(',');
    std::string_view field = line.substr(0, comma);
    while (!field.empty() && is_space(field.back())) field.remove_suffix(1);
    field = skip_space(field);
    // The quotes go after the white space around the field, which would otherwise hide them.
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"') field = field.substr(1, field.size() - 2);
    std::string name;
    for (const char c : field) name += lower(c);
    if (name == "source" || name == ":start_id") source = true;
    if (name == "target" || name == ":end_id") target = true;
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  // Other columns and the order do not matter: "Weight,Target,SOURCE" passes.
  return source && target;
}

}  // namespace

std::string_view format_of_head(std::string_view head) {
  // The byte-order mark goes first, because skip_space() would stop at it.
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  const std::string_view text = skip_space(head);
  if (text.starts_with('<')) {
    const std::string_view root = xml_root(text);
    if (root == "graphml") return "graphml";
    if (root == "gexf") return "gexf";
    // A leading "<" settles that this is XML, so another root element gives no format and the
    // later tests are not tried.
    return {};
  }
  if (text.starts_with('{')) return "json";
  const std::string_view pajek = skip_comments(text, "%", false);
  for (const std::string_view keyword : {"*vertices", "*network", "*arcs", "*edges"}) {
    if (starts_with_lower(pajek, keyword)) return "pajek";
  }
  const std::string_view code = skip_comments(text, "#", true);
  // DOT and GML may both begin with "graph"; the "{" that is_dot() insists on tells them apart.
  if (is_dot(code)) return "dot";
  if (is_gml(skip_comments(text, "#", false))) return "gml";
  if (is_csv(text)) return "csv";
  return {};
}

}  // namespace gfformats
