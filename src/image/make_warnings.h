// What a reader of a made image will not see, told to its writer: text in a colour on itself,
// lines longer than sideways scrolling reaches, and line and column numbers the status row
// cannot show. Read through the text model, as the viewers read the image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/segment.h"

namespace selfview {

// "SOURCE:LINE: ..." or "SOURCE: ...", lines numbered from `firstLineNumber`.
std::vector<std::string> readingWarnings(const Segment& segment, const std::string& sourceName,
                                         std::uint32_t firstLineNumber);

}  // namespace selfview
