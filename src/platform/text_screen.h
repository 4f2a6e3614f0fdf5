// The 80x25 colour text screen and its cursor, with PC BIOS semantics (INT 10h functions 02h,
// 06h, 07h, 09h, 0Eh). Every backend draws into this grid; the terminal backend presents it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "image/layout.h"

namespace selfview::platform {

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = layout::kStoredAttribute;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Window {
    std::uint8_t top = 0;
    std::uint8_t left = 0;
    std::uint8_t bottom = layout::kScreenRows - 1;
    std::uint8_t right = layout::kScreenColumns - 1;
};

// Rows 1 to 23, the text window every scroll of the viewer moves.
inline constexpr Window kTextWindow{layout::kWindowFirstRow, 0, layout::kWindowLastRow, layout::kScreenColumns - 1};

inline constexpr std::size_t kRawScreenBytes = 2u * layout::kScreenRows * layout::kScreenColumns;

class TextScreen {
public:
    static constexpr int kRows = layout::kScreenRows;
    static constexpr int kColumns = layout::kScreenColumns;

    // 02h: the next write or echo happens at that cell. A position off the screen writes nothing.
    void setCursor(std::uint8_t row, std::uint8_t column);
    // 09h with CX = 1: one cell at the cursor; the cursor does not move.
    void writeCell(std::uint8_t character, std::uint8_t attribute);
    // 06h / 07h: move the window's rows up or down by `lines`, blanking what comes free in
    // `fill`; 0 lines blanks the whole window.
    void scrollUp(std::uint8_t lines, std::uint8_t fill, Window window);
    void scrollDown(std::uint8_t lines, std::uint8_t fill, Window window);
    // 0Eh: write at the cursor keeping the cell's attribute and advance; CR, LF, BS and BEL act
    // as the BIOS does; past column 79 the cursor wraps, past row 24 the screen scrolls up.
    void teletype(std::uint8_t character);

    Cell cell(int row, int column) const { return cells_[row][column]; }
    std::uint8_t cursorRow() const { return cursorRow_; }
    std::uint8_t cursorColumn() const { return cursorColumn_; }

    // Text-mode video memory: row-major character and attribute pairs.
    std::array<std::uint8_t, kRawScreenBytes> raw() const;
    // A row's characters as code page 437 bytes, for tests.
    std::string rowBytes(int row) const;

    // Counts every change, so a presenter can tell whether there is anything to send.
    std::uint64_t changes() const { return changes_; }
    // The count of changes() when a row last changed, so a presenter that remembers the count
    // at its last frame looks only at the rows changed since.
    std::uint64_t rowChanged(int row) const { return rowChanges_[row]; }

    // The last scroll of a window, as changes() counted it: a presenter that saw the screen just
    // before can move what it shows the same way instead of comparing rows to find out.
    struct Scroll {
        std::uint64_t change = 0;         // changes() at the scroll
        std::uint64_t windowChanged = 0;  // the latest change to the window's rows before it
        Window window;
        int rowsMoved = 0;  // rows the contents moved up; negative: down
    };
    const Scroll& lastScroll() const { return lastScroll_; }
    // Counts the bells rung by teletype output, which change no cell, so a presenter can sound them.
    std::uint64_t bells() const { return bells_; }

private:
    // direction 1 moves the window's text up, -1 down.
    void shiftRows(int direction, std::uint8_t lines, std::uint8_t fill, Window window);
    void newLine();
    void rowsChanged(int first, int last);
    void recordScroll(Window window, int lines);

    std::array<std::array<Cell, kColumns>, kRows> cells_{};
    std::uint8_t cursorRow_ = 0;
    std::uint8_t cursorColumn_ = 0;
    std::uint64_t changes_ = 0;
    std::array<std::uint64_t, kRows> rowChanges_{};
    Scroll lastScroll_;
    std::uint64_t bells_ = 0;
};

}  // namespace selfview::platform
