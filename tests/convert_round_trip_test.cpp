// The ways in and out together: text --format ansi read back by make --input ansi shows the
// same screens; a text split into parts holds the whole text; every licence text on the machine
// is made, or refused in a clear message, and with --input plain --substitute always made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/embedded.h"
#include "app/html_page.h"
#include "app/shot.h"
#include "convert/ansi_text.h"
#include "convert/convert.h"
#include "image/cp437.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "platform/key_script.h"
#include "platform/refusing_files.h"
#include "platform/whole_files.h"

namespace selfview::convert {
namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Result<std::vector<MadeImage>> makeFrom(std::span<const std::uint8_t> source, const ConvertOptions& conversion)
{
    auto converted = toMarkup(source, conversion);
    if (!converted)
        return converted.error();
    MakeOptions options;
    options.encoding = converted->encoding;
    options.sourceName = conversion.sourceName;
    return makeSplitImages(converted->markup, options, embedded::viewerCode());
}

// What a reader sees in a cell: a blank shows only its background.
bool looksAlike(const platform::Cell& a, const platform::Cell& b)
{
    auto blank = [](std::uint8_t character) { return character == ' ' || character == 0x00 || character == 0xFF; };
    if (blank(a.character) && blank(b.character))
        return (a.attribute & 0xF0) == (b.attribute & 0xF0);
    return a == b;
}

platform::TextScreen shotOf(const std::vector<std::uint8_t>& file, const std::string& keys)
{
    auto image = loadImage(file, "image");
    EXPECT_TRUE(image.ok());
    auto script = platform::parseKeyScript(keys);
    EXPECT_TRUE(script.ok());
    platform::RefusingFiles files;
    return app::takeShot(*image->segment, std::move(*script), files);
}

TEST(ConvertRoundTrip, AnsiTextMadeBackShowsTheSameScreens)
{
    // The ANSI text carries its width (the demo has a table wider than the screen), its title,
    // its window colour and its bookmarks: made back without an option, every screen is the
    // same, title row, bookmark jumps and blank rows included. Sideways the views differ, as the
    // view moves by stored bytes and the two texts hold their colours in other bytes.
    for (const char* path : {SELFVIEW_MANUAL_EXE, SELFVIEW_DEMO_EXE}) {
        SCOPED_TRACE(path);
        const auto original = platform::readFileBytes(path);
        ASSERT_TRUE(original.ok());
        auto loaded = loadImage(*original, path);
        ASSERT_TRUE(loaded.ok());
        const std::string ansi = ansiTextOf(*loaded->segment, app::titlePhrase(*loaded->segment));
        ConvertOptions conversion;
        conversion.kind = InputKind::Ansi;
        auto converted = toMarkup(bytesOf(ansi), conversion);
        ASSERT_TRUE(converted.ok()) << converted.error().message;
        EXPECT_TRUE(converted->warnings.empty()) << converted->warnings.front();
        MakeOptions options;
        options.encoding = converted->encoding;
        options.titleBytes = cp437::bytesOfFitted(converted->title.value_or(""));
        auto remade = makeImage(converted->markup, options, embedded::viewerCode());
        ASSERT_TRUE(remade.ok()) << remade.error().message;
        for (const char* keys : {"", "PgDn", "PgDn*2", "PgDn*5", "PgDn*11", "End", "End PgUp", "F1", "F2", "F3", "F4",
                                 "F5", "F6", "F7", "F8", "F9", "F10", "F5 Down*3"}) {
            SCOPED_TRACE(keys);
            const auto before = shotOf(*original, keys);
            const auto after = shotOf(remade->fileBytes, keys);
            int differing = 0;
            for (int row = 0; row < platform::TextScreen::kRows; ++row) {
                for (int column = 0; column < platform::TextScreen::kColumns; ++column) {
                    if (!looksAlike(before.cell(row, column), after.cell(row, column)) && differing++ == 0)
                        ADD_FAILURE() << "first difference at row " << row << ", column " << column;
                }
            }
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(ConvertRoundTrip, SplitPartsEachLoadAndHoldTheWholeTextBetweenThem)
{
    // 3,000 lines of 40 bytes: about 126 KB, three images. A blank line every 100 lines and a
    // bookmark at line 1,400 give the cuts somewhere to go; the colour set in the first part
    // must be in force at the start of the second.
    std::string source = "~1Ecoloured from the start\n";
    for (int line = 2; line <= 3000; ++line) {
        if (line == 1400)
            source += "~#3 a bookmark\n";
        else if (line % 100 == 0)
            source += "\n";
        else
            source += "line " + std::to_string(line) + std::string(30, '.') + "\n";
    }
    ConvertOptions conversion;
    auto parts = makeFrom(bytesOf(source), conversion);
    ASSERT_TRUE(parts.ok()) << parts.error().message;
    ASSERT_EQ(parts->size(), 3u);
    std::string joined;
    std::vector<std::string> starts;
    for (std::size_t k = 0; k < parts->size(); ++k) {
        SCOPED_TRACE(k);
        auto image = loadImage((*parts)[k].fileBytes, "part");
        ASSERT_TRUE(image.ok()) << image.error().message;
        EXPECT_TRUE(checkImage((*parts)[k].fileBytes).empty());
        const std::string title(reinterpret_cast<const char*>(image->segment->bytesAt(layout::kTitleRow, 80).data()),
                                80);
        EXPECT_NE(title.find("SELFVIEW DOCUMENT (" + std::to_string(k + 1) + "/3)"), std::string::npos) << title;
        std::string text = extractText(*image->segment, TextFormat::Source);
        starts.push_back(text.substr(0, text.find('\n')));
        // The colour carried into a part is no part of the text.
        if (k > 0 && text.starts_with("~1E"))
            text.erase(0, 3);
        joined += text;
    }
    EXPECT_EQ(joined, source);
    // Part one ends at the line before the bookmark; part two starts after a blank line.
    EXPECT_EQ(starts[1], "~1E~#3 a bookmark");
    EXPECT_TRUE(starts[2].starts_with("~1Eline ") && starts[2].find("01..") != std::string::npos) << starts[2];
}

TEST(ConvertRoundTrip, EveryLicenceTextIsMadeOrRefusedClearly)
{
    const std::filesystem::path folder = "/usr/share/common-licenses";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << folder << " is not on this machine";
    int texts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        ++texts;
        SCOPED_TRACE(entry.path().string());
        const auto source = platform::readFileBytes(entry.path().string());
        ASSERT_TRUE(source.ok());
        ConvertOptions conversion;
        conversion.sourceName = entry.path().filename().string();
        // As markup: made, or refused with the file's name and what to do.
        if (auto made = makeFrom(*source, conversion); !made) {
            const std::string& message = made.error().message;
            EXPECT_TRUE(message.starts_with(conversion.sourceName + ":")) << message;
            EXPECT_NE(message.find("; "), std::string::npos) << message;
        }
        conversion.kind = InputKind::Plain;
        conversion.outside = OutsideCharacters::Substitute;
        auto made = makeFrom(*source, conversion);
        ASSERT_TRUE(made.ok()) << made.error().message;
        for (const auto& image : *made)
            EXPECT_TRUE(loadImage(image.fileBytes, "made").ok());
    }
    EXPECT_GT(texts, 0);
}

}  // namespace
}  // namespace selfview::convert
