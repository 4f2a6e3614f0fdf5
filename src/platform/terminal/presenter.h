// What the terminal is sent of the TextScreen: the one place that decides. Where the terminal has
// what frames need, the frame writer's frame of the cells that changed, in one write; elsewhere
// the curses painter's cells and curses's refresh. A window too small for the screen gets a
// notice instead, and the screen is left standing on leaving as the frame writer writes it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "image/layout.h"
#include "platform/key.h"
#include "platform/terminal/curses_painter.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/glyph_encoding.h"
#include "platform/terminal/terminal.h"
#include "platform/text_screen.h"

namespace selfview::platform::terminal {

// The smallest window the screen is shown in: all but the title row.
inline constexpr int kMinimumRows = layout::kScreenRows - 1;
inline constexpr int kMinimumColumns = layout::kScreenColumns;

// Where the screen goes in a window of `rows` by `columns`, at least 80x24: a window one row
// short drops the title row (the text and the status row matter more); a larger one has the
// screen in its middle, or at its top left.
Placement placementIn(int rows, int columns, ScreenPosition position);

class Presenter {
public:
    // Presents `screen` at `position` on the curses screen in use, whose terminal is written at
    // `descriptor`: through `frameWriter` where there is one (curses then only reads keys), else
    // through curses. `glyphs` for a character set that is not UTF-8. `beforeFrame` hears the
    // terminal's rows before each frame, so that what is made ready for them can follow a resize.
    Presenter(const TextScreen& screen, ScreenPosition position, int descriptor, std::optional<FrameWriter> frameWriter,
              std::optional<GlyphEncoding> glyphs, std::function<void(int terminalRows)> beforeFrame);
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Brings the terminal to the screen: only the cells that changed since the last present.
    void present();
    // The terminal's contents are unknown: the next present draws everything again.
    void invalidate();
    // Something else wrote over the terminal: curses's idea of it goes too.
    void redrawAll();
    // Back from a stop: everything drawn again at once.
    void redrawAfterStop();
    // Sounds the bell where the screen rang it since the last time, once for however many.
    void ringBell();
    // What the key waits are for: the small window's notice says Esc leaves only at a command.
    void setWait(KeyWait wait) { wait_ = wait; }

    // Sends what must go before the terminal is handed back (the frame writer's release).
    void release();
    // The last screen for the normal screen after curses has ended, in the terminal's own
    // strings; nothing for a window too narrow for it, which would fold every row in two. The
    // frames are over after it.
    std::string farewell(int terminalColumns);
    // Writes `bytes` to the terminal as they are.
    void send(std::string_view bytes) const;

private:
    void drawNotice(int rows, int columns);
    void presentFrame(const Placement& placement);
    void presentThroughCurses(const Placement& placement);

    const TextScreen& screen_;
    ScreenPosition position_;
    int descriptor_;
    std::optional<GlyphEncoding> glyphs_;
    // Our own writer where the terminal has what it needs; curses draws only where it has not.
    std::optional<FrameWriter> frameWriter_;
    std::optional<CursesPainter> painter_;
    std::function<void(int)> beforeFrame_;

    // What curses was given to show, so that a present draws only the cells that changed.
    std::array<std::array<Cell, TextScreen::kColumns>, TextScreen::kRows> shown_{};
    bool shownValid_ = false;
    Placement shownPlacement_;
    bool showingNotice_ = false;
    KeyWait wait_ = KeyWait::Other;  // Esc leaves only at a command wait
    std::uint64_t bellsRung_ = 0;
};

}  // namespace selfview::platform::terminal
