// make --substitute against any UTF-8: every character the code page lacks gets a form it has, so
// a substituted text is never refused for a character, in plain, markup or ANSI input.
//
// Byte 0: 0 plain, 1 markup, 2 ANSI (modulo 3). The rest is the text.
#include <cstddef>
#include <cstdint>

#include "fuzz_converted.h"

using namespace selfview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr convert::InputKind kKinds[] = {convert::InputKind::Plain, convert::InputKind::Markup,
                                                    convert::InputKind::Ansi};
    convert::ConvertOptions conversion;
    conversion.kind = kKinds[data[0] % 3];
    conversion.outside = convert::OutsideCharacters::Substitute;
    conversion.sourceName = "fuzz.txt";
    fuzz::makeAndCheck(std::span(data + 1, size - 1), conversion);
    return 0;
}
