/*
 * Finds attributes in the tables of their domain, writes a graph's values as text through the
 * member pointers in the table entries, and converts between colour numbers and "#rrggbb" fills by
 * way of the palette. A number always has a fill, but a fill may only come near an entry, which
 * `exact` reports.
 */
#include "formats/vocabulary.h"

#include <climits>

#include "formats/palette.h"
#include "formats/text.h"

namespace gfformats {

std::span<const Attribute> attributes(Domain domain) {
  switch (domain) {
    case Domain::graph:
      return graph_attributes;
    case Domain::node:
      return node_attributes;
    case Domain::arc:
      break;
  }
  return arc_attributes;
}

std::span<const Attribute> fields(Domain domain) {
  switch (domain) {
    case Domain::graph:
      return graph_fields;
    case Domain::node:
      return node_fields;
    case Domain::arc:
      break;
  }
  return arc_fields;
}

const Attribute *find_attribute(Domain domain, std::string_view name) {
  for (const Attribute &a : attributes(domain)) {
    // Points into the table itself; the comparison is case-sensitive.
    if (a.name == name) return &a;
  }
  return nullptr;
}

std::string attribute_text(const Graph &g, const Attribute &a, int index) {
  const auto k = static_cast<std::size_t>(index);
  // A derived attribute is worked out from the colour, so it is tested before the member pointers.
  // The last return uses `texts` unchecked: an entry with nothing else set must have it.
  if (a.derived) return std::string(fill_of(a.domain == Domain::node ? g.node_color[k] : g.arc_color[k]));
  if (a.graph_field != nullptr) return std::to_string(g.*a.graph_field);
  if (a.graph_text != nullptr) return g.*a.graph_text;
  if (a.ints != nullptr) return std::to_string((g.*a.ints)[k]);
  if (a.reals != nullptr) return gfcli::exact_real((g.*a.reals)[k]);
  return (g.*a.texts)[k];
}

std::string_view fill_of(int color) {
  // Any int will do: 17 gives entry 1, and -1 gives entry 15.
  return gfcli::colour(color).rgb;
}

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<int> color_of_fill(std::string_view text, bool &exact) {
  text = gfcli::trim(text);
  if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 4)) return std::nullopt;
  int rgb[3] = {0, 0, 0};
  const bool short_form = text.size() == 4;
  for (int i = 0; i < 3; ++i) {
    // The short form uses each digit twice, so "#f80" reads as ff, 88, 00.
    const int hi = hex_digit(text[short_form ? 1 + i : 1 + 2 * i]);
    const int lo = hex_digit(text[short_form ? 1 + i : 2 + 2 * i]);
    if (hi < 0 || lo < 0) return std::nullopt;
    rgb[i] = hi * 16 + lo;
  }
  int best = 0;
  long best_distance = LONG_MAX;
  for (std::size_t i = 0; i < gfcli::palette.size(); ++i) {
    const std::string_view entry = gfcli::palette[i].rgb;
    long distance = 0;
    for (int c = 0; c < 3; ++c) {
      const long d = hex_digit(entry[1 + 2 * c]) * 16 + hex_digit(entry[2 + 2 * c]) - rgb[c];
      distance += d * d;
    }
    // The smallest squared distance wins, and on a tie the lower number stays. "#00f" is 7225 from
    // "#0000aa" and 14450 from "#5555ff", so it gives 1, not exact.
    if (distance < best_distance) best_distance = distance, best = static_cast<int>(i);
  }
  // Set only when a number is returned; after nullopt it keeps the caller's value.
  exact = best_distance == 0;
  return best;
}

std::string_view without_underscores_of(Domain domain, std::string_view name) {
  std::string_view found = name;
  each_attribute(domain, [&](const Attribute &a) {
    if (a.name.find('_') == std::string_view::npos || a.name.size() <= name.size()) return;
    std::size_t i = 0;
    // Walks both names together, passing over underscores: "graph_type" matches "graphtype".
    // Without a match, `name` comes back unchanged.
    for (const char c : a.name) {
      if (c == '_') continue;
      if (i >= name.size() || name[i] != c) return;
      ++i;
    }
    if (i == name.size()) found = a.name;
  });
  return found;
}

}  // namespace gfformats
