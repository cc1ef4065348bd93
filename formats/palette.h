// The colours that pictures and DOT files give to the colour numbers of
// nodes and arcs.
#ifndef GRAPHFILE_FORMATS_PALETTE_H
#define GRAPHFILE_FORMATS_PALETTE_H

#include <array>
#include <string_view>

#include "formats/messages.h"

namespace gfcli {

struct PaletteEntry {
  std::string_view rgb;   // "#rrggbb"
  std::string_view name;  // for the help text
};

// Sixteen colours in the order of the classic 16-colour text-mode palette.
// A colour number n stands for entry n mod 16 (taken as 0..15 also for
// negative n), so every number has a colour.
inline constexpr std::array<PaletteEntry, 16> palette = {{
    {"#000000", N_("black")},
    {"#0000aa", N_("blue")},
    {"#00aa00", N_("green")},
    {"#00aaaa", N_("cyan")},
    {"#aa0000", N_("red")},
    {"#aa00aa", N_("magenta")},
    {"#aa5500", N_("brown")},
    {"#aaaaaa", N_("light grey")},
    {"#555555", N_("dark grey")},
    {"#5555ff", N_("light blue")},
    {"#55ff55", N_("light green")},
    {"#55ffff", N_("light cyan")},
    {"#ff5555", N_("light red")},
    {"#ff55ff", N_("light magenta")},
    {"#ffff55", N_("yellow")},
    {"#ffffff", N_("white")},
}};

constexpr const PaletteEntry &colour(int number) {
  return palette[static_cast<std::size_t>(((number % 16) + 16) % 16)];
}

}  // namespace gfcli

#endif  // GRAPHFILE_FORMATS_PALETTE_H
