#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/embedded.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/image_layout.h"
#include "image/make_image.h"

namespace selfview {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<MadeImage> make(std::string_view source, MakeOptions options = {})
{
    return makeImage(bytesOf(source), options, embedded::viewerCode());
}

std::uint16_t wordAt(const std::vector<std::uint8_t>& file, std::size_t offset)
{
    return static_cast<std::uint16_t>(file[offset] | file[offset + 1] << 8);
}

// The text zone of a made file, read back through the loader.
std::string textZoneOf(const std::vector<std::uint8_t>& file)
{
    auto loaded = loadImage(file, "made");
    if (!loaded)
        return "not loadable: " + loaded.error().message;
    return extractText(*loaded->segment, TextFormat::Stored);
}

std::string storedOf(std::string_view source, MakeOptions options = {})
{
    auto made = make(source, options);
    if (!made)
        return "error: " + made.error().message;
    return textZoneOf(made->fileBytes);
}

TEST(MakeImage, MzHeaderFieldsFollowTheFileSize)
{
    struct SizeCase {
        std::uint32_t fileSizeBytes;
        std::uint16_t lastPage, pages, minimumExtra;
    };
    const SizeCase cases[] = {{7858, 0x00B2, 0x10, 0x0E18}, {4825, 0x00D9, 0x0A, 0x0ED6}, {2560, 0, 5, 0x0F64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileSizeBytes);
        const auto header = mzHeaderFor(c.fileSizeBytes);
        const std::vector<std::uint8_t> file(header.begin(), header.end());
        EXPECT_EQ(wordAt(file, 0x02), c.lastPage);
        EXPECT_EQ(wordAt(file, 0x04), c.pages);
        EXPECT_EQ(wordAt(file, 0x0A), c.minimumExtra);
    }
}

TEST(MakeImage, LaysOutTheWholeFile)
{
    auto made = make("~1FHello\nWorld\n", {.titleBytes = "MY TITLE"});
    ASSERT_TRUE(made.ok()) << made.error().message;
    const auto& file = made->fileBytes;
    const std::string stored = "~1FHello\r\nWorld\r\n\x1A";
    const std::uint32_t tableAddress = layout::kText + stored.size();
    ASSERT_EQ(file.size(), layout::fileOffset(tableAddress) + 2 * 3);

    const std::uint8_t fixedHeader[] = {'M', 'Z'};
    EXPECT_TRUE(std::equal(std::begin(fixedHeader), std::end(fixedHeader), file.begin()));
    EXPECT_EQ(wordAt(file, 0x02), file.size() % 512);
    EXPECT_EQ(wordAt(file, 0x04), (file.size() + 511) / 512);
    EXPECT_EQ(wordAt(file, 0x08), 4);
    EXPECT_EQ(wordAt(file, 0x0A) + (file.size() - 64 + 15) / 16, 0x1000u);
    EXPECT_EQ(wordAt(file, 0x0C), 0xFFFF);
    EXPECT_EQ(wordAt(file, 0x0E), 0xFFF0);
    EXPECT_EQ(wordAt(file, 0x10), 0xFFFE);
    EXPECT_EQ(wordAt(file, 0x14), 0x0100);
    EXPECT_EQ(wordAt(file, 0x16), 0xFFF0);
    EXPECT_EQ(wordAt(file, 0x18), 0x0040);

    // call 023Dh, INT 20h, the banner and the Ctrl-Z that ends a listing
    const std::vector<std::uint8_t> stub{0xE8, 0x3A, 0x01, 0xCD, 0x20};
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 0x40, file.begin() + 0x45), stub);
    EXPECT_EQ(std::string(file.begin() + 0x45, file.begin() + 0x45 + fixed::kBanner.size()), fixed::kBanner);
    EXPECT_EQ(file[layout::fileOffset(layout::kBannerEnd)], 0x1A);
    const auto code = embedded::viewerCode();
    EXPECT_TRUE(std::equal(code.begin(), code.end(), file.begin() + layout::fileOffset(layout::kCodeZone)));

    const auto title = file.begin() + layout::fileOffset(layout::kTitleRow);
    EXPECT_EQ(std::string(title, title + 12), std::string("\0\0\0\0MY TITLE", 12));
    EXPECT_EQ(std::string(title + 75, title + 80), std::string(5, '\0'));

    const std::uint32_t header = layout::fileOffset(layout::kDocumentHeader);
    EXPECT_EQ(wordAt(file, header + 0), 0);
    EXPECT_EQ(wordAt(file, header + 2), 0);
    EXPECT_EQ(wordAt(file, header + 4), 0);
    EXPECT_EQ(wordAt(file, header + 6), stored.size());
    EXPECT_EQ(wordAt(file, header + 8), 3);
    EXPECT_EQ(wordAt(file, header + 10), tableAddress);
    EXPECT_EQ(
        std::string(file.begin() + layout::fileOffset(layout::kText), file.begin() + layout::fileOffset(tableAddress)),
        stored);
    const std::uint32_t table = layout::fileOffset(tableAddress);
    EXPECT_EQ(wordAt(file, table + 0), 0x09C4);
    EXPECT_EQ(wordAt(file, table + 2), 0x09C4 + 10);
    EXPECT_EQ(wordAt(file, table + 4), 0x09C4 + 17);
    EXPECT_TRUE(made->warnings.empty());
    EXPECT_TRUE(checkImage(file).empty());
}

