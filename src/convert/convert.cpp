/*
 * Turns markup, plain or ANSI text into the markup an image is made from, in stages whose order
 * matters. The SAUCE record comes off first; then the encoding is settled, line ends and controls
 * are read, UTF-8 text is fitted to the code page, and plain text is folded. Last, the kind
 * decides how the markup is made. One view of the text passes from stage to stage, while local
 * strings own the bytes behind it. Warnings gather in the result on the way, and the first stage
 * that fails ends the conversion with its error.
 */
#include "convert/convert.h"

#include <algorithm>
#include <array>

#include "convert/ansi_screen.h"
#include "convert/sauce.h"
#include "image/cp437.h"
#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

// Code page 437 bytes as the UTF-8 a terminal takes. The controls a DOS console acts on stay
// controls; the others are glyphs there (03h is a heart), and so here.
std::string terminalTextOfCp437(std::span<const std::uint8_t> bytes)
{
    std::string out;
    // A guess with room to grow: bytes from 80h up take two or three bytes in UTF-8, as 82h (é)
    // takes two and C4h (─) three.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const std::uint8_t byte : bytes) {
        const bool consoleControl = byte == kBell || byte == kBackspace || byte == kTab || byte == kLineFeed ||
                                    byte == kCarriageReturn || byte == kCtrlZ || byte == kEscape;
        if ((byte < 0x20 && !consoleControl) || byte >= 0x7F)
            cp437::appendUtf8(out, cp437::glyphOf(byte));
        else
            out.push_back(static_cast<char>(byte));
    }
    return out;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The span only views the string, which must outlive it and stay unchanged while it is in use.
std::span<const std::uint8_t> spanOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Steps from character to character and stops at the first byte that does not decode. Empty and
// pure ASCII texts pass, so toMarkup leaves them as UTF-8.
bool isUtf8(std::span<const std::uint8_t> text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto decoded = cp437::decodeUtf8(text, at);
        if (!decoded)
            return false;
        at += decoded->length;
    }
    return true;
}

bool holdsControlSequence(std::span<const std::uint8_t> text)
{
    // Both bytes must stand together: a lone ESC, or ESC with another byte after it, does not
    // count.
    constexpr std::array<std::uint8_t, 2> kIntroducer{kEscape, '['};
    return std::search(text.begin(), text.end(), kIntroducer.begin(), kIntroducer.end()) != text.end();
}

}  // namespace

// Works on bytes, which is sound in UTF-8 too, where a tilde's byte is never part of a longer
// character. "a~b" becomes "a~~b".
std::vector<std::uint8_t> plainAsMarkup(std::span<const std::uint8_t> text)
{
    std::vector<std::uint8_t> out;
    out.reserve(text.size());
    for (const std::uint8_t byte : text) {
        if (byte == kTilde)
            out.push_back(kTilde);
        out.push_back(byte);
    }
    return out;
}

