#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/help_screen.h"
#include "app/host_keys.h"
#include "app/viewer.h"
#include "display/display.h"
#include "image/fixed_data.h"
#include "platform/key_script.h"
#include "viewer_machine.h"

namespace selfview::app {
namespace {

using testing::documentFromLines;
using testing::ViewerMachine;

TEST(ReadCommandKey, MapsScanCodesThroughTheKeyTableAndFunctionKeysToBookmarks)
{
    struct KeyCase {
        const char* script;
        CommandKey key;
    };
    const KeyCase cases[] = {
        {"Left", {0, 0}},
        {"Right", {1, 0}},
        {"Home", {2, 0}},
        {"End", {3, 0}},
        {"Esc", {4, 0}},
        {"PgUp", {5, 0}},
        {"PgDn", {6, 0}},
        {"Down", {7, 0}},
        {"Up", {8, 0}},
        {"t", {9, 0}},
        {"Shift+T", {9, 0}},
        {"f", {10, 0}},
        {"Alt+F", {10, 0}},
        {"Ctrl+F", {10, 0}},
        {"C", {11, 0}},
        {"Ctrl+C", {11, 0}},
        {"F1", {12, '1'}},
        {"F9", {12, '9'}},
        {"F10", {12, '0'}},
        // Keys without a command are swallowed until one comes.
        {"Enter Space 5 Shift+F1 Ctrl+Left Alt+1 F11 Ins Down", {7, 0}},
        // The input ended: as if Esc had been pressed.
        {"", {4, 0}},
        {"Enter Space", {4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ViewerMachine vm(documentFromLines({"x"}), c.script);
        const auto changesBefore = vm.screen.changes();
        EXPECT_EQ(readCommandKey(vm.machine), c.key);
        EXPECT_EQ(vm.keyboard.keysLeft(), 0u);
        EXPECT_EQ(vm.screen.changes(), changesBefore);
    }
}

TEST(ReadCommandKey, UsesTheImagesOwnKeyTable)
{
    ViewerMachine vm(documentFromLines({"x"}), "Left x");
    vm.segment->setByte(layout::kKeyTable, 0x2D);  // the scan code of X takes the Left position
    EXPECT_EQ(readCommandKey(vm.machine), (CommandKey{0, 0}));
    EXPECT_EQ(vm.keyboard.keysLeft(), 0u);
}

// The keys of a script, as a reader at a terminal (or in a web page) types them; it counts the
// redraws and stops asked of it, and keeps the screen as it was at each wait.
class TerminalReader : public platform::Keyboard {
public:
    explicit TerminalReader(std::string_view script, platform::KeyHabits habits = platform::KeyHabits::Terminal,
                            const platform::TextScreen* screen = nullptr)
        : keys_(testing::scriptKeys(script)), habits_(habits), screen_(screen)
    {
    }
    std::optional<platform::Key> readKey() override
    {
        if (screen_ != nullptr)
            screens.push_back(*screen_);
        waits.push_back(wait_);
        return keys_.readKey();
    }
    void setWait(platform::KeyWait wait) override { wait_ = wait; }
    platform::KeyHabits habits() const override { return habits_; }
    void redrawAll() override { ++redraws; }
    void suspend() override { ++suspends; }
    std::size_t keysLeft() const { return keys_.keysLeft(); }

    int redraws = 0;
    int suspends = 0;
    std::vector<platform::TextScreen> screens;
    std::vector<platform::KeyWait> waits;

private:
    platform::KeyWait wait_ = platform::KeyWait::Other;
    platform::ScriptedKeyboard keys_;
    platform::KeyHabits habits_;
    const platform::TextScreen* screen_;
};

TEST(ReadCommandKey, AtATerminalQAndCtrlCLeaveWhateverTheKeyTableHolds)
{
    struct HabitCase {
        const char* script;
        CommandKey key;
        std::size_t keysLeft;
    };
    const HabitCase cases[] = {
        {"q Down", {kQuitPosition, 0}, 1},
        {"Q Down", {kQuitPosition, 0}, 1},
        {"Ctrl+C Down", {kQuitPosition, 0}, 1},  // not Continue, whose C key it is
        {"Alt+Q Ctrl+Q Down", {7, 0}, 0},        // only the letter itself
        {"C", {11, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ViewerMachine vm(documentFromLines({"x"}));
        // An image that has no Esc in its KeyTable could not be left otherwise.
        vm.segment->setByte(layout::kKeyTable + kQuitPosition, 0x2D);
        TerminalReader reader(c.script);
        Machine machine{*vm.segment, vm.screen, reader, vm.memory.refusingFiles};
        EXPECT_EQ(readCommandKey(machine), c.key);
        EXPECT_EQ(reader.keysLeft(), c.keysLeft);
    }
    // From a PC keyboard or a key script, q is a key without a command, as it is on DOS.
    ViewerMachine vm(documentFromLines({"x"}), "q Q Down");
    EXPECT_EQ(readCommandKey(vm.machine), (CommandKey{7, 0}));
}

TEST(ReadCommandKey, TheHostsKeysStandInForPcKeysWhereTheKeyTableHasNone)
{
    using platform::KeyHabits;
    struct HostCase {
        const char* script;
        KeyHabits habits;
        CommandKey key;
        int redraws;
        int suspends;
    };
    const HostCase cases[] = {
        {"\"/\"", KeyHabits::Terminal, {10, 0}, 0, 0},
        {"n", KeyHabits::Terminal, {11, 0}, 0, 0},
        {"Space", KeyHabits::Terminal, {6, 0}, 0, 0},
        {"b", KeyHabits::Terminal, {5, 0}, 0, 0},
        {"j", KeyHabits::Terminal, {7, 0}, 0, 0},
        {"Enter", KeyHabits::Terminal, {7, 0}, 0, 0},
        {"k", KeyHabits::Terminal, {8, 0}, 0, 0},
        {"g", KeyHabits::Terminal, {2, 0}, 0, 0},
        {"\"<\"", KeyHabits::Terminal, {2, 0}, 0, 0},
        {"G", KeyHabits::Terminal, {3, 0}, 0, 0},
        {"\">\"", KeyHabits::Terminal, {3, 0}, 0, 0},
        {"Alt+1", KeyHabits::Terminal, {12, '1'}, 0, 0},
        {"Alt+9", KeyHabits::Terminal, {12, '9'}, 0, 0},
        {"Alt+0", KeyHabits::Terminal, {12, '0'}, 0, 0},
        // Redraw and stop happen in the wait, which goes on.
        {"Ctrl+L Ctrl+Z Ctrl+L Up", KeyHabits::Terminal, {8, 0}, 2, 1},
        // Only the keys themselves: not their other cases, nor chords of them.
        {"N J Alt+N Ctrl+J Alt+Space Ctrl+Enter L Ctrl+G H Down", KeyHabits::Terminal, {7, 0}, 0, 0},
        // A web page has them too, but no shell to stop in, and q and Ctrl-C are the PC's.
        {"Space", KeyHabits::Page, {6, 0}, 0, 0},
        {"Alt+3", KeyHabits::Page, {12, '3'}, 0, 0},
        {"Ctrl+L Ctrl+Z q Q Ctrl+C", KeyHabits::Page, {11, 0}, 1, 0},
        // A key script types PC keys, exactly as DOS takes them: none of these has a command.
        {"\"/\" n Space b j Enter k d u g G \"<>\" Alt+1 Alt+0 h \"?\" Ctrl+L Ctrl+Z q Q Down",
         KeyHabits::Pc,
         {7, 0},
         0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ViewerMachine vm(documentFromLines({"x"}));
        TerminalReader reader(c.script, c.habits);
        Machine machine{*vm.segment, vm.screen, reader, vm.memory.refusingFiles};
        const auto changesBefore = vm.screen.changes();
        EXPECT_EQ(readCommandKey(machine), c.key);
        EXPECT_EQ(reader.keysLeft(), 0u);
        EXPECT_EQ(reader.redraws, c.redraws);
        EXPECT_EQ(reader.suspends, c.suspends);
        EXPECT_EQ(vm.screen.changes(), changesBefore);
    }
}

TEST(ReadCommandKey, TheImagesOwnBindingOfAHostKeyWins)
{
    struct BindingCase {
        const char* script;
        std::uint8_t position;
        std::uint8_t scanCode;  // put there in the image's KeyTable
        CommandKey key;
    };
    const BindingCase cases[] = {
        {"Space", 2, 0x39, {2, 0}},        // Space bound to Home is not PgDn
        {"Alt+1", 0, 0x78, {0, 0}},        // Alt+1 bound to Left is not F1
        {"h Down", 7, 0x23, {7, 0}},       // h bound to Down shows no help
        {"\"/\" Down", 10, 0x2D, {7, 0}},  // '/' is F, which this image has moved to X
        {"n", 11, 0x2D, {4, 0}},           // nor has it C: the input ends
        {"Ctrl+Z", 9, 0x2C, {9, 0}},       // Ctrl-Z bound to T does not stop the program
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ViewerMachine vm(documentFromLines({"x"}));
        vm.segment->setByte(static_cast<Address>(layout::kKeyTable + c.position), c.scanCode);
        TerminalReader reader(c.script);
        Machine machine{*vm.segment, vm.screen, reader, vm.memory.refusingFiles};
        EXPECT_EQ(readCommandKey(machine), c.key);
        EXPECT_EQ(reader.suspends, 0);
    }
}

TEST(HostKeys, NoKeyTableMakeWritesBindsThem)
{
    ViewerMachine vm(documentFromLines({"x"}));
    for (const auto& group : hostKeyGroups()) {
        for (const auto& hostKey : group.keys) {
            // q and Ctrl-C leave whatever the KeyTable holds; Ctrl-C is C's chord.
            if (hostKey.action == HostAction::Leave)
                continue;
            SCOPED_TRACE(std::string(group.names) + " " + std::to_string(hostKey.key.scanCode));
            EXPECT_FALSE(hostKey.key.scanCode >= fixed::kFirstBookmarkScanCode &&
                         hostKey.key.scanCode <= fixed::kLastBookmarkScanCode);
            for (std::uint8_t position = 0; position < layout::kKeyTableBytes; ++position)
                EXPECT_NE(vm.segment->byte(static_cast<Address>(layout::kKeyTable + position)), hostKey.key.scanCode);
        }
    }
}

TEST(HelpScreen, NamesTheImagesKeysFromItsKeyTableAndTheHostsBeside)
{
    ViewerMachine vm(documentFromLines({"x"}));
    vm.segment->setByte(static_cast<Address>(layout::kKeyTable + 9), 0x2D);  // T moved to X
    const auto terminal = helpColumns(*vm.segment, platform::KeyHabits::Terminal);
    ASSERT_EQ(terminal.image.size(), 13u);
    EXPECT_EQ(terminal.image[0], "Left         20 columns left");
    EXPECT_EQ(terminal.image[4], "Esc          leave");
    EXPECT_EQ(terminal.image[9], "X            write or print");
    EXPECT_EQ(terminal.image[12], "F1..F10      bookmarks 1..9, 0");
    const auto has = [](const std::vector<std::string>& lines, std::string_view line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    for (const char* line : {"/            as F", "Space        as PgDn", "j Enter      as Down", "G >          as End",
                             "Alt+1..Alt+0 as F1..F10", "h ?          this help", "q Q Ctrl-C   leave"})
        EXPECT_TRUE(has(terminal.host, line)) << line;
    // A key the image binds is the image's, not the host's: Space and j bound, Alt+1..Alt+0 partly.
    ViewerMachine bound(documentFromLines({"x"}));
    bound.segment->setByte(static_cast<Address>(layout::kKeyTable + 2), 0x39);  // Space for Home
    bound.segment->setByte(static_cast<Address>(layout::kKeyTable + 7), 0x24);  // j for Down
    bound.segment->setByte(static_cast<Address>(layout::kKeyTable + 0), 0x78);  // Alt+1 for Left
    const auto rebound = helpColumns(*bound.segment, platform::KeyHabits::Terminal);
    EXPECT_EQ(rebound.image[2], "Space        first page");
    EXPECT_EQ(rebound.image[7], "J            one line down");
    for (const char* line : {"Enter        as Down", "Alt+2 Alt+3 Alt+4 Alt+5 Alt+6 Alt+7 Alt+8 Alt+9 Alt+0 as F1..F10",
                             "Ctrl-L       draw the screen again"})
        EXPECT_TRUE(has(rebound.host, line)) << line;
    EXPECT_FALSE(std::any_of(rebound.host.begin(), rebound.host.end(),
                             [](const std::string& line) { return line.starts_with("Space"); }));
    EXPECT_EQ(rebound.host.size(), terminal.host.size() - 1);

    const auto page = helpColumns(*vm.segment, platform::KeyHabits::Page);
    EXPECT_TRUE(has(page.host, "Alt+1..Alt+0 as F1..F10"));
    EXPECT_FALSE(has(page.host, "q Q Ctrl-C   leave"));
    EXPECT_EQ(page.host.size(), terminal.host.size() - 2);
}

TEST(HelpScreen, AnyKeyPutsTheScreenBackExactly)
{
    // The screen as the document left it, at a terminal and from a script that has no h.
    ViewerMachine plain(testing::documentSegment(testing::numberedLines(40)), "PgDn Down");
    runViewer(plain.machine);
    for (const char* script : {"PgDn Down h q", "PgDn Down \"?\" Esc", "PgDn h Ctrl+L Down"}) {
        SCOPED_TRACE(script);
        ViewerMachine vm(testing::documentSegment(testing::numberedLines(40)));
        TerminalReader reader(script, platform::KeyHabits::Terminal, &vm.screen);
        Machine machine{*vm.segment, vm.screen, reader, vm.memory.refusingFiles};
        runViewer(machine);
        // The help was shown at one wait, and the key it took did nothing more.
        const auto shown = std::count_if(reader.screens.begin(), reader.screens.end(), [](const auto& screen) {
            return screen.rowBytes(2).find("This document's keys") != std::string::npos &&
                   screen.rowBytes(23).find("Any key returns to the document.") != std::string::npos;
        });
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(reader.keysLeft(), 0u);
        EXPECT_EQ(reader.redraws, 0);
        EXPECT_EQ(vm.screen.raw(), plain.screen.raw());
        EXPECT_EQ(vm.screen.cursorRow(), plain.screen.cursorRow());
        EXPECT_EQ(vm.screen.cursorColumn(), plain.screen.cursorColumn());
    }
}

TEST(CommandLoop, TellsTheKeyboardWhichWaitsAreForACommand)
{
    using enum platform::KeyWait;
    ViewerMachine vm(testing::documentSegment(testing::numberedLines(40)));
    TerminalReader reader("f \"ab\" Enter h x Down", platform::KeyHabits::Terminal);
    Machine machine{*vm.segment, vm.screen, reader, vm.memory.refusingFiles};
    runViewer(machine);
    // The find's entry and the help screen are no command waits: Esc does not leave there.
    const std::vector<platform::KeyWait> expected{Command, Other, Other, Other, Command, Other, Command, Command};
    EXPECT_EQ(reader.waits, expected);
}

TEST(CommandLoop, HalfAWindowAtATerminal)
{
    struct HalfCase {
        const char* script;
        const char* firstRow;
    };
    const HalfCase cases[] = {{"d", "Line 12 "}, {"d d", "Line 18 "}, {"End u", "Line 7 "}, {"d u u", "Line 1 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ViewerMachine vm(testing::documentSegment(testing::numberedLines(40)));
        TerminalReader reader(c.script);
        Machine machine{*vm.segment, vm.screen, reader, vm.memory.refusingFiles};
        runViewer(machine);
        EXPECT_EQ(vm.row(1, std::string_view(c.firstRow).size()), c.firstRow);
    }
}

// A handler log kept in the program segment prefix, which the host viewer never uses.
constexpr Address kLogCount = 0x0080;
constexpr Address kLogEntries = 0x0081;

template <std::uint8_t position> ResumePoint recordKey(Machine& machine, std::uint8_t bookmarkDigit)
{
    const std::uint8_t count = machine.segment.byte(kLogCount);
    machine.segment.setByte(static_cast<Address>(kLogEntries + 2 * count), position);
    machine.segment.setByte(static_cast<Address>(kLogEntries + 2 * count + 1), bookmarkDigit);
    machine.segment.setByte(kLogCount, static_cast<std::uint8_t>(count + 1));
    return position == kQuitPosition ? ResumePoint::Quit : ResumePoint::KeyOnly;
}

template <std::size_t... positions> constexpr CommandTable recordingTable(std::index_sequence<positions...>)
{
    return CommandTable{recordKey<positions>...};
}

TEST(CommandLoop, RunsTheHandlerOfEachCommandKeyInTurn)
{
    const CommandTable table = recordingTable(std::make_index_sequence<layout::kCommandCount>{});
    ViewerMachine vm(documentFromLines({"x"}), "Left Right Home End PgUp PgDn Down Up t Alt+F Ctrl+F f Ctrl+C F1 "
                                               "Enter Space 5 F10 Esc Down");
    runCommandLoop(vm.machine, table, ResumePoint::KeyOnly);
    const std::vector<std::pair<int, int>> expected{{0, 0},  {1, 0},    {2, 0},    {3, 0},  {5, 0},  {6, 0},
                                                    {7, 0},  {8, 0},    {9, 0},    {10, 0}, {10, 0}, {10, 0},
                                                    {11, 0}, {12, '1'}, {12, '0'}, {4, 0}};
    std::vector<std::pair<int, int>> ran;
    for (int k = 0; k < vm.segment->byte(kLogCount); ++k)
        ran.emplace_back(vm.segment->byte(static_cast<Address>(kLogEntries + 2 * k)),
                         vm.segment->byte(static_cast<Address>(kLogEntries + 2 * k + 1)));
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(vm.keyboard.keysLeft(), 1u);  // nothing is read after Quit
}

// Down moves one line and paints the colour over, then resumes where the case says.
template <ResumePoint resume> ResumePoint moveAndResume(Machine& machine, std::uint8_t)
{
    ViewState view(machine.segment);
    view.setTopLine(static_cast<std::int16_t>(view.topLine() + 1));
    machine.segment.setByte(layout::kCurrentAttribute, 0x4E);
    return resume;
}

TEST(CommandLoop, ResumesAtTheStepTheHandlerNames)
{
    struct ResumeCase {
        const char* name;
        CommandHandler handler;
        const char* firstRow;
        const char* rowField;
        std::uint8_t blankAttribute;  // of a window row below the text
        std::size_t keysLeft;
    };
    const ResumeCase cases[] = {
        {"ColourAndRedraw", moveAndResume<ResumePoint::ColourAndRedraw>, "two", "0002", 0x1F, 0},
        {"FullRedraw", moveAndResume<ResumePoint::FullRedraw>, "two", "0002", 0x4E, 0},
        {"StatusOnly", moveAndResume<ResumePoint::StatusOnly>, "one", "0002", 0x1F, 0},
        {"KeyOnly", moveAndResume<ResumePoint::KeyOnly>, "one", "0001", 0x1F, 0},
        {"Quit", moveAndResume<ResumePoint::Quit>, "one", "0001", 0x1F, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandTable table = standardCommandTable();
        table[7] = c.handler;
        ViewerMachine vm(documentFromLines({"~1Fone", "two", "three"}), "Down Esc");
        runCommandLoop(vm.machine, table, ResumePoint::ColourAndRedraw);
        EXPECT_EQ(vm.row(1, 4), std::string(c.firstRow) + " ");
        EXPECT_EQ(vm.row(24).substr(67, 4), c.rowField);
        EXPECT_EQ(vm.screen.cell(20, 0).attribute, c.blankAttribute);
        EXPECT_EQ(vm.keyboard.keysLeft(), c.keysLeft);
    }
}

TEST(RunViewer, EscAtOnceLeavesTheFirstPageAndTheCursorAtTheEndOfTheStatusRow)
{
    ViewerMachine vm(testing::documentSegment(testing::numberedLines(40)), "Esc PgDn");
    vm.view().setTopLine(17);  // start-up always begins at the first line
    runViewer(vm.machine);
    EXPECT_EQ(vm.row(1, 7), "Line 1 ");
    EXPECT_EQ(vm.row(23, 8), "Line 23 ");
    EXPECT_EQ(vm.row(24).substr(63, 16), "Row=0001,Col=001");
    EXPECT_EQ(vm.screen.cursorRow(), 24);
    EXPECT_EQ(vm.screen.cursorColumn(), 79);
    EXPECT_EQ(vm.keyboard.keysLeft(), 1u);
}

TEST(RunViewer, KeysWithoutACommandDrawNothing)
{
    ViewerMachine quiet(documentFromLines({"one", "two"}), "Esc");
    runViewer(quiet.machine);
    ViewerMachine ignoring(documentFromLines({"one", "two"}), "Enter Space 5 Alt+1 Shift+F1 Esc");
    runViewer(ignoring.machine);
    EXPECT_EQ(ignoring.screen.raw(), quiet.screen.raw());
    EXPECT_EQ(ignoring.screen.changes(), quiet.screen.changes());
}

TEST(RunViewer, TakesTheStartingColourFromTheTextsFirstEscape)
{
    struct ColourCase {
        const char* firstLine;
        std::uint8_t attribute;  // of the window clear, seen on a row the text leaves blank
    };
    const ColourCase cases[] = {
        {"~1Fabc", 0x1F}, {"~1xabc", 0x07}, {"~~1Fabc", 0x07}, {"a~1Fbc", 0x07}, {"x1Fabc", 0x07}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstLine);
        ViewerMachine vm(documentFromLines({c.firstLine}), "Esc");
        runViewer(vm.machine);
        EXPECT_EQ(vm.screen.cell(23, 0).attribute, c.attribute);
    }
}

}  // namespace
}  // namespace selfview::app
