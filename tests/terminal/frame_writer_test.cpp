// The frame writer against a terminal emulator: every frame it sends, read by libvterm, must leave
// exactly the TextScreen's cells on the emulated terminal, for each terminal type it serves.
#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "fixtures.h"
#include "image/cp437.h"
#include "platform/key_script.h"
#include "platform/memory_machine.h"
#include "platform/pc_colours.h"
#include "platform/refusing_files.h"
#include "platform/terminal/frame_writer.h"

namespace selfview::platform::terminal {
namespace {

// Empty where the type has no capabilities to offer, so each test asserts that a value came back
// before it moves it into a writer.
std::optional<Capabilities> capabilitiesOf(const char* term) { return Capabilities::forTerminalType(term); }

// A libvterm terminal of a chosen size, fed the bytes a writer produces and then asked what each
// cell shows. Rows and columns count from 0, as the TextScreen's do.
struct EmulatedTerminal {
    EmulatedTerminal(int rows, int columns) : vterm(vterm_new(rows, columns), vterm_free)
    {
        // Glyphs are compared as Unicode code points, so the bytes have to be decoded as UTF-8.
        // This comes before the reset because the reset picks the decoding by it.
        vterm_set_utf8(vterm.get(), 1);
        screen = vterm_obtain_screen(vterm.get());
        // libvterm wants a reset before its first input; the hard one also leaves blank cells and
        // a plain pen.
        vterm_screen_reset(screen, 1);
    }
    void feed(const std::string& bytes) { vterm_input_write(vterm.get(), bytes.data(), bytes.size()); }
    VTermScreenCell cell(int row, int column) const
    {
        // Zeroed first, since libvterm leaves the cell untouched when the position lies outside
        // the terminal.
        VTermScreenCell found{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &found);
        return found;
    }
    VTermPos cursor() const
    {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(vterm.get()), &position);
        return position;
    }

    std::unique_ptr<VTerm, decltype(&vterm_free)> vterm;
    // Belongs to the VTerm and goes with it, so it is never freed on its own.
    VTermScreen* screen = nullptr;
};

// A colour that is no palette index, such as a direct RGB value, becomes -1. That equals no index,
// so such a cell counts as different wherever an index is wanted.
int colourIndex(const VTermColor& colour) { return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1; }

// What the emulator shows at one cell, against what the TextScreen holds there; empty if alike.
std::string difference(const VTermScreenCell& shown, Cell wanted, int colours)
{
    const char32_t glyph = cp437::glyphOf(wanted.character);
    // An erased cell holds no character and looks the same as a written space, so a writer may
    // blank a row either way.
    const char32_t shownGlyph = shown.chars[0] == 0 ? U' ' : shown.chars[0];
    if (shownGlyph != glyph)
        return "glyph U+" + std::to_string(static_cast<unsigned>(shownGlyph)) + " instead of U+" +
               std::to_string(static_cast<unsigned>(glyph));
    const auto parts = colours::split(wanted.attribute);
    // Checked before the way out for blanks, because a space still shows its background.
    if (colourIndex(shown.bg) != colours::ansiColour(parts.background))
        return "background " + std::to_string(colourIndex(shown.bg));
    // Both glyphs are spaces by now, so foreground, bold and blink cannot be seen and the writer
    // may leave them as it likes.
    if (glyph == U' ')
        return {};
    const int foreground = colours::ansiColour(parts.foreground);
    const bool bright = colours::isBright(parts.foreground);
    // With 16 colours or more the brightness is part of the index, and bold is not looked at. With
    // fewer, the index keeps its low three bits and bold carries the brightness: a wanted 11 must
    // show as 11 on the first kind, and as 3 with bold on the second.
    if (colours >= 16 && colourIndex(shown.fg) != foreground)
        return "foreground " + std::to_string(colourIndex(shown.fg));
    if (colours < 16 && (colourIndex(shown.fg) != (foreground & 7) || (shown.attrs.bold != 0) != bright))
        return "foreground " + std::to_string(colourIndex(shown.fg)) + (shown.attrs.bold ? " bold" : "");
    if ((shown.attrs.blink != 0) != parts.blink)
        return "blink";
    return {};
}

// Presents every screen the viewer waits on through the writer, and checks the emulator's cells.
class CheckingKeyboard : public Keyboard {
public:
    // Screen, writer and terminal are held by reference and must outlive the keyboard. The screen
    // is the one the viewer draws on, so every call to readKey sees its latest state.
    CheckingKeyboard(std::vector<Key> keys, const TextScreen& screen, FrameWriter& writer, EmulatedTerminal& terminal,
                     Placement placement, int colours)
        : script_(std::move(keys)), screen_(screen), writer_(writer), terminal_(terminal), placement_(placement),
          colours_(colours)
    {
    }

