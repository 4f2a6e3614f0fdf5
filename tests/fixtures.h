// Document images for tests, made from a few lines of text: the real layout, the real DOS viewer
// in the code zone, the default title.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "image/segment.h"

namespace selfview::testing {

// A segment holding a whole image whose text zone is exactly `storedText` (CR LF lines and the
// final 1Ah, or anything else a test wants to store).
std::unique_ptr<Segment> documentSegment(std::string_view storedText);

// The stored text for these lines: each ended by CR LF, then the 1Ah.
std::string storedTextOf(std::initializer_list<std::string_view> lines);

inline std::unique_ptr<Segment> documentFromLines(std::initializer_list<std::string_view> lines)
{
    return documentSegment(storedTextOf(lines));
}

// The stored text of `count` lines "Line 1", "Line 2", ...
std::string numberedLines(int count);

}  // namespace selfview::testing
