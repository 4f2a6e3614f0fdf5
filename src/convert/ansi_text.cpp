#include "convert/ansi_text.h"

#include <algorithm>

#include "convert/own_strings.h"
#include "convert/sauce.h"
#include "image/cp437.h"
#include "image/layout.h"
#include "image/text_bytes.h"
#include "image/text_model.h"
#include "platform/pc_colours.h"

namespace selfview::convert {
namespace {

// PgDn moves 22 lines and the window shows 23: line 22 closes the first page, opens the second,
// and the second is blanked in the colour the first left.
constexpr std::uint32_t kPageStep = layout::kPageStep;

// The colour the viewer starts in: the text's first escape, else the stored one.
std::uint8_t startingColour(const Segment& segment, const LineTable& table)
{
    const std::uint8_t stored = segment.byte(layout::kCurrentAttribute);
    if (table.textLineCount() == 0)
        return stored;
    const LineReader first(segment, table.lineStart(0), LineEnd::CarriageReturnOrLineFeed);
    const auto markup = markupAt(first, 0);
    return markup && markup->kind == Markup::Kind::Colour ? markup->value : stored;
}

class AnsiWriter {
public:
    void cell(std::uint8_t byte, std::uint8_t attribute)
    {
        if (!coloured_ || attribute != attribute_) {
            out_ += platform::colours::sgrFor(attribute);
            attribute_ = attribute;
            coloured_ = true;
        }
        cp437::appendUtf8(out_, cp437::glyphOf(byte));
    }
    void sequence(const std::string& bytes) { out_ += bytes; }
    void endLine()
    {
        if (coloured_)
            out_ += "\x1b[0m";
        out_ += '\n';
        coloured_ = false;
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    std::uint8_t attribute_ = 0;
    bool coloured_ = false;
};

// The title in code page 437 bytes, as a SAUCE record holds it.
std::string codePageBytesOf(std::string_view title)
{
    std::string bytes;
    for (std::size_t at = 0; at < title.size();) {
        const auto decoded = cp437::decodeUtf8(title, at);
        if (!decoded)
            break;
        if (const auto byte = cp437::byteOf(decoded->character))
            bytes.push_back(static_cast<char>(*byte));
        at += decoded->length;
    }
    return bytes;
}

}  // namespace

std::string ansiTextOf(const Segment& segment, std::string_view title)
{
    const LineTable table(segment);
    std::uint8_t viewerAttribute = startingColour(segment, table);
    std::uint8_t blanking = viewerAttribute;  // of the page being written
    AnsiWriter writer;
    if (viewerAttribute != segment.byte(layout::kCurrentAttribute))
        writer.sequence(windowColourSequence(viewerAttribute));
    std::uint32_t widest = layout::kScreenColumns;
    for (std::uint16_t index = 0; index < table.textLineCount(); ++index) {
        const LineReader line(segment, table.lineStart(index), LineEnd::CarriageReturnOrLineFeed);
        // The line's own colours carry on past the 80th cell, as the view scrolled right shows
        // them; the viewer's colour for the next line is what it read within those 80 cells.
        std::uint8_t attribute = viewerAttribute;
        ColourCarry carry(viewerAttribute);
        forEachMarkup(line, [&](const Markup& markup) {
            carry.take(markup);
            if (markup.kind == Markup::Kind::Colour)
                attribute = markup.value;
            else if (markup.kind == Markup::Kind::Marker && markup.value >= '0' && markup.value <= '9')
                writer.sequence(bookmarkSequence(markup.value - '0'));
            else if (markup.kind == Markup::Kind::Shown)
                writer.cell(markup.value, attribute);
        });
        viewerAttribute = carry.carried();
        std::uint32_t cells = carry.cells();
        widest = std::max(widest, cells);
        // Where the window was blanked in a colour, the row's rest shows it.
        if ((blanking & 0x70) != 0) {
            for (; cells < layout::kScreenColumns; ++cells)
                writer.cell(' ', blanking);
        }
        writer.endLine();
        // The next page is blanked in the colour this one's last row left.
        if (index > 0 && index % kPageStep == 0)
            blanking = viewerAttribute;
    }
    std::string text = writer.take();
    text.push_back(static_cast<char>(kCtrlZ));
    return text +
           sauceRecordOf(codePageBytesOf(title), static_cast<std::uint16_t>(std::min<std::uint32_t>(widest, 0xFFFF)));
}

}  // namespace selfview::convert
