#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/viewer.h"
#include "display/display.h"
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

// The keys of a script, as a reader at a terminal types them.
class TerminalReader : public platform::Keyboard {
public:
    explicit TerminalReader(std::string_view script) : keys_(testing::scriptKeys(script)) {}
    std::optional<platform::Key> readKey() override { return keys_.readKey(); }
    platform::KeyHabits habits() const override { return platform::KeyHabits::Terminal; }
    std::size_t keysLeft() const { return keys_.keysLeft(); }

private:
    platform::ScriptedKeyboard keys_;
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
