// Everything the viewer draws: the frame (title row and blank window), the page, one window line,
// one stored line with its markup, the status row, and the one-row scrolls. The only colour state,
// currentAttribute, lives in the segment and is changed only by colour escapes.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace selfview::display {

using platform::Machine;

std::uint8_t currentAttribute(const Segment& segment);

// If both bytes at `address` are hexadecimal digits, they become currentAttribute.
bool parseAttribute(Segment& segment, Address address);
// The starting colour: the text's first escape, when the text starts with one.
void applyStartingColour(Segment& segment);

void drawFrame(Machine& machine);
void drawPage(Machine& machine);
void drawWindowLine(Machine& machine, std::uint16_t line, std::uint8_t row);
void drawLine(Machine& machine, Address start, std::uint8_t row);
void drawStatus(Machine& machine);
void scrollWindowUp(Machine& machine);
void scrollWindowDown(Machine& machine);

}  // namespace selfview::display
