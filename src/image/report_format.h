// Numbers as the image's messages and reports write them: addresses and bytes in hex with an "h",
// as the layout is documented, sizes in decimal.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

inline std::string decimal(std::uint64_t value) { return std::to_string(value); }

}  // namespace selfview::report
