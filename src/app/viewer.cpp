#include "app/viewer.h"

#include <optional>

#include "app/help_screen.h"
#include "app/host_keys.h"
#include "display/display.h"
#include "image/fixed_data.h"

namespace selfview::app {
namespace {

// The command a PC key selects: its scan code in the image's own KeyTable, searched from the
// first entry, else F1..F10 for the bookmarks; the character code plays no part.
std::optional<CommandKey> commandOfScanCode(const Segment& segment, std::uint8_t scanCode)
{
    if (const auto position = KeyTable(segment).positionOf(scanCode))
        return CommandKey{*position, 0};
    if (scanCode >= fixed::kFirstBookmarkScanCode && scanCode <= fixed::kLastBookmarkScanCode)
        return CommandKey{fixed::kBookmarkCommand, fixed::bookmarkDigitOfKey(scanCode)};
    return std::nullopt;
}

// The table lists plain handlers; these adapt them to the one shape every entry has.
template <ResumePoint (*handler)(Machine&)> ResumePoint withoutDigit(Machine& machine, std::uint8_t)
{
    return handler(machine);
}

constexpr CommandTable kStandardCommandTable{
    withoutDigit<commands::scrollLeft>,     // Left
    withoutDigit<commands::scrollRight>,    // Right
    withoutDigit<commands::firstPage>,      // Home
    withoutDigit<commands::lastPage>,       // End
    withoutDigit<quit>,                     // Esc
    withoutDigit<commands::pageUp>,         // PgUp
    withoutDigit<commands::pageDown>,       // PgDn
    withoutDigit<commands::lineDown>,       // Down
    withoutDigit<commands::lineUp>,         // Up
    withoutDigit<commands::writeDocument>,  // T
    withoutDigit<commands::find>,           // F
    withoutDigit<commands::continueFind>,   // C
    commands::jumpToBookmark,               // F1..F10
};

}  // namespace

CommandKey readCommandKey(Machine& machine)
{
    for (;;) {
        machine.keyboard.setWait(platform::KeyWait::Command);
        const auto key = machine.keyboard.readKey();
        machine.keyboard.setWait(platform::KeyWait::Other);
        if (!key)
            return CommandKey{};
        const auto hostKey = hostKeyFor(*key, machine.keyboard.habits());
        if (hostKey && hostKey->action == HostAction::Leave)
            return CommandKey{};
        if (const auto command = commandOfScanCode(machine.segment, key->scanCode))
            return *command;
        if (!hostKey)
            continue;
        switch (hostKey->action) {
        case HostAction::PressPcKey:
            if (const auto command = commandOfScanCode(machine.segment, hostKey->pcScanCode))
                return *command;
            break;
        case HostAction::HalfWindowDown: return CommandKey{0, 0, withoutDigit<commands::halfWindowDown>};
        case HostAction::HalfWindowUp: return CommandKey{0, 0, withoutDigit<commands::halfWindowUp>};
        case HostAction::Help:
            if (!showHelp(machine))
                return CommandKey{};
            break;
        case HostAction::Redraw: machine.keyboard.redrawAll(); break;
        case HostAction::Suspend: machine.keyboard.suspend(); break;
        case HostAction::Leave: break;
        }
    }
}

bool commandWaitTakes(const Segment& segment, platform::Key key, platform::KeyHabits habits)
{
    return commandOfScanCode(segment, key.scanCode) || hostKeyFor(key, habits);
}

ResumePoint quit(Machine&) { return ResumePoint::Quit; }

const CommandTable& standardCommandTable() { return kStandardCommandTable; }

void runCommandLoop(Machine& machine, const CommandTable& table, ResumePoint resume)
{
    // Each resume point enters the one pass at its own step and falls through the rest.
    for (;;) {
        switch (resume) {
        case ResumePoint::ColourAndRedraw: display::applyStartingColour(machine.segment); [[fallthrough]];
        case ResumePoint::FullRedraw:
            display::drawFrame(machine);
            display::drawPage(machine);
            [[fallthrough]];
        case ResumePoint::StatusOnly: display::drawStatus(machine); [[fallthrough]];
        case ResumePoint::KeyOnly: {
            const CommandKey key = readCommandKey(machine);
            const CommandHandler handler = key.hostCommand != nullptr ? key.hostCommand : table[key.position];
            resume = handler(machine, key.bookmarkDigit);
            break;
        }
        case ResumePoint::Quit: return;
        }
    }
}

void runViewer(Machine& machine, std::int16_t topLine, const CommandTable& table)
{
    // Only topLine is set; columnOffset, drawRow and currentAttribute start as the image stores them.
    ViewState view(machine.segment);
    view.setTopLine(topLine);
    commands::clampTopLine(view);
    runCommandLoop(machine, table, ResumePoint::ColourAndRedraw);
}

}  // namespace selfview::app
