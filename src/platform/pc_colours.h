// The 16 PC text-mode colours and how they reach a terminal or a page: the one place that knows
// the PC numbers them blue-first (1 blue, 4 red) while ANSI numbers them red-first (1 red, 4 blue).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// A colour as red, green and blue, 0..255 each.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colours as a VGA adapter shows them, in PC order: the one table that pictures, the pages'
// stylesheets and the nearest-colour match of ANSI text's other colours all read.
inline constexpr std::array<Rgb, 16> kPalette{{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xAA},  // 1 blue
    {0x00, 0xAA, 0x00},  // 2 green
    {0x00, 0xAA, 0xAA},  // 3 cyan
    {0xAA, 0x00, 0x00},  // 4 red
    {0xAA, 0x00, 0xAA},  // 5 magenta
    {0xAA, 0x55, 0x00},  // 6 brown
    {0xAA, 0xAA, 0xAA},  // 7 light grey
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x55, 0x55, 0xFF},  // 9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

namespace detail {

// "#rrggbb" and its terminating zero.
using CssText = std::array<char, 8>;

constexpr CssText cssText(Rgb colour)
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    CssText text{'#'};
    std::size_t at = 1;
    for (const std::uint8_t channel : {colour.red, colour.green, colour.blue}) {
        text[at++] = kDigits[channel >> 4];
        text[at++] = kDigits[channel & 0x0F];
    }
    return text;
}

inline constexpr auto kCssTexts = [] {
    std::array<CssText, kPalette.size()> texts{};
    for (std::size_t colour = 0; colour < kPalette.size(); ++colour)
        texts[colour] = cssText(kPalette[colour]);
    return texts;
}();

}  // namespace detail

// kPalette as CSS colours ("#rrggbb"), for stylesheets, written out when this is compiled.
inline constexpr auto kPcCss = [] {
    std::array<const char*, kPalette.size()> texts{};
    for (std::size_t colour = 0; colour < kPalette.size(); ++colour)
        texts[colour] = detail::kCssTexts[colour].data();
    return texts;
}();

// The palette's names as a page's rules use them: "var(--pc-light-cyan)" is kPcCss[11].
inline constexpr std::array<std::string_view, kPalette.size()> kCssNames{
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light-grey",
    "dark-grey", "light-blue", "light-green", "light-cyan", "light-red", "light-magenta", "yellow", "white"};

// The rule that gives a page the palette as custom properties, "--pc-black: #000000" and so
// on, so that its own rules name a PC colour and never write its value again.
inline std::string cssPaletteRule()
{
    std::string rule = ":root {";
    for (std::size_t colour = 0; colour < kPalette.size(); ++colour) {
        rule += colour == 0 ? " --pc-" : "; --pc-";
        rule += kCssNames[colour];
        rule += ": ";
        rule += kPcCss[colour];
    }
    rule += "; }\n";
    return rule;
}

// The PC colour nearest to an RGB colour, by the distance in RGB: among all 16, or among the 8 a
// background can take.
enum class ColourRange { All, Background };
constexpr std::uint8_t nearestPcColour(Rgb wanted, ColourRange range)
{
    const std::size_t count = range == ColourRange::All ? kPalette.size() : 8;
    std::size_t best = 0;
    long bestDistance = -1;
    for (std::size_t colour = 0; colour < count; ++colour) {
        const long dr = wanted.red - kPalette[colour].red;
        const long dg = wanted.green - kPalette[colour].green;
        const long db = wanted.blue - kPalette[colour].blue;
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = colour;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

static_assert(nearestPcColour({0xff, 0xff, 0x55}, ColourRange::All) == 14, "yellow");
static_assert(nearestPcColour({0xff, 0xff, 0xff}, ColourRange::Background) == 7, "white as a background is light grey");
static_assert(ansiColour(1) == 4 && ansiColour(4) == 1, "PC 1 is blue and 4 red; ANSI has them the other way");
static_assert(std::string_view(kPcCss[6]) == "#aa5500" && std::string_view(kPcCss[9]) == "#5555ff",
              "CSS text of the palette, two digits a channel");
static_assert(ansiColour(6) == 3 && ansiColour(14) == 11, "PC brown is ANSI yellow");

}  // namespace selfview::platform::colours
