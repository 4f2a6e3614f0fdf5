#include "image/text_model.h"

namespace selfview {

Markup readMarkup(std::uint8_t byte, std::uint8_t next, std::uint8_t afterNext)
{
    if (byte != kTilde)
        return {Markup::Kind::Shown, byte, 1};
    if (next == kHash)
        return {Markup::Kind::Marker, afterNext, kMarkerBytes};
    if (isHexDigit(next)) {
        if (!isHexDigit(afterNext))
            return {Markup::Kind::DroppedTilde, 0, 1};
        return {Markup::Kind::Colour, static_cast<std::uint8_t>(hexDigitValue(next) << 4 | hexDigitValue(afterNext)),
                3};
    }
    if (next == kTilde)
        return {Markup::Kind::Shown, kTilde, 2};
    return {Markup::Kind::Shown, kTilde, 1};
}

std::optional<MarkerFound> nextMarker(const LineReader& line, std::uint32_t distance)
{
    constexpr std::uint32_t kMarkerStartBytes = 2;
    while (const auto markup = markupAt(line, distance)) {
        if (markup->kind != Markup::Kind::Marker) {
            distance += markup->length;
            continue;
        }
        const std::uint8_t digit = markup->value;
        // Like every byte the jump reads, the digit must lie within a segment's worth of the start.
        if (digit >= '0' && digit <= '9' && line.at(distance + kMarkerStartBytes))
            return MarkerFound{distance, digit};
        distance += kMarkerStartBytes;
    }
    return std::nullopt;
}

}  // namespace selfview
