#include "image/extract.h"

#include "image/cp437.h"
#include "image/text_bytes.h"
#include "image/text_model.h"

namespace selfview {
namespace {

std::string storedText(const Segment& segment)
{
    const auto bytes = segment.bytesAt(layout::kText, DocumentHeader(segment).textLength());
    return {bytes.begin(), bytes.end()};
}

// Each byte as the glyph the screen shows, except the CR LF line ends, which become LF, and the
// final 1Ah, which the maker adds again. NUL gets a visible symbol so it survives an editor.
std::string sourceText(const Segment& segment)
{
    const std::string stored = storedText(segment);
    std::size_t length = stored.size();
    const bool endsAfterLine = length == 1 || (length >= 3 && stored.compare(length - 3, 2, "\r\n") == 0);
    if (length > 0 && static_cast<std::uint8_t>(stored[length - 1]) == kCtrlZ && endsAfterLine)
        --length;
    std::string out;
    out.reserve(length + length / 2);
    for (std::size_t at = 0; at < length; ++at) {
        const auto byte = static_cast<std::uint8_t>(stored[at]);
        if (byte == kCarriageReturn && at + 1 < length && static_cast<std::uint8_t>(stored[at + 1]) == kLineFeed) {
            out.push_back('\n');
            ++at;
            continue;
        }
        cp437::appendUtf8(out, byte == 0 ? cp437::kNulSymbol : cp437::glyphOf(byte));
    }
    return out;
}

// Every text line from its LineTable entry, read as the line drawer reads it but without the
// 80-cell cut.
std::string plainText(const Segment& segment)
{
    std::string out;
    const LineTable table(segment);
    for (std::uint16_t line = 0; line < table.textLineCount(); ++line) {
        forEachMarkup(LineReader(segment, table.lineStart(line), LineEnd::CarriageReturnOrLineFeed),
                      [&out](const Markup& markup) {
                          if (markup.kind == Markup::Kind::Shown)
                              cp437::appendUtf8(out, cp437::glyphOf(markup.value));
                      });
        out.push_back('\n');
    }
    return out;
}

}  // namespace

std::string extractText(const Segment& segment, TextFormat format)
{
    switch (format) {
    case TextFormat::Stored: return storedText(segment);
    case TextFormat::Source: return sourceText(segment);
    case TextFormat::Plain: return plainText(segment);
    }
    return {};
}

}  // namespace selfview
