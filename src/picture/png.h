// A picture as a PNG file: a 4-bit palette of the 16 PC colours, written with libpng.
#pragma once

#include <cstdint>
#include <vector>

#include "image/result.h"
#include "picture/picture.h"

namespace selfview::picture {

Result<std::vector<std::uint8_t>> encodePng(const Picture& picture);

}  // namespace selfview::picture
