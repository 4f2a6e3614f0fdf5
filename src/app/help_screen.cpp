/*
 * Draws the viewer's help over the document and takes it away again. showHelp saves the screen,
 * has helpColumns gather the lines from the image's key table and the host's key groups, draws
 * them side by side, waits for a key and restores what was there. The image's own bindings take
 * precedence: a host key that the image binds is dropped from the right column, except those for
 * leaving.
 */
#include "app/help_screen.h"

#include <array>
#include <string_view>

#include "app/host_keys.h"
#include "image/fixed_data.h"
#include "platform/scan_codes.h"

namespace selfview::app {
namespace {

using platform::TextScreen;
namespace scan = platform::scan;

// What each command does, in KeyTable order (the CommandTable's order).
constexpr std::array<std::string_view, layout::kCommandCount> kCommandNames{
    "20 columns left", "20 columns right",  "first page",       "last page",   "leave",
    "page up",         "page down",         "one line down",    "one line up", "write or print",
    "find a string",   "continue the find", "bookmarks 1..9, 0"};

// In a PC text attribute the high digit is the background and the low one the foreground, so these
// three share a background and differ in the colour of the letters.
constexpr std::uint8_t kHelpAttribute = 0x17;
constexpr std::uint8_t kHeadingAttribute = 0x1E;
constexpr std::uint8_t kKeyAttribute = 0x1B;
// Twelve cells for the keys and a blank before what they do.
constexpr std::size_t kKeyWidth = 13;
constexpr std::uint8_t kHostColumn = 41;
constexpr std::uint8_t kFirstLineRow = 3;
constexpr std::string_view kTitle = "The keys of the viewer";
constexpr std::string_view kImageHeading = "This document's keys";
constexpr std::string_view kHostHeading = "This viewer's own (not on DOS)";
constexpr std::string_view kReturnLine = "Any key returns to the document.";

std::string keyLine(std::string_view keys, std::string_view does)
{
    std::string line(keys);
    // "F1..F10" is padded from 7 to 13 cells, so the descriptions line up. A name of 15 cells gets
    // 16, which keeps one blank but pushes its description to the right.
    line.resize(std::max(kKeyWidth, keys.size() + 1), ' ');
    return line + std::string(does);
}

// A key as the help names it: the character it types, Ctrl and its letter, or its key.
std::string keyLabel(platform::Key key)
{
    if (key.character > ' ' && key.character < 0x7F)
        return std::string(1, static_cast<char>(key.character));
    // Control characters 1 to 26 stand for Ctrl-A to Ctrl-Z, so 6 gives the letter f.
    if (key.character >= 0x01 && key.character <= 0x1A) {
        const char letter = static_cast<char>('a' + key.character - 1);
        // Tab and Enter type the same characters as Ctrl-I and Ctrl-M. Comparing the whole key,
        // not the character alone, keeps them from being labelled as Ctrl combinations.
        if (scan::keyForName(std::string_view(&letter, 1), scan::Modifier::Ctrl) == key)
            return std::string("Ctrl-") + static_cast<char>('A' + key.character - 1);
    }
    return scan::nameOfScanCode(key.scanCode);
}

// "as F", "as F1..F10": the PC keys pressed in a group's place.
std::string pressedInPlace(const HostKeyGroup& group)
{
    // Needs a group with at least one key, and keys listed in order, since only the first and last
    // are named.
    const std::uint8_t first = group.keys.front().pcScanCode;
    const std::uint8_t last = group.keys.back().pcScanCode;
    std::string text = "as " + scan::nameOfScanCode(first);
    if (last != first)
        text += ".." + scan::nameOfScanCode(last);
    return text;
}

void writeText(TextScreen& screen, std::uint8_t row, std::uint8_t column, std::string_view text, std::uint8_t attribute)
{
    for (const char character : text) {
        // Text that reaches the right edge is cut off there instead of running into the next row.
        // The row itself is not checked, so callers must pass one on the screen.
        if (column >= TextScreen::kColumns)
            return;
        screen.setCursor(row, column++);
        screen.writeCell(static_cast<std::uint8_t>(character), attribute);
    }
}

// A key line: the keys in their colour, what they do in the text's.
void writeKeyLine(TextScreen& screen, std::uint8_t row, std::uint8_t column, std::string_view line)
{
    writeText(screen, row, column, line, kHelpAttribute);
    // Writes the first 12 cells a second time, in the key colour. Of a longer key name, the rest
    // keeps the text's colour.
    writeText(screen, row, column, line.substr(0, std::min(line.size(), kKeyWidth - 1)), kKeyAttribute);
}

void drawHelp(TextScreen& screen, const HelpColumns& columns)
{
    screen.scrollUp(0, kHelpAttribute, platform::Window{});
    for (std::uint8_t column = 0; column < TextScreen::kColumns; ++column) {
        screen.setCursor(0, column);
        screen.writeCell(' ', layout::kFrameAttribute);
    }
    // Centred: on 80 columns the 22 characters of the title start at column 29.
    writeText(screen, 0, static_cast<std::uint8_t>((TextScreen::kColumns - kTitle.size()) / 2), kTitle,
              layout::kFrameAttribute);
    writeText(screen, kFirstLineRow - 1, 1, kImageHeading, kHeadingAttribute);
    writeText(screen, kFirstLineRow - 1, kHostColumn, kHostHeading, kHeadingAttribute);
    for (std::size_t k = 0; k < columns.image.size(); ++k)
        writeKeyLine(screen, static_cast<std::uint8_t>(kFirstLineRow + k), 1, columns.image[k]);
    for (std::size_t k = 0; k < columns.host.size(); ++k)
        writeKeyLine(screen, static_cast<std::uint8_t>(kFirstLineRow + k), kHostColumn, columns.host[k]);
    const auto returnRow = static_cast<std::uint8_t>(TextScreen::kRows - 2);
    const auto returnColumn = static_cast<std::uint8_t>((TextScreen::kColumns - kReturnLine.size()) / 2);
    writeText(screen, returnRow, returnColumn, kReturnLine, kHeadingAttribute);
    // Writing the cells has moved the cursor along, so it is placed last, just after the closing
    // line.
    screen.setCursor(returnRow, static_cast<std::uint8_t>(returnColumn + kReturnLine.size()));
}

void restoreScreen(TextScreen& screen, const TextScreen& saved)
{
    for (std::uint8_t row = 0; row < TextScreen::kRows; ++row) {
        for (std::uint8_t column = 0; column < TextScreen::kColumns; ++column) {
            screen.setCursor(row, column);
            const platform::Cell cell = saved.cell(row, column);
            screen.writeCell(cell.character, cell.attribute);
        }
    }
    // Must come after the loop, which moves the cursor to every cell in turn.
    screen.setCursor(saved.cursorRow(), saved.cursorColumn());
}

}  // namespace

HelpColumns helpColumns(const Segment& segment, platform::KeyHabits habits)
{
    HelpColumns columns;
    for (std::uint8_t position = 0; position < layout::kKeyTableBytes; ++position) {
        // Read from the segment, not from a fixed list, so the help shows the keys this image
        // really binds. The position also indexes kCommandNames, whose order must therefore stay
        // that of the key table.
        const std::uint8_t scanCode = segment.byte(static_cast<Address>(layout::kKeyTable + position));
        columns.image.push_back(keyLine(scan::nameOfScanCode(scanCode), kCommandNames[position]));
    }
    // The bookmark keys are a range of scan codes outside the table, so they get one line of their
    // own.
    columns.image.push_back(keyLine(scan::nameOfScanCode(fixed::kFirstBookmarkScanCode) + ".." +
                                        scan::nameOfScanCode(fixed::kLastBookmarkScanCode),
                                    kCommandNames[fixed::kBookmarkCommand]));
    for (const auto& group : hostKeyGroups()) {
        if (group.terminalOnly && habits != platform::KeyHabits::Terminal)
            continue;
        // A key the image binds is the image's: only the others are the host's here.
        std::string names;
        std::size_t free = 0;
        for (const auto& hostKey : group.keys) {
            // A key for leaving is listed even when the image binds its scan code.
            if (hostKey.action != HostAction::Leave && KeyTable(segment).positionOf(hostKey.key.scanCode))
                continue;
            names += (names.empty() ? "" : " ") + keyLabel(hostKey.key);
            ++free;
        }
        // The image has taken all the group's keys, so there is no line to show.
        if (free == 0)
            continue;
        // An untouched group goes by its own name. If the image has taken some of its keys, the
        // remaining ones stay listed one by one.
        if (free == group.keys.size())
            names = group.names;
        // The first key's action decides for the whole group, so a group should not mix PressPcKey
        // with other actions.
        const bool pressesPcKey = group.keys.front().action == HostAction::PressPcKey;
        columns.host.push_back(keyLine(names, pressesPcKey ? pressedInPlace(group) : std::string(group.does)));
    }
    return columns;
}

bool showHelp(platform::Machine& machine)
{
    // A full copy, taken before anything is drawn, so the document's screen and cursor can be put
    // back.
    const TextScreen saved = machine.screen;
    drawHelp(machine.screen, helpColumns(machine.segment, machine.keyboard.habits()));
    // The key is used up here and not passed to the viewer. If none came, the screen is still
    // restored and the caller gets false.
    const bool keyCame = machine.keyboard.readKey().has_value();
    restoreScreen(machine.screen, saved);
    return keyCame;
}

}  // namespace selfview::app
