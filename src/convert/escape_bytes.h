// The bytes of a terminal's escape sequences as ECMA-48 sorts them, for every reader of terminal
// text here: the pre-reader that plays it, plain text that drops it, and the guess at a text's kind.
#pragma once

#include <cstdint>

namespace selfview::convert::escape {

inline constexpr std::uint8_t kCsiOpener = '[';               // ESC [ opens a control sequence
inline constexpr std::uint8_t kStringTerminatorFinal = '\\';  // ESC \ ends a string sequence

// ESC ] (OSC), ESC P (DCS), ESC X (SOS), ESC ^ (PM) and ESC _ (APC) open a string that runs to
// a terminator.
constexpr bool opensString(std::uint8_t byte)
{
    return byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_';
}

constexpr bool isIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
// A digit, ';' or ':', or one of the private markers "<=>?".
constexpr bool isParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
// The private markers, which lead a control sequence's parameters.
constexpr bool isLeaderByte(std::uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }
// What ends a control sequence.
constexpr bool isFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
// What ends an escape sequence that is not a control sequence or a string.
constexpr bool isEscapeFinal(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x7E; }

}  // namespace selfview::convert::escape
