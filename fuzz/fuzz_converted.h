// What the converter fuzz targets share: make's way from a text to images, through the public
// entry points of the converters and the image maker, and the checks on what comes out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "app/embedded.h"
#include "convert/convert.h"
#include "convert/sauce.h"
#include "image/cp437.h"
#include "image/image_file.h"
#include "image/make_image.h"

namespace selfview::fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// The text converted and made into as many images as it needs, as make --split does. A
// refusal is fine; an image that does not load, or a refusal of a converted text for a
// character the converter let through, is not.
inline void makeAndCheck(std::span<const std::uint8_t> source, const convert::ConvertOptions& conversion)
{
    const auto converted = convert::toMarkup(source, conversion);
    if (!converted)
        return;
    MakeOptions options;
    options.encoding = converted->encoding;
    options.sourceName = conversion.sourceName;
    if (converted->title)
        options.titleBytes = cp437::bytesOfFitted(*converted->title).substr(0, 10);
    const auto made = makeSplitImages(converted->markup, options, embedded::viewerCode());
    if (!made) {
        const std::string& message = made.error().message;
        if (conversion.outside == convert::OutsideCharacters::Substitute &&
            message.find("no code page 437 form") != std::string::npos)
            fail("a substituted text still holds a character the code page lacks", message);
        return;
    }
    for (const auto& image : *made) {
        if (const auto loaded = loadImage(image.fileBytes, "fuzz.exe"); !loaded)
            fail("an image make wrote does not load", loaded.error().message);
    }
}

// Input bytes as a text followed, when asked, by a SAUCE record of the given width.
inline std::string withSauce(std::span<const std::uint8_t> text, bool sauce, std::uint16_t columns, bool ice)
{
    std::string file(text.begin(), text.end());
    if (!sauce)
        return file;
    std::string record = convert::sauceRecordOf("FUZZ", columns);
    if (ice)
        record[105] = 1;
    return file + "\x1A" + record;
}

inline std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace selfview::fuzz
