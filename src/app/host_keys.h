// The host's own keys: what a reader at a terminal or in a web page has beside the PC's keys.
// Most stand in for a PC key (Space for PgDn, Alt+1 for F1, which terminals and browsers often
// keep for themselves); a few do what only the host can (half a window, the help screen, a
// redraw, a stop). The command loop consults them only for a key the image's KeyTable has no
// entry for, so an image's own binding wins, and never for a key script, whose keys are the PC's
// exactly as DOS takes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/key.h"

namespace selfview::app {

enum class HostAction {
    PressPcKey,      // as if the PC key `pcScanCode` had been pressed
    HalfWindowDown,  // half a window down or up
    HalfWindowUp,
    Help,     // the help screen, until any key
    Redraw,   // every cell sent to the terminal again
    Suspend,  // the shell's job control
    Leave,    // as Esc, whatever the KeyTable holds
};

struct HostKey {
    platform::Key key;
    HostAction action = HostAction::PressPcKey;
    std::uint8_t pcScanCode = 0;
};

// Keys of one meaning, as one line of the help screen names them ("j Enter", "Alt+1..Alt+0");
// `does` is said only where no PC key is pressed in their place.
struct HostKeyGroup {
    std::string_view names;
    std::string_view does;
    bool terminalOnly = false;  // a web page has no shell to stop in, and keeps q and Ctrl-C the PC's
    std::vector<HostKey> keys;
};

const std::vector<HostKeyGroup>& hostKeyGroups();

// Whether a reader who types with `habits` has the host's keys at all.
bool hasHostKeys(platform::KeyHabits habits);

// The host's meaning of `key` for a reader with `habits`, if it has one.
std::optional<HostKey> hostKeyFor(platform::Key key, platform::KeyHabits habits);

}  // namespace selfview::app
