// DOS's console calls as the viewer relies on them: function 09h prints a "$" string, function 0Ah
// reads a line with DOS's own editing keys. Both echo through BIOS teletype output only.
#include "image/text_bytes.h"
#include "platform/dos.h"

namespace selfview::platform {
namespace {

constexpr std::uint8_t kDollar = '$';
constexpr std::uint8_t kExtendedKey = 0xE0;  // the second cursor block's keys on newer keyboards
constexpr std::uint8_t kTabStop = 8;
constexpr std::size_t kMaxNameBytes = 64;

void printByte(TextScreen& screen, std::uint8_t byte)
{
    if (byte != kTab) {
        screen.teletype(byte);
        return;
    }
    // DOS expands a tab itself; past column 79 the teletype wraps to column 0, a tab stop too.
    do
        screen.teletype(' ');
    while (screen.cursorColumn() % kTabStop != 0);
}

// Takes back one echoed character the way DOS does: step left, blank the cell, step left again.
void eraseEcho(TextScreen& screen)
{
    screen.teletype(kBackspace);
    screen.teletype(' ');
    screen.teletype(kBackspace);
}

// DOS answers Ctrl-C in an entry with "^C" and a new line before it ends the program; on the
// status row the new line scrolls the screen up.
void echoBreak(TextScreen& screen)
{
    for (const std::uint8_t byte : {std::uint8_t{'^'}, std::uint8_t{'C'}, kCarriageReturn, kLineFeed})
        screen.teletype(byte);
}

}  // namespace

void printDollarString(TextScreen& screen, const Segment& segment, Address address)
{
    // DOS would run on through memory; one lap of the segment is as far as a missing "$" goes here.
    for (std::uint32_t step = 0; step < layout::kSegmentBytes; ++step) {
        const std::uint8_t byte = segment.byte(static_cast<Address>(address + step));
        if (byte == kDollar)
            return;
        printByte(screen, byte);
    }
}

void printDollarString(TextScreen& screen, std::string_view text)
{
    for (char character : text) {
        const auto byte = static_cast<std::uint8_t>(character);
        if (byte == kDollar)
            return;
        printByte(screen, byte);
    }
}

LineEntry readLineInput(TextScreen& screen, Keyboard& keyboard, Segment& segment, Address buffer)
{
    const std::uint8_t capacity = segment.byte(buffer);
    const auto countAddress = static_cast<Address>(buffer + layout::kLineInputCountOffset);
    const auto textAddress = static_cast<Address>(buffer + layout::kLineInputTextOffset);
    // DOS returns at once from a record that has no room even for the CR.
    if (capacity == 0)
        return LineEntry::Entered;
    // One byte of the capacity is kept for the CR.
    const std::uint8_t maxCharacters = capacity - 1;
    std::uint8_t count = 0;
    for (;;) {
        segment.setByte(countAddress, count);
        const auto key = keyboard.readKey();
        if (!key)
            return LineEntry::ProgramEnded;
        const std::uint8_t character = key->character;
        // A grey key of the second cursor block gives E0h with its scan code; E0h without one
        // (typed with Alt and the keypad) is the character alpha.
        if (character == kExtendedKey && key->scanCode != 0)
            continue;
        switch (character) {
        case 0:
        case kLineFeed: continue;
        case kCtrlC: echoBreak(screen); return LineEntry::ProgramEnded;
        case kCarriageReturn:
            segment.setByte(static_cast<Address>(textAddress + count), kCarriageReturn);
            screen.teletype(kCarriageReturn);
            return LineEntry::Entered;
        case kBackspace:
            if (count > 0) {
                --count;
                eraseEcho(screen);
            }
            continue;
        case kEscape:
            for (; count > 0; --count)
                eraseEcho(screen);
            continue;
        default: break;
        }
        if (count == maxCharacters) {
            screen.teletype(kBell);
            continue;
        }
        segment.setByte(static_cast<Address>(textAddress + count), character);
        ++count;
        screen.teletype(character);
    }
}

std::string nameAt(const Segment& segment, Address address)
{
    std::string name;
    for (std::size_t at = 0; at < kMaxNameBytes; ++at) {
        const std::uint8_t byte = segment.byte(static_cast<Address>(address + at));
        if (byte == 0)
            break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

}  // namespace selfview::platform
