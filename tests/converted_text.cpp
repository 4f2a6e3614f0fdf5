/*
 * Chains conversion, image making, loading and extraction, so the text returned has been through a
 * whole image file; the first step that fails ends the chain and returns its message after "error:
 * ".
 */
#include "converted_text.h"

#include "app/embedded.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/make_image.h"

namespace selfview::testing {

std::string storedFrom(std::string_view source, const convert::ConvertOptions& options)
{
    auto converted = convert::toMarkup(bytesOf(source), options);
    if (!converted)
        return "error: " + converted.error().message;
    MakeOptions make;
    // The markup is already in the encoding the converter reports.
    make.encoding = converted->encoding;
    auto made = makeImage(converted->markup, make, embedded::viewerCode());
    if (!made)
        return "error: " + made.error().message;
    auto loaded = loadImage(made->fileBytes, "made");
    if (!loaded)
        return "error: " + loaded.error().message;
    return extractText(*loaded->segment, TextFormat::Stored);
}

}  // namespace selfview::testing
