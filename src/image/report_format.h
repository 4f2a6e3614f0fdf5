// Numbers as the image's messages and reports write them: addresses and bytes in hex with an "h",
// as the layout is documented, sizes in decimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "image/cp437.h"

namespace selfview::report {

inline std::string hexWord(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04Xh", static_cast<unsigned>(value));
    return text;
}

inline std::string hexByte(std::uint8_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", static_cast<unsigned>(value));
    return text;
}

// A character as Unicode names it: "U+20AC".
inline std::string codePoint(char32_t character)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

// A character as every message shows it: "'©' U+00A9"; the code alone, "U+0007", for one that a
// terminal would act on or show as nothing (`shown` false).
inline std::string quotedCharacter(char32_t character, bool shown)
{
    if (!shown)
        return codePoint(character);
    std::string text = "'";
    cp437::appendUtf8(text, character);
    return text + "' " + codePoint(character);
}

inline std::string decimal(std::uint64_t value) { return std::to_string(value); }

// A count for people, its thousands apart: "1,234".
inline std::string grouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t at = 0; at < digits.size(); ++at) {
        if (at > 0 && (digits.size() - at) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[at]);
    }
    return out;
}

}  // namespace selfview::report
