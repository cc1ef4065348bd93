/*
 * Checks and rewrites byte strings that may not be UTF-8, and converts numbers without regard to
 * the locale. The functions on strings share one loop: decode() gives the length of the next
 * character, or 0 for a bad byte, and the caller then refuses, replaces or escapes it and moves
 * on. The parsers accept a text only when all of it is used, and report failure as an empty
 * optional.
 */
#include "formats/text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace gfcli {
namespace {

// Decodes the UTF-8 sequence at `text[at]`.  Returns its length and sets
// `code`, or returns 0 when the bytes there are not a valid sequence.
std::size_t decode(std::string_view text, std::size_t at, char32_t &code) {
  // The first byte is read unchecked, so callers must keep `at` below text.size().
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t least = 0;
  // Lead bytes 0xC0 and 0xC1 could begin only overlong forms, and those above 0xF4 only codes
  // beyond U+10FFFF, so they fall through to the 0 below, as do stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // `least` catches the overlong forms that the lead byte does not show: E0 80 AF decodes to 0x2F,
  // which is below 0x800. By now `code` has been written, so on a 0 callers must not use it.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool is_control(char32_t code) {
  return code < 0x20 || code == 0x7F;
}

void append_hex(std::string &out, unsigned char byte) {
  static constexpr char digits[] = "0123456789abcdef";
  out += "\\x";
  out += digits[byte >> 4];
  out += digits[byte & 0xF];
}

}  // namespace

bool valid_utf8(std::string_view text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = decode(text, at, code);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

bool xml_safe(std::string_view text) {
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = decode(text, at, code);
    if (length == 0) return false;
    // DEL passes, as XML 1.0 allows it.
    if (code < 0x20 && code != '\t' && code != '\n' && code != '\r') return false;
    if (code == 0xFFFE || code == 0xFFFF) return false;
    at += length;
  }
  return true;
}

std::string xml_fitted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = decode(text, at, code);
    // The length is tested first because `code` means nothing when it is 0. The rest must match
    // xml_safe(), or the result could still be refused there.
    const bool kept = length != 0 && (code >= 0x20 || code == '\t' || code == '\n' || code == '\r') && code != 0xFFFE &&
                      code != 0xFFFF;
    if (kept) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      out += '_';
      // After a bad byte decoding resumes at the very next one, so a cut-off E2 82 becomes two
      // "_", while a whole character that XML cannot hold becomes one.
      at += length == 0 ? 1 : length;
    }
  }
  return out;
}

bool has_white_space(std::string_view text) {
  return text.find_first_of(" \t\n\v\f\r") != std::string_view::npos;
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = decode(text, at, code);
    if (length == 0 || is_control(code)) {
      // One byte is enough in both cases, as the codes is_control() accepts are single bytes in
      // UTF-8.
      append_hex(out, static_cast<unsigned char>(text[at]));
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return printable(text);
  // text[limit] exists because the text is longer than `limit`. With limit 3, "ab\xC3\xA9" has a
  // continuation byte at 3, so the cut moves to 2 and leaves "ab". The limit counts bytes before
  // escaping, so the result can be longer.
  std::size_t cut = limit;
  // Back to the start of a character, so that the cut splits none.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return printable(text.substr(0, cut)) + "\xE2\x80\xA6";  // U+2026 HORIZONTAL ELLIPSIS
}

std::string displayable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char32_t code = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = decode(text, at, code);
    if (length == 0 || is_control(code) || code == 0xFFFE || code == 0xFFFF) {
      out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
      at += length == 0 ? 1 : length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

std::string exact_real(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  std::array<char, 32> buffer{};
  // The shortest form of a double takes at most 24 characters, as "-2.2250738585072014e-308" does,
  // so the buffer suffices and the error code is not looked at.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

std::string short_real(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // -0.0 compares equal to 0, so this replaces it with positive zero.
  if (value == 0) value = 0;  // no "-0"
  std::array<char, 32> buffer{};
  // 1234567.8 becomes "1234568", and 0.1 stays "0.1" without trailing zeros.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 7);
  return std::string(buffer.data(), result.ptr);
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<long long> parse_integer(std::string_view text) {
  text = trim(text);
  // std::from_chars takes a "-" but no "+", so a plus is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The error covers overflow and a text without digits; the comparison of `end` covers leftovers,
  // as in "12x".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_real(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value beyond the range of a double is refused rather than rounded to
  // infinity or zero.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
  // Unlike the two parsers above, this neither trims nor drops a plus, so " 5", "+5" and "-5" are
  // all refused.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace gfcli
