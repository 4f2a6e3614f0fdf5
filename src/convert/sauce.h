// The SAUCE record that ANSI art files carry after their text: 128 bytes that start "SAUCE00",
// maybe a comment block ("COMNT" and 64-byte lines) before it, and the Ctrl-Z that hides both
// from a TYPE listing. None of it is text; its title and width are worth keeping.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace selfview::convert {

struct SauceRecord {
    std::string title;          // UTF-8, blanks at the end removed; may be empty
    std::uint16_t columns = 0;  // the width a character file says it was drawn for; 0 if none
    bool iceColours = false;    // bit 7 of an attribute is a bright background, not blinking
};

struct SauceSplit {
    std::span<const std::uint8_t> text;  // the file without the record, its comments and that Ctrl-Z
    std::optional<SauceRecord> record;
};

SauceSplit splitSauce(std::span<const std::uint8_t> file);

// A record for a character file of ANSI text: `title` in code page 437 bytes, cut to the field.
std::string sauceRecordOf(std::string_view title, std::uint16_t columns);

}  // namespace selfview::convert
