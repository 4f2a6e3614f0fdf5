#include "convert/binary_input.h"

#include <algorithm>

#include "convert/sauce.h"
#include "image/report_format.h"

namespace selfview::convert {
namespace {

// Controls that texts do hold: tab, the line ends, form feed, escape sequences, overstrike, the
// bell, and the Ctrl-Z of DOS editors and ANSI art.
bool textControl(std::uint8_t byte)
{
    return byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r' || byte == 0x1B ||
           byte == '\b' || byte == '\a' || byte == 0x1A;
}

bool startsWithWideBom(std::span<const std::uint8_t> file)
{
    return file.size() >= 2 &&
           ((file[0] == 0xFF && file[1] == 0xFE) || (file[0] == 0xFE && file[1] == 0xFF) ||
            (file.size() >= 4 && file[0] == 0 && file[1] == 0 && file[2] == 0xFE && file[3] == 0xFF));
}

// ANSI art draws with the glyphs of a few control bytes (hearts, arrows); a binary file has one
// in every twelve bytes or so, far more than any drawing.
constexpr std::size_t kMostControlsInText = 16;  // one byte in this many

}  // namespace

std::optional<std::string> binaryEvidence(std::span<const std::uint8_t> file)
{
    if (startsWithWideBom(file))
        return std::nullopt;
    const auto text = splitSauce(file).text;
    if (const auto nul = std::ranges::find(text, std::uint8_t{0}); nul != text.end())
        return "a NUL byte at offset " + report::grouped(static_cast<std::size_t>(nul - text.begin()));
    std::size_t controls = 0;
    std::size_t first = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] >= 0x20 || textControl(text[at]))
            continue;
        if (controls++ == 0)
            first = at;
    }
    if (controls < 4 || controls * kMostControlsInText < text.size())
        return std::nullopt;
    return report::grouped(controls) + " control bytes that no text holds, the first " + report::hexByte(text[first]) +
           " at offset " + report::grouped(first);
}

}  // namespace selfview::convert
