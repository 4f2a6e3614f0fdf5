/*
 * Checks the text read back out of a document image, as stored bytes, as UTF-8 source and as the
 * reader sees it, and the report that describes an image file. The documents come from short
 * fixture lines, so the expected addresses and sizes follow from the line lengths. One test sends
 * generated source through the maker and the loader, then compares the extracted text with the row
 * drawn on the screen.
 */
#include <gtest/gtest.h>

#include "display/display.h"
#include "fixtures.h"
#include "image/cp437.h"
#include "image/describe.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/image_layout.h"
#include "image/make_image.h"
#include "viewer_machine.h"

namespace selfview {
namespace {

TEST(ExtractText, StoredIsTheTextZoneByteForByte)
{
    const std::string stored = testing::storedTextOf({"~1Fone", std::string("t\0o", 3), "\t\x1A"});
    EXPECT_EQ(extractText(*testing::documentSegment(stored), TextFormat::Stored), stored);
}

TEST(ExtractText, SourceShowsEveryByteAsItsGlyphWithLfLineEnds)
{
    // The 1Ah inside the line shows as U+2192, while the one that ends the zone is left out. The
    // empty third line accounts for the second LF at the end.
    const auto segment = testing::documentFromLines({"~1FHi~~", std::string("\x01\x00\x1A\x09\x7F\xCD\xFF", 7), ""});
    EXPECT_EQ(extractText(*segment, TextFormat::Source), "~1FHi~~\n\u263A\u2400\u2192\u25CB\u2302\u2550\u00A0\n\n");
    EXPECT_EQ(extractText(*testing::documentSegment("\x1A"), TextFormat::Source), "");
}

TEST(ExtractText, PlainShowsWhatTheReaderSees)
{
    struct PlainCase {
        std::string line;
        std::string shown;
    };
    // A tilde with a single hex digit vanishes and the digit shows: "~1~2Fx" loses its first
    // tilde, keeps "1", drops the escape "~2F" and keeps "x". "~#" also takes the byte after it,
    // so "~#~#1" loses three bytes and shows "#1".
    const PlainCase cases[] = {
        {"~1Fabc", "abc"},
        {"~1x", "1x"},
        {"~1~2Fx", "1x"},
        {"~G ~ x", "~G ~ x"},
        {"ab~", "ab~"},
        {"~#3Text", "Text"},
        {"~#", ""},
        {"~#~#1", "#1"},
        {"~~1F", "~1F"},
        {"~1f", ""},
        {"a~F", "aF"},
        {"a\tb", "a\u25CBb"},
        {std::string("\0\x01", 2), " \u263A"},  // NUL shows as a blank
        {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},
        {std::string(100, 'w') + "~4E!", std::string(100, 'w') + "!"},  // no 80-column cut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The second line shows that markup broken off by the line end, such as "~#", swallows
        // nothing beyond it.
        const auto segment = testing::documentFromLines({c.line, "next"});
        EXPECT_EQ(extractText(*segment, TextFormat::Plain), c.shown + "\nnext\n");
    }
}

// The extractor and the maker's tab stops read markup with their own reader; the screen is the
// judge. Lines made of markup characters, short enough that nothing is cut at 80 cells.
TEST(ExtractText, PlainTextAndTabStopsAgreeWithTheScreen)
{
    constexpr std::string_view kAlphabet = "~~#1Fgx \t";
    std::uint32_t seed = 12345;
    for (int sample = 0; sample < 300; ++sample) {
        std::string source;
        // The length, 0 to 23, is fixed before the body changes the seed: 12345 % 24 starts with 9
        // characters.
        for (int k = static_cast<int>(seed % 24); k > 0; --k) {
            seed = seed * 1103515245 + 12345;
            source += kAlphabet[(seed >> 16) % kAlphabet.size()];
        }
        // Needed for empty samples: when seed % 24 is 0 the loop above never steps the seed, and
        // without this step the remaining samples would all be empty too.
        seed = seed * 1103515245 + 12345;
        SCOPED_TRACE(source);
        auto made = makeImage(std::span(reinterpret_cast<const std::uint8_t*>(source.data()), source.size()),
                              {.tabStop = 4}, {});
        ASSERT_TRUE(made.ok()) << made.error().message;
        auto loaded = loadImage(made->fileBytes, "sample");
        ASSERT_TRUE(loaded.ok());
        std::string plain = extractText(*loaded->segment, TextFormat::Plain);
        plain.pop_back();  // the LF

        testing::ViewerMachine vm(std::move(loaded->segment));
        display::drawFrame(vm.machine);
        display::drawPage(vm.machine);
        std::string shown;
        for (unsigned char byte : vm.row(1))
            cp437::appendUtf8(shown, cp437::glyphOf(byte));
        EXPECT_EQ(shown.substr(0, plain.size()), plain);
        EXPECT_EQ(shown.find_first_not_of(' ', plain.size()), std::string::npos);
        // A tab becomes blanks up to a stop: an x that follows the first tab sits at a multiple of 4.
        const auto tab = source.find('\t');
        // The condition makes the first x of the source the one right after the first tab, so the
        // x found in the plain text is the same one. For "~1\tx" the row shows "1", three blanks
        // and the x at index 4.
        if (tab != std::string::npos && source.find('x') == tab + 1) {
            EXPECT_EQ(plain.find('x') % 4, 0u);
        }
    }
}

TEST(DescribeImage, ReportsFieldsSizesLinesAndBookmarks)
{
    const auto file = imageFileBytes(*testing::documentFromLines({"~1FTitle", "x~#1" + std::string(90, 'y'), "~#0"}));
    const std::string report = describeImage(file, "doc.exe");
    for (const char* part : {
             "doc.exe: 2428 bytes\n",
             "DocumentHeader at 09B8h: topLine 0, columnOffset 0, drawRow 0, textLength 112 (0070h), "
             "lineCount 4, "
             "lineTableAddress 0A34h\n",
             "Title row: \"SELFVIEW DOCUMENT",
             "Text: 112 bytes at 09C4h-0A33h, 3 lines\n",
             "Longest line: line 2, 94 stored bytes; widest: line 2, 91 visible characters",
             "LineTable: 4 entries at 0A34h-0A3Bh; 62914 bytes left",
             "  F1  ~#1 line 2, column 2\n",
             "  F10 ~#0 line 3, column 1\n",
             "Problems: none\n",
         }) {
        EXPECT_NE(report.find(part), std::string::npos) << part << "\nin:\n" << report;
    }
    EXPECT_TRUE(report.ends_with("Viewable: yes\n")) << report;

    const std::string empty = describeImage(imageFileBytes(*testing::documentFromLines({})), "empty.exe");
    EXPECT_NE(empty.find("Text: 1 byte at 09C4h-09C4h, 0 lines\nLineTable: 1 entry at 09C5h-09C6h;"), std::string::npos)
        << empty;
}

TEST(DescribeImage, ListsEveryProblemOfABrokenImage)
{
    auto file = imageFileBytes(*testing::documentFromLines({"ab"}));
    // "ab" takes 5 bytes with its CR LF and 1Ah, which puts the table at 09C9h. Raising the low
    // byte by 2 gives 09CBh without a carry.
    file[layout::fileOffset(layout::kLineTableAddress)] += 2;
    file[0x04] = 7;
    const std::string report = describeImage(file, "bad.exe");
    EXPECT_NE(report.find("  error: lineTableAddress is 09CBh, not 09C4h + textLength = 09C9h\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("  warning: MZ size fields disagree"), std::string::npos) << report;
    EXPECT_EQ(report.find("Bookmarks"), std::string::npos);
    EXPECT_TRUE(report.ends_with("Viewable: no\n")) << report;
    EXPECT_TRUE(describeImage({}, "empty").ends_with("Viewable: no\n"));
}

}  // namespace
}  // namespace selfview
