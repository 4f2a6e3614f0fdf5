#include "convert/unicode_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "convert/encoding.h"
#include "image/cp437.h"
#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

using report::codePoint;
using report::grouped;
using report::hexByte;

// How many places the refusal lists before it only counts.
constexpr std::size_t kPlacesListed = 20;
// How many replaced characters the warning names before it only counts.
constexpr std::size_t kReplacementsNamed = 30;

// Our own pairs, for characters whose Unicode compatibility form is missing or no help.
struct OwnPair {
    char32_t character;
    const char* form;
};
constexpr OwnPair kOwnPairs[] = {
    {U'\u2018', "'"},
    {U'\u2019', "'"},
    {U'\u201A', "'"},
    {U'\u201B', "'"},
    {U'\u2032', "'"},
    {U'\u201C', "\""},
    {U'\u201D', "\""},
    {U'\u201E', "\""},
    {U'\u201F', "\""},
    {U'\u2033', "\""},
    {U'\u2039', "<"},
    {U'\u203A', ">"},
    {U'\u2010', "-"},
    {U'\u2011', "-"},
    {U'\u2012', "-"},
    {U'\u2013', "-"},
    {U'\u2014', "-"},
    {U'\u2015', "-"},
    {U'\u2212', "-"},
    {U'\u2043', "-"},
    {U'\u2026', "..."},
    {U'\u00A9', "(c)"},
    {U'\u00AE', "(R)"},
    {U'\u2122', "TM"},
    {U'\u2044', "/"},
    {U'\u2023', "\u2022"},
    {U'\u25CF', "\u2022"},
    {U'\u25E6', "\u25CB"},
    {U'\u00D7', "x"},
    {U'\u20AC', "EUR"},
    // Letters with a stroke or a ligature have no decomposition to strip.
    {U'\u0141', "L"},
    {U'\u0142', "l"},
    {U'\u0110', "D"},
    {U'\u0111', "d"},
    {U'\u00D8', "O"},
    {U'\u00F8', "o"},
    {U'\u0126', "H"},
    {U'\u0127', "h"},
    {U'\u0166', "T"},
    {U'\u0167', "t"},
    {U'\u0131', "i"},
    {U'\u0152', "OE"},
    {U'\u0153', "oe"},
    {U'\u00DE', "Th"},
    {U'\u00FE', "th"},
    {U'\u00D0', "D"},
    {U'\u00F0', "d"},
    {U'\u014A', "N"},
    {U'\u014B', "n"},
    {U'\u0138', "k"},
    // Invisible characters stay invisible.
    {U'\u200B', ""},
    {U'\u200C', ""},
    {U'\u200D', ""},
    {U'\u2060', ""},
    {U'\uFEFF', ""},
    {U'\u00AD', ""},
};

std::optional<std::string> ownPair(char32_t character)
{
    for (const auto& pair : kOwnPairs) {
        if (pair.character == character)
            return std::string(pair.form);
    }
    return std::nullopt;
}

bool inCodePage(char32_t character) { return cp437::byteOf(character).has_value(); }

std::u32string charactersOf(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto decoded = cp437::decodeUtf8(utf8, at);
        if (!decoded)
            break;  // utf8proc writes only well-formed UTF-8
        out.push_back(decoded->character);
        at += decoded->length;
    }
    return out;
}

std::string utf8Of(std::u32string_view characters)
{
    std::string out;
    for (const char32_t character : characters)
        cp437::appendUtf8(out, character);
    return out;
}

// utf8proc's mapping of a UTF-8 string; the input as it stands if utf8proc cannot map it.
std::string mapped(std::string_view utf8, utf8proc_option_t options)
{
    utf8proc_uint8_t* out = nullptr;
    const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                     static_cast<utf8proc_ssize_t>(utf8.size()), &out, options);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    if (length < 0)
        return std::string(utf8);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
}

constexpr auto kNfc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
constexpr auto kNfkc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT);
constexpr auto kNfkd = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT);

