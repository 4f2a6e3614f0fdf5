// One stored line on one window row, with its inline markup: "~hh" sets the colour, "~~" shows a
// tilde, "~#" and the byte after it are a hidden bookmark marker.
#include "display/display.h"
#include "image/text_bytes.h"

namespace selfview::display {
namespace {

// A segment without any CR or LF must not keep the line drawer or the skip going round the
// segment for ever: no line can be longer than the segment itself.
constexpr std::uint32_t kMaxStepsPerLine = layout::kSegmentBytes;

bool endsLine(std::uint8_t byte) { return byte == kCarriageReturn || byte == kLineFeed; }

// Letters lose 7 and keep their low four bits, so "A" and "a" both give 10.
std::uint8_t digitValue(std::uint8_t digit)
{
    if (digit > '9')
        digit = static_cast<std::uint8_t>(digit - 7);
    return digit & 0x0F;
}

Address next(Address address) { return static_cast<Address>(address + 1); }

}  // namespace

std::uint8_t currentAttribute(const Segment& segment) { return segment.byte(layout::kCurrentAttribute); }

bool parseAttribute(Segment& segment, Address address)
{
    const std::uint8_t high = segment.byte(address);
    const std::uint8_t low = segment.byte(next(address));
    if (!isHexDigit(high) || !isHexDigit(low))
        return false;
    segment.setByte(layout::kCurrentAttribute, static_cast<std::uint8_t>(digitValue(high) << 4 | digitValue(low)));
    return true;
}

void applyStartingColour(Segment& segment)
{
    if (segment.byte(layout::kText) == kTilde)
        parseAttribute(segment, next(layout::kText));
}

void drawWindowLine(Machine& machine, std::uint16_t line, std::uint8_t row)
{
    const DocumentHeader header(machine.segment);
    Address address = header.lineStart(line);
    // The offset counts raw stored bytes, markup included, and a negative one skips as far as
    // the DOS viewer's unsigned count would: up to the line's end in any case.
    const auto skip = static_cast<std::uint16_t>(header.columnOffset());
    for (std::uint32_t step = 0; step < skip; ++step) {
        if (endsLine(machine.segment.byte(address)))
            return;
        address = next(address);
    }
    drawLine(machine, address, row);
}

void drawLine(Machine& machine, Address start, std::uint8_t row)
{
    Segment& segment = machine.segment;
    Address address = start;
    std::uint8_t column = 0;
    machine.screen.setCursor(row, column);
    for (std::uint32_t step = 0; step < kMaxStepsPerLine; ++step) {
        std::uint8_t byte = segment.byte(address);
        address = next(address);
        if (endsLine(byte))
            return;
        if (byte == kTilde) {
            const std::uint8_t following = segment.byte(address);
            if (following == kHash) {
                // The marker's digit is whatever byte comes next, even a CR.
                address = next(next(address));
                continue;
            }
            if (isHexDigit(following)) {
                // Without a second digit nothing is taken, so the tilde just disappears.
                if (parseAttribute(segment, address))
                    address = next(next(address));
                continue;
            }
            if (following == kTilde)
                address = next(address);
        }
        machine.screen.writeCell(byte, currentAttribute(segment));
        if (++column == layout::kScreenColumns)
            return;
        machine.screen.setCursor(row, column);
    }
}

}  // namespace selfview::display
