/*
 * Exercises the DOS-style console helpers readLineInput, printDollarString and nameAt against an
 * in-memory screen, a scripted keyboard and a 64 KB segment. The table-driven tests build a new
 * machine for each case, so no cursor position, key or buffer byte leaks into the next. They place
 * the cursor, call the helper, then read the outcome back from the screen cells, the cursor and
 * the segment's bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "image/text_bytes.h"
#include "platform/dos.h"
#include "platform/memory_machine.h"
#include "viewer_machine.h"

namespace selfview::platform {
namespace {

using testing::blanks;
using testing::ViewerMachine;

// Away from the left edge, so a return to column 0 is distinguishable from a cursor that never
// moved.
constexpr std::uint8_t kEntryRow = 5;
constexpr std::uint8_t kEntryColumn = 9;

struct EntryCase {
    const char* script;
    LineEntry result;
    std::string stored;  // the characters typed, when Entered
    std::string echo;    // row 5 from the entry column on
    std::uint8_t cursorColumn;
    // Enter echoes a carriage return without a line feed, so the row normally stays the same; only
    // the Ctrl+C case overrides it.
    std::uint8_t cursorRow = kEntryRow;
};

TEST(ReadLineInput, EditsAndEchoesLikeDos)
{
    // 63 characters is the most the entry accepts. A further y or z is refused without an echo,
    // yet Enter still works. After x*63 and y, Backspace therefore removes the last x, not the y,
    // and z takes its place: 62 x's and a z.
    const std::string sixtyThree(63, 'x');
    const EntryCase cases[] = {
        {"\"abc\" Enter", LineEntry::Entered, "abc", "abc", 0},  // the CR returns to column 0
        {"\"abc\" Backspace Enter", LineEntry::Entered, "ab", "ab", 0},
        {"Backspace Backspace \"x\" Backspace Backspace \"yz\" Enter", LineEntry::Entered, "yz", "yz", 0},
        {"\"abc\" Esc \"d\" Enter", LineEntry::Entered, "d", "d", 0},
        {"\"ab\" Esc Esc Enter", LineEntry::Entered, "", "", 0},
        {"\"a\" Left Up F1 Alt+X Del Ctrl+Enter \"b\" Enter", LineEntry::Entered, "ab", "ab", 0},
        {"\"a\" Ctrl+A Tab \"b\" Enter", LineEntry::Entered, "a\x01\tb", "a\x01\tb", 0},
        {"x*63 y z Enter", LineEntry::Entered, sixtyThree, sixtyThree, 0},
        {"x*63 y Backspace z Enter", LineEntry::Entered, std::string(62, 'x') + "z", std::string(62, 'x') + "z", 0},
        // DOS echoes the break and a new line before the program ends.
        {"\"abc\" Ctrl+C Enter", LineEntry::ProgramEnded, "", "abc^C", 0, kEntryRow + 1},
        // E0h without a scan code is alpha, typed with Alt and the keypad.
        {"\"a\u03B1b\" Enter", LineEntry::Entered,
         "a\xE0"
         "b",
         "a\xE0"
         "b",
         0},
        {"\"abc\"", LineEntry::ProgramEnded, "", "abc", kEntryColumn + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        ViewerMachine vm(testing::documentFromLines({"x"}), c.script);
        vm.screen.setCursor(kEntryRow, kEntryColumn);
        const LineEntry result = readLineInput(vm.screen, vm.keyboard, *vm.segment, layout::kSearchBuffer);
        EXPECT_EQ(result, c.result);
        // The whole row is compared, so this also proves that Backspace and Esc wiped their echo
        // and that nothing was drawn left of the entry column.
        EXPECT_EQ(vm.row(kEntryRow), blanks(kEntryColumn) + c.echo + blanks(80 - kEntryColumn - c.echo.size()));
        EXPECT_EQ(vm.screen.cursorRow(), c.cursorRow);
        EXPECT_EQ(vm.screen.cursorColumn(), c.cursorColumn);
        // The buffer's first byte holds the capacity even when the entry ended the program, so it
        // is checked before the early exit.
        EXPECT_EQ(vm.segment->byte(layout::kSearchBuffer), layout::kLineInputCapacity);
        // An ended entry promises no stored text and may leave keys unread, as the Enter after
        // Ctrl+C shows.
        if (result != LineEntry::Entered)
            continue;
        // The second byte counts the characters without the closing carriage return. For "abc" it
        // is 3, the text lies at offsets 2 to 4 and 0Dh at 5.
        const auto count = vm.segment->byte(layout::kSearchBuffer + 1);
        std::string stored;
        for (int k = 0; k < count; ++k)
            stored.push_back(static_cast<char>(vm.segment->byte(static_cast<Address>(layout::kSearchBuffer + 2 + k))));
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(vm.segment->byte(static_cast<Address>(layout::kSearchBuffer + 2 + count)), 0x0D);
        EXPECT_EQ(vm.keyboard.keysLeft(), 0u);
    }
}

// A grey key of the second cursor block comes as E0h with its scan code: no character.
TEST(ReadLineInput, EAtHWithAScanCodeIsAGreyKeyNotACharacter)
{
    auto segment = testing::documentFromLines({"x"});
    // Raw pairs of scan code and character. The first two differ from the alpha in the table above
    // only in having a nonzero scan code, so 'a' alone may be stored.
    MemoryMachine memory(*segment, {{0x48, 0xE0}, {0x53, 0xE0}, {0x1E, 'a'}, {0x1C, kCarriageReturn}});
    ASSERT_EQ(readLineInput(memory.screen, memory.keyboard, *segment, layout::kSearchBuffer), LineEntry::Entered);
    EXPECT_EQ(segment->byte(layout::kSearchBuffer + 1), 1);
    EXPECT_EQ(segment->byte(layout::kSearchBuffer + 2), 'a');
}

TEST(ReadLineInput, EchoKeepsTheAttributesOfTheCells)
{
    ViewerMachine vm(testing::documentFromLines({"x"}), "\"ab\" Backspace Enter");
    vm.screen.setCursor(kEntryRow, 0);
    // Colours the whole row beforehand, so an echo that brought its own attribute would show up.
    for (std::uint8_t column = 0; column < 80; ++column) {
        vm.screen.setCursor(kEntryRow, column);
        vm.screen.writeCell(' ', 0x1F);
    }
    vm.screen.setCursor(kEntryRow, kEntryColumn);
    ASSERT_EQ(readLineInput(vm.screen, vm.keyboard, *vm.segment, layout::kFileNameBuffer), LineEntry::Entered);
    EXPECT_EQ(vm.screen.cell(kEntryRow, kEntryColumn), (Cell{'a', 0x1F}));
    // The cell erased by Backspace becomes a blank but keeps its colour.
    EXPECT_EQ(vm.screen.cell(kEntryRow, kEntryColumn + 1), (Cell{' ', 0x1F}));
}

TEST(PrintDollarString, StopsAtTheDollarAndExpandsTabsToEightColumnStops)
{
    struct PrintCase {
        std::string text;
        std::uint8_t startColumn;
        std::string shown;  // row 3 from column 0
        std::uint8_t cursorRow;
        std::uint8_t cursorColumn;
    };
    // In "a\tb" the tab moves from column 1 to 8, so b lands there and the cursor ends at 9.
    // Starting at column 8, already a stop, the tab goes on to 16. In the CR LF case row 3 shows
    // only "ab", as "cd" is printed on row 4.
    const PrintCase cases[] = {
        {"ab$cd", 0, "ab", 3, 2},
        {"a\tb$", 0, "a       b", 3, 9},
        {"\tb$", 8, blanks(16) + "b", 3, 17},  // a tab at a stop still moves a whole stop
        {"ab\r\ncd$", 4, blanks(4) + "ab", 4, 2},
        {"no dollar", 0, "no dollar", 3, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Both overloads, the one taking a string and the one taking a segment address, must give
        // identical output.
        for (bool fromSegment : {false, true}) {
            ViewerMachine vm(testing::documentFromLines({"x"}));
            vm.screen.setCursor(3, c.startColumn);
            if (fromSegment) {
                constexpr Address kAt = 0x4000;
                for (std::size_t k = 0; k < c.text.size(); ++k)
                    vm.segment->setByte(static_cast<Address>(kAt + k), static_cast<std::uint8_t>(c.text[k]));
                // Memory has no end of its own, so the text without a dollar needs this
                // terminator; the string overload stops at the string's end. In the other cases an
                // earlier '$' wins.
                vm.segment->setByte(static_cast<Address>(kAt + c.text.size()), '$');
                printDollarString(vm.screen, *vm.segment, kAt);
            } else {
                printDollarString(vm.screen, c.text);
            }
            EXPECT_EQ(vm.row(3), c.shown + blanks(80 - c.shown.size()));
            EXPECT_EQ(vm.screen.cursorRow(), c.cursorRow);
            EXPECT_EQ(vm.screen.cursorColumn(), c.cursorColumn);
        }
    }
}

TEST(NameAt, ReadsUpToTheNulAndAtMost64Bytes)
{
    // No NUL is written after the name below: the test relies on a new Segment being filled with
    // zeros.
    Segment segment;
    const std::string name = "LPT1";
    for (std::size_t k = 0; k < name.size(); ++k)
        segment.setByte(static_cast<Address>(0x1000 + k), static_cast<std::uint8_t>(name[k]));
    EXPECT_EQ(nameAt(segment, 0x1000), "LPT1");
    // A hundred characters without a NUL among them, so only the length limit can end the name at
    // 64.
    for (Address at = 0x2000; at < 0x2000 + 100; ++at)
        segment.setByte(at, 'n');
    EXPECT_EQ(nameAt(segment, 0x2000), std::string(64, 'n'));
}

}  // namespace
}  // namespace selfview::platform
