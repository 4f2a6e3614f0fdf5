// The names the ANSI pre-reader gives what it drops, for make's warning: the sequence as it was
// written, with what it is for where programs commonly write it ("CSI ?1000h (mouse mode)").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace selfview::convert {

std::string controlName(std::uint8_t byte);
// A set or reset mode (final 'h' or 'l'), one mode of it; -1 for a mode left out.
std::string droppedModeName(const std::string& leader, long mode, char final);
std::string droppedCsiName(const std::string& leader, const std::string& intermediates, char final);
// An OSC by its number, -1 for one without.
std::string droppedOscName(long number);
// "OSC", "DCS", "APC", "PM" or "SOS", by the byte after ESC that opens the string.
std::string_view stringKindName(char introducer);

}  // namespace selfview::convert
