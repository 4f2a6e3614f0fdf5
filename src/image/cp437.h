// Code page 437: the glyph the PC shows for each byte, and the byte for each glyph.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace selfview::cp437 {

// The Unicode character a PC text screen shows for `byte`; every control code has its glyph
// (01h is U+263A, 1Bh is U+2190, 7Fh is U+2302) and 00h shows as a blank.
char32_t glyphOf(std::uint8_t byte);

// The byte for a character: ASCII (control codes included) as itself, every other glyph of the
// table as its byte, and U+2400 (the NUL symbol) as 00h. Nothing for characters the code page lacks.
std::optional<std::uint8_t> byteOf(char32_t character);

// The symbol extracted text uses for a NUL byte, so that it can be read back.
inline constexpr char32_t kNulSymbol = U'\u2400';

void appendUtf8(std::string& out, char32_t character);

}  // namespace selfview::cp437
