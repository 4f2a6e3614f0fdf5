#include "convert/encoding.h"

#include <iconv.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

constexpr const char* kUtf8 = "UTF-8";

struct IconvCloser {
    void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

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

}  // namespace selfview::convert
