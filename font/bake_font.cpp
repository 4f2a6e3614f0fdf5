// Bakes the VGA 8x16 and 9x16 fonts of fonts-pc into C++ tables, so that selfview draws its
// pictures without reading a font file at run time. Each of the 256 code page 437 bytes is
// rendered by FreeType, monochrome at 16 pixels, where the TrueType outlines fall exactly on the
// dots of the original ROM font. Of the 9-dot font only the first 8 columns are kept: its 9th
// must be the column the picture renderer adds, which checks the renderer's rule.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "image/cp437.h"
#include "image/report_format.h"
#include "picture/vga_font.h"

namespace {

using namespace selfview;

constexpr int kPixelHeight = 16;
constexpr std::uint8_t kFullBlock = 0xDB;

// One rendered glyph: 16 rows of up to 16 dots, the leftmost in bit 15.
using WideRows = std::array<std::uint16_t, picture::kGlyphRows>;

// A build tool has no one to hand an error to: it says what is wrong and stops the build.
[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "bake_font: " << message << '\n';
    std::exit(1);
}

std::string hexByte(unsigned byte) { return report::hexByte(static_cast<std::uint8_t>(byte)); }

std::string codePoint(char32_t character)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

class FontRenderer {
public:
    FontRenderer(FT_Library library, const std::string& path, int dots) : path_(path), dots_(dots)
    {
        if (FT_New_Face(library, path.c_str(), 0, &face_) != 0)
            fail(path + ": cannot open it as a font; install fonts-pc (scripts/setup)");
        if (FT_Set_Pixel_Sizes(face_, 0, kPixelHeight) != 0)
            fail(path + ": cannot be set to " + std::to_string(kPixelHeight) + " pixels");
        const auto& metrics = face_->size->metrics;
        ascender_ = static_cast<int>(metrics.ascender >> 6);
        const int height = ascender_ - static_cast<int>(metrics.descender >> 6);
        if (height != picture::kGlyphRows)
            fail(path + ": cells are " + std::to_string(height) + " pixels high at " + std::to_string(kPixelHeight) +
                 " pixels, not " + std::to_string(picture::kGlyphRows));
    }
    ~FontRenderer() { FT_Done_Face(face_); }
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    WideRows render(std::uint8_t byte) const
    {
        const char32_t character = cp437::glyphOf(byte);
        const FT_UInt index = FT_Get_Char_Index(face_, character);
        if (index == 0) {
            // Blanks may have no glyph of their own; anything else missing is the wrong font.
            if (character == U' ' || character == U'\u00A0')
                return {};
            fail(path_ + ": no glyph for " + codePoint(character) + " (byte " + hexByte(byte) + ")");
        }
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
            fail(path_ + ": cannot render " + codePoint(character));
        const FT_GlyphSlot glyph = face_->glyph;
        if ((glyph->advance.x >> 6) != dots_)
            fail(path_ + ": " + codePoint(character) + " is " + std::to_string(glyph->advance.x >> 6) +
                 " pixels wide, not " + std::to_string(dots_));
        const FT_Bitmap& bitmap = glyph->bitmap;
        WideRows rows{};
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            for (unsigned x = 0; x < bitmap.width; ++x) {
                if ((bitmap.buffer[y * bitmap.pitch + x / 8] & (0x80 >> x % 8)) == 0)
                    continue;
                const int row = ascender_ - glyph->bitmap_top + static_cast<int>(y);
                const int column = glyph->bitmap_left + static_cast<int>(x);
                if (row < 0 || row >= picture::kGlyphRows || column < 0 || column >= dots_)
                    fail(path_ + ": " + codePoint(character) + " has a dot outside its " + std::to_string(dots_) + "x" +
                         std::to_string(picture::kGlyphRows) + " cell");
                rows[row] |= static_cast<std::uint16_t>(0x8000 >> column);
            }
        }
        return rows;
    }

private:
    std::string path_;
    int dots_;
    FT_Face face_ = nullptr;
    int ascender_ = 0;
};

using GlyphSet = std::array<picture::GlyphRows, 256>;

