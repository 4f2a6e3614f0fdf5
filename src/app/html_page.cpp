#include "app/html_page.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "app/embedded.h"
#include "commands/commands.h"
#include "display/display.h"
#include "image/cp437.h"
#include "image/describe.h"
#include "image/fixed_data.h"
#include "image/layout.h"
#include "image/text_model.h"
#include "platform/html_cells.h"
#include "platform/memory_machine.h"
#include "platform/pc_colours.h"

namespace selfview::app {
namespace {

std::string base64(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16;
        if (count > 1)
            group |= static_cast<std::uint32_t>(bytes[at + 1]) << 8;
        if (count > 2)
            group |= bytes[at + 2];
        out += kDigits[group >> 18 & 63];
        out += kDigits[group >> 12 & 63];
        out += count > 1 ? kDigits[group >> 6 & 63] : '=';
        out += count > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A script's text inside <script>: only "</script" could end the element early. The scripts
// are ours and have it nowhere but, should one ever come, in a string, where "<\/" means the same.
std::string scriptElement(std::string_view script)
{
    std::string out = "<script>";
    constexpr std::string_view kEnd = "</script";
    for (std::size_t at = 0; at < script.size(); ++at) {
        out += script[at];
        const auto ahead = script.substr(at, kEnd.size());
        const bool ends = std::equal(ahead.begin(), ahead.end(), kEnd.begin(), kEnd.end(),
                                     [](char a, char b) { return (a | 0x20) == b; });
        if (ends)
            out += '\\';
    }
    out += "</script>\n";
    return out;
}

constexpr std::string_view kFontNotice =
    "The font is Px437 IBM VGA 9x16 from the Ultimate Oldschool PC Font Pack by VileR\n"
    "(https://int10h.org/oldschool-pc-fonts/), licensed under the Creative Commons Attribution-ShareAlike\n"
    "4.0 International licence (https://creativecommons.org/licenses/by-sa/4.0/).";

}  // namespace

void appendHtmlEscaped(std::string& out, std::string_view text)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

std::string pageStylesheet()
{
    std::string out = "/* ";
    out += kFontNotice;
    out += " */\n@font-face { font-family: \"Px437 IBM VGA9\"; src: url(\"data:font/ttf;base64,";
    out += base64(embedded::pageFont());
    out += "\") format(\"truetype\"); }\n";
    // One cell is 9x16 pixels times a whole-number scale; the page's script picks the scale.
    out += ".screen, .text { --cell-scale: 1; font-family: \"Px437 IBM VGA9\", monospace;\n"
           "  font-size: calc(16px * var(--cell-scale)); line-height: calc(16px * var(--cell-scale));\n"
           "  font-kerning: none; font-variant-ligatures: none; white-space: pre; margin: 0; }\n"
           ".screen { position: relative; width: calc(720px * var(--cell-scale));\n"
           "  height: calc(400px * var(--cell-scale)); overflow: hidden; outline: none; background: #000000; }\n"
           ".screen .row { display: block; height: calc(16px * var(--cell-scale)); }\n"
           ".screen span, .text span { color: var(--fg); background: var(--bg); }\n";
    for (std::size_t colour = 0; colour < platform::colours::kPcRgb.size(); ++colour) {
        out += ".f" + std::to_string(colour) + " { --fg: " + platform::colours::kPcRgb[colour] + "; }\n";
        if (colour < 8)
            out += ".b" + std::to_string(colour) + " { --bg: " + platform::colours::kPcRgb[colour] + "; }\n";
    }
    // Blink as on a PC: the foreground turns to the background and back, every cell in step,
    // because one animation on the screen drives them all.
    out += ".screen, .text { --blink-on: 1; animation: blink 0.457s infinite; }\n"
           "@keyframes blink { 0%, 49.9% { --blink-on: 1; } 50%, 100% { --blink-on: 0; } }\n"
           ".screen .blink, .text .blink { color: color-mix(in srgb, var(--fg) calc(var(--blink-on) * 100%), "
           "var(--bg)); }\n"
           ".cursor { position: absolute; left: calc(var(--cursor-column) * 9px * var(--cell-scale));\n"
           "  top: calc((var(--cursor-row) * 16px + 14px) * var(--cell-scale)); width: calc(9px * var(--cell-scale));\n"
           "  height: calc(2px * var(--cell-scale)); background: var(--fg); animation: cursor 0.229s infinite; }\n"
           "@keyframes cursor { 0%, 49.9% { visibility: visible; } 50%, 100% { visibility: hidden; } }\n"
           "@media (prefers-reduced-motion: reduce) { .screen, .text, .cursor { animation: none; } }\n";
    return out;
}

std::string pageHead(std::string_view title, std::string_view pageStyle)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width\">\n<title>";
    appendHtmlEscaped(out, title);
    out += "</title>\n<!--\n";
    out += kFontNotice;
    out += "\n-->\n<style>\n";
    out += pageStylesheet();
    out += pageStyle;
    out += "</style>\n</head>\n<body>\n";
    return out;
}

std::string screenElement(const platform::TextScreen& screen)
{
    std::string out = "<div class=\"screen\" id=\"screen\" tabindex=\"0\">";
    std::array<platform::Cell, platform::TextScreen::kColumns> cells{};
    for (int row = 0; row < platform::TextScreen::kRows; ++row) {
        for (int column = 0; column < platform::TextScreen::kColumns; ++column)
            cells[column] = screen.cell(row, column);
        out += "<div class=\"row\">";
        platform::appendCellSpans(out, cells);
        out += "</div>";
    }
    const std::string row = std::to_string(screen.cursorRow());
    const std::string column = std::to_string(screen.cursorColumn());
    out += "<div class=\"cursor f" + std::to_string(platform::cursorForeground(screen)) +
           "\" id=\"cursor\" data-row=\"" + row + "\" data-column=\"" + column + "\" style=\"--cursor-row: " + row +
           "; --cursor-column: " + column + "\"></div></div>\n";
    return out;
}

std::string titlePhrase(const Segment& segment)
{
    const auto row = segment.bytesAt(layout::kTitleRow, layout::kScreenColumns);
    const std::size_t end = layout::kScreenColumns - fixed::kTitleTrailingNuls - fixed::kTitleSecondPhrase.size();
    std::string phrase;
    std::string blanks;
    for (std::size_t at = fixed::kTitleLeadingNuls; at < end; ++at) {
        const std::uint8_t byte = row[at];
        if (byte == ' ' || byte == 0) {
            blanks += ' ';
            continue;
        }
        if (!phrase.empty())
            phrase += blanks;
        blanks.clear();
        cp437::appendUtf8(phrase, cp437::glyphOf(byte));
    }
    return phrase;
}

std::string interactivePage(std::span<const std::uint8_t> imageFile, const Segment& segment)
{
    const std::string phrase = titlePhrase(segment);
    std::string out = pageHead(phrase.empty() ? std::string_view("selfview document") : std::string_view(phrase),
                               // Centred by its margins, which, unlike centring in the flex box,
                               // keep all of a screen larger than the window in reach.
                               "body { margin: 0; height: 100vh; display: flex; background: #000000; }\n"
                               ".screen { margin: auto; flex-shrink: 0; }\n"
                               ".printout { display: none; }\n"
                               "@media print { body { display: block; height: auto; background: none; }\n"
                               "  .screen { display: none; }\n"
                               "  .printout { display: block; font: 10pt monospace; color: #000000; } }\n");
    // The engine draws every row before the first key wait.
    out += screenElement(platform::TextScreen{});
    out += "<pre class=\"printout\" id=\"printout\"></pre>\n"
           "<script type=\"application/octet-stream\" id=\"image\">";
    out += base64(imageFile);
    out += "</script>\n<script type=\"application/octet-stream\" id=\"engine\">";
    out += base64(embedded::pageEngineWasm());
    out += "</script>\n";
    out += scriptElement(asText(embedded::pageEngineScript()));
    out += scriptElement(asText(embedded::pageGlueScript()));
    out += "</body>\n</html>\n";
    return out;
}

namespace {

// Where each bookmark's F-key takes a reader who has just started the document: the line at the
// top of the window after the jump, found by the jump itself. Nothing for a digit without a marker.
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

// One text line at its full length in the viewer's markup reading, from `attribute` on. The
// drawer stops after the 80th cell, so only the escapes before that carry to the next line.
std::vector<platform::Cell> lineCells(const Segment& segment, std::uint16_t line, std::uint8_t& attribute)
{
    std::vector<platform::Cell> cells;
    const LineReader reader(segment, LineTable(segment).lineStart(line), LineEnd::CarriageReturnOrLineFeed);
    std::uint8_t shown = attribute;
    for (std::uint32_t distance = 0; distance < kMaxLineBytes;) {
        const auto markup = markupAt(reader, distance);
        if (!markup)
            break;
        distance += markup->length;
        if (markup->kind == Markup::Kind::Shown)
            cells.push_back(platform::Cell{markup->value, shown});
        if (markup->kind != Markup::Kind::Colour)
            continue;
        shown = markup->value;
        if (cells.size() < layout::kScreenColumns)
            attribute = markup->value;
    }
    return cells;
}

}  // namespace

std::string staticPage(const Segment& segment)
{
    const std::string phrase = titlePhrase(segment);
    std::string out = pageHead(phrase.empty() ? std::string_view("selfview document") : std::string_view(phrase),
                               // Room below the last line, so that every bookmark can come to the top.
                               "body { margin: 0; padding: 8px 8px 100vh; background: #000000; }\n"
                               ".text { overflow-x: auto; }\n"
                               ".title-row, .bookmarks { user-select: none; }\n"
                               ".title-row { display: block; width: max-content; }\n"
                               ".bookmarks { font: 16px \"Px437 IBM VGA9\", monospace; margin-bottom: 8px; }\n"
                               ".bookmarks a { color: #55ffff; margin-right: 1ch; }\n"
                               "@media (min-width: 1460px) { .text { --cell-scale: 2; } }\n");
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
        for (std::size_t key = 0; key < bookmarks.size(); ++key) {
            if (bookmarks[key] == line)
                out += "<span id=\"bookmark-" + std::string(1, fixed::kBookmarkDigits[key]) + "\"></span>";
        }
        platform::appendCellSpans(out, lineCells(segment, line, attribute));
        out += '\n';
    }
    // A copy leaves out the newline that ends a <pre>; one more keeps the last line's.
    out += "\n</pre>\n</body>\n</html>\n";
    return out;
}

}  // namespace selfview::app
