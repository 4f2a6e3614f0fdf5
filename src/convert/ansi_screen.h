// Text with terminal escape sequences, played on a terminal emulator (libvterm) the width of the
// canvas, and each row of the screen, those scrolled off the top included, read back as a line
// of markup: the cells' colours as PC attributes, the line up to its last non-blank cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/result.h"

namespace selfview::convert {

inline constexpr int kDefaultAnsiColumns = 80;
inline constexpr int kMaxAnsiColumns = 1000;

struct AnsiOptions {
    int columns = kDefaultAnsiColumns;
    // Bright backgrounds as their dark forms, and no blinking: what iCE-colour art means by bit 7.
    bool ice = false;
    std::string sourceName = "-";
};

struct RenderedAnsi {
    std::string markup;                 // UTF-8 lines with "~hh" colour escapes, LF line ends
    std::vector<std::string> warnings;  // "SOURCE: ..." or "SOURCE:LINE: ..."
};

// `text` is UTF-8, read through the pre-reader (ansi_pre_reader.h) before the terminal sees it.
// Refused when the played rows grow past what make ever stores, at the input's line.
Result<RenderedAnsi> renderAnsi(std::string_view text, const AnsiOptions& options);

// One screen cell as the document stores it: a character and a PC text attribute.
struct PcCell {
    std::u32string characters;  // the base character and any combining marks; empty for a blank
    std::uint8_t attribute = 0x07;
    bool brightBackground = false;  // on the terminal; the attribute holds what PC colour can show
};

// A bookmark marker before the cell at `cell`.
struct RowMarker {
    std::size_t cell = 0;
    int digit = 0;
};

// A row of cells as markup that draws it the same from any colour the row above left: escapes
// where the colour changes, "~~" for a tilde, and back to 07h at the end where the viewer reads
// that far; each marker before its cell's escape (at the end, past the last cell). `entering` is
// the attribute the viewer has when it starts the row, and is left as it has it after the row.
std::string markupOfRow(const std::vector<PcCell>& cells, std::uint8_t& entering,
                        const std::vector<RowMarker>& markers = {});

}  // namespace selfview::convert
