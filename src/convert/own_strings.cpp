/*
 * Writes this program's two private strings and reads them back. The writers build the whole
 * sequence, from ESC ] to its terminator, while the reader takes only the body between them. Both
 * sides share the key constants, but the layout of the value after the key must be kept in step by
 * hand.
 */
#include "convert/own_strings.h"

#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

// The private key of this program's strings, inside a hyperlink end: OSC 8 ; KEY=VALUE ; ST.
constexpr std::string_view kHyperlinkOsc = "8;";
constexpr std::string_view kBookmarkKey = "selfview-bookmark=";
constexpr std::string_view kWindowKey = "selfview-window=";

}  // namespace

std::string bookmarkSequence(int digit)
{
    return "\x1b]" + std::string(kHyperlinkOsc) + std::string(kBookmarkKey) + static_cast<char>('0' + digit) +
           ";\x1b\\";
}

std::string windowColourSequence(std::uint8_t attribute)
{
    return "\x1b]" + std::string(kHyperlinkOsc) + std::string(kWindowKey) + hexDigits(attribute) + ";\x1b\\";
}

std::optional<OwnString> readOwnString(std::string_view oscBody)
{
    if (!oscBody.starts_with(kHyperlinkOsc))
        return std::nullopt;
    const std::string_view link = oscBody.substr(kHyperlinkOsc.size());
    // The exact length leaves room for one digit and the closing semicolon:
    // "8;selfview-bookmark=7;" gives 7, while a value of "12" is refused as too long.
    if (link.size() == kBookmarkKey.size() + 2 && link.starts_with(kBookmarkKey) && link.back() == ';') {
        const char digit = link[kBookmarkKey.size()];
        if (digit >= '0' && digit <= '9')
            return OwnString{OwnString::Kind::Bookmark, static_cast<std::uint8_t>(digit - '0')};
    }
    if (link.size() == kWindowKey.size() + 3 && link.starts_with(kWindowKey) && link.back() == ';') {
        const auto high = static_cast<std::uint8_t>(link[kWindowKey.size()]);
        const auto low = static_cast<std::uint8_t>(link[kWindowKey.size() + 1]);
        if (isHexDigit(high) && isHexDigit(low))
            return OwnString{OwnString::Kind::WindowColour, hexPairValue(high, low)};
    }
    return std::nullopt;
}

}  // namespace selfview::convert
