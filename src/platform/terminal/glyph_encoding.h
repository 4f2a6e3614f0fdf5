// How the glyphs of code page 437 reach a terminal: as UTF-8, or, where the locale's character
// set is another, in that set where it has the glyph, in the terminal's line-drawing set where it
// is a box or block character, and as a near ASCII form otherwise. Never as UTF-8 bytes that
// such a terminal would show as two or three wrong characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace selfview::platform::terminal {

struct GlyphForm {
    enum class Kind { InCharacterSet, LineDrawing, Near };
    Kind kind = Kind::Near;
    std::string bytes;         // what the terminal is sent, between the line-drawing set's
                               // enter and exit strings for Kind::LineDrawing
    char32_t character = ' ';  // the glyph itself, the VT100 line-drawing letter, or the near form
};

class GlyphEncoding {
public:
    // For a terminal whose character set is `characterSet` (as nl_langinfo(CODESET) names it),
    // whose line-drawing set is terminfo's `acsc` pairs, entered and left by smacs and rmacs
    // (`hasLineDrawing` when it has both). The set must not be UTF-8.
    GlyphEncoding(const std::string& characterSet, std::string_view acsc, bool hasLineDrawing);

    const GlyphForm& of(std::uint8_t byte) const { return forms_[byte]; }

private:
    std::array<GlyphForm, 256> forms_;
};

// Whether a character set, as nl_langinfo(CODESET) names it, is UTF-8.
bool isUtf8CharacterSet(std::string_view characterSet);

}  // namespace selfview::platform::terminal