    // Asking for a key means the viewer has finished drawing. The frame is therefore made, fed and
    // compared here, before the next scripted key is handed over.
    std::optional<Key> readKey() override
    {
        const std::string bytes = writer_.frame(screen_, placement_);
        // Recorded before the comparison, so size() - 1 is the number of keys given so far: 0 for
        // the opening screen.
        frameBytes.push_back(bytes.size());
        terminal_.feed(bytes);
        // Rows above firstRow do not fit on the terminal and are skipped. With firstRow 1 and top
        // 0, screen row 1 is looked for on terminal row 0 and row 24 on row 23.
        for (int row = placement_.firstRow; row < TextScreen::kRows; ++row) {
            for (int column = 0; column < TextScreen::kColumns; ++column) {
                const auto problem =
                    difference(terminal_.cell(placement_.top + row - placement_.firstRow, placement_.left + column),
                               screen_.cell(row, column), colours_);
                if (!problem.empty()) {
                    ADD_FAILURE() << "after key " << frameBytes.size() - 1 << ", row " << row << " column " << column
                                  << ": " << problem;
                    // Stops at the first cell that differs and gives no key, so one bad frame is
                    // not reported once for every cell.
                    return std::nullopt;
                }
            }
        }
        const VTermPos cursor = terminal_.cursor();
        EXPECT_EQ(cursor.row, placement_.top + screen_.cursorRow() - placement_.firstRow);
        EXPECT_EQ(cursor.col, placement_.left + screen_.cursorColumn());
        return script_.readKey();
    }

    std::vector<std::size_t> frameBytes;

private:
    ScriptedKeyboard script_;
    const TextScreen& screen_;
    FrameWriter& writer_;
    EmulatedTerminal& terminal_;
    Placement placement_;
    int colours_;
};

std::string colouredDocument()
{
    std::string text;
    for (int line = 1; line <= 60; ++line) {
        const char* colours[] = {"~1E", "~4F", "~07", "~8A", "~70", "~0C", "~2B", "~5D"};
        text += std::string(colours[line % 8]) + "Line " + std::to_string(line) + " \xC9\xCD\xBB ";
        if (line % 3 == 0)
            text += std::string(colours[(line + 3) % 8]) + std::string(static_cast<std::size_t>(line), '=');
        if (line % 7 == 0)
            text += "~#" + std::to_string(line % 10) + std::string(90, '.') + "far right";
        text += "\r\n";
    }
    // Ends with the byte 0x1A after the last line end, as the other text documents built for these
    // tests do.
    return text + '\x1A';
}

struct Case {
    const char* term;
    Placement placement;
    const char* keys;
};

TEST(FrameWriter, EveryFrameLeavesTheScreensCellsOnTheTerminal)
{
    const Placement full{};
    // A terminal of 24 rows, one too few for the screen, so the screen's row 0 is left out.
    const Placement shortWindow{0, 0, 1, 24, 80};
    // 31 rows leave 3 above and 3 below the 25 of the screen, and 100 columns leave 10 on either
    // side of its 80.
    const Placement centred{3, 10, 0, 31, 100};
    const Case cases[] = {
        {"xterm-256color", full, "Down*30 Up*5 PgDn*3 PgUp Right*2 Down Left End Home F7 F7 C Esc"},
        {"xterm-256color", centred, "Down*5 Up*2 PgDn Right F \"line 4\" Enter Esc"},
        {"xterm-256color", shortWindow, "Down*3 Up PgDn Home"},
        {"tmux-256color", full, "Down*30 Up*5 PgDn*3 Right Down Left T \"x\" Enter"},
        {"screen-256color", centred, "Down*4 Up*4 PgDn End"},
        {"linux", full, "Down*30 Up*5 PgDn*3 Right*3 Down Left Home F \"=====\" Enter C C"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.term) + " keys " + testCase.keys);
        auto capabilities = capabilitiesOf(testCase.term);
        ASSERT_TRUE(capabilities.has_value());
        // Read before the capabilities are moved into the writer; the comparison needs the count
        // afterwards.
        const int colours = capabilities->colours;
        FrameWriter writer(std::move(*capabilities));
        EmulatedTerminal terminal(testCase.placement.terminalRows, testCase.placement.terminalColumns);
        auto segment = testing::documentSegment(colouredDocument());
        TextScreen screen;
        auto keys = parseKeyScript(testCase.keys);
        ASSERT_TRUE(keys.ok());
        // Counted before the keys are moved into the keyboard.
        const std::size_t keyCount = keys->size();
        CheckingKeyboard keyboard(std::move(*keys), screen, writer, terminal, testCase.placement, colours);
        RefusingFiles files;
        Machine machine{*segment, screen, keyboard, files};
        app::runViewer(machine);
        // A frame for every key the viewer waited for.
        EXPECT_GE(keyboard.frameBytes.size(), keyCount);
    }
}

