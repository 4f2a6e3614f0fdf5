#include "convert/convert.h"

#include "convert/ansi_screen.h"
#include "convert/sauce.h"
#include "image/cp437.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

// Code page 437 bytes as the UTF-8 a terminal takes. The controls a DOS console acts on stay
// controls; the others are glyphs there (03h is a heart), and so here.
std::string terminalTextOfCp437(std::span<const std::uint8_t> bytes)
{
    std::string out;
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

}  // namespace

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
    converted.encoding = options.encoding;
    std::span<const std::uint8_t> text = source;
    int columns = options.columns > 0 ? options.columns : kDefaultAnsiColumns;
    if (options.kind == InputKind::Ansi) {
        const auto split = splitSauce(source);
        text = split.text;
        if (split.record) {
            if (!split.record->title.empty())
                converted.title = split.record->title;
            if (options.columns == 0 && split.record->columns > 0 && split.record->columns <= kMaxAnsiColumns)
                columns = split.record->columns;
        }
    }

    std::string fitted;
    if (options.encoding == SourceEncoding::Utf8) {
        auto fit = fitToCodePage(text, options.outside, options.sourceName);
        if (!fit)
            return fit.error();
        fitted = std::move(fit->text);
        converted.warnings = std::move(fit->warnings);
        text = std::span(reinterpret_cast<const std::uint8_t*>(fitted.data()), fitted.size());
    }

    switch (options.kind) {
    case InputKind::Markup: converted.markup.assign(text.begin(), text.end()); break;
    case InputKind::Plain: converted.markup = plainAsMarkup(text); break;
    case InputKind::Ansi: {
        const std::string terminalText = options.encoding == SourceEncoding::Cp437
                                             ? terminalTextOfCp437(text)
                                             : std::string(text.begin(), text.end());
        auto rendered = renderAnsi(terminalText, columns);
        converted.markup = bytesOf(rendered.markup);
        converted.encoding = SourceEncoding::Utf8;
        for (auto& warning : rendered.warnings)
            converted.warnings.push_back(options.sourceName + ": " + warning);
        break;
    }
    }
    return converted;
}

}  // namespace selfview::convert
