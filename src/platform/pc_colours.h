// The 16 PC text-mode colours and how they reach a terminal or a page: the one place that knows
// the PC numbers them blue-first (1 blue, 4 red) while ANSI numbers them red-first (1 red, 4 blue).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace selfview::platform::colours {

// A PC text attribute split into its parts: low four bits foreground, next three background,
// top bit blink.
struct AttributeParts {
    std::uint8_t foreground = 7;  // PC colour 0..15
    std::uint8_t background = 0;  // PC colour 0..7
    bool blink = false;
};

constexpr AttributeParts split(std::uint8_t attribute)
{
    return {static_cast<std::uint8_t>(attribute & 0x0F), static_cast<std::uint8_t>(attribute >> 4 & 0x07),
            (attribute & 0x80) != 0};
}

// PC colour (0..7, the bright bit removed) to the ANSI / curses colour of the same hue. The
// mapping swaps blue with red and cyan with brown (yellow), and is its own inverse.
inline constexpr std::array<std::uint8_t, 8> kPcToAnsi{0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t ansiColour(std::uint8_t pcColour)
{
    return static_cast<std::uint8_t>(kPcToAnsi[pcColour & 7] | (pcColour & 8));
}

constexpr bool isBright(std::uint8_t pcColour) { return (pcColour & 8) != 0; }

// The SGR sequence that selects an attribute from a reset state: the 16 foreground colours as
// 30..37 and the bright 90..97, the background as 40..47, blink as 5.
inline std::string sgrFor(std::uint8_t attribute)
{
    const auto parts = split(attribute);
    const int ansiForeground = ansiColour(parts.foreground);
    const int foregroundCode = isBright(parts.foreground) ? 90 + (ansiForeground & 7) : 30 + ansiForeground;
    std::string sgr =
        "\x1b[0;" + std::to_string(foregroundCode) + ";" + std::to_string(40 + ansiColour(parts.background));
    if (parts.blink)
        sgr += ";5";
    sgr += "m";
    return sgr;
}

// The colours as a VGA adapter shows them, in PC order, as CSS hex colours.
inline constexpr std::array<const char*, 16> kPcRgb{
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

static_assert(ansiColour(1) == 4 && ansiColour(4) == 1, "PC 1 is blue and 4 red; ANSI has them the other way");
static_assert(ansiColour(6) == 3 && ansiColour(14) == 11, "PC brown is ANSI yellow");

}  // namespace selfview::platform::colours
