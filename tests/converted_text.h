// A text through the converters and make, read back: what the converter tests compare.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "convert/convert.h"

namespace selfview::testing {

inline std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The stored text of the image made from `source` through the converter, or the error.
std::string storedFrom(std::string_view source, const convert::ConvertOptions& options);

}  // namespace selfview::testing
