#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/viewer.h"
#include "commands/commands.h"
#include "commands/search.h"
#include "commands_machine.h"
#include "image/describe.h"

namespace selfview::commands {
namespace {

using testing::CommandsMachine;
using testing::documentSegment;
using testing::storedTextOf;

std::unique_ptr<Segment> documentOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return documentSegment(text + '\x1A');
}

struct FindCase {
    const char* name;
    std::vector<std::string> lines;
    std::int16_t topLine;
    std::int16_t columnOffset;
    const char* typed;  // a key script, Enter added
    std::int16_t expectedTopLine;
    std::int16_t expectedColumnOffset;
};

TEST(Find, WalksTheLinesInCircularOrderFromOneByteAfterTheOffset)
{
    const FindCase cases[] = {
        {"wraps to the start", {"alpha", "beta box", "gamma"}, 2, 0, "\"box\"", 1, 0},
        {"folds the text", {"x", "a BoX here"}, 0, 0, "\"box\"", 1, 0},
        {"folds the entry", {"x", "a box here"}, 0, 0, "\"bOX\"", 1, 0},
        {"column of the match is not kept", {"x", std::string(50, '-') + "box"}, 0, 30, "\"box\"", 1, 0},
        {"starts one byte after the offset", {"aa box", "box"}, 0, 2, "\"box\"", 0, 0},
        {"skips what the offset passed", {"aa box", "box"}, 0, 3, "\"box\"", 1, 0},
        {"position 0 of the top line comes last", {"box", "a", "b"}, 0, 0, "\"box\"", 0, 0},
        {"found last with an offset set", {"box", "a", "b"}, 0, 40, "\"box\"", 0, 0},
        {"an offset past the top line's end", {"box", "a", "box"}, 1, 20, "\"box\"", 2, 0},
        {"empty top line", {"", "a box"}, 0, 0, "\"box\"", 1, 0},
        {"no match across a line end", {"the bo", "x end"}, 0, 0, "\"box\"", 0, 0},
        {"a match later in the document", {"the bo", "x end", "box"}, 0, 0, "\"box\"", 2, 0},
        {"not found keeps the view", {"alpha", "beta", "gamma"}, 1, 20, "\"box\"", 1, 20},
        {"an escape inside a word", {"bo~1Fx", "a box"}, 0, 0, "\"box\"", 1, 0},
        {"the escape itself", {"plain", "a ~1f escape"}, 0, 0, "\"~1F\"", 1, 0},
        {"a literal tilde as stored", {"plain", "a ~~ b"}, 0, 0, "\"~~\"", 1, 0},
        {"CP437 letters match only themselves", {"top", "CAF\x90", "caf\x82"}, 0, 0, "\"caf\xC3\xA9\"", 2, 0},
        {"the upper-case one alike", {"top", "caf\x82", "CAF\x90"}, 0, 0, "\"caf\xC3\x89\"", 2, 0},
        {"digits and blanks compared exactly", {"a 1 2", "a 12"}, 0, 0, "\"a 12\"", 1, 0},
        {"z folds like the other letters", {"top", "ZIGZAG"}, 0, 0, "\"zigzag\"", 1, 0},
        {"edited entry", {"top", "box"}, 0, 0, "\"bax\" Backspace Backspace \"ox\"", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsMachine cm(documentOf(c.lines), std::string(c.typed) + " Enter");
        cm.setView(c.topLine, c.columnOffset);
        EXPECT_EQ(find(cm.machine), ResumePoint::FullRedraw);
        EXPECT_EQ(cm.view().topLine(), c.expectedTopLine);
        EXPECT_EQ(cm.view().columnOffset(), c.expectedColumnOffset);
    }
}

TEST(Find, PromptsOnTheStatusRowAndEchoesFromColumn15)
{
    CommandsMachine cm(documentOf({"alpha", "beta"}), "f \"be\"");
    // The script ends inside the entry, as a reader pressing Ctrl-C does: the program ends with
    // the prompt and the echo on the screen.
    app::runViewer(cm.machine);
    const std::string status = cm.row(24);
    EXPECT_EQ(status.substr(0, 17), "Enter string:  be");
    EXPECT_EQ(status.substr(17, 62), std::string(62, ' '));
    EXPECT_EQ(status[79], ' ');
    EXPECT_EQ(cm.screen.cell(24, 0).attribute, layout::kFrameAttribute);
}

TEST(Find, CtrlCInTheEntryEndsTheProgram)
{
    CommandsMachine cm(documentOf({"alpha"}), "\"al\" Ctrl+C");
    EXPECT_EQ(find(cm.machine), ResumePoint::Quit);
    // DOS's "^C" and new line scroll the entry up from the status row, as the last screen shows.
    EXPECT_EQ(cm.row(23).substr(layout::kSearchEntryColumn, 5), "al^C ");
    EXPECT_EQ(cm.row(24), std::string(80, ' '));
    EXPECT_EQ(cm.screen.cursorRow(), 24);
    EXPECT_EQ(cm.screen.cursorColumn(), 0);
}

TEST(Find, OneCharacterEntryDoesNotSearchAndLeavesContinueNothing)
{
    // "B" is in line 1 as the search would see it, yet neither command moves there.
    for (const char* typed : {"b", "B"}) {
        SCOPED_TRACE(typed);
        CommandsMachine cm(documentOf({"top", "b", "abc"}), std::string(typed) + " Enter");
        EXPECT_EQ(find(cm.machine), ResumePoint::FullRedraw);
        EXPECT_EQ(cm.view().topLine(), 0);
        EXPECT_EQ(cm.segment->byte(layout::kSearchBuffer + 1), 1);
        EXPECT_EQ(cm.segment->byte(layout::kSearchBuffer + 2), typed[0]);  // kept as typed, not folded
        EXPECT_EQ(continueFind(cm.machine), ResumePoint::FullRedraw);
        EXPECT_EQ(cm.view().topLine(), 0);
    }
}

TEST(Find, ContinueFindsTheNextLineBelowTheTopAndWraps)
{
    CommandsMachine cm(documentOf({"box one", "box", "two BOX", "b", "Box three"}), "\"box\" Enter");
    // Find from the top line's second byte passes "box one" and stops at line 1. Continue looks
    // at the line below the top from its first byte: line 1 again after the wrap.
    std::vector<std::int16_t> tops;
    EXPECT_EQ(find(cm.machine), ResumePoint::FullRedraw);
    tops.push_back(cm.view().topLine());
    for (int i = 0; i < 4; ++i) {
        cm.view().setColumnOffset(20);  // Continue ignores the offset and returns it to 0
        EXPECT_EQ(continueFind(cm.machine), ResumePoint::FullRedraw);
        EXPECT_EQ(cm.view().columnOffset(), 0);
        tops.push_back(cm.view().topLine());
    }
    EXPECT_EQ(tops, (std::vector<std::int16_t>{1, 2, 4, 0, 1}));
}

TEST(Find, ContinueBeforeAnyFindFindsNothing)
{
    CommandsMachine cm(documentOf({"a", "b"}));
    cm.setView(1, 0);
    EXPECT_EQ(continueFind(cm.machine), ResumePoint::FullRedraw);
    EXPECT_EQ(cm.view().topLine(), 1);
}

TEST(Find, TheFoundLineGoesToTheTopUnclampedAndTheRedrawClearsThePrompt)
{
    CommandsMachine cm(documentSegment(testing::numberedLines(40)), "F \"line 39\" Enter");
    app::runViewer(cm.machine);
    EXPECT_EQ(cm.view().topLine(), 38);
    EXPECT_EQ(cm.row(1).substr(0, 8), "Line 39 ");
    EXPECT_EQ(cm.row(3), std::string(80, ' '));
    EXPECT_EQ(cm.row(24).substr(0, 9), "Esc=Quit,");
    EXPECT_NE(cm.row(24).find("Row=0039,Col=001"), std::string::npos);
}

struct MarkerCase {
    const char* name;
    std::vector<std::string> lines;
    std::int16_t topLine;
    std::int16_t columnOffset;
    std::uint8_t digit;
    std::int16_t expectedTopLine;
    std::int16_t expectedColumnOffset;
};

TEST(Bookmark, JumpsToTheMarkerAndStartsTheViewAtItsTilde)
{
    const std::string far(1500, '.');
    const MarkerCase cases[] = {
        {"behind two tildes no marker", {"top", "~~#1 no", "text ~#1 here"}, 0, 0, '1', 2, 5},
        // One byte after the offset the walk starts inside the literal tilde, so its second
        // tilde opens an escape.
        {"starting inside two tildes", {"~~#1 no", "text ~#1 here"}, 0, 0, '1', 0, 1},
        {"the second escape of ~#~#1", {"top", "~#~#1"}, 0, 0, '1', 1, 2},
        {"other digits pass", {"~#2 ~#3", "~#1"}, 0, 0, '3', 0, 4},
        {"a colour escape is passed over", {"~1F#1", "~#1"}, 0, 0, '1', 1, 0},
        {"a marker cut by the line end", {"~#", "~#2"}, 0, 0, '2', 1, 0},
        {"F10 is digit 0", {"top", "~#0x"}, 0, 0, '0', 1, 0},
        {"lone marker at line 0 from the top", {"~#5x", "a", "b"}, 0, 0, '5', 0, 0},
        {"lone marker at line 0 from below", {"~#5x", "a", "b"}, 2, 0, '5', 0, 0},
        {"empty top line", {"", "~#1x"}, 0, 0, '1', 1, 0},
        {"at byte 40", {"top", std::string(40, '-') + "~#4"}, 0, 0, '4', 1, 40},
        {"past the sideways limit", {"top", far + "~#7end"}, 0, 0, '7', 1, 1500},
        {"not found keeps the view", {"~#1", "b"}, 1, 20, '9', 1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsMachine cm(documentOf(c.lines));
        cm.setView(c.topLine, c.columnOffset);
        EXPECT_EQ(jumpToBookmark(cm.machine, c.digit), ResumePoint::FullRedraw);
        EXPECT_EQ(cm.view().topLine(), c.expectedTopLine);
        EXPECT_EQ(cm.view().columnOffset(), c.expectedColumnOffset);
    }
}

TEST(Bookmark, TheSameKeyAgainMovesToTheNextMarker)
{
    CommandsMachine cm(documentOf({"~#1a", "b", "c ~#1 ~#1", "d"}));
    std::vector<std::pair<int, int>> views;
    for (int press = 0; press < 4; ++press) {
        EXPECT_EQ(jumpToBookmark(cm.machine, '1'), ResumePoint::FullRedraw);
        views.emplace_back(cm.view().topLine(), cm.view().columnOffset());
    }
    EXPECT_EQ(views, (std::vector<std::pair<int, int>>{{2, 2}, {2, 6}, {0, 0}, {2, 2}}));

    CommandsMachine single(documentOf({"a", "x ~#3 y", "b"}));
    for (int press = 0; press < 2; ++press) {
        EXPECT_EQ(jumpToBookmark(single.machine, '3'), ResumePoint::FullRedraw);
        EXPECT_EQ(single.view().topLine(), 1);
        EXPECT_EQ(single.view().columnOffset(), 2);
    }
}

TEST(Bookmark, StatusRowShowsTheMarkerOffsetAsCol)
{
    CommandsMachine cm(documentOf({"top", std::string(40, '-') + "~#4shown here"}), "F4");
    app::runViewer(cm.machine);
    EXPECT_NE(cm.row(24).find("Row=0002,Col=041"), std::string::npos) << cm.row(24);
    EXPECT_EQ(cm.row(1).substr(0, 11), "shown here ");
}

// info lists the bookmarks; each F key, pressed again and again from the top, must visit exactly
// the markers listed for its digit, in order, and come round to the first.
TEST(Bookmark, TheJumpVisitsEveryMarkerInfoListsAndNoOther)
{
    CommandsMachine cm(documentOf({"plain", "ab~#1cd~#0", "~~#2 ~#~#3 ~#x4 ~1~#5", "~#", "~#9 ~#1 again",
                                   "a lone LF\n~#7 does not end the line", "~#7~#7"}));
    const auto bookmarks = findBookmarks(*cm.segment);
    EXPECT_EQ(bookmarks.size(), 9u);
    for (std::uint8_t digit = '0'; digit <= '9'; ++digit) {
        SCOPED_TRACE(std::string("digit ") + static_cast<char>(digit));
        std::vector<std::pair<int, int>> listed;
        for (const auto& bookmark : bookmarks) {
            if (bookmark.digit == digit)
                listed.emplace_back(bookmark.line, bookmark.tildePosition);
        }
        cm.setView(0, -1);  // the jump starts one byte after the offset: at line 0's first byte
        std::vector<std::pair<int, int>> visited;
        for (std::size_t k = 0; k <= listed.size(); ++k) {
            EXPECT_EQ(jumpToBookmark(cm.machine, digit), ResumePoint::FullRedraw);
            visited.emplace_back(cm.view().topLine(), cm.view().columnOffset());
        }
        if (listed.empty()) {
            EXPECT_EQ(visited, (std::vector<std::pair<int, int>>{{0, -1}}));
            continue;
        }
        listed.push_back(listed.front());
        EXPECT_EQ(visited, listed);
    }
}

TEST(CircularSearch, EndEntryAndBeyondAreNeverTested)
{
    CommandsMachine cm(documentOf({"a", "b"}));
    int tested = 0;
    const LineTest count = [&tested](const Segment&, Address) -> std::optional<Address> {
        ++tested;
        return std::nullopt;
    };
    struct WalkCase {
        std::int16_t startLine;
        int expectedTests;
    };
    // From a text line: its rest, the lines below, then round to it again. From beyond the last
    // text line: every text line once.
    for (const auto& c : {WalkCase{0, 3}, WalkCase{1, 3}, WalkCase{2, 2}, WalkCase{40, 2}}) {
        SCOPED_TRACE(c.startLine);
        tested = 0;
        EXPECT_FALSE(circularSearch(*cm.segment, count, c.startLine, 0));
        EXPECT_EQ(tested, c.expectedTests);
    }
    CommandsMachine empty(documentSegment("\x1A"));
    tested = 0;
    EXPECT_FALSE(circularSearch(*empty.segment, count, 0, 1));
    EXPECT_EQ(tested, 0);
}

TEST(CircularSearch, EndsEvenWhereTheSegmentHoldsNoCarriageReturn)
{
    CommandsMachine cm(documentOf({"one", "two", "three"}));
    // Take every CR out of the segment but the view words and the LineTable, which the walk
    // needs to find its lines.
    ViewState header = cm.view();
    const Address tableStart = header.lineTableAddress();
    const auto tableEnd = static_cast<Address>(tableStart + 2 * header.lineCount());
    for (std::uint32_t address = 0; address < layout::kSegmentBytes; ++address) {
        const bool keep = (address >= layout::kDocumentHeader && address < layout::kText) ||
                          (address >= tableStart && address < tableEnd);
        if (!keep && cm.segment->byte(static_cast<Address>(address)) == 0x0D)
            cm.segment->setByte(static_cast<Address>(address), 'x');
    }
    cm.segment->setByte(layout::kSearchBuffer + 1, 2);
    cm.segment->setByte(layout::kSearchBuffer + 2, 'Q');
    cm.segment->setByte(layout::kSearchBuffer + 3, 'Q');
    // With no line end anywhere, the scan runs round the segment as the 8086's would and meets
    // the search string in searchBuffer itself, the only "QQ" there is.
    const auto text = circularSearch(*cm.segment, lineHasText, 0, 1);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->line, 0);
    EXPECT_EQ(text->after, layout::kSearchBuffer + 4);
    const LineTest marker = [](const Segment& segment, Address from) { return lineHasMarker(segment, from, '9'); };
    EXPECT_FALSE(circularSearch(*cm.segment, marker, 0, 1));
}

}  // namespace
}  // namespace selfview::commands
