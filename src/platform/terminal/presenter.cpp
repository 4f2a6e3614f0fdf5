#include "platform/terminal/presenter.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/whole_files.h"

namespace selfview::platform::terminal {

Placement placementIn(int rows, int columns, ScreenPosition position)
{
    Placement placement{0, 0, rows >= TextScreen::kRows ? 0 : 1, rows, columns};
    if (position == ScreenPosition::Centred) {
        placement.top = std::max(0, (rows - TextScreen::kRows) / 2);
        placement.left = std::max(0, (columns - TextScreen::kColumns) / 2);
    }
    return placement;
}

Presenter::Presenter(const TextScreen& screen, ScreenPosition position, int descriptor,
                     std::optional<FrameWriter> frameWriter, std::optional<GlyphEncoding> glyphs,
                     std::function<void(int terminalRows)> beforeFrame)
    : screen_(screen), position_(position), descriptor_(descriptor), glyphs_(std::move(glyphs)),
      frameWriter_(std::move(frameWriter)), beforeFrame_(std::move(beforeFrame)), bellsRung_(screen.bells())
{
    if (!frameWriter_)
        painter_.emplace(glyphs_);
}

void Presenter::drawNotice(int rows, int columns)
{
    erase();
    const std::string notice =
        "selfview needs a window of at least " + std::to_string(kMinimumColumns) + "x" + std::to_string(kMinimumRows) +
        "; this one is " + std::to_string(columns) + "x" + std::to_string(rows) +
        (wait_ == KeyWait::Command ? ". Make it larger, or press Esc to leave." : ". Make it larger to go on.");
    // Folded at blanks to the window's width, since a narrow window is the very case shown here.
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < notice.size()) {
        const std::size_t end = std::min(notice.find(' ', start), notice.size());
        const std::string word = notice.substr(start, end - start);
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    lines.push_back(line);
    const int firstRow = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t k = 0; k < lines.size() && firstRow + static_cast<int>(k) < rows; ++k) {
        const int shownColumns = std::min<int>(columns, static_cast<int>(lines[k].size()));
        mvaddnstr(firstRow + static_cast<int>(k), std::max(0, (columns - shownColumns) / 2), lines[k].c_str(),
                  shownColumns);
    }
    curs_set(0);
}

void Presenter::invalidate()
{
    shownValid_ = false;
    erase();
    if (frameWriter_) {
        // Curses would repaint its own idea of the screen at the next key wait; let it do so now,
        // before the frame that draws everything again.
        refresh();
        frameWriter_->invalidate();
    }
}

void Presenter::redrawAll()
{
    clearok(curscr, TRUE);
    invalidate();
}

// The terminal's contents are unknown after a stop: everything is drawn again, by curses too.
void Presenter::redrawAfterStop()
{
    redrawAll();
    present();
}

void Presenter::send(std::string_view bytes) const
{
    (void)writeAll(descriptor_, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The frame writer's way: the bytes for the cells that changed, in one write.
void Presenter::presentFrame(const Placement& placement)
{
    if (beforeFrame_)
        beforeFrame_(placement.terminalRows);
    send(frameWriter_->frame(screen_, placement));
}

void Presenter::presentThroughCurses(const Placement& placement)
{
    for (int row = placement.firstRow; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const Cell cell = screen_.cell(row, column);
            if (shownValid_ && shown_[row][column] == cell)
                continue;
            painter_->drawCell(placement.top + row - placement.firstRow, placement.left + column, cell);
            shown_[row][column] = cell;
        }
    }
    shownValid_ = true;
    const int cursorRow = screen_.cursorRow();
    const int cursorColumn = screen_.cursorColumn();
    if (cursorRow >= placement.firstRow && cursorRow < TextScreen::kRows && cursorColumn < TextScreen::kColumns) {
        move(placement.top + cursorRow - placement.firstRow, placement.left + cursorColumn);
        curs_set(1);
    } else {
        curs_set(0);
    }
    refresh();
}

void Presenter::present()
{
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows < kMinimumRows || columns < kMinimumColumns) {
        drawNotice(rows, columns);
        showingNotice_ = true;
        shownValid_ = false;
        refresh();
        return;
    }
    const Placement placement = placementIn(rows, columns, position_);
    if (showingNotice_ || placement != shownPlacement_) {
        invalidate();
        showingNotice_ = false;
        shownPlacement_ = placement;
    }
    if (frameWriter_)
        presentFrame(placement);
    else
        presentThroughCurses(placement);
}

// The entry rings when a key finds it full; the teletype that rings changes no cell, so it is
// sounded here, once for however many rang since the last key.
void Presenter::ringBell()
{
    if (screen_.bells() == bellsRung_)
        return;
    bellsRung_ = screen_.bells();
    beep();
}

void Presenter::release()
{
    if (frameWriter_)
        send(frameWriter_->release());
}

std::string Presenter::farewell(int terminalColumns)
{
    if (terminalColumns < kMinimumColumns)
        return {};
    // In the terminal's own strings, as the frames were: a terminal without colours gets none.
    return frameWriter_ ? frameWriter_->farewell(screen_, terminalColumns)
                        : FrameWriter(Capabilities::ofTerminfo(), glyphs_).farewell(screen_, terminalColumns);
}

}  // namespace selfview::platform::terminal
