/*
 * Draws documents into an 80 by 25 text screen and compares its cells with values worked out by
 * hand: title in row 0, document window in rows 1 to 23, status in row 24. Typically a test builds
 * a ViewerMachine, adjusts its view or segment bytes, draws, and reads rows and cells back. The
 * colour in force is a byte of the segment, so it passes from line to line and from one redraw to
 * the next, and the order of calls matters. The last test holds the text model's reckoning of that
 * colour against the drawer's.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "image/fixed_data.h"
#include "image/text_model.h"
#include "viewer_machine.h"

namespace selfview::display {
namespace {

using testing::blanks;
using testing::documentFromLines;
using testing::ViewerMachine;

// The frame comes first because it blanks the window; after drawPage it would wipe out the text.
void fullRedraw(ViewerMachine& vm)
{
    drawFrame(vm.machine);
    drawPage(vm.machine);
    drawStatus(vm.machine);
}

struct Painted {
    int column;
    std::uint8_t attribute;
};

struct MarkupCase {
    const char* name;
    std::string line;
    std::string shown;            // row 1 from column 0; the rest of the row stays blank
    std::vector<Painted> cells;   // attributes of chosen cells of row 1
    std::uint8_t attributeAfter;  // currentAttribute after the line, which the next line starts in
};

TEST(DrawLine, InterpretsMarkupAndCarriesTheColourIntoTheNextLine)
{
    const std::string plain100(100, 'p');
    std::string escaped100;  // 100 visible characters with 9 colour escapes among the first 80
    // The escapes fall before k = 1, 10, 19 and so on to 73. Their 27 bytes take no cells, so row
    // 1 must still end with the '9' of k = 79.
    for (int k = 0; k < 100; ++k) {
        if (k % 9 == 1 && k < 80)
            escaped100 += "~07";
        escaped100 += static_cast<char>('0' + k % 10);
    }
    std::string shown80;
    for (int k = 0; k < 80; ++k)
        shown80 += static_cast<char>('0' + k % 10);

    // A marker takes the byte after "~#" with it: "~#~#1" loses "~#~" and shows "#1". A tilde with
    // a single hex digit loses only itself, so "~1~2Fx" draws '1' in 0x07, then reads ~2F and
    // draws 'x' in 0x2F. Reading stops once 80 cells are drawn: after 79 v's ~4E still counts,
    // after 80 it does not.
    const MarkupCase cases[] = {
        {"colour then text", "~1Fabc", "abc", {{0, 0x1F}, {2, 0x1F}, {3, 0x07}}, 0x1F},
        {"lower-case digits", "~1fx", "x", {{0, 0x1F}}, 0x1F},
        {"one digit: the tilde vanishes", "~1x", "1x", {{0, 0x07}, {1, 0x07}}, 0x07},
        {"one digit, then a real escape", "~1~2Fx", "1x", {{0, 0x07}, {1, 0x2F}}, 0x2F},
        {"tilde and a letter", "~Gz", "~Gz", {{0, 0x07}}, 0x07},
        {"tilde and a blank", "~ z", "~ z", {}, 0x07},
        {"tilde before the CR", "ab~", "ab~", {}, 0x07},
        {"literal tilde before digits", "~~1F", "~1F", {{0, 0x07}}, 0x07},
        {"bookmark marker", "~#3Text", "Text", {}, 0x07},
        {"marker swallows the next tilde", "~#~#1", "#1", {}, 0x07},
        {"marker at the line's end", "ab~#", "ab", {}, 0x07},
        {"control codes are glyphs",
         std::string("a\tb\x07\x1A", 5) + std::string(1, '\0') + "c",
         std::string("a\tb\x07\x1A", 5) + std::string(1, '\0') + "c",
         {},
         0x07},
        {"100 plain characters", plain100, std::string(80, 'p'), {{79, 0x07}}, 0x07},
        {"80 visible among 9 escapes", escaped100, shown80, {}, 0x07},
        {"escape after the 80th cell is not read",
         std::string(80, 'v') + "~4Ew",
         std::string(80, 'v'),
         {{79, 0x07}},
         0x07},
        {"escape before the 80th cell",
         std::string(79, 'v') + "~4Ew",
         std::string(79, 'v') + "w",
         {{78, 0x07}, {79, 0x4E}},
         0x4E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second line holds no escape, so its colour in row 2 is whatever the first line left.
        ViewerMachine vm(documentFromLines({c.line, "next"}));
        fullRedraw(vm);
        EXPECT_EQ(vm.row(1), c.shown + blanks(80 - c.shown.size()));
        for (const auto& painted : c.cells)
            EXPECT_EQ(vm.screen.cell(1, painted.column).attribute, painted.attribute) << "column " << painted.column;
        EXPECT_EQ(currentAttribute(*vm.segment), c.attributeAfter);
        EXPECT_EQ(vm.row(2, 4), "next");
        EXPECT_EQ(vm.screen.cell(2, 0).attribute, c.attributeAfter);
    }
}

// With nothing after "~#", the byte a marker would swallow is the CR. The line must still end
// there, or "after" would run on into row 1.
TEST(DrawLine, MarkerBeforeCrLfEndsTheLineAndLeavesTheRowAsItWas)
{
    ViewerMachine vm(documentFromLines({"~#", "after"}));
    fullRedraw(vm);
    EXPECT_EQ(vm.row(1), blanks(80));
    EXPECT_EQ(vm.row(2, 6), "after ");
}

TEST(ParseAttribute, AcceptsExactlyTheHexDigitsOfBothCases)
{
    struct DigitCase {
        const char* digits;
        bool applies;
        std::uint8_t attribute;
    };
    // The bytes just outside each range: "/" ":" "@" "G" "`" "g".
    const DigitCase cases[] = {
        {"1F", true, 0x1F}, {"1f", true, 0x1F}, {"aB", true, 0xAB}, {"09", true, 0x09}, {"f0", true, 0xF0},
        {"/0", false, 0},   {":0", false, 0},   {"@0", false, 0},   {"G0", false, 0},   {"`0", false, 0},
        {"g0", false, 0},   {"0g", false, 0},   {"0:", false, 0},   {"1", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        Segment segment;
        // A refused pair must leave this 0x07 alone, even when its first digit is good, as in
        // "0g".
        segment.setByte(layout::kCurrentAttribute, 0x07);
        const std::string digits = c.digits;
        for (std::size_t k = 0; k < digits.size(); ++k)
            segment.setByte(static_cast<Address>(0x2000 + k), static_cast<std::uint8_t>(digits[k]));
        EXPECT_EQ(parseAttribute(segment, 0x2000), c.applies);
        EXPECT_EQ(segment.byte(layout::kCurrentAttribute), c.applies ? c.attribute : 0x07);
    }
}

TEST(DrawFrame, BlanksTheWindowInTheColourTheLastPageLeft)
{
    ViewerMachine vm(documentFromLines({"plain", "~4Ecoloured"}));
    fullRedraw(vm);
    EXPECT_EQ(vm.screen.cell(23, 0).attribute, 0x07);  // blanked before any escape was drawn
    fullRedraw(vm);
    EXPECT_EQ(vm.screen.cell(23, 0).attribute, 0x4E);
    EXPECT_EQ(vm.screen.cell(1, 0).attribute, 0x4E);  // the first line too: nothing resets the colour
}

TEST(DrawFrame, ShowsTheTitleRowBytesAsStored)
{
    ViewerMachine vm(documentFromLines({"x"}));
    vm.segment->setByte(layout::kTitleRow, 'A');
    vm.segment->setByte(layout::kTitleRow + 79, 'Z');
    // A zero is a character to show here, not the end of the title.
    vm.segment->setByte(layout::kTitleRow + 1, 0);
    drawFrame(vm.machine);
    EXPECT_EQ(vm.screen.cell(0, 0), (platform::Cell{'A', 0x0F}));
    EXPECT_EQ(vm.screen.cell(0, 1), (platform::Cell{0, 0x0F}));
    EXPECT_EQ(vm.screen.cell(0, 79), (platform::Cell{'Z', 0x0F}));
    for (int column = 0; column < 80; ++column)
        EXPECT_EQ(vm.screen.cell(0, column).character,
                  vm.segment->byte(static_cast<Address>(layout::kTitleRow + column)));
}

struct OffsetCase {
    const char* name;
    std::string line;
    std::int16_t columnOffset;
    std::string shown;
    std::uint8_t firstAttribute;
};

// The offset counts stored bytes, and reading starts afresh behind them. "~1Fabc" from byte 1 is
// the plain text "1Fabc". "~4E" and 17 s's make 20 bytes, so offset 20 passes over the escape and
// the colour stays 0x07. An offset at or past the line's end gives a blank row.
TEST(DrawWindowLine, SkipsRawStoredBytesWithoutReadingTheirMarkup)
{
    const OffsetCase cases[] = {
        {"line shorter than the offset", "abc", 4, "", 0x07},
        {"line exactly the offset", "abc", 3, "", 0x07},
        {"one byte left", "abc", 2, "c", 0x07},
        {"skip ends after the tilde", "~1Fabc", 1, "1Fabc", 0x07},
        {"skip ends inside a literal tilde", "~~x", 1, "~x", 0x07},
        {"escape inside the skipped part", "~4E" + std::string(17, 's') + "seen", 20, "seen", 0x07},
        {"escape just past the skipped part", std::string(20, 's') + "~4Eseen", 20, "seen", 0x4E},
        {"markup counts as bytes", "~#1~~abcdef", 5, "abcdef", 0x07},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerMachine vm(documentFromLines({c.line}));
        vm.view().setColumnOffset(c.columnOffset);
        fullRedraw(vm);
        EXPECT_EQ(vm.row(1), c.shown + blanks(80 - c.shown.size()));
        EXPECT_EQ(vm.screen.cell(1, 0).attribute, c.firstAttribute);
    }
}

TEST(DrawPage, StopsBeforeTheEndEntryOfTheLineTable)
{
    const std::string text = testing::numberedLines(30);  // lineCount 31
    struct PageCase {
        std::int16_t topLine;
        int lastRowWithText;
    };
    for (const PageCase c : {PageCase{0, 23}, PageCase{7, 23}, PageCase{29, 1}, PageCase{30, 0}}) {
        SCOPED_TRACE(c.topLine);
        ViewerMachine vm(testing::documentSegment(text));
        vm.view().setTopLine(c.topLine);
        fullRedraw(vm);
        for (int row = 1; row <= 23; ++row) {
            const std::string expected = row <= c.lastRowWithText ? "Line " + std::to_string(c.topLine + row) : "";
            EXPECT_EQ(vm.row(row), expected + blanks(80 - expected.size())) << "row " << row;
        }
    }
}

TEST(DrawStatus, ShowsTheLastDigitsOfRowAndColAndLeavesTheCursorAtTheEnd)
{
    struct StatusCase {
        std::int16_t topLine;
        std::int16_t columnOffset;
        const char* fields;
    };
    // Both numbers are shown counted from 1 and cut to their last four and three digits: 12344
    // becomes 12345 and shows 2345, 1020 becomes 1021 and shows 021, and 9999 becomes 10000 and
    // shows 0000.
    const StatusCase cases[] = {
        {0, 0, "Row=0001,Col=001 "},
        {12344, 1020, "Row=2345,Col=021 "},
        {9999, 999, "Row=0000,Col=000 "},
        {41, 20, "Row=0042,Col=021 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        ViewerMachine vm(documentFromLines({"x"}));
        vm.view().setTopLine(c.topLine);
        vm.view().setColumnOffset(c.columnOffset);
        drawStatus(vm.machine);
        // The 63 template characters and the 17 of the fields fill the row's 80 cells exactly.
        const std::string expected = std::string(fixed::kStatusTemplate.substr(0, 63)) + c.fields;
        EXPECT_EQ(vm.row(24), expected);
        for (int column = 0; column < 80; ++column)
            EXPECT_EQ(vm.screen.cell(24, column).attribute, 0x0F);
        EXPECT_EQ(vm.screen.cursorRow(), 24);
        EXPECT_EQ(vm.screen.cursorColumn(), 79);
    }
}

TEST(Scrolls, FillTheRowThatComesFreeInTheCurrentAttribute)
{
    ViewerMachine vm(testing::documentSegment(testing::numberedLines(30)));
    fullRedraw(vm);
    // Set after the page is drawn, so that 0x4E in row 23 can come only from the scroll.
    vm.segment->setByte(layout::kCurrentAttribute, 0x4E);
    scrollWindowUp(vm.machine);
    EXPECT_EQ(vm.row(1, 7), "Line 2 ");
    EXPECT_EQ(vm.row(23), blanks(80));
    EXPECT_EQ(vm.screen.cell(23, 0).attribute, 0x4E);
    EXPECT_EQ(vm.row(24, 4), "Esc=");  // the status row is outside the window
    vm.segment->setByte(layout::kCurrentAttribute, 0x1F);
    scrollWindowDown(vm.machine);
    EXPECT_EQ(vm.row(1), blanks(80));
    EXPECT_EQ(vm.screen.cell(1, 79).attribute, 0x1F);
    EXPECT_EQ(vm.row(2, 7), "Line 2 ");
    EXPECT_EQ(vm.row(0, 4), std::string(4, '\0'));
}

TEST(DrawLine, EndsEvenWhenTheSegmentHoldsNoLineEnd)
{
    // Escapes that draw nothing, all the way round the segment: only the step bound ends the line.
    for (const char* pattern : {"~#x", "~4E"}) {
        SCOPED_TRACE(pattern);
        ViewerMachine vm(documentFromLines({"x"}));
        const std::string bytes = pattern;
        for (std::uint32_t address = 0; address < layout::kSegmentBytes; ++address)
            vm.segment->setByte(static_cast<Address>(address),
                                static_cast<std::uint8_t>(bytes[address % bytes.size()]));
        // Nothing is compared: the test passes when this call returns. 0x3000 is a multiple of 3,
        // so drawing starts on a pattern's tilde.
        drawLine(vm.machine, 0x3000, 1);
    }
}

TEST(DrawWindowLine, SkipsAtMost65535BytesWhenNoLineEndComes)
{
    // A columnOffset of -1 counts as 65535 stored bytes, as the DOS viewer's unsigned count does.
    ViewerMachine vm(documentFromLines({"x"}));
    for (std::uint32_t address = 0; address < layout::kSegmentBytes; ++address)
        vm.segment->setByte(static_cast<Address>(address), 'a');
    vm.segment->setWord(layout::kLineTableAddress, 0x3000);
    vm.segment->setWord(0x3000, 0x4000);
    vm.view().setColumnOffset(-1);
    drawWindowLine(vm.machine, 0, 1);
    EXPECT_EQ(vm.row(1), std::string(80, 'a'));
}

}  // namespace
}  // namespace selfview::display

namespace selfview {
namespace {

// The colour the text model says a line carries out is the one the drawer leaves behind.
TEST(ColourCarry, AgreesWithTheDrawer)
{
    const std::string eighty(80, 'x');
    // From the third line on, the last escape sits close to the 80th cell. Each "~1x" draws two
    // cells, so 6 + 74 = 80 and ~2E is too late; 78 m's leave room, so ~3F is read; 40 + 1 + 38 =
    // 79, so ~5A is read as well.
    const std::vector<std::string> lines{
        "plain",
        "~1Fshort",
        eighty + "~4E",                              // after the 80th cell: not read
        std::string(79, 'x') + "~4Ez",               // before it: read
        "~1x~1x~1x" + std::string(74, 'y') + "~2E",  // dropped tildes take no cell: 80 cells, then the escape
        "~#1~#2" + std::string(78, 'm') + "~3F",     // markers take none either
        std::string(40, 'a') + "~~" + std::string(38, 'b') + "~5A",  // a literal tilde takes one
    };
    for (const std::string& text : lines) {
        SCOPED_TRACE(text);
        auto segment = testing::documentFromLines({text});
        platform::MemoryMachine pc(*segment, {});
        display::drawLine(pc.machine, layout::kText, 1);
        // The carry starts from kStoredAttribute while the drawer starts from the segment's byte;
        // "plain", which sets no colour, fails if the two differ.
        ColourCarry carry(layout::kStoredAttribute);
        forEachMarkup(LineReader(*segment, layout::kText, LineEnd::CarriageReturnOrLineFeed),
                      [&](const Markup& markup) { carry.take(markup); });
        EXPECT_EQ(carry.carried(), segment->byte(layout::kCurrentAttribute));
    }
}

}  // namespace
}  // namespace selfview
