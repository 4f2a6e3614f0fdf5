#include "platform/terminal/terminal_input.h"

#include <poll.h>
#include <termios.h>

#include <csignal>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/scan_codes.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal_signals.h"

namespace selfview::platform::terminal {
namespace {

// The lines one notch of the mouse wheel scrolls, as in most terminal programs.
constexpr std::size_t kWheelLines = 3;

}  // namespace

// Only the wheel is asked for, but the terminal's mouse reports carry clicks too (takeWheel drops
// them); Shift with the mouse still selects text in the terminals that pass the mouse on.
bool reportWheel()
{
    mouseinterval(0);  // no wait for the release that would make a press a click
    return mousemask(BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr) != 0;
}

std::optional<TerminalInput> KeyReader::next(int timeoutMs)
{
    if (inputEnded_)
        return std::nullopt;
    wint_t character = 0;
    // Curses has waited ESCDELAY before it hands over a lone ESC, and what followed within that
    // time is in its buffer: the decoder's own wait for the rest of a sequence is not waited twice.
    timeout(timeoutMs == kEscapeDelayMs ? 0 : timeoutMs);
    const int kind = get_wch(&character);
    if (kind == ERR) {
        inputEnded_ = terminalGone();
        return std::nullopt;
    }
    if (kind != KEY_CODE_YES)
        return TerminalInput{TerminalInput::Kind::Character, character, {}};
    if (character == KEY_RESIZE) {
        // Drawn again at once, in the middle of an escape sequence too; no key came.
        presenter_.invalidate();
        presenter_.present();
        return std::nullopt;
    }
    if (character == KEY_MOUSE) {
        takeWheel();
        return std::nullopt;
    }
    const char* name = keyname(static_cast<int>(character));
    return TerminalInput{TerminalInput::Kind::KeyCode, character, name != nullptr ? name : ""};
}

// A notch of the wheel scrolls as many lines as the Up or Down key pressed that many times.
void KeyReader::takeWheel()
{
    MEVENT event{};
    if (getmouse(&event) != OK)
        return;
    const char* direction = (event.bstate & BUTTON4_PRESSED) != 0   ? "Up"
                            : (event.bstate & BUTTON5_PRESSED) != 0 ? "Down"
                                                                    : nullptr;
    if (direction == nullptr)
        return;
    if (const auto key = scan::keyForName(direction))
        wheelKeys_.insert(wheelKeys_.end(), kWheelLines, *key);
}

std::optional<Key> KeyReader::readKey()
{
    presenter_.present();
    presenter_.ringBell();
    for (;;) {
        if (SignalGuard::stopRequest() != 0 || inputEnded_)
            return std::nullopt;
        if (SignalGuard::takeRedrawRequest())
            presenter_.redrawAfterStop();
        if (!wheelKeys_.empty()) {
            const Key key = wheelKeys_.front();
            wheelKeys_.pop_front();
            return key;
        }
        const auto input = waitForInput();
        if (!input)
            continue;
        const auto decoded = decodeInput(*input, *this);
        if (decoded.kind == DecodedInput::Kind::Key)
            return decoded.key;
    }
}

void KeyReader::discardTypedAhead()
{
    tcflush(descriptor_, TCIFLUSH);
    flushinp();
    wheelKeys_.clear();
}

// Whether the terminal has gone away (its other end was closed, or it was hung up). A read
// then gives 0 bytes or EIO at once, again and again, which curses reports as no key: only the
// terminal itself can tell that from a quiet reader.
bool KeyReader::terminalGone() const
{
    pollfd terminal{descriptor_, POLLIN, 0};
    if (poll(&terminal, 1, 0) < 0)
        return false;
    return (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Sleeps until the terminal has input, goes away, or a signal comes: no timer wakes an idle
// viewer. The signals are held back from the stop check until ppoll lets them in, so one that
// arrives in between still ends the wait instead of being left for the next key.
std::optional<TerminalInput> KeyReader::waitForInput()
{
    const sigset_t signals = SignalGuard::wakeSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &signals, &previous);
    std::optional<TerminalInput> input;
    if (SignalGuard::stopRequest() == 0 && !SignalGuard::redrawRequested()) {
        // What curses has read ahead is in its buffer, not on the descriptor.
        input = next(0);
        if (!input && !inputEnded_ && wheelKeys_.empty()) {
            pollfd terminal{descriptor_, POLLIN, 0};
            ppoll(&terminal, 1, nullptr, &previous);
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return input;
}

}  // namespace selfview::platform::terminal
