#include "app/viewer.h"

#include "display/display.h"
#include "image/fixed_data.h"
#include "image/text_bytes.h"

namespace selfview::app {
namespace {

// F1 gives "1" and F9 "9"; F10 wraps round to "0".
std::uint8_t bookmarkDigitOf(std::uint8_t scanCode)
{
    if (scanCode == fixed::kLastBookmarkScanCode)
        return '0';
    return static_cast<std::uint8_t>('1' + (scanCode - fixed::kFirstBookmarkScanCode));
}

// A reader at a terminal leaves with q, as in a pager, or with Ctrl-C, as with Ctrl-Break on DOS,
// whatever the image's KeyTable holds: an image without Esc in it could not be left otherwise.
bool leavesAtTerminal(platform::Key key)
{
    return key.character == 'q' || key.character == 'Q' || key.character == kCtrlC;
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
        const auto key = machine.keyboard.readKey();
        if (!key)
            return CommandKey{};
        if (machine.keyboard.habits() == platform::KeyHabits::Terminal && leavesAtTerminal(*key))
            return CommandKey{};
        // The image's own KeyTable, searched from its first entry; the character code plays no part.
        for (std::uint8_t position = 0; position < layout::kKeyTableBytes; ++position) {
            if (machine.segment.byte(static_cast<Address>(layout::kKeyTable + position)) == key->scanCode)
                return CommandKey{position, 0};
        }
        if (key->scanCode >= fixed::kFirstBookmarkScanCode && key->scanCode <= fixed::kLastBookmarkScanCode)
            return CommandKey{fixed::kBookmarkCommand, bookmarkDigitOf(key->scanCode)};
    }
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
            resume = table[key.position](machine, key.bookmarkDigit);
            break;
        }
        case ResumePoint::Quit: return;
        }
    }
}

void runViewer(Machine& machine)
{
    // Only topLine is reset; columnOffset, drawRow and currentAttribute start as the image stores them.
    ViewState(machine.segment).setTopLine(0);
    runCommandLoop(machine, standardCommandTable(), ResumePoint::ColourAndRedraw);
}

}  // namespace selfview::app
