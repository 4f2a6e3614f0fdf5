// A document close to the size limit, shared by the differential test and the benchmarks: lines
// of 58 characters, mostly "e", until the text and its table come near the stack's reserve.
// "ee!" is nowhere in it, yet nearly every byte starts a partial match of it: the worst a
// search can meet.
#pragma once

#include <cstdint>
#include <string>

#include "image/layout.h"

namespace selfview::testing {

inline std::string largeDocument()
{
    constexpr std::uint32_t kEndLimit = layout::kStackTop - layout::kStackReserveBytes - 64;
    constexpr std::size_t kLineBytes = 58;
    std::string text;
    std::uint32_t lines = 0;
    for (;;) {
        std::string line = "Line " + std::to_string(lines + 1) + " the quick brown fox jumps over the lazy dog ";
        line.resize(kLineBytes, 'e');
        // The text, its CR LF, the final 1Ah, and a table entry per line plus the end entry.
        if (layout::kText + text.size() + line.size() + 3 + 2 * (lines + 2) > kEndLimit)
            break;
        text += line + "\r\n";
        ++lines;
    }
    return text + '\x1A';
}

}  // namespace selfview::testing
