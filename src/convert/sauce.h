// The SAUCE record that ANSI art files carry after their text: 128 bytes that start "SAUCE00",
// maybe a comment block ("COMNT" and 64-byte lines) before it, and the Ctrl-Z that hides both
// from a TYPE listing. None of it is text; its title and width are worth keeping.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace selfview::convert {

struct SauceRecord {
    std::string title;          // UTF-8, blanks at the end removed; may be empty
    std::uint16_t columns = 0;  // the width a character file says it was drawn for; 0 if none
};

struct SauceSplit {
    std::span<const std::uint8_t> text;  // the file without the record, its comments and that Ctrl-Z
    std::optional<SauceRecord> record;
};

SauceSplit splitSauce(std::span<const std::uint8_t> file);

}  // namespace selfview::convert
