// Our own frame writer over terminfo: the TextScreen is the back buffer, the last frame sent is
// the front buffer, and a frame is the shortest byte string we know that brings the terminal from
// one to the other: only the cells that changed, only the colour that changes, erase-to-end-of-line
// for a blank row tail, one scroll where the window moved by one row. Pure: it writes nothing, so
// a test can feed its frames to a terminal emulator and compare the cells.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/glyph_encoding.h"
#include "platform/terminal/terminfo.h"
#include "platform/text_screen.h"

namespace selfview::platform::terminal {

// Where the screen sits on the terminal: screen row `firstRow` on terminal row `top`, column 0
// on terminal column `left`. A 24-row terminal shows rows 1 to 24 (firstRow 1).
struct Placement {
    int top = 0;
    int left = 0;
    int firstRow = 0;
    int terminalRows = TextScreen::kRows;
    int terminalColumns = TextScreen::kColumns;
    friend bool operator==(const Placement&, const Placement&) = default;
};

class FrameWriter {
public:
    // `glyphs` for a terminal whose character set is not UTF-8; without them, UTF-8.
    explicit FrameWriter(Capabilities capabilities, std::optional<GlyphEncoding> glyphs = std::nullopt);

    // The bytes that make the terminal show `screen` and its cursor.
    std::string frame(const TextScreen& screen, const Placement& placement);

    // The terminal's contents are unknown (a resize, a return from Ctrl-Z): the next frame clears
    // the terminal and draws everything.
    void invalidate() { frontValid_ = false; }

    // What must be sent before the terminal is handed back: the whole-screen scroll region and
    // the default colours.
    std::string release();

    // The last screen as lines for the normal screen after the program ends: each row in its
    // colours, blank tails erased where that stays inside the screen's 80 columns, then the
    // default colours. Only the terminal's own strings: a terminal without colours gets bold,
    // blink and reverse where it has them, and no colour at all. The terminal is handed back
    // after it: what this writer knew of it is gone.
    std::string farewell(const TextScreen& screen, int terminalColumns);

private:
    struct Pen {
        std::uint8_t foreground = 0;  // PC colours
        std::uint8_t background = 0;
        bool blink = false;
        bool known = false;
        int attribute = -1;  // the PC attribute it was chosen for, -1 for none
    };

    void moveTo(std::string& out, int row, int column);
    void usePen(std::string& out, std::uint8_t attribute);
    void useMonochromePen(std::string& out, std::uint8_t attribute);
    void useBackground(std::string& out, std::uint8_t attribute);
    int scrollSinceLastFrame(const TextScreen& screen) const;
    void sendScroll(std::string& out, const Placement& placement, int shift);
    void drawRow(std::string& out, const TextScreen& screen, const Placement& placement, int row);
    void writeCells(std::string& out, const TextScreen& screen, int row, int from, int to);
    void writeCellsInCharacterSet(std::string& out, const TextScreen& screen, int row, int from, int to);
    void useLineDrawing(std::string& out, bool on);
    void resetAttributes(std::string& out);
    void resetRegionAndPen(std::string& out, int terminalRows);
    bool mayEraseTail(const Placement& placement) const;
    bool isBottomRight(const Placement& placement, int row, int column) const;

    Capabilities capabilities_;
    // Expanding a terminfo string costs more than the cells it goes with, so the ones every frame
    // uses are expanded once: the 16 foregrounds, the 8 backgrounds, and each cursor address.
    std::array<std::string, 16> foregrounds_;
    std::array<std::string, 8> backgrounds_;
    // An address that does not fit (no terminal of today has one so long) is expanded each time.
    struct CursorAddress {
        char bytes[15];
        std::uint8_t length = 0;
    };
    std::vector<CursorAddress> cursorAddresses_;
    int cursorAddressColumns_ = 0;
    std::array<std::array<Cell, TextScreen::kColumns>, TextScreen::kRows> front_{};
    std::array<std::array<bool, TextScreen::kColumns>, TextScreen::kRows> frontKnown_{};
    bool frontValid_ = false;
    // The screen the last frame showed, and its count of changes then: rows changed no later
    // were sent already.
    const TextScreen* shownScreen_ = nullptr;
    std::uint64_t shownChanges_ = 0;
    Placement placement_;
    Pen pen_;
    int cursorRow_ = -1;  // the terminal's cursor, -1 when unknown
    int cursorColumn_ = -1;
    bool regionSet_ = false;  // a scroll region of the text window is in force
    std::optional<GlyphEncoding> glyphs_;
    // Whether the line-drawing set is in force; after a reset of the attributes it may or may not
    // be, as terminals differ.
    enum class LineDrawing { Off, On, Unknown } lineDrawing_ = LineDrawing::Off;
};

// Whether two cells look alike on a terminal: a blank shows only its background.
bool looksAlike(Cell a, Cell b);

}  // namespace selfview::platform::terminal