TEST(MakeImage, SeventyOneLinesInFiftyFourHundredSixBytesPutTheTableAt1EE2h)
{
    // 71 lines and their CR LFs plus the 1Ah make 5406 bytes: 9 lines of 75 characters, 62 of 74.
    std::string source;
    for (int line = 0; line < 71; ++line)
        source += std::string(line < 9 ? 75 : 74, 'a' + line % 26) + "\n";
    auto made = make(source);
    ASSERT_TRUE(made.ok()) << made.error().message;
    const std::uint32_t header = layout::fileOffset(layout::kDocumentHeader);
    EXPECT_EQ(wordAt(made->fileBytes, header + 6), 5406);
    EXPECT_EQ(wordAt(made->fileBytes, header + 8), 72);
    EXPECT_EQ(wordAt(made->fileBytes, header + 10), 0x1EE2);
    EXPECT_EQ(made->fileBytes.size(), layout::fileOffset(0x1EE2) + 144);
}

TEST(MakeImage, DifferentDocumentsShareEverythingUpToTheDocumentHeader)
{
    auto small = make("one line\n");
    auto large = make("~1Fmany\n\tlines\n~#1of text\n" + std::string(3000, 'x') + "\n");
    ASSERT_TRUE(small.ok() && large.ok());
    const auto from = small->fileBytes.begin() + layout::fileOffset(layout::kLoadAddress);
    const auto to = small->fileBytes.begin() + layout::fileOffset(layout::kDocumentHeader);
    EXPECT_TRUE(std::equal(from, to, large->fileBytes.begin() + layout::fileOffset(layout::kLoadAddress)));
    EXPECT_NE(small->fileBytes, large->fileBytes);
}

