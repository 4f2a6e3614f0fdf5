// Binaries built into selfview: the DOS viewer's code zone and the manual's image.
#pragma once

#include <cstdint>
#include <span>

namespace selfview::embedded {

// The assembled DOS viewer, exactly the bytes of the code zone.
std::span<const std::uint8_t> viewerCode();
// The manual as a document image; empty in the build stage that makes the manual.
std::span<const std::uint8_t> manualImage();

}  // namespace selfview::embedded