bool isMark(char32_t character)
{
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

// The characters as code page 437 can hold them, each through our own pairs where needed; nothing
// when one of them has no form either way.
std::optional<std::string> asCodePageText(std::u32string_view characters)
{
    std::string out;
    for (const char32_t character : characters) {
        if (inCodePage(character)) {
            cp437::appendUtf8(out, character);
            continue;
        }
        const auto pair = ownPair(character);
        if (!pair)
            return std::nullopt;
        out += *pair;
    }
    return out;
}

// A character the message can show as it stands: not a control, format or unassigned code, which
// could act on the terminal or show nothing.
bool showable(char32_t character)
{
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(character))) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME: return false;
    default: return true;
    }
}

// "U+00A9 '©'", or the code alone for a character that shows nothing or acts on a terminal.
std::string named(char32_t character)
{
    std::string out = codePoint(character);
    if (!showable(character))
        return out;
    out += " '";
    cp437::appendUtf8(out, character);
    return out + "'";
}

struct Place {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    char32_t character = 0;
};

// Line and column of a character, counted as make counts them: lines end at LF, each character
// one column.
class PlaceCounter {
public:
    void step(char32_t character)
    {
        if (character == U'\n') {
            ++line_;
            column_ = 1;
            return;
        }
        ++column_;
    }
    std::uint32_t line() const { return line_; }
    std::uint32_t column() const { return column_; }

private:
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
};

// What uchardet names Latin-1 and its neighbours, which it also names for code page 437 art.
bool westernEuropean(std::string_view guess)
{
    return guess == "ISO-8859-1" || guess == "ISO-8859-15" || guess == "WINDOWS-1252";
}

// UTF-8 with a few bytes of another encoding among it: more UTF-8 sequences than stray bytes,
// which the high bytes of a text in one 8-bit encoding hardly ever make by chance.
std::size_t mixedUtf8Sequences(std::span<const std::uint8_t> source)
{
    std::size_t sequences = 0;
    std::size_t strays = 0;
    for (std::size_t at = 0; at < source.size();) {
        const auto decoded = cp437::decodeUtf8(source, at);
        sequences += decoded && decoded->length > 1 ? 1 : 0;
        strays += decoded ? 0 : 1;
        at += decoded ? decoded->length : 1;
    }
    return sequences >= strays ? sequences : 0;
}

// What the text is most likely written in, said as the guess it is, with the option that reads it.
std::string encodingHint(std::span<const std::uint8_t> source, const std::string& sourceName)
{
    const LikelyEncoding likely = likelyEncoding(source);
    if (const std::size_t utf8 = mixedUtf8Sequences(source); utf8 > 0) {
        const std::string other = likely == LikelyEncoding::Windows1252 ? "Windows-1252"
                                  : likely == LikelyEncoding::Cp437     ? "code page 437"
                                                                        : "Latin-1";
        return "it mixes UTF-8 (" + grouped(utf8) + (utf8 == 1 ? " character" : " characters") +
               ") with bytes of another encoding, most likely " + other +
               ": no one --encoding reads both, so mend the lines that are not UTF-8 (this is the first)";
    }
    std::string guess = guessedEncoding(source);
    if (guess == "ASCII" || guess == "UTF-8")
        guess.clear();  // it judged by the ASCII parts
    if (likely == LikelyEncoding::Cp437 && (guess.empty() || westernEuropean(guess)))
        return "it looks like code page 437 (a guess): make it with --encoding cp437";
    if (!guess.empty())
        return "it looks like " + guess + " (a guess): make it with --encoding " + guess + " (iconv -f " + guess +
               " -t utf-8 " + sourceName + " | less shows it so read)";
    return "save the text as UTF-8, or name its encoding with --encoding (iconv -l lists them)";
}

// The first byte that is not UTF-8, as a message with its place; nothing for a UTF-8 text.
std::optional<Error> notUtf8(std::span<const std::uint8_t> source, const std::string& sourceName, TextShape shape)
{
    PlaceCounter place;
    for (std::size_t at = 0; at < source.size();) {
        const auto decoded = cp437::decodeUtf8(source, at);
        if (!decoded && shape == TextShape::Phrase)
            return Error{"byte " + hexByte(source[at]) + " at character " + std::to_string(place.column()) +
                         " is not UTF-8"};
        if (!decoded)
            return Error{sourceName + ":" + std::to_string(place.line()) + ":" + std::to_string(place.column()) +
                         ": byte " + hexByte(source[at]) + " is not UTF-8; " + encodingHint(source, sourceName)};
        place.step(decoded->character);
        at += decoded->length;
    }
    return std::nullopt;
}

