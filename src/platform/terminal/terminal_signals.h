// The terminal on every way out that a signal makes: the stop signals (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) ask the key wait to end; every other signal whose default ends the program first
// gives the shell its modes and main screen back; a stop (SIGTSTP) gives the terminal back until
// the program goes on, and going on after any stop takes it back and asks for a whole redraw.
// No curses here: a handler may call only async-signal-safe functions, so it sends bytes made
// ready beforehand.
#pragma once

#include <termios.h>

#include <array>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace selfview::platform::terminal {

// What leaves full-screen mode for the shell (plain colours, the cursor, the keypad, the main
// screen, the mouse reports off, the whole scroll region) and what enters it again after a stop.
struct ModeStrings {
    std::string leave;
    std::string enter;
};

// The handlers of one open terminal, from install() to uninstall(). The state they reach is the
// process's own (a handler has no other way to reach the terminal), so one guard at a time.
class SignalGuard {
public:
    // Clears an earlier stop request and installs every handler. A signal the parent chose to
    // ignore stays ignored.
    void install();
    // Puts back the handlers that were there before install(), and forgets the restore.
    void uninstall();

    // Makes ready what a fatal signal or a stop sends to the terminal at `descriptor`: the
    // shell's `shellModes` and `strings.leave`, and after a stop `strings.enter`. Made for a
    // terminal of `rows` rows (the scroll region names them), again whenever that changes.
    void prepareRestore(int descriptor, const struct termios& shellModes, const ModeStrings& strings, int rows);
    // The rows the restore was last made for, 0 before the first.
    int preparedRows() const { return preparedRows_; }
    // Takes our own modes from the terminal, once they are set, for the way back from a stop.
    void armResume(int descriptor);

    // The stop signal that arrived since install(), or 0.
    static int stopRequest();
    // Whether the program went on after a stop since the last take: what the terminal shows is
    // not ours.
    static bool redrawRequested();
    static bool takeRedrawRequest();
    // The signals that end a wait for a key: the stop signals, a resize, going on after a stop.
    static sigset_t wakeSignals();
    // The stop the Ctrl-Z key asks for, the same one a stop signal makes.
    static void stop();

private:
    static constexpr std::size_t kStopSignalCount = 4;
    std::array<struct sigaction, kStopSignalCount> previousStopHandlers_{};
    std::vector<std::pair<int, struct sigaction>> previousDeadlyHandlers_;
    struct sigaction previousStopForShell_ {};
    struct sigaction previousContinue_ {};
    int preparedRows_ = 0;
};

}  // namespace selfview::platform::terminal
