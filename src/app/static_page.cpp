#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/html_page.h"
#include "commands/commands.h"
#include "display/display.h"
#include "image/describe.h"
#include "image/fixed_data.h"
#include "image/layout.h"
#include "image/text_model.h"
#include "platform/html_cells.h"
#include "platform/memory_machine.h"
#include "platform/pc_colours.h"

namespace selfview::app {

std::array<std::optional<std::uint16_t>, 10> bookmarkLines(const Segment& segment)
{
    std::array<std::optional<std::uint16_t>, 10> lines;
    const auto bookmarks = findBookmarks(segment);
    for (std::size_t key = 0; key < fixed::kBookmarkDigits.size(); ++key) {
        const auto digit = static_cast<std::uint8_t>(fixed::kBookmarkDigits[key]);
        if (std::ranges::none_of(bookmarks, [digit](const Bookmark& bookmark) { return bookmark.digit == digit; }))
            continue;
        auto copy = std::make_unique<Segment>(segment);
        ViewState view(*copy);
        view.setTopLine(0);
        view.setColumnOffset(0);
        platform::MemoryMachine memory(*copy);
        (void)commands::jumpToBookmark(memory.machine, digit);
        lines[key] = static_cast<std::uint16_t>(view.topLine());
    }
    return lines;
}

namespace {

// One text line at its full length in the viewer's markup reading, from `attribute` on. The
// drawer stops after the 80th cell, so only the escapes before that carry to the next line.
std::vector<platform::Cell> lineCells(const Segment& segment, std::uint16_t line, std::uint8_t& attribute)
{
    std::vector<platform::Cell> cells;
    const LineReader reader(segment, LineTable(segment).lineStart(line), LineEnd::CarriageReturnOrLineFeed);
    std::uint8_t shown = attribute;
    ColourCarry carry(attribute);
    forEachMarkup(reader, [&](const Markup& markup) {
        carry.take(markup);
        if (markup.kind == Markup::Kind::Shown)
            cells.push_back(platform::Cell{markup.value, shown});
        else if (markup.kind == Markup::Kind::Colour)
            shown = markup.value;
    });
    attribute = carry.carried();
    return cells;
}

}  // namespace

namespace {

// The lines go in blocks that the browser lays out only when they come into view, so that the
// first paint does not grow with the document; a block of whole lines is exactly this tall.
constexpr std::uint16_t kLinesPerBlock = 100;

constexpr std::string_view kStaticStyle =
    // Room below the last line, so that every bookmark can come to the top.
    "body { margin: 0; padding: 8px 8px 100vh; background: var(--pc-black); }\n"
    ".text { --cell-scale: 1; font-size: calc(16px * var(--cell-scale)); line-height: calc(16px * var(--cell-scale));\n"
    "  overflow-x: auto; }\n"
    ".title-row, .bookmarks { user-select: none; }\n"
    ".title-row { display: block; width: max-content; }\n"
    ".line { display: inline-block; min-width: 80ch; height: calc(16px * var(--cell-scale)); vertical-align: top; }\n"
    ".block { display: block; width: max-content; content-visibility: auto;\n"
    "  contain-intrinsic-size: auto 80ch auto calc(1600px * var(--cell-scale)); }\n"
    ".bookmarks { font: 16px \"Px437 IBM VGA9\", monospace; margin-bottom: 8px; }\n"
    ".bookmarks a { color: var(--pc-light-cyan); margin-right: 1ch; }\n"
    // The line a link (a search's result) led to, ringed in the viewer's yellow.
    ".line:target { outline: 1px solid var(--pc-yellow); outline-offset: -1px; }\n"
    "@media (min-width: 1460px) { .text { --cell-scale: 2; } }\n"
    // Printed in its colours where the printer can, and whole.
    "@media print { body { padding: 8px; } * { print-color-adjust: exact; -webkit-print-color-adjust: exact; }\n"
    "  .block { content-visibility: visible; } .text { overflow: visible; } }\n";

}  // namespace

std::string staticPage(const Segment& segment)
{
    const std::string phrase = titlePhrase(segment);
    std::string out =
        pageHead(phrase.empty() ? std::string_view("selfview document") : std::string_view(phrase), kStaticStyle);
    const auto bookmarks = bookmarkLines(segment);
    if (std::ranges::any_of(bookmarks, [](const auto& line) { return line.has_value(); })) {
        out += "<nav class=\"bookmarks\">";
        for (std::size_t key = 0; key < bookmarks.size(); ++key) {
            if (bookmarks[key])
                out += "<a href=\"#bookmark-" + std::string(1, fixed::kBookmarkDigits[key]) + "\">F" +
                       std::to_string(key + 1) + "</a>";
        }
        out += "</nav>\n";
    }

    // The title row as the frame draws it, on a screen of its own.
    auto copy = std::make_unique<Segment>(segment);
    display::applyStartingColour(*copy);
    std::uint8_t attribute = display::currentAttribute(*copy);
    platform::MemoryMachine memory(*copy);
    display::drawFrame(memory.machine);
    std::array<platform::Cell, platform::TextScreen::kColumns> titleCells{};
    for (int column = 0; column < platform::TextScreen::kColumns; ++column)
        titleCells[column] = memory.screen.cell(layout::kTitleScreenRow, column);
    out += "<pre class=\"text\"><span class=\"title-row\">";
    platform::appendCellSpans(out, titleCells);
    out += "</span>";

    const std::uint16_t lineCount = LineTable(segment).textLineCount();
    for (std::uint16_t line = 0; line < lineCount; ++line) {
        if (line % kLinesPerBlock == 0)
            out += line == 0 ? "<span class=\"block\">" : "</span><span class=\"block\">";
        for (std::size_t key = 0; key < bookmarks.size(); ++key) {
            if (bookmarks[key] == line)
                out += "<span id=\"bookmark-" + std::string(1, fixed::kBookmarkDigits[key]) + "\"></span>";
        }
        // The rest of the row in the colour the viewer blanks it with as it scrolls down to it:
        // the one the line starts in.
        // Each line an anchor, #line-1 on, as the interactive page takes #line=1.
        out += "<span id=\"line-" + std::to_string(line + 1) + "\" class=\"line b" +
               std::to_string(platform::colours::split(attribute).background) + "\">";
        platform::appendCellSpans(out, lineCells(segment, line, attribute));
        out += "</span>\n";
    }
    if (lineCount > 0)
        out += "</span>";
    // A copy leaves out the newline that ends a <pre>; one more keeps the last line's.
    out += "\n</pre>\n</body>\n</html>\n";
    return out;
}

}  // namespace selfview::app
