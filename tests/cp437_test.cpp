#include <gtest/gtest.h>

#include "image/cp437.h"

namespace selfview::cp437 {
namespace {

TEST(Utf8, DecodesOneCharacterOrRefusesTheSequence)
{
    struct Case {
        std::string_view bytes;
        std::optional<DecodedCharacter> decoded;
    };
    const Case cases[] = {
        {"A", DecodedCharacter{U'A', 1}},
        {"\xC3\xA9x", DecodedCharacter{U'\u00E9', 2}},
        {"\xE2\x99\xAA", DecodedCharacter{U'\u266A', 3}},
        {"\xF0\x9F\x98\x80", DecodedCharacter{U'\U0001F600', 4}},
        {"\xC0\xAF", std::nullopt},          // "/" written long
        {"\xE0\x80\xAF", std::nullopt},      // again, in three bytes
        {"\xF0\x80\x80\xAF", std::nullopt},  // and in four
        {"\xED\xA0\x80", std::nullopt},      // a surrogate
        {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
        {"\xC3", std::nullopt},              // cut short
        {"\xE2\x99", std::nullopt},
        {"\xC3(", std::nullopt},  // no continuation byte
        {"\x80", std::nullopt},   // a continuation byte first
        {"\xFF", std::nullopt},
        {"", std::nullopt},  // past the end: a reader looking one character ahead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        const auto decoded = decodeUtf8(c.bytes, 0);
        ASSERT_EQ(decoded.has_value(), c.decoded.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->character, c.decoded->character);
            EXPECT_EQ(decoded->length, c.decoded->length);
        }
    }
}

TEST(Utf8, ReadsBackWhatTheEncoderWrites)
{
    for (const char32_t character : {U'\0', U'~', U'\u00A0', U'\u2302', U'\uFFFD', U'\U0010FFFF'}) {
        std::string text;
        appendUtf8(text, character);
        const auto decoded = decodeUtf8(text, 0);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->character, character);
        EXPECT_EQ(decoded->length, text.size());
    }
}

// The frames' table of glyphs as UTF-8, made at compile time, says what the encoder says.
TEST(Utf8, EveryGlyphOfTheTableIsItsEncoding)
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::string expected;
        appendUtf8(expected, glyphOf(static_cast<std::uint8_t>(byte)));
        EXPECT_EQ(glyphUtf8(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
    }
}

}  // namespace
}  // namespace selfview::cp437
