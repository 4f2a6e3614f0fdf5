// Code page 437: the glyph the PC shows for each byte, and the byte for each glyph; and UTF-8,
// the one encoding of characters outside the image, both ways.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace selfview::cp437 {

// The Unicode character a PC text screen shows for `byte`; every control code has its glyph
// (01h is U+263A, 1Bh is U+2190, 7Fh is U+2302) and 00h shows as a blank.
char32_t glyphOf(std::uint8_t byte);

// The glyphs of CR and LF (0Dh, 0Ah), which no line of a document can hold: stored, their byte
// would end the line.
inline constexpr char32_t kCarriageReturnGlyph = U'\u266A';
inline constexpr char32_t kLineFeedGlyph = U'\u25D9';

// The same glyph as UTF-8 (every one of them is in the Basic Multilingual Plane, so three bytes
// at most), from a table made once at compile time: what a frame writes for each cell.
struct Utf8Glyph {
    char bytes[3];
    std::uint8_t length;
};
extern const std::array<Utf8Glyph, 256> kUtf8Glyphs;
inline std::string_view glyphUtf8(std::uint8_t byte) { return {kUtf8Glyphs[byte].bytes, kUtf8Glyphs[byte].length}; }

// The byte for a character: ASCII (control codes included) as itself, every other glyph of the
// table as its byte, and U+2400 (the NUL symbol) as 00h. Nothing for characters the code page lacks.
std::optional<std::uint8_t> byteOf(char32_t character);

// The symbol extracted text uses for a NUL byte, so that it can be read back.
inline constexpr char32_t kNulSymbol = U'\u2400';

void appendUtf8(std::string& out, char32_t character);

struct DecodedCharacter {
    char32_t character = 0;
    std::size_t length = 1;  // bytes of UTF-8 it took
};

// The UTF-8 character that starts at `at`, or nothing for a sequence that is malformed, cut short,
// overlong (C0h AFh is no "/"), a surrogate or past U+10FFFF, and past the end.
std::optional<DecodedCharacter> decodeUtf8(std::span<const std::uint8_t> bytes, std::size_t at);
inline std::optional<DecodedCharacter> decodeUtf8(std::string_view text, std::size_t at)
{
    return decodeUtf8(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), at);
}

// Well-formed UTF-8 as characters, up to the first sequence that is not; and characters as UTF-8.
std::u32string charactersOf(std::string_view utf8);
std::string utf8Of(std::u32string_view characters);

// The bytes of text already fitted to the code page (convert/unicode_text.h), each character as
// its byte; a character it lacks, which fitting never leaves, as "?".
std::string bytesOfFitted(std::string_view utf8);

}  // namespace selfview::cp437
