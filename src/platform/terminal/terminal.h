// The real terminal: presents the TextScreen through ncursesw and reads keys as a PC BIOS returns
// them. The only code that includes curses or termios; nothing else knows a terminal is there.
#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "image/result.h"
#include "platform/key.h"
#include "platform/text_screen.h"

namespace selfview::platform::terminal {

// Where the 80x25 screen sits in a terminal that is larger.
enum class ScreenPosition { Centred, TopLeft };

// Owns the terminal from open() to close() or destruction, whichever comes first: raw mode, the
// signal handlers and curses are undone on every way out.
class Terminal {
public:
    // Takes the controlling terminal (/dev/tty), so an image may still come from standard input.
    // `screen` is what every key wait presents, at `position`; the rest of the terminal stays
    // in its own colours.
    static Result<std::unique_ptr<Terminal>> open(const TextScreen& screen,
                                                  ScreenPosition position = ScreenPosition::Centred);
    // The same on a terminal the caller has opened, read and written at `descriptor` (a
    // pseudo-terminal in a test); the descriptor stays the caller's to close.
    static Result<std::unique_ptr<Terminal>> open(int descriptor, const TextScreen& screen,
                                                  ScreenPosition position = ScreenPosition::Centred);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Presents the screen (only the cells that changed) and waits for a key. Nothing when a
    // signal asked the program to stop, or when the terminal has gone away (closed or hung up).
    Keyboard& keyboard();

    // The stop signal that arrived (SIGTERM, SIGHUP, SIGINT or SIGQUIT), or 0. Any other signal
    // whose default ends the program (a crash, SIGUSR1, SIGALRM, SIGPIPE, ...) gives the shell
    // its terminal modes and main screen back and then ends the program as it would have. A
    // stop (SIGTSTP) gives the terminal back until the program goes on, and then the whole
    // screen is drawn again.
    int stopSignal() const;

    // Ends curses and then, for Farewell::LastScreen, writes the last screen to the terminal, so
    // that it stays visible above the shell prompt (as DOS leaves it).
    enum class Farewell { LastScreen, None };
    void close(Farewell farewell);

    struct State;

private:
    static Result<std::unique_ptr<Terminal>> openOn(std::FILE* tty, const TextScreen& screen, ScreenPosition position);
    explicit Terminal(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace selfview::platform::terminal
