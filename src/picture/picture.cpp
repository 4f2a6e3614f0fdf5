/*
 * Draws a text-mode screen as a picture with one colour number per pixel. drawScreen sizes the
 * buffer and has drawCell fill each cell's own block, glyph and background alike, so the cells can
 * be drawn in any order. Enlarging comes last, on the finished picture, which keeps the cell
 * drawing free of the scale.
 */
#include "picture/picture.h"

#include <algorithm>

namespace selfview::picture {
namespace {

using platform::TextScreen;

// One text-mode cell's dots: the glyph, its 9th column where the cell has one, the cursor.
void drawCell(Picture& picture, int row, int column, platform::Cell cell, bool hasCursor, CellWidth width,
              BlinkPhase blink)
{
    const int dots = dotsOf(width);
    // Hides only cells whose attribute has blink set; a cursor in such a cell still shows, as
    // `lit` tests it first.
    const bool textHidden = blink == BlinkPhase::TextHidden && platform::colours::split(cell.attribute).blink;
    const auto& glyph = vgaGlyph(width, cell.character);
    const auto colours = platform::colours::split(cell.attribute);
    const bool ninthRepeatsEighth = repeatsEighthDot(cell.character);
    for (int line = 0; line < kGlyphRows; ++line) {
        // The cursor covers the whole width of its scan lines, 9th dot included.
        const bool cursorLine = hasCursor && line >= kCursorFirstRow;
        const unsigned bits = glyph[line];
        // With 9 dots to a cell, column 10 starts 90 pixels into its scan line.
        std::uint8_t* out = &picture.pixels[static_cast<std::size_t>(row * kGlyphRows + line) * picture.width +
                                            static_cast<std::size_t>(column) * dots];
        for (int dot = 0; dot < dots; ++dot) {
            // The extra dot copies the glyph's last one or gets -1, which means background.
            const int glyphDot = dot < kGlyphDots ? dot : (ninthRepeatsEighth ? kGlyphDots - 1 : -1);
            // Dot 0 tests bit 80h, the leftmost. The check for -1 must stand before the shift,
            // since a negative shift count is undefined.
            const bool lit = cursorLine || (!textHidden && glyphDot >= 0 && (bits & (0x80u >> glyphDot)) != 0);
            out[dot] = lit ? colours.foreground : colours.background;
        }
    }
}

Picture scaled(const Picture& picture, int scale)
{
    if (scale == 1)
        return picture;
    Picture large{picture.width * scale, picture.height * scale, {}};
    large.pixels.resize(static_cast<std::size_t>(large.width) * large.height);
    for (int y = 0; y < picture.height; ++y) {
        // Each source row is widened once, then copied down: at scale 3 the pixel at x 2, y 1
        // fills columns 6 to 8 of rows 3 to 5.
        std::uint8_t* firstRow = &large.pixels[static_cast<std::size_t>(y) * scale * large.width];
        for (int x = 0; x < picture.width; ++x)
            std::fill_n(firstRow + static_cast<std::ptrdiff_t>(x) * scale, scale, picture.at(x, y));
        for (int copy = 1; copy < scale; ++copy)
            std::copy_n(firstRow, large.width, firstRow + static_cast<std::ptrdiff_t>(copy) * large.width);
    }
    return large;
}

}  // namespace

Picture drawScreen(const TextScreen& screen, PictureOptions options)
{
    const int dots = dotsOf(options.cellWidth);
    Picture picture{TextScreen::kColumns * dots, TextScreen::kRows * kGlyphRows, {}};
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    for (int row = 0; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const bool hasCursor = options.cursor && screen.cursorRow() == row && screen.cursorColumn() == column;
            drawCell(picture, row, column, screen.cell(row, column), hasCursor, options.cellWidth, options.blink);
        }
    }
    return scaled(picture, options.scale);
}

}  // namespace selfview::picture
