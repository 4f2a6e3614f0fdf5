// The report of `selfview info`: what the image holds and every problem found in it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/segment.h"

namespace selfview {

// A bookmark marker "~#d" as the F-key jump finds it.
struct Bookmark {
    std::uint8_t digit = 0;           // '0' to '9'; F1..F9 for 1..9, F10 for 0
    std::uint16_t line = 0;           // 0-based text line
    std::uint32_t tildePosition = 0;  // stored bytes from the line's start, markup included
};

// Every marker of a sound image, in text order, read as the jump reads each line (nextMarker).
std::vector<Bookmark> findBookmarks(const Segment& segment);

// Several lines, each ending in LF; the last says whether the image can be viewed.
std::string describeImage(std::span<const std::uint8_t> fileBytes, std::string_view fileName);

}  // namespace selfview
