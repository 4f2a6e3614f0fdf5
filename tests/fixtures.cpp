/*
 * Builds the stored text of test documents and lays it out, with the embedded viewer code and the
 * default title row, in a new segment that the caller owns.
 */
#include "fixtures.h"

#include <stdexcept>

#include "app/embedded.h"
#include "image/fixed_data.h"
#include "image/image_layout.h"

namespace selfview::testing {

std::unique_ptr<Segment> documentSegment(std::string_view storedText)
{
    auto segment = std::make_unique<Segment>();
    const auto title = titleRowFor(fixed::kDefaultTitlePhrase);
    const ImageParts parts{embedded::viewerCode(), *title};
    auto laidOut = layOutImage(
        *segment, std::span(reinterpret_cast<const std::uint8_t*>(storedText.data()), storedText.size()), parts);
    // Throwing ends the test with the layout's own message instead of handing back an unusable
    // segment.
    if (!laidOut)
        throw std::runtime_error("test document: " + laidOut.error().message);
    return segment;
}

std::string storedTextOf(std::initializer_list<std::string_view> lines)
{
    std::string text;
    for (auto line : lines) {
        text += line;
        text += "\r\n";
    }
    text += '\x1A';
    return text;
}

std::string numberedLines(int count)
{
    std::string text;
    // A count of 2 gives two 8-byte lines and the end mark, 17 bytes; 0 gives the mark alone.
    for (int line = 1; line <= count; ++line)
        text += "Line " + std::to_string(line) + "\r\n";
    text += '\x1A';
    return text;
}

}  // namespace selfview::testing
