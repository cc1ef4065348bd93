/*
 * Checks node and arc names against what a .graph file holds, repairs those that do not fit, and
 * gives positions to nodes that have none. name_fault picks one fault, which name_fault_message
 * turns into text, previewing the repair by calling fitted_name itself. The functions keep no
 * state between calls. Cuts are counted in bytes but step back over UTF-8 continuation bytes, so
 * that no character is split.
 */
#include "formats/names.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "client/printf.h"
#include "formats/messages.h"
#include "formats/text.h"

namespace gfformats {

NameFault name_fault(std::string_view name, bool xml) {
  if (name.empty()) return NameFault::empty;
  // One pass over the name, which every node and arc of a file is checked
  // by: white space and the byte 0 are both below '!'.
  bool nul = false;
  for (const char c : name) {
    // The cast keeps bytes from 0x80 up, negative where char is signed, from passing for white
    // space or control characters.
    if (static_cast<unsigned char>(c) > ' ') continue;
    if (c == '\0') {
      // Only remembered, since white space later in the name takes precedence: a byte 0 followed
      // by a blank is reported as white_space.
      nul = true;
    } else if (gfcli::has_white_space(std::string_view(&c, 1))) {
      return NameFault::white_space;
    }
  }
  if (nul) return NameFault::nul;
  if (xml && !gfcli::xml_safe(name)) return NameFault::not_xml;
  if (name.size() > max_name_bytes) return NameFault::too_long;
  return NameFault::none;
}

std::string name_fault_message(const char *kind, std::string_view name, NameFault fault) {
  using gfclient::format;
  const std::string shown = gfcli::excerpt(name);
  switch (fault) {
    case NameFault::empty:
      return format(_("the %s has an empty name; --rename calls it \"_\""), kind);
    case NameFault::white_space:
      return format(_("the %s name \"%s\" holds white space, which a .graph file cannot hold; --rename makes it "
                      "\"%s\""),
                    kind, shown.c_str(), gfcli::excerpt(fitted_name(std::string(name))).c_str());
    case NameFault::nul:
      return format(_("the %s name \"%s\" holds the byte 0, which a .graph file cannot hold; --rename makes it "
                      "\"%s\""),
                    kind, shown.c_str(), gfcli::excerpt(fitted_name(std::string(name))).c_str());
    case NameFault::too_long:
      return format(_("the %s name \"%s\" is longer than %d bytes; --rename cuts it"), kind, shown.c_str(),
                    static_cast<int>(max_name_bytes));
    case NameFault::not_xml:
      return format(_("the %s name \"%s\" is not UTF-8 or holds a control character, which an XML file cannot "
                      "hold; --rename makes those bytes \"_\""),
                    kind, shown.c_str());
    case NameFault::none:
      break;
  }
  return {};
}

std::string fitted_name(std::string name, bool xml) {
  if (xml) name = gfcli::xml_fitted(name);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '\0' || gfcli::has_white_space(std::string_view(&c, 1)); },
      '_');
  if (name.size() > max_name_bytes) {
    // name[cut] is the first byte dropped. If a three-byte character starts at byte 78, byte 79 is
    // a continuation byte, so the cut moves back to 78.
    std::size_t cut = max_name_bytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  // Comes last because the cut can also empty a name, one of 80 continuation bytes for instance.
  if (name.empty()) name = "_";
  return name;
}

std::string not_utf8_message(const char *kind, std::string_view name) {
  return gfclient::format(_("the %s name \"%s\" is not UTF-8 text; --rename makes its other bytes \"_\""), kind,
                          gfcli::excerpt(name).c_str());
}

std::string utf8_fitted(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    // The length the lead byte promises. A stray continuation byte gets 2 and then fails the check
    // below.
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (i + n <= name.size() && gfcli::valid_utf8(name.substr(i, n))) {
      out.append(name.substr(i, n));
      i += n;
    } else {
      out += '_';
      // Advances one byte only, so a valid character right after a broken one survives: E2 82 41
      // becomes "__A".
      ++i;
    }
  }
  return out;
}

std::string numbered_name(const std::string &name, long long k) {
  const std::string suffix = "_" + std::to_string(k);
  // The suffix has at most 21 bytes, so the subtraction cannot wrap. With k = 12, a 79-byte name
  // keeps 76 bytes before "_12".
  std::size_t keep = std::min(name.size(), max_name_bytes - suffix.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep) + suffix;
}

int place_on_circle(gfclient::Graph &g, const std::vector<bool> &positioned) {
  const auto unplaced = static_cast<int>(std::count(positioned.begin(), positioned.end(), false));
  // Also keeps the division by unplaced below from being one by zero.
  if (unplaced == 0) return 0;
  // Allows 40 units of circumference per node; the minimum of 200 holds up to 31 nodes.
  const double radius = std::max(200.0, unplaced * 40.0 / (2 * std::numbers::pi));
  const double centre = radius + 50;
  int j = 0;
  for (std::size_t i = 0; i < positioned.size(); ++i) {
    if (positioned[i]) continue;
    // j counts placed nodes only, so the gaps stay even. Four nodes land on (250, 50), (450, 250),
    // (250, 450) and (50, 250).
    const double angle = 2 * std::numbers::pi * j++ / unplaced - std::numbers::pi / 2;
    g.node_x[i] = static_cast<int>(std::lround(centre + radius * std::cos(angle)));
    g.node_y[i] = static_cast<int>(std::lround(centre + radius * std::sin(angle)));
  }
  return unplaced;
}

}  // namespace gfformats