Result<ConvertedText> toMarkup(std::span<const std::uint8_t> source, const ConvertOptions& options)
{
    ConvertedText converted;
    SourceEncoding encoding = options.encoding;
    // Any text may carry a SAUCE record: none of it is text, and its title is the document's.
    const auto split = splitSauce(source);
    // Each stage below points this view at its own output. The strings it views (decoded, read,
    // fitted) are declared at function level, not inside the branches, so that they live as long
    // as the view does.
    std::span<const std::uint8_t> text = split.text;
    const bool sauce = split.record.has_value();
    AnsiOptions ansi;
    ansi.columns = options.columns > 0 ? options.columns : kDefaultAnsiColumns;
    ansi.ice = options.ice;
    ansi.sourceName = options.sourceName;
    if (split.record) {
        if (!split.record->title.empty())
            converted.title = split.record->title;
        // A width the caller gives wins: with 100 given and 160 in the record, the canvas is 100.
        // A record with no width, or one above the limit, leaves the default.
        if (options.columns == 0 && split.record->columns > 0 && split.record->columns <= kMaxAnsiColumns)
            ansi.columns = split.record->columns;
        if (split.record->iceColours && options.kind == InputKind::Ansi) {
            ansi.ice = true;
            converted.warnings.push_back(options.sourceName +
                                         ": its SAUCE record asks for iCE colours, bright backgrounds in place of "
                                         "blinking: made as with --ice");
        }
    }

    // The text in UTF-8 where another encoding is named or marked; code page 437 stays bytes.
    std::string decoded;
    const auto mark = byteOrderMarkOf(text);
    // A named encoding overrules the mark. A UTF-8 mark needs no conversion, so it does not lead
    // into the branch below.
    const bool markedOther = !options.encodingGiven && mark && std::string_view(mark->encoding) != "UTF-8";
    if (!options.iconvEncoding.empty() || markedOther) {
        // The mark's own bytes are left out of the conversion, two of them for UTF-16LE. With a
        // named encoding the whole text is converted.
        auto utf8 = markedOther ? utf8From(text.subspan(mark->length), mark->encoding, options.sourceName)
                                : utf8From(text, options.iconvEncoding, options.sourceName);
        if (!utf8)
            return utf8.error();
        decoded = std::move(*utf8);
        text = spanOf(decoded);
        encoding = SourceEncoding::Utf8;
    } else if (!options.encodingGiven && options.kind == InputKind::Ansi && (sauce || holdsControlSequence(text)) &&
               !isUtf8(text)) {
        // ANSI art was drawn on the PC, in its code page.
        encoding = SourceEncoding::Cp437;
        converted.warnings.push_back(options.sourceName + ": read as code page 437: it is not UTF-8, and " +
                                     (sauce ? "carries a SAUCE record" : "holds terminal sequences") +
                                     "; --encoding names another");
    }
    converted.encoding = encoding;

    // Line ends as the file means them, and in plain text the controls resolved; an ANSI text's
    // CRs and controls are the terminal's.
    std::string read;
    if (options.kind != InputKind::Ansi) {
        auto reading = readText(text, {.controls = options.kind == InputKind::Plain,
                                       .utf8 = encoding == SourceEncoding::Utf8,
                                       .formFeed = options.formFeed,
                                       .sourceName = options.sourceName});
        // The reading ends with this block, so its text is moved out before the view is pointed at
        // it.
        read = std::move(reading.text);
        converted.warnings.insert(converted.warnings.end(), reading.warnings.begin(), reading.warnings.end());
        text = std::span(reinterpret_cast<const std::uint8_t*>(read.data()), read.size());
    }

    std::string fitted;
    if (encoding == SourceEncoding::Utf8) {
        // An ANSI text is substituted once played, cell by cell, so that its columns stay.
        const bool afterPlaying = options.kind == InputKind::Ansi && options.outside == OutsideCharacters::Substitute;
        auto fit = fitToCodePage(text, afterPlaying ? OutsideCharacters::Keep : options.outside, options.sourceName);
        if (!fit)
            return fit.error();
        fitted = std::move(fit->text);
        converted.warnings.insert(converted.warnings.end(), fit->warnings.begin(), fit->warnings.end());
        text = std::span(reinterpret_cast<const std::uint8_t*>(fitted.data()), fitted.size());
    }
    // Folding comes before the tildes are doubled, so "a~b" is measured as three characters and
    // not as the four of "a~~b".
    if (options.kind == InputKind::Plain && options.wrapColumns > 0) {
        std::uint64_t folded = 0;
        // The text passed in may be a view of fitted itself. The folded copy is complete before it
        // replaces the old content, and the view must then be set anew.
        fitted = foldedLines(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                             options.wrapColumns, options.tabStop, folded);
        text = std::span(reinterpret_cast<const std::uint8_t*>(fitted.data()), fitted.size());
        if (folded > 0)
            converted.warnings.push_back(options.sourceName + ": folded " + report::grouped(folded) + " line" +
                                         (folded == 1 ? "" : "s") + " longer than " +
                                         std::to_string(options.wrapColumns) + " cells (--wrap)");
    }

    switch (options.kind) {
    case InputKind::Markup: converted.markup.assign(text.begin(), text.end()); break;
    case InputKind::Plain: converted.markup = plainAsMarkup(text); break;
    case InputKind::Ansi: {
        // The emulator takes UTF-8, so code page bytes are turned into it first; any other text is
        // UTF-8 by now.
        const std::string terminalText = withOverstrikeAsSgr(
            encoding == SourceEncoding::Cp437 ? terminalTextOfCp437(text) : std::string(text.begin(), text.end()));
        auto rendered = renderAnsi(terminalText, ansi);
        if (!rendered)
            return rendered.error();
        if (options.outside == OutsideCharacters::Substitute && encoding == SourceEncoding::Utf8) {
            // This is the substitution put off above. Text read as code page 437 needs none, since
            // its characters came from the code page's own glyphs.
            auto cells = fitCellsToCodePage(rendered->markup, options.sourceName);
            rendered->markup = std::move(cells.text);
            converted.warnings.insert(converted.warnings.end(), cells.warnings.begin(), cells.warnings.end());
        }
        converted.markup = bytesOf(rendered->markup);
        // Replaces the encoding set earlier: even art read as code page 437 was played, and so
        // comes back, as UTF-8.
        converted.encoding = SourceEncoding::Utf8;
        converted.warnings.insert(converted.warnings.end(), rendered->warnings.begin(), rendered->warnings.end());
        break;
    }
    }
    return converted;
}

}  // namespace selfview::convert
