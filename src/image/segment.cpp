#include "image/segment.h"

#include <algorithm>

namespace selfview {

std::span<const std::uint8_t> Segment::bytesAt(Address address, std::uint32_t count) const
{
    return {bytes_.data() + address, std::min<std::uint32_t>(count, layout::kSegmentBytes - address)};
}

std::span<std::uint8_t> Segment::bytesAt(Address address, std::uint32_t count)
{
    return {bytes_.data() + address, std::min<std::uint32_t>(count, layout::kSegmentBytes - address)};
}

}  // namespace selfview
