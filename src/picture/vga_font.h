// The VGA text-mode font: for each of the 256 code page 437 bytes, 16 rows of 8 dots, baked into
// the program from the fonts-pc TrueType fonts at build time (font/bake_font.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace selfview::picture {

inline constexpr int kGlyphRows = 16;
inline constexpr int kGlyphDots = 8;

// A text-mode cell is 8 or 9 dots wide. The VGA draws a few glyphs (0, M, W, m, ...) anew for
// 9-dot cells, so each width has its own set of 256 glyphs.
enum class CellWidth { EightDots = 8, NineDots = 9 };

constexpr int dotsOf(CellWidth width) { return static_cast<int>(width); }

// One glyph: a byte per row, the leftmost dot in the top bit.
using GlyphRows = std::array<std::uint8_t, kGlyphRows>;

const GlyphRows& vgaGlyph(CellWidth width, std::uint8_t byte);

// In 9-dot cells the VGA repeats the 8th dot into the 9th only for the line-drawing bytes, so
// that their lines join; every other glyph gets a column of background.
constexpr bool repeatsEighthDot(std::uint8_t byte) { return byte >= 0xC0 && byte <= 0xDF; }

}  // namespace selfview::picture
