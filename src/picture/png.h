// A picture as a PNG file: a 4-bit palette of the 16 PC colours, written with libpng.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture.h"

namespace selfview::picture {

// With a picture drawScreen made, libpng can fail only for want of memory: that is thrown, as
// every allocation does.
std::vector<std::uint8_t> encodePng(const Picture& picture);

}  // namespace selfview::picture
