// The frame around the text: the title row, the blank window, the status row with Row and Col,
// the page of 23 lines and the one-row scrolls. Every cell goes through set cursor and write
// cell, as the DOS viewer's BIOS calls do, so both leave the cursor in the same place.
#include "display/display.h"
#include "platform/text_screen.h"

namespace selfview::display {
namespace {

void writeDigits(Segment& segment, Address field, std::uint16_t value, int digits)
{
    for (int at = digits - 1; at >= 0; --at) {
        segment.setByte(static_cast<Address>(field + at), static_cast<std::uint8_t>('0' + value % 10));
        value = static_cast<std::uint16_t>(value / 10);
    }
}

void drawFixedRow(Machine& machine, Address bytes, std::uint8_t row)
{
    for (std::uint8_t column = 0; column < layout::kScreenColumns; ++column) {
        machine.screen.setCursor(row, column);
        machine.screen.writeCell(machine.segment.byte(static_cast<Address>(bytes + column)), layout::kFrameAttribute);
    }
}

}  // namespace

void drawFrame(Machine& machine)
{
    machine.screen.scrollDown(0, currentAttribute(machine.segment), platform::kTextWindow);
    drawFixedRow(machine, layout::kTitleRow, layout::kTitleScreenRow);
}

void drawPage(Machine& machine)
{
    ViewState view(machine.segment);
    view.setDrawRow(layout::kWindowFirstRow);
    // Signed, like the view words: the end entry of the LineTable and anything past it are
    // never drawn, and a broken lineCount of 0 draws nothing rather than everything.
    const auto textLines = static_cast<std::int16_t>(view.lineCount() - 1);
    for (int k = 0; k < layout::kWindowRows; ++k) {
        const auto line = static_cast<std::int16_t>(view.topLine() + k);
        if (line >= textLines)
            return;
        drawWindowLine(machine, static_cast<std::uint16_t>(line), view.drawRow());
        view.setDrawRow(static_cast<std::uint8_t>(view.drawRow() + 1));
    }
}

void drawStatus(Machine& machine)
{
    Segment& segment = machine.segment;
    const DocumentHeader header(segment);
    // Numbers shown from 1, and only their last digits: offsets 1000 to 1020 show as 001 to 021.
    writeDigits(segment, layout::kStatusTemplate + layout::kStatusRowField,
                static_cast<std::uint16_t>(header.topLine() + 1), layout::kStatusRowDigits);
    writeDigits(segment, layout::kStatusTemplate + layout::kStatusColField,
                static_cast<std::uint16_t>(header.columnOffset() + 1), layout::kStatusColDigits);
    drawFixedRow(machine, layout::kStatusTemplate, layout::kStatusScreenRow);
}

void scrollWindowUp(Machine& machine)
{
    machine.screen.scrollUp(1, currentAttribute(machine.segment), platform::kTextWindow);
}

void scrollWindowDown(Machine& machine)
{
    machine.screen.scrollDown(1, currentAttribute(machine.segment), platform::kTextWindow);
}

}  // namespace selfview::display
