/*
 * Converts between code page 437 bytes, Unicode characters and UTF-8. kGlyphs is the single source
 * for both derived tables: the reverse map, built at first use, and the ready-made UTF-8 of each
 * byte, built at compile time. decodeUtf8 is the strict step that charactersOf repeats over a
 * whole text, and appendUtf8 goes the other way for utf8Of. bytesOfFitted joins decoding with the
 * reverse lookup to get the bytes to store.
 */
#include "image/cp437.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace selfview::cp437 {
namespace {

// Indexed by the byte; the note on each row is the byte of its first entry. Bytes below 20h hold
// the symbols a screen shows, not control characters: 01h is U+263A. 00h looks the same as 20h, a
// space.
constexpr std::array<char32_t, 256> kGlyphs{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

// The static is initialised once, even with several threads calling, and lives until the program
// ends, so the reference stays valid.
const std::unordered_map<char32_t, std::uint8_t>& bytesByGlyph()
{
    static const auto table = [] {
        std::unordered_map<char32_t, std::uint8_t> map;
        // Starts at 1 because emplace keeps the first entry for a repeated glyph: beginning with
        // 00h would give the space to that byte instead of 20h.
        for (unsigned byte = 1; byte < kGlyphs.size(); ++byte)
            map.emplace(kGlyphs[byte], static_cast<std::uint8_t>(byte));
        // Since the loop leaves 00h out, this symbol is the table's one way to reach it.
        map[kNulSymbol] = 0x00;
        return map;
    }();
    return table;
}

}  // namespace

// Gives the symbol even for control bytes: 0Dh yields U+266A, not a carriage return.
char32_t glyphOf(std::uint8_t byte) { return kGlyphs[byte]; }

// Holds the UTF-8 of each byte's glyph with its length, so no encoding is needed at run time. Byte
// 82h is U+00E9: C0h with the upper bits 3 gives C3h, 80h with the lower six bits 29h gives A9h,
// length 2.
constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = [] {
    std::array<Utf8Glyph, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        const char32_t glyph = kGlyphs[byte];
        auto& out = table[byte];
        if (glyph < 0x80) {
            out = {{static_cast<char>(glyph)}, 1};
        } else if (glyph < 0x800) {
            out = {{static_cast<char>(0xC0 | glyph >> 6), static_cast<char>(0x80 | (glyph & 0x3F))}, 2};
        } else {
            // Byte DBh is U+2588, which becomes E2 96 88.
            out = {{static_cast<char>(0xE0 | glyph >> 12), static_cast<char>(0x80 | (glyph >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (glyph & 0x3F))},
                   3};
        }
    }
    return table;
}();
// The table above has no four-byte branch, so a glyph from 10000h up would be encoded wrongly;
// this stops the build instead.
static_assert(std::all_of(kGlyphs.begin(), kGlyphs.end(), [](char32_t glyph) { return glyph < 0x10000; }));
// Keeps the two named constants in step with the table, should either be edited.
static_assert(kGlyphs[0x0D] == kCarriageReturnGlyph && kGlyphs[0x0A] == kLineFeedGlyph);

std::optional<std::uint8_t> byteOf(char32_t character)
{
    // Below 80h a character is its own byte, controls included, so U+000D and the symbol U+266A
    // both give 0Dh. The table is needed for the rest.
    if (character < 0x80)
        return static_cast<std::uint8_t>(character);
    const auto& table = bytesByGlyph();
    if (auto found = table.find(character); found != table.end())
        return found->second;
    return std::nullopt;
}

// Encodes whatever it is given without checking for surrogates or values above 10FFFFh, so the
// caller must pass real characters. U+1F600 takes the last branch and becomes F0 9F 98 80.
void appendUtf8(std::string& out, char32_t character)
{
    auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (character < 0x80) {
        put(character);
    } else if (character < 0x800) {
        put(0xC0 | character >> 6);
        put(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        put(0xE0 | character >> 12);
        put(0x80 | (character >> 6 & 0x3F));
        put(0x80 | (character & 0x3F));
    } else {
        put(0xF0 | character >> 18);
        put(0x80 | (character >> 12 & 0x3F));
        put(0x80 | (character >> 6 & 0x3F));
        put(0x80 | (character & 0x3F));
    }
}

// Returns nothing both at the end of the bytes and for a malformed sequence, so a caller that must
// tell them apart checks `at` first.
std::optional<DecodedCharacter> decodeUtf8(std::span<const std::uint8_t> bytes, std::size_t at)
{
    if (at >= bytes.size())
        return std::nullopt;
    const std::uint8_t lead = bytes[at];
    if (lead < 0x80)
        return DecodedCharacter{lead, 1};
    std::size_t length = 0;
    char32_t character = 0;
    char32_t smallest = 0;
    // C0h and C1h are left out because they could encode only values below 80h, which take one
    // byte. 80h to BFh are continuation bytes, and leads from F5h up would pass 10FFFFh.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, character = lead & 0x1F, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, character = lead & 0x0F, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, character = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text is refused before the loop could read past it.
    if (at + length > bytes.size())
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        if ((bytes[at + k] & 0xC0) != 0x80)
            return std::nullopt;
        character = character << 6 | (bytes[at + k] & 0x3F);
    }
    // `smallest` refuses a value written in more bytes than it needs: E0 80 AF would decode to
    // 2Fh, below 800h. F4 90 80 80 gives 110000h, above the last code point, and ED A0 80 gives
    // the surrogate D800h.
    if (character < smallest || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return std::nullopt;
    return DecodedCharacter{character, length};
}

std::u32string charactersOf(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto decoded = decodeUtf8(utf8, at);
        // Returns what came before a bad sequence, with no sign that the rest is missing, so
        // callers needing the whole text validate it first.
        if (!decoded)
            break;
        out.push_back(decoded->character);
        at += decoded->length;
    }
    return out;
}

// Gives one byte for each character: the two bytes C3 A9 become the single byte 82h. A character
// without a code page byte becomes "?", so the count still matches.
std::string bytesOfFitted(std::string_view utf8)
{
    std::string out;
    for (const char32_t character : charactersOf(utf8))
        out.push_back(static_cast<char>(byteOf(character).value_or('?')));
    return out;
}

std::string utf8Of(std::u32string_view characters)
{
    std::string out;
    for (const char32_t character : characters)
        appendUtf8(out, character);
    return out;
}

}  // namespace selfview::cp437
