// How a terminal's cells take a character, as far as the ANSI pre-reader must know it to keep
// the emulator's cells within bounds and its characters within code page 437.
#pragma once

#include <optional>

namespace selfview::convert {

// A code point that may attach to the character before it rather than take a cell of its own,
// by any table an emulator might use: marks, format characters and whatever is zero-width.
bool mayCombine(char32_t character);

// A character some emulator's table makes two cells wide: east Asian wide and full-width forms,
// and every emoji plane.
bool mayBeWide(char32_t character);

// What the DEC line-drawing set (ESC ( 0) draws for a character from 5Fh to 7Eh; nothing for
// others, which it leaves as they are.
std::optional<char32_t> lineDrawn(char32_t character);

}  // namespace selfview::convert
