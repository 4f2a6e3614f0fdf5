// make --input plain and --input markup against any text, with a SAUCE record after it or not:
// the record never reaches the document, and its title is the document's. Whatever is made must
// load.
//
// Byte 0: bit 0 plain (else markup), bit 1 code page 437, bit 2 a SAUCE record. The rest is the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_converted.h"

using namespace selfview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    convert::ConvertOptions conversion;
    conversion.kind = (data[0] & 1) != 0 ? convert::InputKind::Plain : convert::InputKind::Markup;
    conversion.encoding = (data[0] & 2) != 0 ? SourceEncoding::Cp437 : SourceEncoding::Utf8;
    conversion.sourceName = "fuzz.txt";
    const bool sauce = (data[0] & 4) != 0;
    const std::string file = fuzz::withSauce(std::span(data + 1, size - 1), sauce, 80, false);
    if (sauce) {
        const auto converted = convert::toMarkup(fuzz::bytesOf(file), conversion);
        if (converted && converted->title != "FUZZ")
            fuzz::fail("the SAUCE record's title is not the document's", converted->title.value_or("(none)"));
        if (converted &&
            std::string_view(reinterpret_cast<const char*>(converted->markup.data()), converted->markup.size())
                .ends_with(file.substr(file.size() - 128)))
            fuzz::fail("the SAUCE record is left in the text", "");
    }
    fuzz::makeAndCheck(fuzz::bytesOf(file), conversion);
    return 0;
}
