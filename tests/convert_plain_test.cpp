/*
 * Feeds short byte strings through three steps of the conversion and checks what comes out:
 * chooseInputKind picks a kind of text and gives its reason, toMarkup turns the text into markup
 * with warnings, and foldedLines breaks long lines. Where a test has a table, its loop puts the
 * row's name in a SCOPED_TRACE, so a failure tells which row broke. ReadCase rows go through
 * expectConverted, which compares markup and warnings exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/convert.h"
#include "convert/input_kind.h"
#include "platform/whole_files.h"

namespace selfview::convert {
namespace {

// The span borrows the characters, so the string must outlive it; a temporary lasts to the end of
// the full expression, which covers a call such as toMarkup(bytesOf(...), options).
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string markupOf(const ConvertedText& converted) { return {converted.markup.begin(), converted.markup.end()}; }

TEST(InputKind, MarkupOnlyWhereTheTextUsesIt)
{
    struct Case {
        const char* what;
        std::string text;
        InputKind kind;
        std::string reasonPart;
    };
    const std::string esc = "\x1b[";
    // The ls row holds 01;34m, 0m, 01;32m and 0m, so a reset counts as setting colours and all 4
    // do. The cursor row holds 2J, H, 5C and 31m, so only 1 of 4 does. The manual row has 4
    // letters struck twice and 4 struck over an underscore, which makes 8.
    const Case cases[] = {
        // What Debian's versions and git's revisions look like: no markup meant.
        {"a Debian version", "foo (1.2-3~deb12u1) bookworm\n  43~beta ~dfsg\n", InputKind::Plain,
         "no line starts with a ~hh colour escape"},
        {"git's revision syntax", "git checkout @{-1}~22\n", InputKind::Plain, "read as plain text"},
        {"doubled tildes alone", "~~ and ~~~~\n", InputKind::Plain, "read as plain text"},
        {"a hex pair mid-line", "version 2~1f\n", InputKind::Plain, "read as plain text"},
        {"a line that starts with a colour", "plain\n~1FBlue\n", InputKind::Markup,
         "line 2 starts with the colour escape ~1F"},
        {"a colour after CR LF", "a\r\n~4Ered\r\n", InputKind::Markup, "line 2 starts with the colour escape ~4E"},
        {"a bookmark anywhere", "see ~#3 here\n", InputKind::Markup, "line 1 holds the bookmark ~#3"},
        {"a written tilde before a hash is no bookmark", "a ~~#3\n", InputKind::Plain, "read as plain text"},
        {"colours from ls", esc + "01;34mbin" + esc + "0m\n" + esc + "01;32mrun" + esc + "0m\n", InputKind::Ansi,
         "4 of its 4 escape sequences set colours"},
        {"cursor movement mostly", esc + "2J" + esc + "H" + esc + "5C" + esc + "31mx\n", InputKind::Plain,
         "only 1 of them colours"},
        {"a manual page's overstrike", "N\bNA\bAM\bME\bE\n_\bf_\bi_\bl_\be\n", InputKind::Plain,
         "its 8 overstruck characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto choice = chooseInputKind(bytesOf(c.text));
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_NE(choice.reason.find(c.reasonPart), std::string::npos) << choice.reason;
    }
}

TEST(InputKind, ShippedTextsAreMarkup)
{
    for (const char* name : {SELFVIEW_MANUAL_TXT, SELFVIEW_DEMO_TXT}) {
        SCOPED_TRACE(name);
        const auto text = platform::readFileBytes(name);
        ASSERT_TRUE(text.ok()) << text.error().message;
        EXPECT_EQ(chooseInputKind(*text).kind, InputKind::Markup);
    }
}

// The markup a plain or markup text becomes, and the warnings it gets.
struct ReadCase {
    const char* what;
    InputKind kind;
    std::string source;
    std::string markup;
    std::vector<std::string> warnings;
    FormFeed formFeed = FormFeed::BlankLine;
};

// The ASSERT inside returns from this function alone, so a row that fails to convert does not keep
// the caller's loop from trying the rows after it.
void expectConverted(const ReadCase& c)
{
    SCOPED_TRACE(c.what);
    ConvertOptions options;
    options.kind = c.kind;
    options.formFeed = c.formFeed;
    options.sourceName = "t.txt";
    const auto converted = toMarkup(bytesOf(c.source), options);
    ASSERT_TRUE(converted.ok()) << converted.error().message;
    EXPECT_EQ(markupOf(*converted), c.markup);
    EXPECT_EQ(converted->warnings, c.warnings);
}

TEST(PlainText, LineEndsAsTheFileMeansThem)
{
    // With no LF in the text each CR ends a line, without a warning; beside LFs, a CR between
    // characters ends a line and is reported. In the doubled row the CR next to each LF belongs to
    // it, which leaves 1 on the first line, 2 on the second and the one at the very end: 4
    // dropped, and no LF added after c.
    const ReadCase cases[] = {
        {"CR alone throughout: an old Mac text", InputKind::Plain, "one\rtwo\r\rfour\r", "one\ntwo\n\nfour\n", {}},
        {"CR LF and LF mixed", InputKind::Plain, "a\r\nb\nc\r\n", "a\nb\nc\n", {}},
        {"a stray CR mid-line ends it",
         InputKind::Plain,
         "a\nbefore\rafter\nz\n",
         "a\nbefore\nafter\nz\n",
         {"t.txt: 1 CR without an LF: 1 taken as line ends (the first at 2:7)"}},
        {"CRs doubled before a line end are dropped",
         InputKind::Plain,
         "a\r\r\nb\r\r\r\nc\r",
         "a\nb\nc",
         {"t.txt: 4 CRs without an LF: 4 dropped before a line end (the first at 1:2)"}},
        {"markup mends them too",
         InputKind::Markup,
         "~1Fa\rb\nc\n",
         "~1Fa\nb\nc\n",
         {"t.txt: 1 CR without an LF: 1 taken as line ends (the first at 1:5)"}},
    };
    for (const auto& c : cases)
        expectConverted(c);
}

TEST(PlainText, ControlsAreResolvedAndToldOncePerKind)
{
    // Positions are line:column in source characters, controls included: in the grouped row U+0085
    // is two bytes but one column, so the 1Ah after z is at 1:9. The 1Ah that ends the text is
    // kept and not counted, leaving 1+2+1+1+1 = 6. In the escape row the 07h closes the title
    // sequence, so it is not reported as a control.
    const ReadCase cases[] = {
        {"a form feed alone on its line is a blank line",
         InputKind::Plain,
         "page 1\n\f\npage 2\n",
         "page 1\n\npage 2\n",
         {"t.txt: 1 form feed (^L) written as a blank line (the first at 2:1); --form-feed rule draws a line "
          "instead"}},
        {"a form feed before text breaks the line",
         InputKind::Plain,
         "end\fnext\n",
         "end\n\nnext\n",
         {"t.txt: 1 form feed (^L) written as a blank line (the first at 1:4); --form-feed rule draws a line "
          "instead"}},
        {"a form feed as a rule",
         InputKind::Plain,
         "\f\nx\n",
         [] {
             // The rule takes the place of the form feed, so the LF that followed it ends the
             // rule's line and no blank line comes after.
             std::string rule;
             for (int k = 0; k < 80; ++k)
                 rule += "\u2500";
             return rule + "\nx\n";
         }(),
         {"t.txt: 1 form feed (^L) written as a rule (the first at 1:1)"},
         FormFeed::Rule},
        {"overstrike as the character struck",
         InputKind::Plain,
         "N\bNAME\n_\bf_\bo o\bx\b\n",
         "NAME\nfo x\n",
         {"t.txt: 4 overstruck characters (X Backspace X, _ Backspace X) read as the character struck (the first "
          "at 1:2); --input ansi shows them bold or underlined",
          "t.txt: dropped 1 control character that a terminal acts on: 1 U+0008 (the first at 2:11)"}},
        {"a man page's escapes are dropped whole",
         InputKind::Plain,
         "\x1b[1mNAME\x1b[0m\n\x1b]0;t\x07x\n",
         "NAME\nx\n",
         {"t.txt: dropped 3 escape sequences (the first at 1:1); --input ansi plays them as a terminal would"}},
        {"BEL and the other controls, grouped",
         InputKind::Plain,
         "a\x07"
         "b\x07\x01\x7F\xC2\x85"
         "z\x1A\n\x1A",
         "abz\n\x1A",
         {"t.txt: dropped 6 control characters that a terminal acts on: 1 U+0001 (the first at 1:5), 2 U+0007 "
          "(the first at 1:2), 1 U+001A (the first at 1:9), 1 U+007F (the first at 1:6), 1 U+0085 (the first at "
          "1:7)"}},
        {"tabs stay for the tab stops", InputKind::Plain, "a\tb\n", "a\tb\n", {}},
        {"markup keeps its controls", InputKind::Markup, "~1F\x03\f\n", "~1F\x03\f\n", {}},
    };
    for (const auto& c : cases)
        expectConverted(c);
}

TEST(PlainText, OverstrikeIsBoldOrUnderlinedOnTheTerminal)
{
    ConvertOptions options;
    options.kind = InputKind::Ansi;
    // N and A struck twice come out in 0Fh, while the x struck over an underscore stays in the
    // ordinary 07h.
    const auto converted = toMarkup(bytesOf("N\bNA\bA _\bx\rnext\r"), options);
    ASSERT_TRUE(converted.ok()) << converted.error().message;
    // Bold is the bright colour; a CR-only text is read line by line.
    EXPECT_EQ(markupOf(*converted), "~07~0FNA~07 x\nnext\n");
}

TEST(PlainText, WrapFoldsLongLinesAtBlanks)
{
    struct Case {
        const char* what;
        int columns;
        std::string source;
        std::string folded;
        std::uint64_t foldedLines;
    };
    // At 10 columns "aaa bbb" takes 7 and ccc would make it 11, so the break replaces the blank
    // before ccc. Two tabs reach column 16 with stops every 8, abc ends at 19 and def would end at
    // 23, so it moves down.
    const Case cases[] = {
        {"at the last blank that fits", 10, "aaa bbb ccc ddd\nok\n", "aaa bbb\nccc ddd\nok\n", 1},
        {"a word longer than the line is cut", 20, "abcdefghijklmnopqrstuvwxyz12345 x\n",
         "abcdefghijklmnopqrst\nuvwxyz12345 x\n", 1},
        {"tabs counted to their stops", 20, "\t\tabc def\n", "\t\tabc\ndef\n", 1},
        {"short lines and the last without LF stay", 20, "short\nend", "short\nend", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t folded = 0;
        EXPECT_EQ(foldedLines(c.source, c.columns, 8, folded), c.folded);
        EXPECT_EQ(folded, c.foldedLines);
    }
}

}  // namespace
}  // namespace selfview::convert
