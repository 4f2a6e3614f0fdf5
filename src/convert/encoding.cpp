#include "convert/encoding.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "image/cp437.h"
#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

constexpr const char* kUtf8 = "UTF-8";

struct IconvCloser {
    void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

using report::grouped;

Iconv openToUtf8(const std::string& encoding)
{
    const iconv_t descriptor = iconv_open(kUtf8, encoding.c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return Iconv(descriptor);
}

// Line and column of a byte, counting LF bytes: exact for the encodings that keep ASCII as it
// is, near enough for the others to find the place.
std::string placeOf(std::span<const std::uint8_t> text, std::size_t offset)
{
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < offset && k < text.size(); ++k) {
        if (text[k] == kLineFeed) {
            ++line;
            lineStart = k + 1;
        }
    }
    return std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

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

bool isAsciiLetter(std::uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

}  // namespace

std::optional<ByteOrderMark> byteOrderMarkOf(std::span<const std::uint8_t> text)
{
    auto startsWith = [&text](std::initializer_list<std::uint8_t> mark) {
        return text.size() >= mark.size() && std::equal(mark.begin(), mark.end(), text.begin());
    };
    // UTF-32 LE begins as UTF-16 LE does: the longer mark first.
    if (startsWith({0xFF, 0xFE, 0x00, 0x00}))
        return ByteOrderMark{"UTF-32LE", 4};
    if (startsWith({0x00, 0x00, 0xFE, 0xFF}))
        return ByteOrderMark{"UTF-32BE", 4};
    if (startsWith({0xEF, 0xBB, 0xBF}))
        return ByteOrderMark{kUtf8, 3};
    if (startsWith({0xFF, 0xFE}))
        return ByteOrderMark{"UTF-16LE", 2};
    if (startsWith({0xFE, 0xFF}))
        return ByteOrderMark{"UTF-16BE", 2};
    return std::nullopt;
}

bool iconvKnows(const std::string& name) { return !name.empty() && openToUtf8(name) != nullptr; }

Result<std::string> utf8From(std::span<const std::uint8_t> text, const std::string& encoding,
                             const std::string& sourceName)
{
    const Iconv converter = openToUtf8(encoding);
    if (!converter)
        return Error{"--encoding " + encoding + ": iconv knows no such encoding; iconv -l lists those it knows"};
    std::string out(text.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
    std::size_t inLeft = text.size();
    std::size_t written = 0;
    while (inLeft > 0) {
        char* outAt = out.data() + written;
        std::size_t outLeft = out.size() - written;
        const std::size_t result = iconv(static_cast<iconv_t>(converter.get()), &in, &inLeft, &outAt, &outLeft);
        written = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        const std::size_t offset = text.size() - inLeft;
        const std::string what = errno == EINVAL ? "the text ends inside a character"
                                                 : "byte " + report::hexByte(text[offset]) + " is no " + encoding;
        return Error{sourceName + ":" + placeOf(text, offset) + ": " + what +
                     "; name the encoding it is written in with --encoding (iconv -l lists them)"};
    }
    out.resize(written);
    return out;
}

std::string guessedEncoding(std::span<const std::uint8_t> text)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                                  &uchardet_delete);
    if (!detector)
        return "";
    if (uchardet_handle_data(detector.get(), reinterpret_cast<const char*>(text.data()), text.size()) != 0)
        return "";
    uchardet_data_end(detector.get());
    const char* charset = uchardet_get_charset(detector.get());
    return charset ? charset : "";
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

}  // namespace selfview::convert
