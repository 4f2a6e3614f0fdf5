// The viewer itself: start-up, then the one command loop. A key's scan code selects a position
// in the image's KeyTable, the CommandTable holds one handler per position, and each handler
// names the loop step to resume at.
#pragma once

#include <array>
#include <cstdint>

#include "commands/commands.h"
#include "image/fixed_data.h"
#include "image/layout.h"
#include "platform/machine.h"

namespace selfview::app {

using commands::ResumePoint;
using platform::Machine;

// Position 12 serves F1..F10; every other handler ignores the digit.
using CommandHandler = ResumePoint (*)(Machine& machine, std::uint8_t bookmarkDigit);
using CommandTable = std::array<CommandHandler, layout::kCommandCount>;

inline constexpr std::uint8_t kQuitPosition = fixed::kQuitCommand;  // Esc

struct CommandKey {
    std::uint8_t position = kQuitPosition;
    std::uint8_t bookmarkDigit = 0;  // "1".."9", "0" for position 12
    // A command of the host's own keys (half a window), run in place of the table's entry.
    CommandHandler hostCommand = nullptr;
    friend bool operator==(const CommandKey&, const CommandKey&) = default;
};

// Whether `key` does anything at a command wait: a scan code of the image's KeyTable, F1..F10,
// or one of the host's keys for a reader with `habits`. The web page asks, to leave every other
// key to the browser.
bool commandWaitTakes(const Segment& segment, platform::Key key, platform::KeyHabits habits);

// Waits for a key that selects a command; other keys are consumed without drawing anything.
// When the input has ended, the reader can press nothing more, so that counts as Esc. A reader
// at a terminal or in a web page has the host's keys too (host_keys.h) where the image's
// KeyTable has no entry for the key; the help screen and a redraw are shown in the wait.
CommandKey readCommandKey(Machine& machine);

ResumePoint quit(Machine& machine);

// The 13 handlers in KeyTable order, the same order as the DOS viewer's table.
const CommandTable& standardCommandTable();

// The loop, entered at `resume`, until a handler returns Quit.
void runCommandLoop(Machine& machine, const CommandTable& table, ResumePoint resume);

// Start-up and the loop until Esc. The screen stays as last drawn. The document starts at its
// first line, or at `topLine` where a reader comes back to a page that was left there.
void runViewer(Machine& machine, std::int16_t topLine = 0, const CommandTable& table = standardCommandTable());

}  // namespace selfview::app
