// The keys a reader types at the terminal: pieces of input read from curses (which has decoded
// UTF-8 and the escape sequences it knows), turned into PC keys by the key decoder, notches of
// the mouse wheel as Up and Down, and the end of input when the terminal goes away. The wait for
// a key sleeps until input, a hang-up or a signal, with no timer.
#pragma once

#include <deque>
#include <optional>

#include "platform/key.h"
#include "platform/terminal/key_decoder.h"

namespace selfview::platform::terminal {

class Presenter;

// Asks curses for reports of the mouse wheel (and of nothing else); whether the terminal gives them.
bool reportWheel();

class KeyReader : public TerminalInputSource {
public:
    // Reads the terminal at `descriptor` through the curses screen in use; `presenter` shows the
    // screen before each wait and again after a resize or a stop.
    KeyReader(int descriptor, Presenter& presenter) : descriptor_(descriptor), presenter_(presenter) {}

    // Presents the screen and waits for a key. Nothing when a stop signal came or the terminal
    // has gone away.
    std::optional<Key> readKey();
    // Forgets what the terminal, curses and the wheel hold of keys nobody has read yet.
    void discardTypedAhead();

    std::optional<TerminalInput> next(int timeoutMs) override;

private:
    std::optional<TerminalInput> waitForInput();
    bool terminalGone() const;
    void takeWheel();

    int descriptor_;
    Presenter& presenter_;
    bool inputEnded_ = false;    // the terminal went away: no key can come any more
    std::deque<Key> wheelKeys_;  // the lines a notch of the wheel scrolls, still to hand out
};

}  // namespace selfview::platform::terminal
