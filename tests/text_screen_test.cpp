/*
 * Drives a fresh TextScreen through cursor moves, cell writes, teletype output and window scrolls,
 * then reads back cells, cursor and bell count. Teletype is given no attribute, so the tests first
 * plant one with writeCell at the cursor and check that it survives. Markers placed before a
 * scroll show which rows moved.
 */
#include <gtest/gtest.h>

#include "platform/text_screen.h"

namespace selfview::platform {
namespace {

TEST(TextScreen, WriteCellStaysPutAndOffScreenWritesNothing)
{
    TextScreen screen;
    screen.setCursor(3, 79);
    screen.writeCell('x', 0x1F);
    EXPECT_EQ(screen.cell(3, 79), (Cell{'x', 0x1F}));
    EXPECT_EQ(screen.cursorColumn(), 79);
    // Row 25 is one past the last row, 24.
    screen.setCursor(25, 0);
    screen.writeCell('y', 0x1F);
    // A cell takes two bytes, character first, so 2 * 80 * 24 = 3840 is row 24, column 0: the
    // write was not clamped onto the last row.
    EXPECT_EQ(screen.raw()[2 * 80 * 24], ' ');
}

TEST(TextScreen, TeletypeKeepsAttributesAndActsOnControlCodes)
{
    TextScreen screen;
    screen.setCursor(24, 0);
    screen.writeCell(' ', 0x4E);
    screen.teletype('a');
    EXPECT_EQ(screen.cell(24, 0), (Cell{'a', 0x4E}));
    EXPECT_EQ(screen.bells(), 0u);
    screen.teletype('\a');  // BEL draws nothing, and rings
    EXPECT_EQ(screen.bells(), 1u);
    screen.teletype('b');
    screen.teletype('\b');  // BS moves back without erasing
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(screen.cell(24, 1).character, 'b');
    screen.teletype('\r');
    EXPECT_EQ(screen.cursorColumn(), 0);
    screen.teletype(0x01);  // other control codes show their glyph's byte
    EXPECT_EQ(screen.cell(24, 0).character, 0x01);
}

TEST(TextScreen, TeletypeWrapsAndScrollsTheWholeScreenWithTheCursorCellsAttribute)
{
    TextScreen screen;
    screen.setCursor(0, 0);
    screen.writeCell('T', 0x0F);
    screen.setCursor(24, 79);
    // 0x30 differs from the 0x07 expected in the new row, so the check can tell which cell
    // supplied the fill.
    screen.writeCell(' ', 0x30);
    screen.teletype('z');  // fills column 79, wraps, scrolls
    EXPECT_EQ(screen.cursorRow(), 24);
    EXPECT_EQ(screen.cursorColumn(), 0);
    EXPECT_EQ(screen.cell(23, 79), (Cell{'z', 0x30}));
    // The wrap put the cursor on column 0 first, so the new row takes that cell's attribute.
    EXPECT_EQ(screen.cell(24, 0).attribute, 0x07);
    // The marker is gone from row 0, which a scroll of kTextWindow alone would have left in place.
    EXPECT_NE(screen.cell(0, 0).character, 'T');
}

TEST(TextScreen, ScrollsMoveOnlyTheWindowAndBlankInTheFill)
{
    TextScreen screen;
    // Row n gets 'A' + n, so row 24 holds 'Y' and each row can be told by its letter.
    for (std::uint8_t row = 0; row < 25; ++row) {
        screen.setCursor(row, 0);
        screen.writeCell(static_cast<std::uint8_t>('A' + row), 0x07);
    }
    screen.scrollUp(1, 0x1F, kTextWindow);
    EXPECT_EQ(screen.cell(0, 0).character, 'A');
    EXPECT_EQ(screen.cell(1, 0).character, 'C');
    EXPECT_EQ(screen.cell(23, 0), (Cell{' ', 0x1F}));
    EXPECT_EQ(screen.cell(24, 0).character, 'Y');
    screen.scrollDown(1, 0x2E, kTextWindow);
    EXPECT_EQ(screen.cell(1, 0), (Cell{' ', 0x2E}));
    EXPECT_EQ(screen.cell(2, 0).character, 'C');
    screen.scrollDown(0, 0x4F, kTextWindow);  // 0 lines blanks the window
    for (int row = 1; row <= 23; ++row)
        EXPECT_EQ(screen.cell(row, 40), (Cell{' ', 0x4F}));
    EXPECT_EQ(screen.cell(24, 0).character, 'Y');
}

}  // namespace
}  // namespace selfview::platform
