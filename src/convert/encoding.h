// What a text's bytes are written in, and the text in UTF-8: a byte order mark where there is
// one, the writer's --encoding (any name iconv knows) where given, else UTF-8, with a guess
// (uchardet, and the code page's own signs) of the encoding a text that is not UTF-8 was written
// in, phrased as a guess.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/result.h"

namespace selfview::convert {

struct ByteOrderMark {
    const char* encoding;  // as iconv names it
    std::size_t length;
};

// The byte order mark a text starts with: UTF-8, UTF-32 LE/BE, UTF-16 LE/BE.
std::optional<ByteOrderMark> byteOrderMarkOf(std::span<const std::uint8_t> text);

// Whether iconv can read text written in `name`.
bool iconvKnows(const std::string& name);

// The text in UTF-8, converted from `encoding` with iconv; a byte that is not of that encoding is
// refused with its place.
Result<std::string> utf8From(std::span<const std::uint8_t> text, const std::string& encoding,
                             const std::string& sourceName);

// uchardet's guess at what a text that is not UTF-8 was written in, as iconv names it; empty
// when it has none.
std::string guessedEncoding(std::span<const std::uint8_t> text);

// What a text that is not UTF-8 was most likely written in, judged from its bytes above 7Fh.
enum class LikelyEncoding { Cp437, Latin1, Windows1252, Unknown };
LikelyEncoding likelyEncoding(std::span<const std::uint8_t> bytes);

// What a text that is not UTF-8 is most likely written in, said as the guess it is, with the
// option that reads it (or, for UTF-8 mixed with another encoding, that none does).
std::string encodingHint(std::span<const std::uint8_t> text, const std::string& sourceName);

}  // namespace selfview::convert
