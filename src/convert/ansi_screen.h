// Text with terminal escape sequences, played on a terminal emulator (libvterm) the width of the
// canvas, and each row of the screen, those scrolled off the top included, read back as a line
// of markup: the cells' colours as PC attributes, the line up to its last non-blank cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace selfview::convert {

inline constexpr int kDefaultAnsiColumns = 80;
inline constexpr int kMaxAnsiColumns = 1000;

struct RenderedAnsi {
    std::string markup;                 // UTF-8 lines with "~hh" colour escapes, LF line ends
    std::vector<std::string> warnings;  // without the source's name
};

// `text` is UTF-8; LF alone starts a new line, as a terminal does after a tty's LF to CR LF.
RenderedAnsi renderAnsi(std::string_view text, int columns);

// One screen cell as the document stores it: a character and a PC text attribute.
struct PcCell {
    std::u32string characters;  // the base character and any combining marks; empty for a blank
    std::uint8_t attribute = 0x07;
};

// A row of cells as markup that draws it the same from any colour the row above left: escapes
// where the colour changes, "~~" for a tilde, and back to 07h at the end where the viewer reads
// that far. `entering` is the attribute the viewer has when it starts the row, and is left as it
// has it after the row.
std::string markupOfRow(const std::vector<PcCell>& cells, std::uint8_t& entering);

}  // namespace selfview::convert
