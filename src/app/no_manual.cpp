#include "app/embedded.h"

namespace selfview::embedded {

// The first build stage makes the manual's image, so it cannot carry it yet.
std::span<const std::uint8_t> manualImage() { return {}; }

}  // namespace selfview::embedded