// The first frame has to draw, since nothing has been sent yet. The second finds the same cells
// and cursor and must be empty, not merely short.
TEST(FrameWriter, SendsNothingWhenNothingChanged)
{
    auto capabilities = capabilitiesOf("xterm-256color");
    ASSERT_TRUE(capabilities.has_value());
    FrameWriter writer(std::move(*capabilities));
    TextScreen screen;
    screen.setCursor(3, 4);
    screen.writeCell('A', 0x1E);
    const Placement placement{};
    EXPECT_FALSE(writer.frame(screen, placement).empty());
    EXPECT_EQ(writer.frame(screen, placement), "");
}

TEST(FrameWriter, OneScrollWhereTheWindowMovedByOneRow)
{
    auto capabilities = capabilitiesOf("xterm-256color");
    ASSERT_TRUE(capabilities.has_value());
    // Copied out before the move, to be searched for in the frames below.
    const std::string scrollForward = capabilities->scrollForward;
    FrameWriter writer(std::move(*capabilities));
    auto segment = testing::documentSegment(colouredDocument());
    platform::MemoryMachine memory(*segment, *parseKeyScript("Down Down"));
    std::vector<std::string> frames;
    // Called at each wait for a key, also when the script has run out. Two keys therefore give
    // three frames: the opening screen, then one after each Down.
    memory.keyboard.watch([&](std::size_t) { frames.push_back(writer.frame(memory.screen, Placement{})); });
    app::runViewer(memory.machine);
    ASSERT_EQ(frames.size(), 3u);
    // The region is set once, then each Down is a line feed at its bottom and one new row.
    EXPECT_NE(frames[1].find("\x1b[2;24r"), std::string::npos);
    // The region covers terminal rows 2 to 24, counted from 1, which are screen rows 1 to 23. It
    // still stands from the frame before, so setting it again would be waste.
    EXPECT_EQ(frames[2].find("\x1b[2;24r"), std::string::npos);
    EXPECT_NE(frames[2].find(scrollForward), std::string::npos);
    // Room for one row of 80 cells with its colour changes; redrawing the whole window would take
    // far more.
    EXPECT_LT(frames[2].size(), 200u);
}

