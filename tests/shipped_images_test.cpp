// The two images the build ships: both sound, and alike from 0100h up to the DocumentHeader, so
// that they differ only in the header's size fields and the document zone; and their texts, which
// must fit the window and draw as they read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "image/image_file.h"
#include "image/layout.h"
#include "image/make_image.h"
#include "image/markup_reader.h"
#include "platform/whole_files.h"

namespace selfview {
namespace {

std::vector<std::uint8_t> shippedImage(const char* path)
{
    auto bytes = platform::readFileBytes(path);
    EXPECT_TRUE(bytes.ok()) << (bytes.ok() ? "" : bytes.error().message);
    return bytes.ok() ? *bytes : std::vector<std::uint8_t>{};
}

TEST(ShippedImages, AreSoundAndShareEverythingUpToTheDocumentHeader)
{
    const auto manual = shippedImage(SELFVIEW_MANUAL_EXE);
    const auto demo = shippedImage(SELFVIEW_DEMO_EXE);
    for (const auto* image : {&manual, &demo}) {
        const auto problems = checkImage(*image);
        EXPECT_TRUE(problems.empty()) << problems.front().message;
    }
    const auto from = layout::fileOffset(layout::kLoadAddress);
    const auto to = layout::fileOffset(layout::kDocumentHeader);
    ASSERT_GE(manual.size(), to);
    ASSERT_GE(demo.size(), to);
    const auto difference = std::mismatch(manual.begin() + from, manual.begin() + to, demo.begin() + from);
    EXPECT_EQ(difference.first, manual.begin() + to)
        << "first difference at file offset " << (difference.first - manual.begin());
}

// Each stored line's cells as the line drawer counts them, markup left out.
std::vector<std::uint32_t> lineCells(const std::vector<std::uint8_t>& stored)
{
    std::vector<std::uint32_t> cells;
    MarkupReader reader;
    for (std::size_t i = 0; i + 1 < stored.size(); ++i) {  // the last byte is the 1Ah
        if (stored[i] == kCarriageReturn) {
            cells.push_back(reader.cells());
            reader = MarkupReader{};
            ++i;  // its LF
            continue;
        }
        (void)reader.read(stored[i]);
    }
    return cells;
}

// The lines from the one after bookmark `digit` up to the first empty line after some text: the
// paragraph a jump to that bookmark brings into view.
std::pair<std::size_t, std::size_t> paragraphAfterBookmark(const std::vector<std::uint8_t>& stored,
                                                           const std::vector<std::uint32_t>& cells, char digit)
{
    const std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
    const auto marker = text.find(std::string("~#") + digit);
    if (marker == std::string_view::npos)
        return {0, 0};
    std::size_t first = static_cast<std::size_t>(std::count(text.begin(), text.begin() + marker, '\n')) + 1;
    while (first < cells.size() && cells[first] == 0)
        ++first;
    std::size_t last = first;
    while (last < cells.size() && cells[last] != 0)
        ++last;
    return {first, last};
}

// The demo's wide table is there to be scrolled sideways; every other line fits the window, since a
// line one cell too wide loses its last cell and any colour escape after it.
TEST(ShippedDocuments, FitTheWindowAndMakeWithoutWarnings)
{
    struct Document {
        const char* source;
        char wideTableBookmark;  // 0: no line is wider than the window
    };
    for (const auto& document : {Document{SELFVIEW_MANUAL_TXT, 0}, Document{SELFVIEW_DEMO_TXT, '3'}}) {
        SCOPED_TRACE(document.source);
        const auto source = platform::readFileBytes(document.source);
        ASSERT_TRUE(source.ok()) << source.error().message;
        MakeOptions options;
        options.sourceName = document.source;
        const auto stored = storedTextFromSource(*source, options);
        ASSERT_TRUE(stored.ok()) << stored.error().message;
        for (const auto& warning : stored->warnings) {
            ADD_FAILURE() << warning;
        }

        const auto cells = lineCells(stored->bytes);
        ASSERT_EQ(cells.size(), stored->lineCount);
        const auto [tableFirst, tableLast] =
            document.wideTableBookmark != 0 ? paragraphAfterBookmark(stored->bytes, cells, document.wideTableBookmark)
                                            : std::pair<std::size_t, std::size_t>{0, 0};
        if (document.wideTableBookmark != 0) {
            EXPECT_LT(tableFirst, tableLast) << "no table after bookmark " << document.wideTableBookmark;
        }
        for (std::size_t line = 0; line < cells.size(); ++line) {
            if (line >= tableFirst && line < tableLast)
                continue;
            EXPECT_LE(cells[line], std::uint32_t{layout::kScreenColumns})
                << document.source << ":" << line + 1 << ": " << cells[line] << " cells, wider than the window";
        }
    }
}

}  // namespace
}  // namespace selfview
