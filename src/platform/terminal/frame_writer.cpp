#include "platform/terminal/frame_writer.h"

#include <term.h>

#include <algorithm>

#include "image/cp437.h"
#include "platform/pc_colours.h"

namespace selfview::platform::terminal {
namespace {

// Rewriting a few unchanged cells is cheaper than moving the cursor over them.
constexpr int kLongestBridge = 4;

bool isBlank(std::uint8_t character) { return character == ' ' || character == 0x00; }

std::string withParameters(const std::string& format, int first, int second = 0)
{
    const char* expanded = tiparm(format.c_str(), first, second);
    return expanded != nullptr ? expanded : std::string();
}

}  // namespace

bool looksAlike(Cell a, Cell b)
{
    if (a.character != b.character && !(isBlank(a.character) && isBlank(b.character)))
        return false;
    if (isBlank(a.character))
        return colours::split(a.attribute).background == colours::split(b.attribute).background;
    return a.attribute == b.attribute;
}

FrameWriter::FrameWriter(Capabilities capabilities, std::optional<GlyphEncoding> glyphs)
    : capabilities_(std::move(capabilities)), glyphs_(std::move(glyphs))
{
    for (int colour = 0; colour < 16 && colour < std::max(capabilities_.colours, 8); ++colour)
        foregrounds_[static_cast<std::size_t>(colour)] = withParameters(capabilities_.setForeground, colour);
    for (int colour = 0; colour < 8; ++colour)
        backgrounds_[static_cast<std::size_t>(colour)] = withParameters(capabilities_.setBackground, colour);
}

void FrameWriter::moveTo(std::string& out, int row, int column)
{
    if (row == cursorRow_ && column == cursorColumn_)
        return;
    if (cursorAddressColumns_ != placement_.terminalColumns ||
        cursorAddresses_.size() != static_cast<std::size_t>(placement_.terminalRows * placement_.terminalColumns)) {
        cursorAddressColumns_ = placement_.terminalColumns;
        cursorAddresses_.assign(static_cast<std::size_t>(placement_.terminalRows * placement_.terminalColumns), {});
    }
    const auto index = static_cast<std::size_t>(row * cursorAddressColumns_ + column);
    if (row < 0 || column < 0 || index >= cursorAddresses_.size()) {
        out += withParameters(capabilities_.cursorAddress, row, column);
    } else if (CursorAddress& address = cursorAddresses_[index]; address.length != 0) {
        out.append(address.bytes, address.length);
    } else {
        const std::string expanded = withParameters(capabilities_.cursorAddress, row, column);
        if (expanded.size() <= sizeof address.bytes) {
            std::copy(expanded.begin(), expanded.end(), address.bytes);
            address.length = static_cast<std::uint8_t>(expanded.size());
        }
        out += expanded;
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

// Without colours a PC colour is what the curses fallback shows of it: bold for a bright text
// colour, blink, reverse for any background but black, each where the terminal has it.
void FrameWriter::useMonochromePen(std::string& out, std::uint8_t attribute)
{
    const auto parts = colours::split(attribute);
    const bool bold = colours::isBright(parts.foreground) && !capabilities_.bold.empty();
    const bool blink = parts.blink && !capabilities_.blink.empty();
    const bool reverse = parts.background != 0 && !capabilities_.reverse.empty();
    const Pen wanted{static_cast<std::uint8_t>(bold ? 8 : 0), static_cast<std::uint8_t>(reverse ? 1 : 0), blink, true};
    if (pen_.known && pen_.foreground == wanted.foreground && pen_.background == wanted.background &&
        pen_.blink == wanted.blink)
        return;
    resetAttributes(out);
    if (bold)
        out += capabilities_.bold;
    if (blink)
        out += capabilities_.blink;
    if (reverse)
        out += capabilities_.reverse;
    pen_ = wanted;
}

void FrameWriter::usePen(std::string& out, std::uint8_t attribute)
{
    if (capabilities_.colours < 8 || capabilities_.setForeground.empty() || capabilities_.setBackground.empty()) {
        useMonochromePen(out, attribute);
        return;
    }
    const auto parts = colours::split(attribute);
    const bool sixteen = capabilities_.colours >= 16;
    const bool bright = colours::isBright(parts.foreground);
    const bool blink = parts.blink && !capabilities_.blink.empty();
    const bool wasBright = colours::isBright(pen_.foreground);
    // Blink and bold have no "off" in terminfo but the reset of everything.
    const bool reset = !pen_.known || (pen_.blink && !blink) || (!sixteen && wasBright && !bright);
    if (reset) {
        resetAttributes(out);
        pen_ = Pen{};
    }
    if (blink && !pen_.blink)
        out += capabilities_.blink;
    if (!sixteen && bright && (reset || !wasBright))
        out += capabilities_.bold;
    const auto foreground = sixteen ? colours::ansiColour(parts.foreground) : colours::ansiColour(parts.foreground) & 7;
    const auto previousForeground =
        sixteen ? colours::ansiColour(pen_.foreground) : colours::ansiColour(pen_.foreground) & 7;
    if (reset || foreground != previousForeground)
        out += foregrounds_[foreground];
    if (reset || parts.background != pen_.background)
        out += backgrounds_[colours::ansiColour(parts.background)];
    pen_ = Pen{parts.foreground, parts.background, blink, true, attribute};
}

void FrameWriter::useBackground(std::string& out, std::uint8_t attribute)
{
    // A blank shows only its background: keep the pen's foreground and blink where they are.
    if (pen_.known && colours::split(attribute).background == pen_.background)
        return;
    const std::uint8_t foreground = pen_.known ? pen_.foreground : 7;
    usePen(out, static_cast<std::uint8_t>((attribute & 0x70) | foreground | (pen_.blink ? 0x80 : 0)));
}

void FrameWriter::resetAttributes(std::string& out)
{
    out += capabilities_.resetAttributes;
    if (lineDrawing_ == LineDrawing::On)
        lineDrawing_ = LineDrawing::Unknown;
}

// The whole terminal as the scroll region again and its attributes plain; the pen and the
// cursor's place are no longer known.
void FrameWriter::resetRegionAndPen(std::string& out, int terminalRows)
{
    if (regionSet_) {
        out += withParameters(capabilities_.scrollRegion, 0, terminalRows - 1);
        regionSet_ = false;
    }
    resetAttributes(out);
    pen_ = Pen{};
    cursorRow_ = cursorColumn_ = -1;
}

void FrameWriter::useLineDrawing(std::string& out, bool on)
{
    const LineDrawing wanted = on ? LineDrawing::On : LineDrawing::Off;
    if (lineDrawing_ == wanted)
        return;
    out += on ? capabilities_.enterLineDrawing : capabilities_.exitLineDrawing;
    lineDrawing_ = wanted;
}

// writeCells for a terminal whose character set is not UTF-8: each glyph in its form there, the
// line-drawing set entered and left around the box and block characters.
void FrameWriter::writeCellsInCharacterSet(std::string& out, const TextScreen& screen, int row, int from, int to)
{
    for (int column = from; column < to; ++column) {
        const Cell cell = screen.cell(row, column);
        if (cell.attribute != pen_.attribute)
            usePen(out, cell.attribute);
        const GlyphForm& form = glyphs_->of(cell.character);
        useLineDrawing(out, form.kind == GlyphForm::Kind::LineDrawing);
        out += form.bytes;
    }
}

// The cells of a row from `from` to `to`: the pen where the attribute changes, the glyphs of each
// run written straight into the string's room, as every frame and the farewell spend most of
// their time here.
void FrameWriter::writeCells(std::string& out, const TextScreen& screen, int row, int from, int to)
{
    if (glyphs_) {
        writeCellsInCharacterSet(out, screen, row, from, to);
        return;
    }
    int column = from;
    while (column < to) {
        const std::uint8_t attribute = screen.cell(row, column).attribute;
        if (attribute != pen_.attribute)
            usePen(out, attribute);
        int end = column + 1;
        while (end < to && screen.cell(row, end).attribute == attribute)
            ++end;
        const std::size_t at = out.size();
        out.resize(at + sizeof(cp437::Utf8Glyph::bytes) * static_cast<std::size_t>(end - column));
        char* put = out.data() + at;
        for (; column < end; ++column) {
            const auto& glyph = cp437::kUtf8Glyphs[screen.cell(row, column).character];
            put[0] = glyph.bytes[0];
            put[1] = glyph.bytes[1];
            put[2] = glyph.bytes[2];
            put += glyph.length;
        }
        out.resize(static_cast<std::size_t>(put - out.data()));
    }
}

bool FrameWriter::mayEraseTail(const Placement& placement) const
{
    // Erasing fills to the terminal's right edge; a centred screen must leave the margin alone.
    return capabilities_.backColourErase && !capabilities_.clearToLineEnd.empty() &&
           placement.left + TextScreen::kColumns == placement.terminalColumns;
}

bool FrameWriter::isBottomRight(const Placement& placement, int row, int column) const
{
    return row == TextScreen::kRows - 1 && placement.top + row - placement.firstRow == placement.terminalRows - 1 &&
           placement.left + column == placement.terminalColumns - 1;
}

void FrameWriter::drawRow(std::string& out, const TextScreen& screen, const Placement& placement, int row)
{
    auto changed = [&](int column) {
        return !frontKnown_[row][column] || !looksAlike(front_[row][column], screen.cell(row, column));
    };
    int tail = TextScreen::kColumns;
    if (mayEraseTail(placement)) {
        const Cell last = screen.cell(row, TextScreen::kColumns - 1);
        while (tail > 0 && isBlank(screen.cell(row, tail - 1).character) &&
               looksAlike(screen.cell(row, tail - 1), last))
            --tail;
    }
    const int terminalRow = placement.top + row - placement.firstRow;
    int column = 0;
    while (column < tail) {
        if (!changed(column)) {
            ++column;
            continue;
        }
        moveTo(out, terminalRow, placement.left + column);
        // Write the run of changed cells, bridging short gaps of unchanged ones.
        int end = column;
        while (end < tail) {
            if (changed(end)) {
                ++end;
                continue;
            }
            int gap = end;
            while (gap < tail && gap - end < kLongestBridge && !changed(gap))
                ++gap;
            if (gap >= tail || !changed(gap))
                break;
            end = gap;
        }
        writeCells(out, screen, row, column, end);
        for (; column < end; ++column) {
            front_[row][column] = screen.cell(row, column);
            frontKnown_[row][column] = true;
        }
        // In the terminal's last column the cursor waits to wrap; where it is then is best not assumed.
        cursorColumn_ = placement.left + column < placement.terminalColumns ? placement.left + column : -1;
    }
    int firstChangedInTail = tail;
    while (firstChangedInTail < TextScreen::kColumns && !changed(firstChangedInTail))
        ++firstChangedInTail;
    if (firstChangedInTail >= TextScreen::kColumns)
        return;
    moveTo(out, terminalRow, placement.left + firstChangedInTail);
    useBackground(out, screen.cell(row, firstChangedInTail).attribute);
    out += capabilities_.clearToLineEnd;
    for (int erased = firstChangedInTail; erased < TextScreen::kColumns; ++erased) {
        front_[row][erased] = screen.cell(row, erased);
        frontKnown_[row][erased] = true;
    }
}

// How far the text window's rows moved since the last frame, as the screen itself scrolled them:
// 1 up, -1 down, 0 when they did not move by one row, moved more than once, or changed before
// they moved.
int FrameWriter::scrollSinceLastFrame(const TextScreen& screen) const
{
    if (capabilities_.scrollRegion.empty() || capabilities_.scrollForward.empty() ||
        capabilities_.scrollReverse.empty())
        return 0;
    const auto& last = screen.lastScroll();
    if (last.change <= shownChanges_ || last.windowChanged > shownChanges_)
        return 0;
    const Window& window = last.window;
    if (window.top != kTextWindow.top || window.bottom != kTextWindow.bottom || window.left != kTextWindow.left ||
        window.right != kTextWindow.right)
        return 0;
    return last.rowsMoved == 1 || last.rowsMoved == -1 ? last.rowsMoved : 0;
}

void FrameWriter::sendScroll(std::string& out, const Placement& placement, int shift)
{
    constexpr int first = layout::kWindowFirstRow;
    constexpr int last = layout::kWindowLastRow;
    const int regionTop = placement.top + first - placement.firstRow;
    const int regionBottom = placement.top + last - placement.firstRow;
    if (!regionSet_) {
        out += withParameters(capabilities_.scrollRegion, regionTop, regionBottom);
        regionSet_ = true;
        cursorRow_ = cursorColumn_ = -1;  // setting a region homes the cursor on many terminals
    }
    // The row that comes free is drawn afresh; outside a full-width screen it must not take our
    // colour into the margins.
    if (placement.left != 0 || !mayEraseTail(placement)) {
        resetAttributes(out);
        pen_ = Pen{};
    }
    if (shift == 1) {
        moveTo(out, regionBottom, placement.left);
        out += capabilities_.scrollForward;
        for (int row = first; row < last; ++row) {
            front_[row] = front_[row + 1];
            frontKnown_[row] = frontKnown_[row + 1];
        }
        frontKnown_[last].fill(false);
    } else {
        moveTo(out, regionTop, placement.left);
        out += capabilities_.scrollReverse;
        for (int row = last; row > first; --row) {
            front_[row] = front_[row - 1];
            frontKnown_[row] = frontKnown_[row - 1];
        }
        frontKnown_[first].fill(false);
    }
    // ind is a line feed on most terminals, which output processing may turn into CR LF: from
    // column 0 the cursor stays in column 0 either way, from anywhere else it is not known.
    if (placement.left != 0)
        cursorRow_ = cursorColumn_ = -1;
}

std::string FrameWriter::frame(const TextScreen& screen, const Placement& placement)
{
    std::string out;
    const bool rowsKnown =
        frontValid_ && placement == placement_ && shownScreen_ == &screen && screen.changes() >= shownChanges_;
    int shift = 0;
    if (!rowsKnown) {
        resetRegionAndPen(out, placement.terminalRows);
        out += capabilities_.clearScreen;
        for (auto& row : frontKnown_)
            row.fill(false);
        frontValid_ = true;
        placement_ = placement;
        // The cleared terminal shows blanks in its default colours; with bce that is no PC colour
        // we could name, so every cell counts as unknown and is drawn.
    } else if ((shift = scrollSinceLastFrame(screen)) != 0) {
        sendScroll(out, placement, shift);
    }
    // Only the rows changed since the last frame are compared; after a scroll, of the rows it
    // moved, only the one that came free.
    const int freedRow = shift == 1 ? layout::kWindowLastRow : layout::kWindowFirstRow;
    for (int row = placement.firstRow; row < TextScreen::kRows; ++row) {
        const std::uint64_t changed = screen.rowChanged(row);
        if (rowsKnown && changed <= shownChanges_)
            continue;
        if (shift != 0 && changed == screen.lastScroll().change && row != freedRow)
            continue;
        drawRow(out, screen, placement, row);
    }
    shownScreen_ = &screen;
    shownChanges_ = screen.changes();

    const int cursorRow = screen.cursorRow();
    const int cursorColumn = screen.cursorColumn();
    if (cursorRow >= placement.firstRow && cursorRow < TextScreen::kRows && cursorColumn < TextScreen::kColumns)
        moveTo(out, placement.top + cursorRow - placement.firstRow, placement.left + cursorColumn);
    return out;
}

std::string FrameWriter::release()
{
    std::string out;
    if (glyphs_)
        useLineDrawing(out, false);
    resetRegionAndPen(out, placement_.terminalRows);
    return out;
}

std::string FrameWriter::farewell(const TextScreen& screen, int terminalColumns)
{
    // From a plain pen on the normal screen; what the frames left on the other is of no use.
    pen_ = Pen{};
    frontValid_ = false;
    std::string out;
    // Three bytes a glyph at most, and a colour change now and then.
    out.reserve(static_cast<std::size_t>(TextScreen::kRows * TextScreen::kColumns * 4));
    for (int row = 0; row < TextScreen::kRows; ++row) {
        int tail = TextScreen::kColumns;
        const Cell last = screen.cell(row, TextScreen::kColumns - 1);
        while (tail > 0 && isBlank(screen.cell(row, tail - 1).character) &&
               looksAlike(screen.cell(row, tail - 1), last))
            --tail;
        writeCells(out, screen, row, 0, tail);
        if (tail < TextScreen::kColumns && capabilities_.backColourErase && !capabilities_.clearToLineEnd.empty() &&
            terminalColumns == TextScreen::kColumns) {
            useBackground(out, last.attribute);
            out += capabilities_.clearToLineEnd;
        } else {
            writeCells(out, screen, row, tail, TextScreen::kColumns);
        }
        if (glyphs_)
            useLineDrawing(out, false);
        resetAttributes(out);
        pen_ = Pen{};
        out += "\r\n";
    }
    return out;
}

}  // namespace selfview::platform::terminal
