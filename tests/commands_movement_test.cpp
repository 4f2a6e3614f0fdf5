#include <gtest/gtest.h>

#include "app/viewer.h"
#include "commands/commands.h"
#include "commands_machine.h"
#include "display/display.h"

namespace selfview::commands {
namespace {

using testing::CommandsMachine;
using testing::documentSegment;
using testing::numberedLines;

using Handler = ResumePoint (*)(Machine&);

struct MoveCase {
    const char* name;
    int textLines;  // lineCount is one more
    std::int16_t topLine;
    std::int16_t columnOffset;
    Handler handler;
    std::int16_t expectedTopLine;
    std::int16_t expectedColumnOffset;
    ResumePoint expectedResume;
};

TEST(Movement, ClampsAndResumesWhereTheLoopMustGoOn)
{
    using enum ResumePoint;
    const MoveCase cases[] = {
        // 71 text lines: the last page starts at line 48 (Row 0049).
        {"End", 71, 10, 40, lastPage, 48, 0, FullRedraw},
        {"PgDn from 47", 71, 47, 0, pageDown, 48, 0, FullRedraw},
        {"PgDn at the last page", 71, 48, 0, pageDown, 48, 0, FullRedraw},
        {"PgDn in the middle", 71, 10, 40, pageDown, 32, 40, FullRedraw},
        {"Down at the last page", 71, 48, 0, lineDown, 48, 0, StatusOnly},
        {"Down before the last page", 71, 47, 0, lineDown, 48, 0, StatusOnly},
        {"PgUp from 5", 71, 5, 0, pageUp, 0, 0, FullRedraw},
        {"PgUp from 30", 71, 30, 0, pageUp, 8, 0, FullRedraw},
        {"PgUp at the top", 71, 0, 20, pageUp, 0, 20, KeyOnly},
        {"Up at the top", 71, 0, 20, lineUp, 0, 20, KeyOnly},
        {"Up", 71, 10, 0, lineUp, 9, 0, StatusOnly},
        {"Home", 71, 30, 40, firstPage, 0, 0, ColourAndRedraw},
        // A search may put a line past the last page on top.
        {"Down below the last page", 71, 60, 0, lineDown, 60, 0, StatusOnly},
        {"Up below the last page", 71, 60, 0, lineUp, 59, 0, StatusOnly},
        {"PgDn below the last page", 71, 60, 0, pageDown, 48, 0, FullRedraw},
        {"End below the last page", 71, 60, 0, lastPage, 48, 0, FullRedraw},
        // 23 text lines fit the window.
        {"PgDn, one page", 23, 0, 0, pageDown, 0, 0, FullRedraw},
        {"End, one page", 23, 0, 0, lastPage, 0, 0, FullRedraw},
        {"Down, one page", 23, 0, 0, lineDown, 0, 0, StatusOnly},
        {"PgDn, one page, line 20 on top", 23, 20, 0, pageDown, 0, 0, FullRedraw},
        {"Up, one page, line 20 on top", 23, 20, 0, lineUp, 19, 0, StatusOnly},
        // 24 text lines: one line more than the window.
        {"End, 24 lines", 24, 0, 0, lastPage, 1, 0, FullRedraw},
        {"Down twice is once, 24 lines", 24, 1, 0, lineDown, 1, 0, StatusOnly},
        // An empty text: lineCount 1.
        {"PgDn, empty", 0, 0, 0, pageDown, 0, 0, FullRedraw},
        {"End, empty", 0, 0, 0, lastPage, 0, 0, FullRedraw},
        {"Down, empty", 0, 0, 0, lineDown, 0, 0, StatusOnly},
        {"PgUp, empty", 0, 0, 0, pageUp, 0, 0, KeyOnly},
        // Sideways.
        {"Right from 1000", 71, 0, 1000, scrollRight, 0, 1020, FullRedraw},
        {"Right at 1020", 71, 0, 1020, scrollRight, 0, 1020, FullRedraw},
        {"Right from a bookmark past 1020", 71, 0, 1500, scrollRight, 0, 1020, FullRedraw},
        {"Right from 0", 71, 3, 0, scrollRight, 3, 20, FullRedraw},
        {"Left from a bookmark's 37", 71, 0, 37, scrollLeft, 0, 17, FullRedraw},
        {"Left from 17", 71, 0, 17, scrollLeft, 0, 0, FullRedraw},
        {"Left at 0", 71, 0, 0, scrollLeft, 0, 0, FullRedraw},
        // Half a window, the host's d and u: 11 lines, and no redraw where the view stays.
        {"d from 10", 71, 10, 40, halfWindowDown, 21, 40, FullRedraw},
        {"d near the last page", 71, 40, 0, halfWindowDown, 48, 0, FullRedraw},
        {"d at the last page", 71, 48, 0, halfWindowDown, 48, 0, KeyOnly},
        {"d below the last page", 71, 60, 0, halfWindowDown, 48, 0, FullRedraw},
        {"d, one page", 23, 0, 0, halfWindowDown, 0, 0, KeyOnly},
        {"u from 30", 71, 30, 0, halfWindowUp, 19, 0, FullRedraw},
        {"u from 5", 71, 5, 20, halfWindowUp, 0, 20, FullRedraw},
        {"u at the top", 71, 0, 0, halfWindowUp, 0, 0, KeyOnly},
        {"u, empty", 0, 0, 0, halfWindowUp, 0, 0, KeyOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsMachine cm(documentSegment(numberedLines(c.textLines)));
        cm.setView(c.topLine, c.columnOffset);
        EXPECT_EQ(c.handler(cm.machine), c.expectedResume);
        EXPECT_EQ(cm.view().topLine(), c.expectedTopLine);
        EXPECT_EQ(cm.view().columnOffset(), c.expectedColumnOffset);
    }
}

TEST(Movement, ClampTopLineTakesNegativeAndShortDocumentsToTheTop)
{
    struct ClampCase {
        int textLines;
        std::int16_t topLine;
        std::int16_t expected;
    };
    const ClampCase cases[] = {{71, -5, 0}, {71, -32768, 0}, {71, 49, 48}, {71, 30, 30},
                               {22, 5, 0},  {23, 1, 0},      {24, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.textLines << " lines, topLine " << c.topLine);
        CommandsMachine cm(documentSegment(numberedLines(c.textLines)));
        auto header = cm.view();
        header.setTopLine(c.topLine);
        clampTopLine(header);
        EXPECT_EQ(header.topLine(), c.expected);
    }
}

TEST(Movement, StatusRowShowsTheLastPageAfterEnd)
{
    CommandsMachine cm(documentSegment(numberedLines(71)), "End");
    app::runViewer(cm.machine);
    EXPECT_NE(cm.row(24).find("Row=0049,Col=001"), std::string::npos) << cm.row(24);
    EXPECT_EQ(cm.row(23).substr(0, 8), "Line 71 ");
}

TEST(Movement, LineScrollsDrawOnlyTheNewRowWithTheOffset)
{
    // Rows 1 to 23 show lines 2 to 24 after Down, each 40 bytes in after two Rights.
    CommandsMachine cm(documentSegment(testing::paddedLines(40, 100)), "Right Right Down");
    app::runViewer(cm.machine);
    auto shifted = [](std::string_view label) {
        return std::string(60 - label.size(), '.') + std::string(label) + std::string(20, ' ');
    };
    EXPECT_EQ(cm.row(23), shifted("Line 24"));
    EXPECT_EQ(cm.row(1), shifted("Line 2"));
    EXPECT_NE(cm.row(24).find("Row=0002,Col=041"), std::string::npos) << cm.row(24);

    CommandsMachine back(documentSegment(testing::paddedLines(40, 100)), "Down Right Right Up");
    app::runViewer(back.machine);
    EXPECT_EQ(back.row(1), shifted("Line 1"));
    EXPECT_EQ(back.row(2), shifted("Line 2"));
    EXPECT_EQ(back.view().drawRow(), 1);
}

TEST(Movement, LineUpKeepsTheScrolledRowsAndStartsTheNewRowInTheLastColour)
{
    // The text starts blue on grey, so the first frame blanks the window in 71h; line 2 switches
    // to grey. After Down and Up only row 1 is drawn again: the scroll blanked it in the grey the
    // last drawn line left, and row 2 keeps the cells it scrolled with, where a full redraw would
    // have blanked them in grey.
    std::string text = "~71Blue\r\n~07Grey\r\n";
    for (int line = 3; line <= 40; ++line)
        text += "Line " + std::to_string(line) + "\r\n";
    text += '\x1A';
    CommandsMachine cm(documentSegment(text), "Down Up");
    app::runViewer(cm.machine);
    EXPECT_EQ(cm.row(1).substr(0, 5), "Blue ");
    EXPECT_EQ(cm.screen.cell(1, 0).attribute, 0x71);
    EXPECT_EQ(cm.screen.cell(1, 10).attribute, 0x07);
    EXPECT_EQ(cm.row(2).substr(0, 5), "Grey ");
    EXPECT_EQ(cm.screen.cell(2, 0).attribute, 0x07);
    EXPECT_EQ(cm.screen.cell(2, 10).attribute, 0x71);
    EXPECT_EQ(display::currentAttribute(*cm.segment), 0x71);

    // Home goes back through the starting colour: the whole window is blanked in 71h first.
    CommandsMachine home(documentSegment(text), "PgDn Home");
    app::runViewer(home.machine);
    EXPECT_EQ(home.screen.cell(1, 10).attribute, 0x71);
    EXPECT_EQ(home.screen.cell(2, 0).attribute, 0x07);
}

TEST(Movement, UpAndPgUpAtTheTopDrawNothing)
{
    CommandsMachine cm(documentSegment(numberedLines(40)));
    app::runViewer(cm.machine);
    const auto before = cm.screen.raw();
    const auto changes = cm.screen.changes();
    for (Handler handler : {lineUp, pageUp}) {
        EXPECT_EQ(handler(cm.machine), ResumePoint::KeyOnly);
        EXPECT_EQ(cm.screen.changes(), changes);
        EXPECT_EQ(cm.screen.raw(), before);
    }
}

}  // namespace
}  // namespace selfview::commands
