/*
 * Groups neighbouring cells by attribute so that a row needs one span for each run, not one for
 * each cell. Output is appended to the caller's string, so rows can be built up in one buffer; no
 * cells append nothing.
 */
#include "platform/html_cells.h"

#include "image/cp437.h"
#include "platform/pc_colours.h"

namespace selfview::platform {
namespace {

void appendGlyph(std::string& out, std::uint8_t byte)
{
    switch (byte) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: cp437::appendUtf8(out, cp437::glyphOf(byte));
    }
}

}  // namespace

void appendCellSpans(std::string& out, std::span<const Cell> cells)
{
    std::size_t at = 0;
    while (at < cells.size()) {
        const std::uint8_t attribute = cells[at].attribute;
        const auto parts = colours::split(attribute);
        out += "<span class=\"f" + std::to_string(parts.foreground) + " b" + std::to_string(parts.background) +
               (parts.blink ? " blink" : "") + "\">";
        // The first cell matches its own attribute, so each round consumes at least one cell and
        // the outer loop ends.
        for (; at < cells.size() && cells[at].attribute == attribute; ++at)
            appendGlyph(out, cells[at].character);
        out += "</span>";
    }
}

std::uint8_t cursorForeground(const TextScreen& screen)
{
    // Tested before the cell lookup, which needs a position on the screen.
    if (screen.cursorRow() >= TextScreen::kRows || screen.cursorColumn() >= TextScreen::kColumns)
        return colours::split(layout::kStoredAttribute).foreground;
    return colours::split(screen.cell(screen.cursorRow(), screen.cursorColumn()).attribute).foreground;
}

}  // namespace selfview::platform
