# Run as: cmake -DINPUT=... -DOUTPUT=... -DFUNCTION=... -P EmbedScript.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR byteCount "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT}; do not edit.
#include <array>
#include <cstdint>
#include <span>

namespace selfview::embedded {
namespace {
constexpr std::array<std::uint8_t, ${byteCount}> kBytes{
    ${bytes}
};
}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return kBytes; }
}  // namespace selfview::embedded
")