TEST(MakeImage, ConvertsUtf8LineEndsAndTheFinalCtrlZ)
{
    struct ConversionCase {
        const char* name;
        std::string source;
        std::string stored;
    };
    const ConversionCase cases[] = {
        {"LF lines", "a\nb\n", "a\r\nb\r\n\x1A"},
        {"CR LF lines", "a\r\nb\r\n", "a\r\nb\r\n\x1A"},
        {"missing final line end", "a\r\nb", "a\r\nb\r\n\x1A"},
        {"trailing Ctrl-Z dropped", "a\r\n\x1A", "a\r\n\x1A"},
        {"only one Ctrl-Z dropped", "a\r\n\x1A\x1A", "a\r\n\x1A\r\n\x1A"},
        {"empty text", "", "\x1A"},
        {"one empty line", "\n", "\r\n\x1A"},
        {"byte order mark", "\xEF\xBB\xBFhi\n", "hi\r\n\x1A"},
        {"box drawing and accents", "\u2550\u2557 \u00e9\u00C7\n", "\xCD\xBB \x82\x80\r\n\x1A"},
        {"control glyphs and NUL symbol", "\u263A\u2190\u2302\u2400\u25CB\n",
         std::string("\x01\x1B\x7F\x00\x09\r\n\x1A", 8)},
        {"raw control bytes as themselves",
         "a\x01\x1B"
         "b\n",
         "a\x01\x1B"
         "b\r\n\x1A"},
        {"Ctrl-Z inside the text kept",
         "a\x1A"
         "b\n",
         "a\x1A"
         "b\r\n\x1A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storedOf(c.source), c.stored);
    }
}

TEST(MakeImage, TakesCodePage437BytesAsTheyAre)
{
    const MakeOptions options{.encoding = SourceEncoding::Cp437};
    EXPECT_EQ(storedOf("\x82\xCD\xFF\x01\r\nb", options), "\x82\xCD\xFF\x01\r\nb\r\n\x1A");
    EXPECT_EQ(storedOf("\xE2\x99\xAA\n", options), "\xE2\x99\xAA\r\n\x1A");  // the glyph of CR, as bytes
    EXPECT_NE(storedOf("a\rb\n", options).find("-:1:2: a lone CR"), std::string::npos);
}

TEST(MakeImage, RefusesUnconvertibleTextNamingLineAndColumn)
{
    struct ErrorCase {
        std::string source;
        std::string message;
    };
    const ErrorCase cases[] = {
        {"ab\rc\n", "doc.txt:1:3: a lone CR"},
        {"ok\n\u00e9\u20AC\n", "doc.txt:2:2: '\u20AC' U+20AC has no code page 437 form"},
        // A C1 control is named, never shown: a terminal would take U+009B for the start of a sequence.
        {"a\u009B[2J\n", "doc.txt:1:2: U+009B has no code page 437 form; replace it"},
        {"\u0085\n", "doc.txt:1:1: U+0085 has no code page 437 form; replace it"},
        {"x\ny\u266Az\n", "doc.txt:2:2: '\u266A' U+266A is the glyph of CR (0Dh), which a line cannot hold"},
        {"\u25D9\n", "doc.txt:1:1: '\u25D9' U+25D9 is the glyph of LF (0Ah)"},
        {"ab\xFF\n", "doc.txt:1:3: byte FFh is not UTF-8"},
        {"\u00e9\xC3", "doc.txt:1:2: byte C3h is not UTF-8"},
        {"\xC0\xAF", "doc.txt:1:1: byte C0h is not UTF-8"},      // overlong
        {"\xED\xA0\x80", "doc.txt:1:1: byte EDh is not UTF-8"},  // surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto made = make(c.source, {.sourceName = "doc.txt"});
        ASSERT_FALSE(made.ok());
        EXPECT_EQ(made.error().message.substr(0, c.message.size()), c.message);
        EXPECT_EQ(made.error().message.find('\n'), std::string::npos);
    }
}

// Tabs make a short text long; the maker stops as soon as what it stores can never be used, so
// a few megabytes of tabs cost a few megabytes, not gigabytes.
TEST(MakeImage, StopsExpandingTabsOnceTheTextCannotFit)
{
    const struct {
        std::string source;
        std::string message;
    } cases[] = {
        {std::string(1'000'000, '\t'), "tabs.txt:1:245: the line holds more than 62,010 bytes"},
        {[] {
             std::string lines;
             for (int k = 0; k < 20'000; ++k)
                 lines += std::string(240, '\t') + "\n";
             return lines;
         }(),
         "tabs.txt:275:32: the text grows past 16,777,216 bytes here, counting its tabs as the spaces they become"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto made = make(c.source, {.tabStop = 255, .sourceName = "tabs.txt"});
        ASSERT_FALSE(made.ok());
        EXPECT_EQ(made.error().message.rfind(c.message, 0), 0u) << made.error().message;
    }
}

TEST(MakeImage, ExpandsTabsToStopsCountedInVisibleCells)
{
    struct TabCase {
        std::string source;
        int tabStop;
        std::string line;
    };
    const TabCase cases[] = {
        {"a\tb", 8, "a       b"},
        {"\t", 4, "    "},
        {"12345678\tx", 8, "12345678        x"},
        {"a\tb", 3, "a  b"},
        {"~1Fab\tc", 8, "~1Fab      c"},  // a colour escape takes no cell
        {"~~\tx", 8, "~~       x"},       // a doubled tilde shows one
        {"~#1\tx", 8, "~#1        x"},    // a marker takes none
        {"a~\tx", 8, "a~      x"},        // a lone tilde shows itself
        {"~1\tx", 4, "~1   x"},           // "~1" then a blank shows only the 1
        {"~#\tx", 4, "~#     x"},         // the first blank is swallowed by the marker
        {"a\tb\tc", 0, "a\tb\tc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " / " + std::to_string(c.tabStop));
        EXPECT_EQ(storedOf(c.source, {.tabStop = c.tabStop}), c.line + "\r\n\x1A");
    }
    EXPECT_EQ(storedOf("\x82\tb", {.encoding = SourceEncoding::Cp437}), "\x82       b\r\n\x1A");
    EXPECT_FALSE(make("a", {.tabStop = -1}).ok());
}

TEST(MakeImage, WarnsAboutMarkupThatDoesNotDoWhatItLooksLike)
{
    struct WarningCase {
        std::string source;
        std::vector<std::string> warnings;  // each the start of one warning
    };
    const WarningCase cases[] = {
        {"~1Fok ~~ ~#3 ~G ~\n", {}},
        {"~1x\n", {"t.txt:1:1: \"~\" and a single hex digit"}},
        {"ok\nab~#x\n", {"t.txt:2:3: \"~#\" not followed by a digit"}},
        {"ab~#\n", {"t.txt:1:3: \"~#\""}},
        {"ab~F\n", {"t.txt:1:3: \"~\" and a single hex digit"}},
        {"\t~1~2Fx\n", {"t.txt:1:2: \"~\" and a single hex digit"}},  // source columns, not stored ones
        {"~#~#1 ~a\n", {"t.txt:1:1: \"~#\"", "t.txt:1:7: \"~\" and"}},
        // The drawer reads 80 cells: an escape after them is never applied, one just before them
        // is, and on a line wider than the window it is read once the view moves right.
        {"~4F" + std::string(80, ' ') + "~07\n", {"t.txt:1:84: a colour escape after the 80th character"}},
        {"~4F" + std::string(79, ' ') + "~07 ~~ ~#1\n", {}},
        {"~4F" + std::string(80, ' ') + "~07x\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto made = make(c.source, {.sourceName = "t.txt"});
        ASSERT_TRUE(made.ok()) << made.error().message;
        ASSERT_EQ(made->warnings.size(), c.warnings.size());
        for (std::size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(made->warnings[k].substr(0, c.warnings[k].size()), c.warnings[k]);
    }
}

TEST(MakeImage, WarnsAboutWhatTheReaderWillNotSee)
{
    struct WarningCase {
        std::string source;
        std::vector<std::string> warnings;  // each the start of one warning
    };
    const WarningCase cases[] = {
        {"~00black\n~44red ~47ok ~44again\n",
         {"t.txt:1: colour ~00 writes black on black", "t.txt:2: colour ~44 writes red on red"}},
        // Blanks, and blocks that paint a patch of the colour, are no hidden text.
        {"~00   \u2588\u2588\u2592~07\n~77\n~07x\n", {}},
        {std::string(1000, 'x') + "\n",
         {"t.txt:1: the line is 1,000 bytes long; past column 999 the status row's Col field"}},
        // The farthest view right starts at byte 1,020 and shows 80 columns.
        {std::string(1100, 'x') + "\n" + std::string(1300, 'y') + "\n" + std::string(1200, 'z') + "\n",
         {"t.txt:1: the line is 1,100 bytes long; past column 999 the status row's Col field (three digits) shows "
          "only the last three (and 2 more lines like it)",
          "t.txt:2: the line runs farther than sideways scrolling reaches (1,020 bytes to the right, then 80 "
          "columns): its last 200 characters are never seen; break it (and 1 more line like it)"}},
        {std::string(10000, '\n'),
         {"t.txt: the text has 10,000 lines; past line 9,999 the status row's Row field (four digits) shows only "
          "the last four"}},
        {std::string(9999, '\n'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.substr(0, 40));
        auto made = make(c.source, {.sourceName = "t.txt"});
        ASSERT_TRUE(made.ok()) << made.error().message;
        ASSERT_EQ(made->warnings.size(), c.warnings.size());
        for (std::size_t k = 0; k < c.warnings.size(); ++k)
            EXPECT_EQ(made->warnings[k].substr(0, c.warnings[k].size()), c.warnings[k]);
    }
}

TEST(MakeImage, RefusesADocumentThatComesWithinOneKilobyteOfTheStack)
{
    // Text and table may end at FBFEh: 62,010 bytes from 09C4h. 607 lines of 100 bytes, one more
    // line of k characters and the 1Ah take 102 * 607 + k + 7 bytes with the table.
    std::string source;
    for (int line = 0; line < 607; ++line)
        source += std::string(98, 'x') + "\n";
    auto fits = make(source + std::string(89, 'y') + "\n");
    ASSERT_TRUE(fits.ok()) << fits.error().message;
    EXPECT_TRUE(checkImage(fits->fileBytes).empty());

    auto tooLarge = make(source + std::string(90, 'y') + "\n", {.sourceName = "big.txt"});
    ASSERT_FALSE(tooLarge.ok());
    const auto& message = tooLarge.error().message;
    EXPECT_EQ(message, "big.txt: the text is too large for one image: it takes 62,011 bytes in 608 lines with its "
                       "line index, and an image holds 62,010: the first 607 lines fit, and 2 images hold it all");
    EXPECT_EQ(tooLarge.error().kind, ErrorKind::TextTooLarge);
    // A line no image can hold stops the reading there, however much follows.
    auto huge = make(std::string(200000, 'z') + "\n" + source, {.sourceName = "huge.txt"});
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error().message,
              "huge.txt:1:62012: the line holds more than 62,010 bytes, and no image holds a longer one; break it into "
              "lines");
}

// The phrase comes fitted to the code page (make fits and checks --title); the maker checks only
// that it fits the title row.
TEST(MakeImage, SetsTheTitlePhraseFromItsCodePageBytes)
{
    auto made = make("x\n", {.titleBytes = "R\x90SUM\x90"});
    ASSERT_TRUE(made.ok()) << made.error().message;
    const auto title = made->fileBytes.begin() + layout::fileOffset(layout::kTitleRow) + 4;
    EXPECT_EQ(std::string(title, title + 7), "R\x90SUM\x90 ");

    EXPECT_TRUE(make("x\n", {.titleBytes = std::string(fixed::kTitlePhraseMaxBytes, 'T')}).ok());
    auto tooLong = make("x\n", {.titleBytes = std::string(fixed::kTitlePhraseMaxBytes + 1, 'T')});
    ASSERT_FALSE(tooLong.ok());
    EXPECT_EQ(tooLong.error().kind, ErrorKind::BadTitle);
}

TEST(MakeImage, WarnsWhenAnMzSizeFieldHoldsCtrlZAndSaysHowManyCharactersAvoidIt)
{
    // One line of L characters makes a file of 2315 + L bytes.
    const struct {
        std::size_t characters;
        std::string field;
        std::size_t more;
        std::size_t fewer;
    } cases[] = {
        // 2586 bytes, 0A1Ah: the last page holds 1Ah bytes.
        {271, "field \"bytes in the last page\" holds a 1Ah byte at file offset 02h", 1, 1},
        // 13056 bytes: 26 (1Ah) pages, for every size from 12801 to 13312.
        {10741, "field \"512-byte pages\" holds a 1Ah byte at file offset 04h", 257, 256},
        {10486, "field \"512-byte pages\"", 512, 1},
        // 7832 bytes: 486 paragraphs of image leave 0E1Ah for the minimum, for 16 sizes.
        {5517, "field \"minimum extra paragraphs\" holds a 1Ah byte at file offset 0Ah", 9, 8},
    };
    // A long line gets warnings of its own; only the header's count here.
    auto warnings = [](std::size_t characters) {
        std::vector<std::string> header;
        const auto made = make(std::string(characters, 'x') + "\n");
        for (const auto& warning : made->warnings) {
            if (warning.find("MZ header") != std::string::npos)
                header.push_back(warning);
        }
        return header;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        const auto warned = warnings(c.characters);
        ASSERT_EQ(warned.size(), 1u);
        EXPECT_NE(warned[0].find(c.field), std::string::npos) << warned[0];
        const std::string advice = "add " + std::to_string(c.more) + (c.more == 1 ? " character" : " characters") +
                                   " to a line, or take " + std::to_string(c.fewer) +
                                   (c.fewer == 1 ? " character" : " characters") + " away, to avoid it";
        EXPECT_TRUE(warned[0].ends_with(advice)) << warned[0];
        // The advice is exact: one character less either way still holds the 1Ah.
        EXPECT_TRUE(warnings(c.characters + c.more).empty());
        EXPECT_TRUE(warnings(c.characters - c.fewer).empty());
        EXPECT_FALSE(warnings(c.characters + c.more - 1).empty());
        EXPECT_FALSE(warnings(c.characters - c.fewer + 1).empty());
    }
}

// Every byte a line can hold, several per line, markup included.
std::string everyLineByte()
{
    std::string text;
    for (int byte = 0; byte < 256; ++byte) {
        if (byte == 0x0D || byte == 0x0A)
            continue;
        text += static_cast<char>(byte);
        if (byte % 37 == 36)
            text += "\r\n";
    }
    return text + "~~~#1~1F~1x~#\r\n\r\n\x1A\x1A\x1A\r\n";
}

TEST(MakeImage, SourceTextMakesTheSameTextZoneAgain)
{
    const std::string bytes = everyLineByte();
    auto first = make(bytes, {.encoding = SourceEncoding::Cp437, .tabStop = 0});
    ASSERT_TRUE(first.ok()) << first.error().message;
    const std::string zone = textZoneOf(first->fileBytes);
    ASSERT_EQ(zone, bytes + "\x1A");

    auto loaded = loadImage(first->fileBytes, "first");
    ASSERT_TRUE(loaded.ok());
    const std::string source = extractText(*loaded->segment, TextFormat::Source);
    auto fromSource = make(source);
    ASSERT_TRUE(fromSource.ok()) << fromSource.error().message;
    EXPECT_EQ(textZoneOf(fromSource->fileBytes), zone);

    // The source of the remade image is the same UTF-8 again, and the stored text makes it too.
    auto reloaded = loadImage(fromSource->fileBytes, "second");
    ASSERT_TRUE(reloaded.ok());
    EXPECT_EQ(extractText(*reloaded->segment, TextFormat::Source), source);
    const std::string stored = extractText(*reloaded->segment, TextFormat::Stored);
    auto fromStored = make(stored, {.encoding = SourceEncoding::Cp437, .tabStop = 0});
    ASSERT_TRUE(fromStored.ok());
    EXPECT_EQ(fromStored->fileBytes, first->fileBytes);
}

}  // namespace
}  // namespace selfview

namespace selfview {
namespace {

bool headerHoldsCtrlZByte(std::uint64_t fileBytes)
{
    const auto header = mzHeaderFor(static_cast<std::uint32_t>(fileBytes));
    return std::ranges::find(header, std::uint8_t{0x1A}) != header.end();
}

TEST(MakeSplitImages, EndsAPartALineEarlyWhereItsSizeWouldPutA1AhInTheHeader)
{
    // Lines of n bytes: k of them fill an image when k(n + 4) + 3 bytes of text, end byte and
    // table fit between 09C4h and a kilobyte below the stack top; the file is then 2311 + k(n + 4)
    // bytes. Find a line length whose fullest part would hold a 1Ah in its size fields.
    constexpr std::uint64_t kRoom = (layout::kStackTop - layout::kStackReserveBytes) - layout::kText;
    const auto fullestLines = [&](std::uint64_t n) { return (kRoom - 3) / (n + 4); };
    const auto fileBytesFor = [](std::uint64_t lines, std::uint64_t n) {
        return layout::fileOffset(layout::kText) + lines * (n + 4) + 3;
    };
    std::uint64_t n = 1;
    while (!headerHoldsCtrlZByte(fileBytesFor(fullestLines(n), n)) ||
           headerHoldsCtrlZByte(fileBytesFor(fullestLines(n) - 1, n)))
        ++n;
    ASSERT_LT(n, 200u);
    const std::uint64_t lines = fullestLines(n) + 10;
    std::string source;
    for (std::uint64_t line = 0; line < lines; ++line)
        source += std::string(n, 'y') + '\n';

    auto parts = makeSplitImages(bytesOf(source), MakeOptions{}, embedded::viewerCode());
    ASSERT_TRUE(parts) << parts.error().message;
    ASSERT_EQ(parts->size(), 2u);
    std::string whole;
    for (const MadeImage& part : *parts) {
        EXPECT_FALSE(headerHoldsCtrlZByte(part.fileBytes.size())) << part.fileBytes.size() << " bytes";
        std::string text = textZoneOf(part.fileBytes);
        whole += text.substr(0, text.size() - 1);
    }
    const std::string firstText = textZoneOf((*parts)[0].fileBytes);
    EXPECT_EQ(static_cast<std::uint64_t>(std::ranges::count(firstText, '\n')), fullestLines(n) - 1);
    EXPECT_EQ(static_cast<std::uint64_t>(std::ranges::count(whole, '\n')), lines);
}

}  // namespace
}  // namespace selfview

namespace selfview {
namespace {

// The cut near the end of a part looks for a bookmark as the jump finds it: "~#~#1" holds one.
TEST(MakeSplitImages, CutsAtALineWhoseMarkerOnlyTheJumpReadsSo)
{
    std::string source;
    for (int line = 0; line < 9000; ++line)
        source += line == 4800 ? "~#~#1 the chapter\n" : "Line " + std::to_string(line) + "\n";
    MakeOptions options;
    auto parts = makeSplitImages(bytesOf(source), options, embedded::viewerCode());
    ASSERT_TRUE(parts) << parts.error().message;
    ASSERT_GE(parts->size(), 2u);
    EXPECT_TRUE(textZoneOf((*parts)[1].fileBytes).starts_with("~#~#1 the chapter\r\n"));
}

}  // namespace
}  // namespace selfview
