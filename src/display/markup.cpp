// One stored line on one window row, with its inline markup: "~hh" sets the colour, "~~" shows a
// tilde, "~#" and the byte after it are a hidden bookmark marker.
#include "display/display.h"
#include "image/text_bytes.h"
#include "image/text_model.h"

namespace selfview::display {
namespace {

Address next(Address address) { return static_cast<Address>(address + 1); }

}  // namespace

std::uint8_t currentAttribute(const Segment& segment) { return segment.byte(layout::kCurrentAttribute); }

bool parseAttribute(Segment& segment, Address address)
{
    const std::uint8_t high = segment.byte(address);
    const std::uint8_t low = segment.byte(next(address));
    if (!isHexDigit(high) || !isHexDigit(low))
        return false;
    segment.setByte(layout::kCurrentAttribute, hexPairValue(high, low));
    return true;
}

void applyStartingColour(Segment& segment)
{
    if (segment.byte(layout::kText) == kTilde)
        parseAttribute(segment, next(layout::kText));
}

void drawWindowLine(Machine& machine, std::uint16_t line, std::uint8_t row)
{
    const LineReader reader(machine.segment, LineTable(machine.segment).lineStart(line),
                            LineEnd::CarriageReturnOrLineFeed);
    // The offset counts raw stored bytes, markup included, and a negative one skips as far as
    // the DOS viewer's unsigned count would: up to the line's end in any case.
    const auto skip = static_cast<std::uint16_t>(DocumentHeader(machine.segment).columnOffset());
    for (std::uint32_t distance = 0; distance < skip; ++distance) {
        if (!reader.at(distance))
            return;
    }
    drawLine(machine, reader.address(skip), row);
}

void drawLine(Machine& machine, Address start, std::uint8_t row)
{
    const LineReader line(machine.segment, start, LineEnd::CarriageReturnOrLineFeed);
    std::uint8_t column = 0;
    machine.screen.setCursor(row, column);
    for (std::uint32_t distance = 0;;) {
        const auto markup = markupAt(line, distance);
        if (!markup)
            return;
        distance += markup->length;
        switch (markup->kind) {
        case Markup::Kind::Colour: machine.segment.setByte(layout::kCurrentAttribute, markup->value); continue;
        case Markup::Kind::Marker:
        case Markup::Kind::DroppedTilde: continue;
        case Markup::Kind::Shown: break;
        }
        machine.screen.writeCell(markup->value, currentAttribute(machine.segment));
        if (++column == layout::kScreenColumns)
            return;
        machine.screen.setCursor(row, column);
    }
}

}  // namespace selfview::display
