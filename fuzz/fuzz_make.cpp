// make against any text with any options. Whatever it makes must load as an image, and the
// text taken back out as source must make the very same image again.
//
// The first byte picks the options: bit 0 the encoding, the rest with the second byte the tab
// stop. The third byte is the length of the title that follows it; the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "app/embedded.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/make_image.h"

namespace {

using namespace selfview;

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    MakeOptions options;
    options.encoding = (data[0] & 1) != 0 ? SourceEncoding::Cp437 : SourceEncoding::Utf8;
    options.tabStop = ((data[0] >> 1) | data[1] << 7) % (kMaxTabStop + 1);
    const std::size_t titleLength = std::min<std::size_t>(data[2], size - 3);
    options.titleBytes.assign(reinterpret_cast<const char*>(data + 3), titleLength);
    options.sourceName = "fuzz.txt";
    const std::span<const std::uint8_t> text(data + 3 + titleLength, size - 3 - titleLength);

    const auto made = makeImage(text, options, embedded::viewerCode());
    if (!made) {
        if (made.error().message.find('\n') != std::string::npos)
            fail("a refusal of more than one line", made.error().message);
        return 0;
    }
    const auto loaded = loadImage(made->fileBytes, "fuzz.exe");
    if (!loaded)
        fail("an image make wrote does not load", loaded.error().message);

    const std::string source = extractText(*loaded->segment, TextFormat::Source);
    MakeOptions again;
    again.titleBytes = options.titleBytes;
    const auto remade = makeImage(bytesOf(source), again, embedded::viewerCode());
    if (!remade)
        fail("the source text of an image is refused", remade.error().message);
    if (remade->fileBytes != made->fileBytes)
        fail("the source text makes another image", source);
    return 0;
}