Error refusal(const std::vector<Place>& places, std::size_t total, const std::string& sourceName, TextShape shape)
{
    if (shape == TextShape::Phrase) {
        const Place& first = places.front();
        std::string message =
            named(first.character) + " at character " + std::to_string(first.column) + " has no code page 437 form";
        if (total > 1)
            message += " (nor have " + grouped(total - 1) + " more)";
        return Error{message + "; replace it, or add --substitute"};
    }
    std::string message = sourceName + ": " + grouped(total) + (total == 1 ? " character has" : " characters have") +
                          " no code page 437 form:";
    for (const auto& place : places)
        message += "\n  " + sourceName + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) + ": " +
                   named(place.character);
    if (total > places.size())
        message += "\n  and " + grouped(total - places.size()) + " more";
    message += "\n  make it with --substitute to write each as its nearest form (\" for \u201C, (c) for \u00A9, r for "
               "\u0159, ? where there is none)";
    return Error{message};
}

struct Replacement {
    std::string form;
    std::uint64_t count = 0;
};

std::string replacementWarning(const std::map<char32_t, Replacement>& replaced, const std::string& sourceName)
{
    std::uint64_t total = 0;
    for (const auto& [character, replacement] : replaced)
        total += replacement.count;
    // The most frequent first: they are the ones worth a look.
    std::vector<std::pair<char32_t, const Replacement*>> order;
    for (const auto& [character, replacement] : replaced)
        order.emplace_back(character, &replacement);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second->count > b.second->count; });
    std::string warning = sourceName + ": replaced " + grouped(total) + " character" + (total == 1 ? "" : "s") +
                          " that code page 437 lacks:";
    std::uint64_t restCount = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto& [character, replacement] = order[k];
        if (k >= kReplacementsNamed) {
            restCount += replacement->count;
            continue;
        }
        warning += (k == 0 ? " " : ", ") + named(character) + " as " +
                   (replacement->form.empty() ? std::string("nothing") : replacement->form) + " " +
                   grouped(replacement->count) + (replacement->count == 1 ? " time" : " times");
    }
    if (order.size() > kReplacementsNamed)
        warning += ", and " + grouped(order.size() - kReplacementsNamed) + " other characters " + grouped(restCount) +
                   " times";
    return warning;
}

bool isAsciiLetter(std::uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

}  // namespace

std::string nearestForm(char32_t character)
{
    if (const auto pair = ownPair(character))
        return *pair;
    const std::string alone = utf8Of(std::u32string_view(&character, 1));
    // The compatibility form: a ligature as its letters, a styled letter as the plain one.
    if (const auto compatible = mapped(alone, kNfkc); compatible != alone) {
        if (const auto fitted = asCodePageText(charactersOf(compatible)))
            return *fitted;
    }
    // Strip the accents from the last one inwards, so that a letter keeps any accent the code
    // page has: the "e" with circumflex and tilde becomes the code page's "e" with circumflex.
    std::u32string decomposed = charactersOf(mapped(alone, kNfkd));
    while (!decomposed.empty()) {
        if (const auto fitted = asCodePageText(charactersOf(mapped(utf8Of(decomposed), kNfc))))
            return *fitted;
        if (!isMark(decomposed.back()))
            break;
        decomposed.pop_back();
    }
    return "?";
}

