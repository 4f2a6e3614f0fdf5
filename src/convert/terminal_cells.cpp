#include "convert/terminal_cells.h"

#include <utf8proc.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace selfview::convert {
namespace {

// The DEC line-drawing set that curses draws boxes with, for 5Fh to 7Eh, in characters code page
// 437 has: the reader draws it itself, so that the emulator never makes a character no document
// can hold. The scan lines are the nearest lines; the control pictures and the not-equal sign,
// which have no such neighbour, a question mark.
constexpr std::u32string_view kLineDrawing =
    U" \u2666\u2592????\u00B0\u00B1??\u2518\u2510\u250C\u2514\u253C\u2580\u2500\u2500\u2500_\u251C\u2524"
    U"\u2534\u252C\u2502\u2264\u2265\u03C0?\u00A3\u00B7";
constexpr char32_t kFirstLineDrawing = 0x5F;
static_assert(kLineDrawing.size() == 0x7F - kFirstLineDrawing);

}  // namespace

bool mayCombine(char32_t character)
{
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME ||
           category == UTF8PROC_CATEGORY_CF || category == UTF8PROC_CATEGORY_CN ||
           utf8proc_charwidth(static_cast<utf8proc_int32_t>(character)) == 0;
}

bool mayBeWide(char32_t character)
{
    if (utf8proc_charwidth(static_cast<utf8proc_int32_t>(character)) >= 2)
        return true;
    constexpr std::pair<char32_t, char32_t> kWideRanges[] = {
        {0x1100, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F000, 0x10FFFF},
    };
    return std::any_of(std::begin(kWideRanges), std::end(kWideRanges), [character](const auto& range) {
        return character >= range.first && character <= range.second;
    });
}

std::optional<char32_t> lineDrawn(char32_t character)
{
    if (character < kFirstLineDrawing || character > 0x7E)
        return std::nullopt;
    return kLineDrawing[character - kFirstLineDrawing];
}

}  // namespace selfview::convert
