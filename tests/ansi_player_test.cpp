// The ANSI player as make uses it: terminal text played and stored as the viewer shows it, and
// SAUCE records in every kind of input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/embedded.h"
#include "convert/convert.h"
#include "convert/sauce.h"
#include "image/extract.h"
#include "image/image_file.h"

namespace selfview::convert {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Made {
    std::string stored;  // or "error: ..."
    std::vector<std::string> warnings;
    std::string title;
};

Made made(std::string_view source, const ConvertOptions& options)
{
    auto converted = toMarkup(bytesOf(source), options);
    if (!converted)
        return {"error: " + converted.error().message, {}, ""};
    MakeOptions make;
    make.encoding = converted->encoding;
    auto image = makeImage(converted->markup, make, embedded::viewerCode());
    if (!image)
        return {"error: " + image.error().message, {}, ""};
    auto loaded = loadImage(image->fileBytes, "made");
    if (!loaded)
        return {"error: " + loaded.error().message, {}, ""};
    return {extractText(*loaded->segment, TextFormat::Stored), converted->warnings, converted->title.value_or("")};
}

ConvertOptions ansi(int columns = 0, bool ice = false)
{
    ConvertOptions options;
    options.kind = InputKind::Ansi;
    options.columns = columns;
    options.ice = ice;
    options.sourceName = "t.ans";
    return options;
}

ConvertOptions ansiSubstituted()
{
    ConvertOptions options = ansi();
    options.outside = OutsideCharacters::Substitute;
    return options;
}

std::string sauceWithIce(std::string_view title, std::uint16_t columns)
{
    std::string record = sauceRecordOf(title, columns);
    record[105] = 1;  // TFlags: iCE colours
    return record;
}

TEST(AnsiPlayer, PlaysAsATerminalShowsIt)
{
    const std::string esc = "\x1b[";
    struct Case {
        const char* what;
        std::string source;
        std::string stored;
        ConvertOptions options = ansi();
    };
    const Case cases[] = {
        // img2txt writes each row, then goes back to the saved place; the colour goes on.
        {"CSI s and u save and restore the place", esc + "s" + esc + "31m" + esc + "3;1Hthird" + esc + "ufirst\n",
         "~07~04first~07\r\n\r\n~04third~07\r\n\x1A"},
        {"the xterm cube: 214 is orange, nearest yellow", esc + "38;5;214mo" + esc + "38;5;94mb\n",
         "~07~0Eo~06b~07\r\n\x1A"},
        {"the xterm greys", esc + "38;5;240md" + esc + "38;5;250ml" + esc + "38;5;255mw\n",
         "~07~08d~07l~0Fw~07\r\n\x1A"},
        {"a bright background blinks", "a" + esc + "101mr" + esc + "0;5;44mb\n", "a~C7r~97b~07\r\n\x1A"},
        {"--ice: bright backgrounds dark, nothing blinks", "a" + esc + "101mr" + esc + "0;5;44mb\n",
         "a~47r~17b~07\r\n\x1A", ansi(0, true)},
        {"a bright colour reversed is a bright background", esc + "1;32;7mr\n", "~07~A0r~07\r\n\x1A"},
        {"a repeat", "-" + esc + "5b|\n", "------|\r\n\x1A"},
        // The emulator's own drawing of the set gave characters no document holds (U+240B for "i").
        {"the line-drawing set, in the code page's characters", "\x1b(0lqk|i\x1b(Bq\n", "\xDA\xC4\xBF??q\r\n\x1A"},
        // Substituted before the terminal, the copyright sign as "(c)" moved the x two columns and
        // the wide character took one cell; played first, every column stays.
        {"substitution once played, a cell for a cell",
         "\xC2\xA9\x1b[5Gx \xE4\xB8\xAD"
         "x e\xCC\x81\n",
         "c   x zhx \x82\r\n\x1A", ansiSubstituted()},
        {"a Ctrl-Z with padding after it ends the text", std::string("end\n\x1A\0\0", 7), "end\r\n\x1A"},
        {"a Ctrl-Z with text after it is dropped", "one\n\x1Atwo\n", "one\r\ntwo\r\n\x1A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(made(c.source, c.options).stored, c.stored);
    }
}

TEST(AnsiPlayer, WarnsOnceOfEachLoss)
{
    const std::string esc = "\x1b[";
    struct Case {
        const char* what;
        std::string source;
        std::vector<std::string> warnings;
        ConvertOptions options = ansi();
    };
    const Case cases[] = {
        {"bright backgrounds, counted in cells",
         esc + "101m   " + esc + "0m\n" + esc + "100mx\n",
         {"t.ans: 4 cells have a bright background, which PC text colour shows only as blinking (or as iCE colour); "
          "--ice shows them on their dark forms instead"}},
        {"bright backgrounds with --ice",
         esc + "5;41mx\n",
         {"t.ans: 1 cell has a bright background (iCE colour), shown on its dark form without blinking"},
         ansi(0, true)},
        {"a Ctrl-Z with text after it",
         "one\ntwo\x1Athree\nfour\n",
         {"t.ans:2: a Ctrl-Z, where DOS would end the text, dropping the 11 bytes (2 line ends) after it; kept them, "
          "and "
          "dropped it"}},
        {"sequences dropped, by name",
         "\x1b]0;title\x07" + esc + "?1049h" + esc + "?25l" + esc + "?25h" + esc + "6nx\n",
         {"t.ans: left out what a document cannot hold (5 in all): OSC 0 (window title) once, CSI ?1049h (alternate "
          "screen) once, CSI ?25l (cursor visibility) once, CSI ?25h (cursor visibility) once, CSI n (status "
          "report) once"}},
        {"a SAUCE record that asks for iCE colours",
         esc + "5;41mx\n\x1A" + sauceWithIce("ICE", 80),
         {"t.ans: its SAUCE record asks for iCE colours, bright backgrounds in place of blinking: made as with --ice",
          "t.ans: 1 cell has a bright background (iCE colour), shown on its dark form without blinking"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(made(c.source, c.options).warnings, c.warnings);
    }
}

// PgDn moves 22 rows: the row that ends a page leaves the colour the next page is blanked in. A
// full-width coloured row leaves its colour (the viewer reads no escape past the 80th cell), so
// the next page's rows write out the black the terminal shows.
TEST(AnsiPlayer, RowsAfterAColouredPageEndKeepTheirBlackBlanks)
{
    std::string source;
    for (int row = 0; row < 22; ++row)
        source += "row\n";
    source += "\x1b[44m" + std::string(80, ' ') + "\x1b[0m\nshort\n";
    const std::string stored = made(source, ansi()).stored;
    const std::size_t blueRow = stored.find("~17");
    ASSERT_NE(blueRow, std::string::npos);
    const std::size_t shortRow = stored.find("\r\n", blueRow) + 2;
    EXPECT_EQ(stored.substr(shortRow), "~07short" + std::string(75, ' ') + "\r\n\x1A");
    // The rows of the first page, blanked in black, stay short.
    EXPECT_TRUE(stored.starts_with("row\r\nrow\r\n")) << stored.substr(0, 40);
}

TEST(AnsiPlayer, RefusesAPlayedTextNoImageCanHoldAtTheInputLine)
{
    // Rows of coloured blanks across 1,000 columns: 6 input bytes a row, 1,005 stored. The
    // refusal comes as soon as they pass what make ever stores, about 16,700 rows in.
    std::string source;
    for (int row = 0; row < 20000; ++row)
        source += "\x1b[44m\n";
    const auto result = made(source, ansi(1000));
    const std::string prefix = "error: t.ans:";
    ASSERT_TRUE(result.stored.starts_with(prefix)) << result.stored;
    const int line = std::stoi(result.stored.substr(prefix.size()));
    EXPECT_GT(line, 16600);
    EXPECT_LT(line, 16800);
    EXPECT_NE(result.stored.find("the played text grows past 16,777,216 bytes here"), std::string::npos)
        << result.stored;
    EXPECT_EQ(result.stored.find("tab"), std::string::npos) << result.stored;
}

TEST(AnsiPlayer, SauceIsTakenOutOfEveryKindAndGivesItsTitle)
{
    const std::string record = "\x1A" + sauceRecordOf("Old Notes", 80);
    struct Case {
        const char* what;
        InputKind kind;
        SourceEncoding encoding;
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        {"plain", InputKind::Plain, SourceEncoding::Utf8, "a~b\n", "a~~b\r\n\x1A"},
        {"markup", InputKind::Markup, SourceEncoding::Utf8, "~1Fa\n", "~1Fa\r\n\x1A"},
        {"code page 437 plain", InputKind::Plain, SourceEncoding::Cp437, "\xC9\xCD\n", "\xC9\xCD\r\n\x1A"},
        {"ansi", InputKind::Ansi, SourceEncoding::Utf8, "\x1b[31mr\n", "~07~04r~07\r\n\x1A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertOptions options;
        options.kind = c.kind;
        options.encoding = c.encoding;
        const auto result = made(c.text + record, options);
        EXPECT_EQ(result.stored, c.stored);
        EXPECT_EQ(result.title, "Old Notes");
        EXPECT_TRUE(result.warnings.empty());
    }
}

}  // namespace
}  // namespace selfview::convert
