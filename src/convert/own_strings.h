// This program's own strings in ANSI text: a bookmark marker and the window's colour, written by
// the way out to ANSI text and read back by the pre-reader. Each is the end of a hyperlink (OSC 8
// with an empty target and a private key), which terminals and pagers that pass colours (less -R)
// show as nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace selfview::convert {

std::string bookmarkSequence(int digit);
std::string windowColourSequence(std::uint8_t attribute);

struct OwnString {
    enum class Kind { Bookmark, WindowColour };
    Kind kind;
    std::uint8_t value;  // the digit 0..9, or the attribute
};

// The string an OSC body (what stands between ESC ] and its terminator) holds, if it is one of ours.
std::optional<OwnString> readOwnString(std::string_view oscBody);

}  // namespace selfview::convert
