// A terminal whose character set is not UTF-8: every glyph in that set, its line-drawing set or
// a near form, and no byte of UTF-8 ever sent.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "fixtures.h"
#include "platform/key_script.h"
#include "platform/memory_machine.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/glyph_encoding.h"

namespace selfview::platform::terminal {
namespace {

using Kind = GlyphForm::Kind;

TEST(GlyphEncoding, EachGlyphInTheSetItsLineDrawingOrANearForm)
{
    auto xterm = Capabilities::forTerminalType("xterm-256color");
    ASSERT_TRUE(xterm.has_value());
    const std::string acsc = xterm->lineDrawingPairs;
    ASSERT_FALSE(acsc.empty());
    const struct {
        const char* characterSet;
        bool lineDrawing;
        std::uint8_t byte;
        Kind kind;
        std::string bytes;
    } cases[] = {
        {"ISO-8859-1", true, 'A', Kind::InCharacterSet, "A"},
        {"ISO-8859-1", true, 0x00, Kind::InCharacterSet, " "},
        {"ISO-8859-1", true, 0x82, Kind::InCharacterSet, "\xE9"},  // é
        {"ISO-8859-1", true, 0xE1, Kind::InCharacterSet, "\xDF"},  // ß
        {"ISO-8859-1", true, 0xF8, Kind::InCharacterSet, "\xB0"},  // °
        // Lines and corners, double ones drawn single; the shades as the checkerboard.
        {"ISO-8859-1", true, 0xC4, Kind::LineDrawing, "q"},
        {"ISO-8859-1", true, 0xCD, Kind::LineDrawing, "q"},
        {"ISO-8859-1", true, 0xC9, Kind::LineDrawing, "l"},
        {"ISO-8859-1", true, 0xB3, Kind::LineDrawing, "x"},
        {"ISO-8859-1", true, 0xB1, Kind::LineDrawing, "a"},
        // What neither has: a near form of one cell.
        {"ISO-8859-1", true, 0x01, Kind::Near, "o"},
        {"ISO-8859-1", true, 0xE4, Kind::Near, "S"},  // Σ
        {"ISO-8859-1", true, 0x1A, Kind::Near, ">"},  // → (xterm's set has no arrows)
        {"ISO-8859-1", false, 0xC4, Kind::Near, "-"},
        {"ISO-8859-1", false, 0xC9, Kind::Near, "+"},
        {"ISO-8859-1", false, 0xBA, Kind::Near, "|"},
        {"ISO-8859-1", false, 0xDB, Kind::Near, "#"},
        // A set with box drawing of its own uses it.
        {"KOI8-R", true, 0xC4, Kind::InCharacterSet, "\x80"},
        {"KOI8-R", true, 0x82, Kind::Near, "e"},
        {"ANSI_X3.4-1968", true, 0x82, Kind::Near, "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.characterSet) + " byte " + std::to_string(c.byte));
        const GlyphEncoding glyphs(c.characterSet, acsc, c.lineDrawing);
        EXPECT_EQ(static_cast<int>(glyphs.of(c.byte).kind), static_cast<int>(c.kind));
        EXPECT_EQ(glyphs.of(c.byte).bytes, c.bytes);
    }
    // Every form is one cell: one byte.
    const GlyphEncoding latin1("ISO-8859-1", acsc, true);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(latin1.of(static_cast<std::uint8_t>(byte)).bytes.size(), 1u) << byte;
    EXPECT_TRUE(isUtf8CharacterSet("UTF-8"));
    EXPECT_TRUE(isUtf8CharacterSet("utf8"));
    EXPECT_FALSE(isUtf8CharacterSet("ISO-8859-1"));
}

// Whether `bytes` hold a UTF-8 sequence of two or more bytes.
bool holdsUtf8(const std::string& bytes)
{
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const auto next = static_cast<unsigned char>(bytes[at + 1]);
        if (lead >= 0xC2 && lead <= 0xF4 && (next & 0xC0) == 0x80)
            return true;
    }
    return false;
}

// What the DEC line-drawing set shows for the letters the document below uses.
char32_t lineDrawingGlyph(char32_t letter)
{
    switch (letter) {
    case 'l': return U'┌';
    case 'k': return U'┐';
    case 'q': return U'─';
    case 'x': return U'│';
    case 'a': return U'▒';
    default: return 0;
    }
}

TEST(FrameWriter, ALatin1TerminalGetsLatin1AndItsLineDrawingSet)
{
    auto capabilities = Capabilities::forTerminalType("xterm-256color");
    ASSERT_TRUE(capabilities.has_value());
    const GlyphEncoding glyphs("ISO-8859-1", capabilities->lineDrawingPairs, true);
    FrameWriter writer(*capabilities, glyphs);
    std::string text;
    for (int line = 1; line <= 40; ++line)
        text += "~1E\xC9\xCD\xCD\xBB caf\x82 \x01 \xE4 \xB3\xB1 ~4Fline " + std::to_string(line) + "\r\n";
    auto segment = testing::documentSegment(text + '\x1A');
    platform::MemoryMachine memory(*segment, *parseKeyScript("Down PgDn Up"));
    std::unique_ptr<VTerm, decltype(&vterm_free)> vterm(vterm_new(TextScreen::kRows, TextScreen::kColumns), vterm_free);
    vterm_set_utf8(vterm.get(), 0);
    VTermScreen* emulated = vterm_obtain_screen(vterm.get());
    vterm_screen_reset(emulated, 1);
    std::string sent;
    memory.keyboard.watch([&](std::size_t key) {
        const std::string frame = writer.frame(memory.screen, Placement{});
        EXPECT_FALSE(holdsUtf8(frame)) << "frame " << key;
        sent += frame;
        vterm_input_write(vterm.get(), frame.data(), frame.size());
        for (int row = 0; row < TextScreen::kRows; ++row) {
            for (int column = 0; column < TextScreen::kColumns; ++column) {
                const GlyphForm& form = glyphs.of(memory.screen.cell(row, column).character);
                // The emulator reads no Latin-1; what it shows of those bytes is not checked.
                const char32_t wanted = form.kind == Kind::LineDrawing
                                            ? lineDrawingGlyph(form.character)
                                            : static_cast<char32_t>(static_cast<unsigned char>(form.bytes[0]));
                if (wanted >= 0x80 && form.kind != Kind::LineDrawing)
                    continue;
                VTermScreenCell cell{};
                vterm_screen_get_cell(emulated, VTermPos{row, column}, &cell);
                const char32_t shown = cell.chars[0] == 0 ? U' ' : cell.chars[0];
                ASSERT_EQ(shown, wanted) << "frame " << key << ", row " << row << " column " << column;
            }
        }
    });
    app::runViewer(memory.machine);
    EXPECT_NE(sent.find("caf\xE9"), std::string::npos);
    // Handed back outside the line-drawing set, and so is every row of the last screen.
    const std::string released = writer.release();
    const std::string farewell = writer.farewell(memory.screen, TextScreen::kColumns);
    EXPECT_FALSE(holdsUtf8(farewell));
    EXPECT_NE(farewell.find("caf\xE9"), std::string::npos);
    vterm_input_write(vterm.get(), released.data(), released.size());
    const std::string letter = "\x1b[1;1Hq";
    vterm_input_write(vterm.get(), letter.data(), letter.size());
    VTermScreenCell cell{};
    vterm_screen_get_cell(emulated, VTermPos{0, 0}, &cell);
    EXPECT_EQ(cell.chars[0], U'q') << "the line-drawing set is still in force";
}

}  // namespace
}  // namespace selfview::platform::terminal
