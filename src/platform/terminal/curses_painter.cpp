#include "platform/terminal/curses_painter.h"

#include <array>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "image/cp437.h"
#include "platform/pc_colours.h"

namespace selfview::platform::terminal {
namespace {

using ColourMode = CursesPainter::ColourMode;

short pairFor(ColourMode mode, std::uint8_t attribute)
{
    const auto parts = colours::split(attribute);
    switch (mode) {
    case ColourMode::Sixteen: return static_cast<short>((parts.background * 16 + parts.foreground) ^ 7);
    case ColourMode::Eight: return static_cast<short>((parts.background * 8 + (parts.foreground & 7)) ^ 7);
    case ColourMode::Mono: return 0;
    }
    return 0;
}

attr_t attributesFor(ColourMode mode, std::uint8_t attribute)
{
    const auto parts = colours::split(attribute);
    attr_t attributes = A_NORMAL;
    if (parts.blink)
        attributes |= A_BLINK;
    // Without the eight bright colours of their own, bright ones are the bold of the dark ones.
    if (mode != ColourMode::Sixteen && colours::isBright(parts.foreground))
        attributes |= A_BOLD;
    if (mode == ColourMode::Mono && parts.background != 0)
        attributes |= A_REVERSE;
    return attributes;
}

}  // namespace

CursesPainter::CursesPainter(const std::optional<GlyphEncoding>& glyphs) : glyphs_(glyphs) { chooseColours(); }

void CursesPainter::chooseColours()
{
    if (!has_colors() || start_color() == ERR)
        return;
    // Pair 0 cannot be redefined, so it is made the PC's usual light grey on black and every
    // pair number is laid out so that this attribute falls on 0 (the XOR with 7).
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int foregrounds = 0;
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
        colourMode_ = ColourMode::Sixteen;
        foregrounds = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        colourMode_ = ColourMode::Eight;
        foregrounds = 8;
    } else {
        return;
    }
    for (int pair = 1; pair < foregrounds * 8; ++pair) {
        const int laidOut = pair ^ 7;
        const auto foreground = static_cast<std::uint8_t>(laidOut % foregrounds);
        const auto background = static_cast<std::uint8_t>(laidOut / foregrounds);
        init_pair(static_cast<short>(pair), colours::ansiColour(foreground), colours::ansiColour(background));
    }
}

void CursesPainter::drawCell(int row, int column, Cell cell) const
{
    // Every byte goes out as its glyph, so no document can send the terminal a control code; in
    // another character set than UTF-8, as its form there (curses converts the character).
    char32_t character = cp437::glyphOf(cell.character);
    if (glyphs_) {
        const GlyphForm& form = glyphs_->of(cell.character);
        if (form.kind == GlyphForm::Kind::LineDrawing) {
            mvaddch(row, column,
                    NCURSES_ACS(form.character) | attributesFor(colourMode_, cell.attribute) |
                        static_cast<chtype>(COLOR_PAIR(pairFor(colourMode_, cell.attribute))));
            return;
        }
        character = form.character;
    }
    const std::array<wchar_t, 2> text{static_cast<wchar_t>(character), L'\0'};
    cchar_t glyph{};
    setcchar(&glyph, text.data(), attributesFor(colourMode_, cell.attribute), pairFor(colourMode_, cell.attribute),
             nullptr);
    mvadd_wch(row, column, &glyph);
}

}  // namespace selfview::platform::terminal