// The 8-dot glyphs of a font, checked against the grid: the full block fills its cell.
GlyphSet bakeGlyphs(const FontRenderer& font, const std::string& name)
{
    GlyphSet glyphs{};
    for (unsigned byte = 0; byte < glyphs.size(); ++byte) {
        const auto rows = font.render(static_cast<std::uint8_t>(byte));
        for (int row = 0; row < picture::kGlyphRows; ++row)
            glyphs[byte][row] = static_cast<std::uint8_t>(rows[row] >> 8);
    }
    for (const auto row : glyphs[kFullBlock]) {
        if (row != 0xFF)
            fail(name + ": the full block " + hexByte(kFullBlock) + " does not fill its 8x16 cell; the grid is off");
    }
    return glyphs;
}

// The 9-dot font draws its 9th column itself; it must be the column the picture renderer adds.
void checkNinthColumn(const FontRenderer& nineDots, const std::string& name)
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto rows = nineDots.render(static_cast<std::uint8_t>(byte));
        for (int row = 0; row < picture::kGlyphRows; ++row) {
            const bool eighth = (rows[row] & 0x0100) != 0;
            const bool ninth = (rows[row] & 0x0080) != 0;
            if (ninth != (eighth && picture::repeatsEighthDot(static_cast<std::uint8_t>(byte))))
                fail(name + ": the 9th column of " + hexByte(byte) + " (row " + std::to_string(row) +
                     ") breaks the line-drawing rule of picture/vga_font.h");
        }
    }
}

void writeSet(std::ostream& out, std::string_view name, const GlyphSet& glyphs)
{
    out << "constexpr std::array<GlyphRows, 256> " << name << "{{\n";
    for (unsigned byte = 0; byte < glyphs.size(); ++byte) {
        out << "    {";
        for (int row = 0; row < picture::kGlyphRows; ++row) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", glyphs[byte][row]);
            out << (row ? ", " : "") << hex;
        }
        out << "},  // " << hexByte(byte) << '\n';
    }
    out << "}};\n\n";
}

void writeTables(std::ostream& out, const GlyphSet& eightDots, const GlyphSet& nineDots)
{
    out << "// Generated by font/bake_font.cpp from Px_IBM_VGA8.ttf and Px_IBM_VGA9.ttf of Debian's\n"
           "// fonts-pc; do not edit.\n"
           "//\n"
           "// The glyphs are those of the IBM VGA 8x16 and 9x16 fonts as converted in \"The Ultimate\n"
           "// Oldschool PC Font Pack\", (c) 2015-2016 VileR, https://int10h.org/oldschool-pc-fonts/,\n"
           "// licensed under the Creative Commons Attribution-ShareAlike 4.0 International License\n"
           "// (CC BY-SA 4.0), https://creativecommons.org/licenses/by-sa/4.0/. These tables are those\n"
           "// fonts rendered at 16 pixels into 256 glyphs of 16 rows of 8 dots each, and are shared\n"
           "// under the same licence.\n"
           "#include \"picture/vga_font.h\"\n\n"
           "namespace selfview::picture {\n"
           "namespace {\n\n";
    writeSet(out, "kEightDotGlyphs", eightDots);
    writeSet(out, "kNineDotGlyphs", nineDots);
    out << "}  // namespace\n\n"
           "const GlyphRows& vgaGlyph(CellWidth width, std::uint8_t byte)\n"
           "{\n"
           "    return width == CellWidth::NineDots ? kNineDotGlyphs[byte] : kEightDotGlyphs[byte];\n"
           "}\n\n"
           "}  // namespace selfview::picture\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: bake_font VGA8.ttf VGA9.ttf OUTPUT.cpp\n";
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        fail("cannot start FreeType");
    {
        const FontRenderer eightDots(library, argv[1], picture::dotsOf(picture::CellWidth::EightDots));
        const FontRenderer nineDots(library, argv[2], picture::dotsOf(picture::CellWidth::NineDots));
        checkNinthColumn(nineDots, argv[2]);
        const auto eightDotGlyphs = bakeGlyphs(eightDots, argv[1]);
        const auto nineDotGlyphs = bakeGlyphs(nineDots, argv[2]);
        std::ofstream out(argv[3]);
        writeTables(out, eightDotGlyphs, nineDotGlyphs);
        if (!out.flush())
            fail(std::string(argv[3]) + ": cannot write");
    }
    FT_Done_FreeType(library);
    return 0;
}
