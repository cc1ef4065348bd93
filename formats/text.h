// Small text helpers of the command-line program: checking and showing
// untrusted byte strings, and writing and reading numbers independently of
// the locale.
#ifndef GRAPHFILE_FORMATS_TEXT_H
#define GRAPHFILE_FORMATS_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gfcli {

// True when `text` is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text);

// True when `text` can stand in an XML 1.0 document: valid UTF-8 without C0
// control characters other than tab, line feed and carriage return, and
// without U+FFFE and U+FFFF.
bool xml_safe(std::string_view text);

// `text` with what xml_safe() refuses made "_": each byte that is not part
// of valid UTF-8, and each character XML cannot hold.
std::string xml_fitted(std::string_view text);

// True when `text` holds a byte that the reader of ".graph" files takes as
// white space (blank, tab, line feed, vertical tab, form feed, carriage
// return).
bool has_white_space(std::string_view text);

// `text` made safe to print on a terminal: control characters, DEL and
// bytes that are not part of valid UTF-8 become \xNN; everything else is
// kept.
std::string printable(std::string_view text);

// How many bytes of a name from a file a message quotes at most.
inline constexpr std::size_t excerpt_bytes = 200;

// `text` as printable() shows it, but of a long text only its first
// `limit` bytes (cut where a character ends) and then "…": for quoting
// names and values from untrusted files in messages, so that a message
// stays short whatever the file holds.
std::string excerpt(std::string_view text, std::size_t limit = excerpt_bytes);

// `text` made safe to show in a picture: control characters and bytes that
// are not part of valid UTF-8 become U+FFFD.
std::string displayable(std::string_view text);

// The shortest decimal text that reads back as exactly `value`; "NaN",
// "INF" and "-INF" (the XML Schema forms) for values that are not finite.
std::string exact_real(double value);

// `value` with up to seven significant digits, for people to read; -0
// shows as 0.
std::string short_real(double value);

// A decimal integer, with an optional sign and surrounding white space.
std::optional<long long> parse_integer(std::string_view text);

// A real in any decimal or exponent form, or NaN / INF / Infinity in any
// case, with an optional sign and surrounding white space.
std::optional<double> parse_real(std::string_view text);

// An unsigned 64-bit integer in decimal, nothing else.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

// `text` without white space at either end.
std::string_view trim(std::string_view text);

}  // namespace gfcli

#endif  // GRAPHFILE_FORMATS_TEXT_H
