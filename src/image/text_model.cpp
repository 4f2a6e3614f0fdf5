/*
 * Reads which piece of markup three bytes start with, and writes a colour escape that reads back
 * as the same attribute.
 */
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
        // "~1F" gives 1 << 4 | 15, the attribute 1Fh, and takes three bytes.
        return {Markup::Kind::Colour, hexPairValue(next, afterNext), 3};
    }
    if (next == kTilde)
        return {Markup::Kind::Shown, kTilde, 2};
    return {Markup::Kind::Shown, kTilde, 1};
}

std::string colourEscape(std::uint8_t attribute) { return static_cast<char>(kTilde) + hexDigits(attribute); }

}  // namespace selfview
