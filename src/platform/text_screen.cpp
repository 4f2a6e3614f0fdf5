/*
 * Keeps a grid of character and attribute cells with a cursor, and changes it as the BIOS video
 * calls do. Each mutation raises one running counter and stamps the rows it touched with the new
 * count, so a presenter can compare stamps with the count it last saw. Teletype output goes
 * through the new-line step, which scrolls the whole screen at the bottom row, and both scroll
 * directions share one row-moving routine.
 */
#include "platform/text_screen.h"

#include <algorithm>

#include "image/text_bytes.h"

namespace selfview::platform {
namespace {

bool fits(Window window)
{
    return window.top <= window.bottom && window.left <= window.right && window.bottom < TextScreen::kRows &&
           window.right < TextScreen::kColumns;
}

}  // namespace

// Stamps the rows with the current count, so the caller must raise the counter first.
void TextScreen::rowsChanged(int first, int last)
{
    for (int row = first; row <= last; ++row)
        rowChanges_[row] = changes_;
}

void TextScreen::recordScroll(Window window, int lines)
{
    // The newest stamp is taken before the rows are stamped again; afterwards it would just be the
    // scroll's own count.
    std::uint64_t windowChanged = 0;
    for (int row = window.top; row <= window.bottom; ++row)
        windowChanged = std::max(windowChanged, rowChanges_[row]);
    lastScroll_ = Scroll{changes_, windowChanged, window, lines};
    rowsChanged(window.top, window.bottom);
}

void TextScreen::setCursor(std::uint8_t row, std::uint8_t column)
{
    cursorRow_ = row;
    cursorColumn_ = column;
    ++changes_;
}

void TextScreen::writeCell(std::uint8_t character, std::uint8_t attribute)
{
    // A write off the screen is not counted as a change either.
    if (cursorRow_ >= kRows || cursorColumn_ >= kColumns)
        return;
    cells_[cursorRow_][cursorColumn_] = Cell{character, attribute};
    ++changes_;
    rowChanges_[cursorRow_] = changes_;
}

void TextScreen::scrollUp(std::uint8_t lines, std::uint8_t fill, Window window) { shiftRows(1, lines, fill, window); }

void TextScreen::scrollDown(std::uint8_t lines, std::uint8_t fill, Window window)
{
    shiftRows(-1, lines, fill, window);
}

void TextScreen::shiftRows(int direction, std::uint8_t lines, std::uint8_t fill, Window window)
{
    if (!fits(window))
        return;
    // As the BIOS: no lines, or as many as the window has or more, blank the window.
    const int height = window.bottom - window.top + 1;
    // In a window of 23 rows, 0 and 30 both become 23, which puts every source row outside the
    // window, so all of it is blanked.
    const int shift = lines == 0 || lines >= height ? height : lines;
    // Rows in the order that reads each source row before it is written over.
    for (int k = 0; k < height; ++k) {
        // Moving up goes from the top and moving down from the bottom. Up by 1, row 1 takes row 2
        // before row 2 is overwritten.
        const int row = direction > 0 ? window.top + k : window.bottom - k;
        const int source = row + direction * shift;
        auto* to = cells_[row].begin() + window.left;
        auto* end = cells_[row].begin() + window.right + 1;
        if (source >= window.top && source <= window.bottom)
            std::copy(cells_[source].begin() + window.left, cells_[source].begin() + window.right + 1, to);
        else
            std::fill(to, end, Cell{' ', fill});
    }
    ++changes_;
    recordScroll(window, direction * shift);
}

// Leaves the column alone, and relies on its caller to count the cursor's move; only the scroll
// adds a count of its own.
void TextScreen::newLine()
{
    if (cursorRow_ + 1 < kRows) {
        ++cursorRow_;
        return;
    }
    // The BIOS blanks the new bottom row in the attribute of the cell the cursor was on.
    const std::uint8_t fill = cursorColumn_ < kColumns ? cells_[kRows - 1][cursorColumn_].attribute
                                                       : cells_[kRows - 1][kColumns - 1].attribute;
    scrollUp(1, fill, Window{});
    cursorRow_ = kRows - 1;
}

void TextScreen::teletype(std::uint8_t character)
{
    ++changes_;
    // The cursor may have been set off the screen, so it is brought to the nearest edge before any
    // cell is indexed.
    if (cursorRow_ >= kRows)
        cursorRow_ = kRows - 1;
    if (cursorColumn_ >= kColumns)
        cursorColumn_ = kColumns - 1;
    switch (character) {
    case kBell: ++bells_; return;
    case kBackspace:
        if (cursorColumn_ > 0)
            --cursorColumn_;
        return;
    case kCarriageReturn: cursorColumn_ = 0; return;
    case kLineFeed: newLine(); return;
    default: break;
    }
    cells_[cursorRow_][cursorColumn_].character = character;
    rowChanges_[cursorRow_] = changes_;
    if (++cursorColumn_ < kColumns)
        return;
    // The column returns to 0 first, so when this wrap scrolls, the blank row takes its colour
    // from the bottom row's first cell, not its last.
    cursorColumn_ = 0;
    newLine();
}

std::array<std::uint8_t, kRawScreenBytes> TextScreen::raw() const
{
    std::array<std::uint8_t, kRawScreenBytes> bytes{};
    std::size_t at = 0;
    for (const auto& row : cells_) {
        for (const auto& cell : row) {
            // Character before attribute, row by row: with 80 columns, row 1 starts at byte 160.
            bytes[at++] = cell.character;
            bytes[at++] = cell.attribute;
        }
    }
    return bytes;
}

std::string TextScreen::rowBytes(int row) const
{
    std::string text;
    for (const auto& cell : cells_[row])
        text.push_back(static_cast<char>(cell.character));
    return text;
}

}  // namespace selfview::platform
