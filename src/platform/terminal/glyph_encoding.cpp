#include "platform/terminal/glyph_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <optional>

#include "image/cp437.h"

namespace selfview::platform::terminal {
namespace {

// The VT100 line-drawing letter nearest to each box and block glyph: the double and mixed lines
// drawn single, the shades as the checkerboard, the blocks solid; arrows and triangles as the
// set's arrows, and the few other signs it has.
struct LineDrawingLetter {
    char32_t glyph;
    char letter;
};
constexpr LineDrawingLetter kLineDrawing[] = {
    {U'─', 'q'}, {U'═', 'q'}, {U'│', 'x'}, {U'║', 'x'}, {U'┌', 'l'}, {U'╔', 'l'}, {U'╒', 'l'}, {U'╓', 'l'}, {U'┐', 'k'},
    {U'╗', 'k'}, {U'╕', 'k'}, {U'╖', 'k'}, {U'└', 'm'}, {U'╚', 'm'}, {U'╘', 'm'}, {U'╙', 'm'}, {U'┘', 'j'}, {U'╝', 'j'},
    {U'╛', 'j'}, {U'╜', 'j'}, {U'├', 't'}, {U'╠', 't'}, {U'╞', 't'}, {U'╟', 't'}, {U'┤', 'u'}, {U'╣', 'u'}, {U'╡', 'u'},
    {U'╢', 'u'}, {U'┬', 'w'}, {U'╦', 'w'}, {U'╤', 'w'}, {U'╥', 'w'}, {U'┴', 'v'}, {U'╩', 'v'}, {U'╧', 'v'}, {U'╨', 'v'},
    {U'┼', 'n'}, {U'╬', 'n'}, {U'╪', 'n'}, {U'╫', 'n'}, {U'░', 'a'}, {U'▒', 'a'}, {U'▓', 'a'}, {U'█', '0'}, {U'▄', '0'},
    {U'▀', '0'}, {U'▌', '0'}, {U'▐', '0'}, {U'■', '0'}, {U'♦', '`'}, {U'°', 'f'}, {U'±', 'g'}, {U'∙', '~'}, {U'·', '~'},
    {U'•', '~'}, {U'≤', 'y'}, {U'≥', 'z'}, {U'π', '{'}, {U'£', '}'}, {U'←', ','}, {U'◄', ','}, {U'→', '+'}, {U'►', '+'},
    {U'↑', '-'}, {U'▲', '-'}, {U'↓', '.'}, {U'▼', '.'},
};

// A near ASCII form of every glyph, one character each, so that the rows keep their columns.
// Bytes 20h to 7Eh are themselves.
constexpr std::string_view kNearForms =
    // 00h-1Fh: blank, faces, suits, bullets, notes, sun, triangles, arrows and the rest
    " oo****.#o#oodd*><|!PS_|^v><L-^v"
    // 20h-7Fh
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    // 80h-AFh: the letters without their accents, the currency signs, quotes and fractions
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--%%!<>"
    // B0h-DFh: shades, lines, corners and crossings, blocks
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"
    // E0h-FFh: Greek, mathematics, degree, bullets, root, square, blank
    "aBGpSsutOOOd8oen=+><()/~o..vn2# ";
static_assert(kNearForms.size() == 256);

// The glyph in `characterSet`, if the set has it as one byte (a multi-byte set's other forms
// may take two columns).
std::optional<std::string> inCharacterSet(iconv_t converter, char32_t glyph)
{
    std::string utf8;
    cp437::appendUtf8(utf8, glyph);
    char out[8];
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char* put = out;
    std::size_t outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &inLeft, &put, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    // The state a stateful set shifted into is shifted back too.
    if (iconv(converter, nullptr, nullptr, &put, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    if (put - out != 1)
        return std::nullopt;
    return std::string(out, 1);
}

// What the terminal draws for a VT100 line-drawing letter, by its acsc pairs.
std::optional<char> lineDrawingCharacter(std::string_view acsc, char letter)
{
    for (std::size_t at = 0; at + 1 < acsc.size(); at += 2) {
        if (acsc[at] == letter)
            return acsc[at + 1];
    }
    return std::nullopt;
}

}  // namespace

bool isUtf8CharacterSet(std::string_view characterSet)
{
    std::string folded;
    for (const char c : characterSet) {
        if (c != '-' && c != '_')
            folded.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return folded == "utf8";
}

GlyphEncoding::GlyphEncoding(const std::string& characterSet, std::string_view acsc, bool hasLineDrawing)
{
    const iconv_t converter = iconv_open(characterSet.c_str(), "UTF-8");
    for (int byte = 0; byte < 256; ++byte) {
        const auto value = static_cast<std::uint8_t>(byte);
        const char32_t glyph = cp437::glyphOf(value);
        GlyphForm& form = forms_[value];
        const char near = kNearForms[value];
        if (glyph < 0x80) {
            form = {GlyphForm::Kind::InCharacterSet, std::string(1, static_cast<char>(glyph == 0 ? ' ' : glyph)),
                    glyph == 0 ? U' ' : glyph};
            continue;
        }
        if (converter != reinterpret_cast<iconv_t>(-1)) {
            if (auto bytes = inCharacterSet(converter, glyph)) {
                form = {GlyphForm::Kind::InCharacterSet, std::move(*bytes), glyph};
                continue;
            }
        }
        const auto drawing = std::ranges::find(kLineDrawing, glyph, &LineDrawingLetter::glyph);
        if (hasLineDrawing && drawing != std::end(kLineDrawing)) {
            if (const auto drawn = lineDrawingCharacter(acsc, drawing->letter)) {
                form = {GlyphForm::Kind::LineDrawing, std::string(1, *drawn), static_cast<char32_t>(drawing->letter)};
                continue;
            }
        }
        form = {GlyphForm::Kind::Near, std::string(1, near), static_cast<char32_t>(near)};
    }
    if (converter != reinterpret_cast<iconv_t>(-1))
        iconv_close(converter);
}

}  // namespace selfview::platform::terminal
