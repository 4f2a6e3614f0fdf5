// The cells drawn through curses, for a terminal the frame writer cannot serve: the PC's sixteen
// colours laid out as curses's colour pairs where the terminal has them (eight and bold where it
// has only eight, bold, blink and reverse where it has none), each byte as its glyph.
#pragma once

#include <optional>

#include "platform/terminal/glyph_encoding.h"
#include "platform/text_screen.h"

namespace selfview::platform::terminal {

class CursesPainter {
public:
    // Sets up the colour pairs of the curses screen in use. `glyphs` for a terminal whose
    // character set is not UTF-8; without them, UTF-8.
    explicit CursesPainter(const std::optional<GlyphEncoding>& glyphs);

    // Draws `cell` into curses's window at terminal row `row`, column `column` (sent at refresh).
    void drawCell(int row, int column, Cell cell) const;

    // How many of the PC's colours the terminal shows as colours.
    enum class ColourMode { Sixteen, Eight, Mono };

private:
    void chooseColours();

    const std::optional<GlyphEncoding>& glyphs_;
    ColourMode colourMode_ = ColourMode::Mono;
};

}  // namespace selfview::platform::terminal