LikelyEncoding likelyEncoding(std::span<const std::uint8_t> bytes)
{
    auto at = [&bytes](std::size_t k) -> std::uint8_t { return k < bytes.size() ? bytes[k] : 0; };
    auto isBoxDrawing = [](std::uint8_t byte) { return byte >= 0xB0 && byte <= 0xDF; };
    std::size_t boxRunBytes = 0;
    std::size_t cp437Letters = 0;
    std::size_t windowsPunctuation = 0;
    std::size_t highBytes = 0;
    for (std::size_t k = 0; k < bytes.size();) {
        if (const auto decoded = cp437::decodeUtf8(bytes, k); decoded && decoded->length > 1) {
            k += decoded->length;  // the parts that are UTF-8 say nothing of the rest
            continue;
        }
        const std::uint8_t byte = bytes[k];
        if (byte < 0x80) {
            ++k;
            continue;
        }
        ++highBytes;
        const bool betweenLetters = k > 0 && isAsciiLetter(bytes[k - 1]) && isAsciiLetter(at(k + 1));
        // Lines and boxes: three box-drawing bytes in a row, which Latin-1 letters hardly make.
        if (isBoxDrawing(byte) && k > 0 && isBoxDrawing(bytes[k - 1]) && isBoxDrawing(at(k + 1)))
            ++boxRunBytes;
        // 80h to 9Fh are no Latin-1 characters at all; Windows-1252 puts quotes and dashes there,
        // code page 437 letters, and a letter sits between letters (but "don't" takes a 92h).
        const bool windowsQuoteOrDash =
            byte == 0x92 ||
            ((byte == 0x80 || byte == 0x82 || byte == 0x84 || byte == 0x85 || (byte >= 0x91 && byte <= 0x97)) &&
             !betweenLetters);
        if (byte <= 0x9F && windowsQuoteOrDash)
            ++windowsPunctuation;
        else if (byte <= 0x9F || (byte <= 0xA5 && betweenLetters))
            ++cp437Letters;  // A0h to A5h between letters: the code page's a, i, o, u with acute, n with tilde
        ++k;
    }
    if (boxRunBytes > 0 || cp437Letters > windowsPunctuation)
        return LikelyEncoding::Cp437;
    if (windowsPunctuation > 0)
        return LikelyEncoding::Windows1252;
    if (highBytes > 0)
        return LikelyEncoding::Latin1;
    return LikelyEncoding::Unknown;
}

Result<FittedText> fitToCodePage(std::span<const std::uint8_t> source, OutsideCharacters outside,
                                 const std::string& sourceName, TextShape shape)
{
    // A byte order mark says UTF-8 and is no part of the text.
    if (source.size() >= 3 && source[0] == 0xEF && source[1] == 0xBB && source[2] == 0xBF)
        source = source.subspan(3);
    if (auto error = notUtf8(source, sourceName, shape))
        return *error;
    FittedText fitted;
    const std::string_view sourceText(reinterpret_cast<const char*>(source.data()), source.size());
    const bool ascii = std::ranges::all_of(source, [](std::uint8_t byte) { return byte < 0x80; });
    fitted.text = ascii ? std::string(sourceText) : mapped(sourceText, kNfc);
    if (ascii)
        return fitted;

    std::vector<Place> places;
    std::size_t outsideCount = 0;
    std::map<char32_t, Replacement> replaced;
    std::string out;
    out.reserve(fitted.text.size());
    PlaceCounter place;
    for (std::size_t at = 0; at < fitted.text.size();) {
        const auto decoded = cp437::decodeUtf8(fitted.text, at);
        if (!decoded)
            break;
        const char32_t character = decoded->character;
        const std::string_view bytes(fitted.text.data() + at, decoded->length);
        at += decoded->length;
        if (inCodePage(character)) {
            out += bytes;
            place.step(character);
            continue;
        }
        ++outsideCount;
        if (outside == OutsideCharacters::Refuse) {
            if (places.size() < kPlacesListed)
                places.push_back({place.line(), place.column(), character});
        } else {
            auto& replacement = replaced[character];
            if (replacement.count++ == 0)
                replacement.form = nearestForm(character);
            out += replacement.form;
        }
        place.step(character);
    }
    if (outsideCount > 0 && outside == OutsideCharacters::Refuse)
        return refusal(places, outsideCount, sourceName, shape);
    if (!replaced.empty())
        fitted.warnings.push_back(replacementWarning(replaced, sourceName));
    fitted.text = std::move(out);
    return fitted;
}

}  // namespace selfview::convert