// Frames after changes the viewer itself may never make in one key: the writer moves what the
// terminal shows only as the screen scrolled, and still sends every row that changed around it.
TEST(FrameWriter, ScrollsAndChangesBetweenFramesAllReachTheTerminal)
{
    struct Step {
        const char* what;
        // A plain function pointer, so the steps below cannot capture anything and work on the
        // screen they are given alone.
        void (*change)(TextScreen&);
    };
    const Step steps[] = {
        {"a scroll up, the freed row left blank", [](TextScreen& s) { s.scrollUp(1, 0x1F, kTextWindow); }},
        {"a scroll down, the freed row left blank", [](TextScreen& s) { s.scrollDown(1, 0x2E, kTextWindow); }},
        {"a cell written, then the window scrolled",
         [](TextScreen& s) {
             // The mark goes in at row 5 and has moved to row 4 when the frame is made, so the
             // writer must not look for the change where it was written.
             s.setCursor(5, 7);
             s.writeCell('#', 0x4F);
             s.scrollUp(1, 0x07, kTextWindow);
         }},
        {"the window scrolled, then a cell written in it",
         [](TextScreen& s) {
             // The other order: the mark is written after the scroll and stays at row 9.
             s.scrollDown(1, 0x07, kTextWindow);
             s.setCursor(9, 3);
             s.writeCell('*', 0x0A);
         }},
        {"two scrolls up",
         [](TextScreen& s) {
             // Both scrolls fall between two frames, so the writer has to account for two rows at
             // once.
             s.scrollUp(1, 0x07, kTextWindow);
             s.scrollUp(1, 0x07, kTextWindow);
         }},
        {"a scroll by two rows", [](TextScreen& s) { s.scrollDown(2, 0x70, kTextWindow); }},
        {"the whole screen scrolled by a line feed on the last row",
         [](TextScreen& s) {
             s.setCursor(24, 0);
             s.teletype('\n');
         }},
        {"part of the window scrolled",
         [](TextScreen& s) {
             // Only rows 3 to 12 move; moving the whole text window on the terminal would shift
             // rows that stayed still.
             s.scrollUp(1, 0x07, Window{3, 0, 12, 79});
         }},
    };
    for (const char* term : {"xterm-256color", "linux"}) {
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(term) + ": " + step.what);
            auto capabilities = capabilitiesOf(term);
            ASSERT_TRUE(capabilities.has_value());
            const int colours = capabilities->colours;
            FrameWriter writer(std::move(*capabilities));
            EmulatedTerminal terminal(TextScreen::kRows, TextScreen::kColumns);
            TextScreen screen;
            for (int row = 0; row < TextScreen::kRows; ++row) {
                for (int column = 0; column < TextScreen::kColumns; ++column) {
                    screen.setCursor(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
                    // Letter and attribute both change from one row to the next, so a row left one
                    // place off is noticed. Row 5, column 30 gets 'J' (35 % 26 = 9) in 0x5E (0x50
                    // + 0x0F - 1). The background stays within 0 to 7, so the blink bit is never
                    // set.
                    screen.writeCell(static_cast<std::uint8_t>('A' + (row + column) % 26),
                                     static_cast<std::uint8_t>(0x10 * (row % 8) + 0x0F - row % 4));
                }
            }
            screen.setCursor(24, 79);
            // Sent before the change, so that the writer and the emulator agree on a starting
            // picture and the next frame has something to build on.
            terminal.feed(writer.frame(screen, Placement{}));
            // A failed ASSERT leaves only this lambda, so the second half of the step still runs.
            auto expectShown = [&](const EmulatedTerminal& shown) {
                for (int row = 0; row < TextScreen::kRows; ++row) {
                    for (int column = 0; column < TextScreen::kColumns; ++column) {
                        const auto problem = difference(shown.cell(row, column), screen.cell(row, column), colours);
                        ASSERT_EQ(problem, "") << "row " << row << " column " << column;
                    }
                }
            };
            step.change(screen);
            terminal.feed(writer.frame(screen, Placement{}));
            expectShown(terminal);
            // A terminal whose contents are unknown (after a resize or a stop) gets every row.
            writer.invalidate();
            // Starts blank and has seen none of the earlier frames. The screen has not changed
            // since the last one, so without the invalidate the writer would have nothing to send
            // and this terminal would stay empty.
            EmulatedTerminal cleared(TextScreen::kRows, TextScreen::kColumns);
            cleared.feed(writer.frame(screen, Placement{}));
            expectShown(cleared);
        }
    }
}

