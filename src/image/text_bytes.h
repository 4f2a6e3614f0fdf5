// The bytes that mean something of their own in a document's text and on the DOS console, and
// the digits of the colour escape: their test, their value, and their writing.
#pragma once

#include <cstdint>
#include <string>

namespace selfview {

inline constexpr std::uint8_t kCtrlC = 0x03;  // ends the program from a DOS line entry
inline constexpr std::uint8_t kBell = 0x07;
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr std::uint8_t kFormFeed = 0x0C;  // a new page on a printer
inline constexpr std::uint8_t kCarriageReturn = 0x0D;
inline constexpr std::uint8_t kCtrlZ = 0x1A;     // ends the text, and a TYPE listing of the banner
inline constexpr std::uint8_t kEscape = 0x1B;    // the Esc key's character; a DOS line entry clears itself
inline constexpr std::uint8_t kDelete = 0x7F;    // what many terminals send for Backspace
inline constexpr std::uint8_t kTilde = '~';      // opens every escape of the markup
inline constexpr std::uint8_t kHash = '#';       // "~#" and a digit: a bookmark marker
inline constexpr std::uint8_t kMarkerBytes = 3;  // a marker's tilde, hash and digit

// A hexadecimal digit of a colour escape: "0" to "9", "A" to "F", "a" to "f".
constexpr bool isHexDigit(std::uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}

// A digit's value: letters lose 7 and keep their low four bits, so "A" and "a" both give 10.
constexpr std::uint8_t hexDigitValue(std::uint8_t digit)
{
    if (digit > '9')
        digit = static_cast<std::uint8_t>(digit - 7);
    return digit & 0x0F;
}

// The byte two digits stand for, the first the high four bits.
constexpr std::uint8_t hexPairValue(std::uint8_t high, std::uint8_t low)
{
    return static_cast<std::uint8_t>(hexDigitValue(high) << 4 | hexDigitValue(low));
}

// A byte as the two upper-case digits a colour escape writes it with.
inline std::string hexDigits(std::uint8_t byte)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

}  // namespace selfview
