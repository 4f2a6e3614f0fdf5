// Screen shots: the moment the screen is taken, and the four renderings of it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/shot.h"
#include "fixtures.h"
#include "platform/host_files.h"
#include "platform/pc_colours.h"
#include "temporary_folder.h"
#include "viewer_machine.h"

namespace selfview {
namespace {

using app::ShotFormat;
using testing::scriptKeys;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Shot {
    testing::TemporaryFolder folder;
    platform::HostFiles files{folder.path(), {}};
    platform::TextScreen screen;
    Shot(std::initializer_list<std::string_view> lines, std::string_view keys)
    {
        auto segment = testing::documentFromLines(lines);
        screen = app::takeShot(*segment, scriptKeys(keys), files);
    }
};

TEST(Shot, IsTakenWhenTheViewerWaitsForTheKeyAfterTheLastOne)
{
    // The find prompt is on screen while the viewer waits for the entry; the entry then ends
    // with the input, so a shot after the script's end would show the redrawn page instead.
    const Shot atPrompt({"First line", "Second line"}, "f \"Sec\"");
    EXPECT_EQ(atPrompt.screen.rowBytes(24).substr(0, 16), "Enter string:  S");
    EXPECT_EQ(atPrompt.screen.cursorColumn(), 18);

    const Shot afterDown({"one", "two"}, "");
    EXPECT_EQ(afterDown.screen.rowBytes(1).substr(0, 3), "one");
}

TEST(Shot, TextHas25LinesWithTitleAndStatusRows)
{
    const Shot shot({"~1FHello ~~ world", "\x01\x1b[31m"}, "");
    const auto lines = linesOf(app::renderScreen(shot.screen, ShotFormat::Txt));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_NE(lines[0].find("USE ARROW KEYS TO SCROLL TEXT"), std::string::npos);
    EXPECT_EQ(lines[1], "Hello ~ world");
    // Control bytes come out as their glyphs, never as themselves.
    EXPECT_EQ(lines[2], "\u263A\u2190[31m");
    EXPECT_EQ(lines[24], "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\u2191,\u2193,\u2192,\u2190,PgUp,PgDn,Home,End,"
                         "Row=0001,Col=001");
}

TEST(Shot, RawIsVideoMemory)
{
    const Shot shot({"~4EAB"}, "");
    const auto raw = app::renderScreen(shot.screen, ShotFormat::Raw);
    ASSERT_EQ(raw.size(), 4000u);
    const std::size_t rowOne = 2 * 80;
    EXPECT_EQ(raw[rowOne], 'A');
    EXPECT_EQ(static_cast<unsigned char>(raw[rowOne + 1]), 0x4E);
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x0F);  // the title row's attribute
}

TEST(Shot, AnsiMapsPcColoursToTheirAnsiNumbers)
{
    struct Case {
        std::uint8_t attribute;
        const char* sgr;
    };
    // PC 1 is blue and 4 red; ANSI numbers them the other way round. Brown is ANSI yellow.
    const Case cases[] = {
        {0x07, "\x1b[0;37;40m"}, {0x01, "\x1b[0;34;40m"}, {0x04, "\x1b[0;31;40m"},   {0x14, "\x1b[0;31;44m"},
        {0x41, "\x1b[0;34;41m"}, {0x06, "\x1b[0;33;40m"}, {0x63, "\x1b[0;36;43m"},   {0x0E, "\x1b[0;93;40m"},
        {0x1F, "\x1b[0;97;44m"}, {0x08, "\x1b[0;90;40m"}, {0xCE, "\x1b[0;93;41;5m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attribute));
        EXPECT_EQ(platform::colours::sgrFor(c.attribute), c.sgr);
    }

    const Shot shot({"~14R~41B"}, "");
    const auto lines = linesOf(app::renderScreen(shot.screen, ShotFormat::Ansi));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_TRUE(lines[1].starts_with("\x1b[0;31;44mR\x1b[0;34;41mB")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("\x1b[0m"));
}

TEST(Shot, HtmlIsAPageWithTheScreenEscaped)
{
    const Shot shot({"~1F<b>&amp;</b>"}, "");
    const auto html = app::renderScreen(shot.screen, ShotFormat::Html, "a<b>.exe");
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(html.find("<title>a&lt;b&gt;.exe</title>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"f15 b1\">&lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(html.find(".f4 { --fg: #aa0000; }"), std::string::npos);  // PC 4 is red
    EXPECT_NE(html.find("Row=0001,Col=001"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace selfview
