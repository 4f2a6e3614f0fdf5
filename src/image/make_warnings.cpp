#include "image/make_warnings.h"

#include <array>

#include "image/layout.h"
#include "image/report_format.h"
#include "image/text_model.h"

namespace selfview {
namespace {

using report::grouped;

// The status row's Row field has four digits and its Col field three.
constexpr std::uint32_t kLastRowShown = 9999;
constexpr std::uint32_t kLastColumnShown = 999;

constexpr std::array<const char*, 8> kColourNames{"black", "blue",    "green", "cyan",
                                                  "red",   "magenta", "brown", "light grey"};

bool isInvisible(std::uint8_t attribute) { return (attribute & 0x0F) == (attribute >> 4 & 0x07); }

// A byte that is no text in any colour: a blank, NUL or the non-breaking space FFh show nothing,
// and a block or shade in a colour on itself is a patch of that colour, as art and swatches use.
bool isText(std::uint8_t byte)
{
    const bool blank = byte == ' ' || byte == 0x00 || byte == 0xFF;
    const bool blockOrShade = (byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF);
    return !blank && !blockOrShade;
}

// Lines that share one warning: the first is named, the rest counted.
struct LinesNoted {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t firstValue = 0;
    void note(std::uint32_t line, std::uint32_t value)
    {
        if (count++ == 0) {
            first = line;
            firstValue = value;
        }
    }
    std::string more() const
    {
        return count > 1 ? " (and " + grouped(count - 1) + " more line" + (count > 2 ? "s" : "") + " like it)" : "";
    }
};

}  // namespace

std::vector<std::string> readingWarnings(const Segment& segment, const std::string& sourceName,
                                         std::uint32_t firstLineNumber)
{
    std::vector<std::string> warnings;
    const LineTable table(segment);
    const std::uint16_t lines = table.textLineCount();
    if (lines > kLastRowShown)
        warnings.push_back(sourceName + ": the text has " + grouped(lines) + " lines; past line " +
                           grouped(kLastRowShown) +
                           " the status row's Row field (four digits) shows only the last four");

    LinesNoted pastColumnField;
    LinesNoted pastReach;
    std::uint8_t attribute = layout::kStoredAttribute;
    for (std::uint16_t index = 0; index < lines; ++index) {
        const std::uint32_t lineNumber = firstLineNumber + index;
        const LineReader line(segment, table.lineStart(index), LineEnd::CarriageReturnOrLineFeed);
        const std::uint32_t length = line.length();
        if (length > kLastColumnShown)
            pastColumnField.note(lineNumber, length);
        if (length > static_cast<std::uint32_t>(layout::kColumnOffsetLimit)) {
            // The farthest view to the right draws 80 cells from that offset.
            const LineReader tail(segment, line.address(layout::kColumnOffsetLimit), LineEnd::CarriageReturnOrLineFeed);
            std::uint32_t cells = 0;
            forEachMarkup(tail, [&cells](const Markup& markup) {
                if (markup.kind == Markup::Kind::Shown)
                    ++cells;
            });
            if (cells > layout::kScreenColumns)
                pastReach.note(lineNumber, cells - layout::kScreenColumns);
        }
        bool warned = false;
        forEachMarkup(line, [&](const Markup& markup) {
            if (markup.kind == Markup::Kind::Colour)
                attribute = markup.value;
            if (warned || markup.kind != Markup::Kind::Shown || !isText(markup.value) || !isInvisible(attribute))
                return;
            warned = true;
            warnings.push_back(sourceName + ":" + std::to_string(lineNumber) + ": colour " + colourEscape(attribute) +
                               " writes " + kColourNames[attribute >> 4 & 0x07] + " on " +
                               kColourNames[attribute >> 4 & 0x07] +
                               ", so the text after it cannot be seen; give it two colours that differ");
        });
    }
    if (pastColumnField.count > 0)
        warnings.push_back(sourceName + ":" + std::to_string(pastColumnField.first) + ": the line is " +
                           grouped(pastColumnField.firstValue) + " bytes long; past column " +
                           grouped(kLastColumnShown) +
                           " the status row's Col field (three digits) shows only the "
                           "last three" +
                           pastColumnField.more());
    if (pastReach.count > 0)
        warnings.push_back(sourceName + ":" + std::to_string(pastReach.first) +
                           ": the line runs farther than sideways scrolling reaches (" +
                           grouped(layout::kColumnOffsetLimit) + " bytes to the right, then " +
                           std::to_string(layout::kScreenColumns) + " columns): its last " +
                           grouped(pastReach.firstValue) + " characters are never seen; break it" + pastReach.more());
    return warnings;
}

}  // namespace selfview
