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

// The same table read the other way: ANSI colour 0..15 to its PC colour.
constexpr std::uint8_t pcColourOfAnsi(std::uint8_t ansiColour) { return colours::ansiColour(ansiColour); }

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

// The PC colour nearest to an RGB colour, by the distance in RGB: among all 16, or among the 8 a
// background can take.
enum class ColourRange { All, Background };
constexpr std::uint8_t nearestPcColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, ColourRange range)
{
    auto hexValue = [](char digit) { return digit <= '9' ? digit - '0' : digit - 'a' + 10; };
    auto channel = [&](const char* css, int at) { return hexValue(css[at]) * 16 + hexValue(css[at + 1]); };
    const int count = range == ColourRange::All ? 16 : 8;
    int best = 0;
    long bestDistance = -1;
    for (int colour = 0; colour < count; ++colour) {
        const long dr = red - channel(kPcRgb[colour], 1);
        const long dg = green - channel(kPcRgb[colour], 3);
        const long db = blue - channel(kPcRgb[colour], 5);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = colour;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

static_assert(nearestPcColour(0xff, 0xff, 0x55, ColourRange::All) == 14, "yellow");
static_assert(nearestPcColour(0xff, 0xff, 0xff, ColourRange::Background) == 7, "white as a background is light grey");
static_assert(ansiColour(1) == 4 && ansiColour(4) == 1, "PC 1 is blue and 4 red; ANSI has them the other way");
static_assert(ansiColour(6) == 3 && ansiColour(14) == 11, "PC brown is ANSI yellow");

}  // namespace selfview::platform::colours
