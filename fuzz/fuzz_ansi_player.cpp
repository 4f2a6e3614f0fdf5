// make --input ansi against any text: any encoding, substitution or not, --ice or not, any canvas
// width or none (the SAUCE record's), and a SAUCE record of any width, iCE flag or not. Whatever
// the player writes must make images that load.
//
// Byte 0: bit 0 code page 437, bit 1 --substitute, bit 2 --ice, bit 3 a SAUCE record, bit 4 its
// iCE flag. Bytes 1-2: --columns, 0 for none (taken modulo 1,001). Bytes 3-4: the record's width.
#include <cstddef>
#include <cstdint>

#include "convert/ansi_screen.h"
#include "fuzz_converted.h"

using namespace selfview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5)
        return 0;
    convert::ConvertOptions conversion;
    conversion.kind = convert::InputKind::Ansi;
    conversion.encoding = (data[0] & 1) != 0 ? SourceEncoding::Cp437 : SourceEncoding::Utf8;
    conversion.outside =
        (data[0] & 2) != 0 ? convert::OutsideCharacters::Substitute : convert::OutsideCharacters::Refuse;
    conversion.ice = (data[0] & 4) != 0;
    conversion.columns = (data[1] | data[2] << 8) % (convert::kMaxAnsiColumns + 1);
    conversion.sourceName = "fuzz.ans";
    const auto sauceColumns = static_cast<std::uint16_t>(data[3] | data[4] << 8);
    const std::string file =
        fuzz::withSauce(std::span(data + 5, size - 5), (data[0] & 8) != 0, sauceColumns, (data[0] & 16) != 0);
    fuzz::makeAndCheck(fuzz::bytesOf(file), conversion);
    return 0;
}