// The screen left standing after the program ends is written in the terminal's own strings: the
// colours where it has them, and none where it has not.
TEST(FrameWriter, TheFarewellUsesOnlyWhatTheTerminalHas)
{
    auto segment = testing::documentSegment(colouredDocument());
    platform::MemoryMachine memory(*segment, *parseKeyScript("PgDn"));
    // Run once, outside the loop: every terminal type is given the same final screen.
    app::runViewer(memory.machine);
    const TextScreen& screen = memory.screen;
    for (const char* term : {"xterm-256color", "linux", "vt100", "dumb"}) {
        SCOPED_TRACE(term);
        auto capabilities = capabilitiesOf(term);
        ASSERT_TRUE(capabilities.has_value());
        const int colours = capabilities->colours;
        FrameWriter writer(std::move(*capabilities));
        const std::string farewell = writer.farewell(screen, TextScreen::kColumns);
        // One more row than the screen: the line end after the last row scrolls the first away.
        EmulatedTerminal terminal(TextScreen::kRows + 1, TextScreen::kColumns);
        terminal.feed(farewell);
        for (int row = 0; row < TextScreen::kRows; ++row) {
            for (int column = 0; column < TextScreen::kColumns; ++column) {
                const VTermScreenCell shown = terminal.cell(row, column);
                const Cell wanted = screen.cell(row, column);
                // From 8 colours up a cell must match in full. Below that only the glyph is
                // compared, and both colours must still be the terminal's defaults.
                if (colours >= 8) {
                    const auto problem = difference(shown, wanted, colours);
                    ASSERT_EQ(problem, "") << "row " << row << " column " << column;
                    continue;
                }
                const char32_t glyph = cp437::glyphOf(wanted.character);
                ASSERT_EQ(shown.chars[0] == 0 ? U' ' : shown.chars[0], glyph) << "row " << row << " column " << column;
                ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&shown.fg) && VTERM_COLOR_IS_DEFAULT_BG(&shown.bg))
                    << "a colour at row " << row << " column " << column;
            }
        }
        if (colours < 8) {
            // Colour sequences for the foreground (30 to 37) and background (40 to 47) begin this
            // way. The bytes are searched because a colour set and taken back again would leave no
            // trace in the cells.
            EXPECT_EQ(farewell.find("\x1b[3"), std::string::npos);
            EXPECT_EQ(farewell.find("\x1b[4"), std::string::npos);
        }
    }
}

// The farewell of the writer that drew the frames: whatever pen those left it with, each row
// comes out in its own colours.
TEST(FrameWriter, TheFarewellAfterFramesStartsFromAPlainPen)
{
    for (const char* term : {"xterm-256color", "linux"}) {
        SCOPED_TRACE(term);
        auto capabilities = capabilitiesOf(term);
        ASSERT_TRUE(capabilities.has_value());
        const int colours = capabilities->colours;
        FrameWriter writer(std::move(*capabilities));
        auto segment = testing::documentSegment(colouredDocument());
        platform::MemoryMachine memory(*segment, *parseKeyScript("Down*3 PgDn Right"));
        // The frames themselves are thrown away; making them is what leaves the writer with a pen
        // and a picture of its own.
        memory.keyboard.watch([&](std::size_t) { (void)writer.frame(memory.screen, Placement{}); });
        app::runViewer(memory.machine);
        // One row more than the screen: the line end after the last row scrolls the first away.
        EmulatedTerminal terminal(TextScreen::kRows + 1, TextScreen::kColumns);
        // This emulator never saw those frames and starts with a plain pen. A farewell that
        // counted on the colours the writer last set would come out wrong here.
        terminal.feed(writer.farewell(memory.screen, TextScreen::kColumns));
        for (int row = 0; row < TextScreen::kRows; ++row) {
            for (int column = 0; column < TextScreen::kColumns; ++column) {
                const auto problem = difference(terminal.cell(row, column), memory.screen.cell(row, column), colours);
                ASSERT_EQ(problem, "") << "row " << row << " column " << column;
            }
        }
    }
}

}  // namespace
}  // namespace selfview::platform::terminal
