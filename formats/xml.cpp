#include "formats/xml.h"

#include <algorithm>

#include "client/printf.h"
#include "formats/messages.h"

namespace gfformats {
namespace {

// True when `text` holds a character reference to U+0000 ("&#0;", "&#x00;").
bool refers_to_nul(std::string_view text) {
  for (std::size_t at = text.find("&#"); at != std::string_view::npos; at = text.find("&#", at + 2)) {
    std::size_t i = at + 2;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) ++i;
    const std::size_t digits = i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i > digits && i < text.size() && text[i] == ';') return true;
  }
  return false;
}

}  // namespace

std::string load_xml(pugi::xml_document &document, std::string &text) {
  if (refers_to_nul(text)) return _("not a well-formed XML document: it refers to the character U+0000");
  // Text after the last markup, which pugixml drops in some forms (" x"):
  // looked for before the parse, which changes the text in place, and
  // reported after it, since in a document cut short it is no such text.
  const std::size_t last = text.rfind('>');
  std::size_t after = text.find_first_not_of(" \t\r\n", last == std::string::npos ? 0 : last + 1);
  if (last == std::string::npos || (after != std::string::npos && text[after] == '\0')) after = std::string::npos;
  // Parsed as a fragment, which keeps what stands beside the root element
  // (pugixml otherwise drops text there and takes a second root element
  // silently), so that the document can be refused for it as XML requires.
  const pugi::xml_parse_result parsed = document.load_buffer_inplace(
      text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_auto);
  if (!parsed) {
    return gfclient::format(_("not a well-formed XML document: %s at byte %lld"), parsed.description(),
                            static_cast<long long>(parsed.offset));
  }
  bool root = false;
  for (const pugi::xml_node node : document.children()) {
    const auto at = static_cast<long long>(node.offset_debug());
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      // The text's place is that of its first byte that is not white space.
      const std::string_view value = node.value();
      const std::size_t white = node.type() == pugi::node_pcdata ? value.find_first_not_of(" \t\r\n") : 0;
      return gfclient::format(_("not a well-formed XML document: text outside the root element at byte %lld"),
                              at + static_cast<long long>(white == std::string_view::npos ? 0 : white));
    }
    if (node.type() != pugi::node_element) continue;
    // An element's place is that of its name, one byte after its "<".
    if (root) return gfclient::format(_("not a well-formed XML document: a second root element at byte %lld"), at - 1);
    root = true;
  }
  if (!root) {
    return gfclient::format(_("not a well-formed XML document: %s at byte %lld"), "No document element found",
                            static_cast<long long>(text.size()));
  }
  if (after != std::string::npos) {
    return gfclient::format(_("not a well-formed XML document: text outside the root element at byte %lld"),
                            static_cast<long long>(after));
  }
  return {};
}

std::string_view local_name(const char *name) {
  const std::string_view whole(name);
  const std::size_t colon = whole.rfind(':');
  return colon == std::string_view::npos ? whole : whole.substr(colon + 1);
}

bool is_element(const pugi::xml_node &node, std::string_view name) {
  return node.type() == pugi::node_element && local_name(node.name()) == name;
}

void put_xml_escaped(std::string &out, std::string_view text, XmlEscapes escapes) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        if (escapes.apostrophe) {
          out += "&apos;";
          continue;
        }
        break;
      case '\t':
      case '\n':
      case '\r':
        if (escapes.white_space) {
          out += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
          continue;
        }
        break;
      default:
        break;
    }
    out += c;
  }
}

}  // namespace gfformats
