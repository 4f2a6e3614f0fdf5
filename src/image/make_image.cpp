#include "image/make_image.h"

#include <memory>

#include "image/cp437.h"
#include "image/image_layout.h"
#include "image/markup_reader.h"
#include "image/mz_header.h"
#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview {
namespace {

using report::decimal;
using report::hexByte;
using report::hexWord;

// The glyphs of CR and LF would become line ends inside a line.
constexpr char32_t kCarriageReturnGlyph = U'\u266A';
constexpr char32_t kLineFeedGlyph = U'\u25D9';

// Text and table must end this far below the stack top.
constexpr std::uint32_t kDocumentEndLimit = layout::kStackTop - layout::kStackReserveBytes;

std::string codePoint(char32_t character)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

std::string quoted(char32_t character)
{
    std::string text = "'";
    cp437::appendUtf8(text, character);
    return text + "' (" + codePoint(character) + ")";
}

class Converter {
public:
    Converter(std::span<const std::uint8_t> source, const MakeOptions& options) : source_(source), options_(options) {}

    Result<StoredText> run()
    {
        if (options_.tabStop < 0 || options_.tabStop > kMaxTabStop)
            return Error{"--tabs " + std::to_string(options_.tabStop) + ": a tab stop is 0 (keep TAB bytes) to " +
                         std::to_string(kMaxTabStop)};
        std::span<const std::uint8_t> input = source_;
        // A text that came out of a DOS editor often ends with one Ctrl-Z; the image adds its own.
        if (!input.empty() && input.back() == kCtrlZ)
            input = input.first(input.size() - 1);
        std::size_t at = 0;
        const bool utf8 = options_.encoding == SourceEncoding::Utf8;
        if (utf8 && input.size() >= 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF)
            at = 3;  // a byte order mark says UTF-8 and is no part of the text
        while (at < input.size()) {
            const std::uint8_t byte = input[at];
            if (byte == kLineFeed) {
                endLine();
                ++at;
                continue;
            }
            if (byte == kCarriageReturn) {
                if (at + 1 < input.size() && input[at + 1] == kLineFeed) {
                    endLine();
                    at += 2;
                    continue;
                }
                return failure("a lone CR; lines end with LF or CR LF");
            }
            if (byte == kTab && options_.tabStop > 0) {
                expandTab();
                ++at;
                ++column_;
                continue;
            }
            if (!utf8) {
                store(byte);
                ++at;
                ++column_;
                continue;
            }
            const auto decoded = cp437::decodeUtf8(input, at);
            if (!decoded)
                return failure("byte " + hexByte(byte) +
                               " is not UTF-8; save the text as UTF-8 or make it with --encoding cp437");
            const char32_t character = decoded->character;
            if (character == kCarriageReturnGlyph || character == kLineFeedGlyph)
                return failure(quoted(character) + " is the glyph of " +
                               (character == kCarriageReturnGlyph ? "CR (0Dh)" : "LF (0Ah)") +
                               ", which a line cannot hold; remove it");
            const auto stored = cp437::byteOf(character);
            if (!stored)
                return failure(quoted(character) + " has no code page 437 form; replace it");
            store(*stored);
            at += decoded->length;
            ++column_;
            if (text_.bytes.size() > layout::kSegmentBytes)
                break;  // far too large already; the size check reports it
        }
        if (!line_.empty() || column_ > 1)
            endLine();
        text_.bytes.push_back(kCtrlZ);
        return std::move(text_);
    }

private:
    Error failure(const std::string& what) const
    {
        return Error{options_.sourceName + ":" + std::to_string(lineNumber_) + ":" + std::to_string(column_) + ": " +
                     what};
    }

    void store(std::uint8_t byte)
    {
        line_.push_back(byte);
        columns_.push_back(column_);
        noteQuirk(reader_.read(byte));
    }

    // Spaces up to the next stop, counted in the cells the viewer will show: markup takes none.
    void expandTab()
    {
        const auto stop = static_cast<std::uint32_t>(options_.tabStop);
        const std::uint32_t target = (reader_.cells() / stop + 1) * stop;
        while (reader_.cells() < target)
            store(' ');
    }

    std::string where(std::uint32_t storedPosition) const
    {
        const std::uint32_t column = storedPosition < columns_.size() ? columns_[storedPosition] : column_;
        return options_.sourceName + ":" + std::to_string(lineNumber_) + ":" + std::to_string(column) + ": ";
    }

    void noteQuirk(const MarkupStep& step)
    {
        if (step.quirk == MarkupQuirk::VanishingTilde)
            text_.warnings.push_back(where(step.quirkPosition) +
                                     "\"~\" and a single hex digit: the tilde is dropped and the digit shown; write "
                                     "\"~~\" for a tilde or two digits for a colour");
        if (step.quirk == MarkupQuirk::MarkerWithoutDigit)
            text_.warnings.push_back(where(step.quirkPosition) +
                                     "\"~#\" not followed by a digit: it hides the next byte and marks no "
                                     "bookmark; write \"~~#\" for the characters");
    }

    void noteColourOutOfReach()
    {
        if (const auto late = reader_.colourEscapeOutOfReach())
            text_.warnings.push_back(where(*late) +
                                     "a colour escape after the 80th character is never read (the viewer stops "
                                     "there), so the lines below keep the colour before it; move it before the 80th "
                                     "character or to the start of the next line");
    }

    void endLine()
    {
        noteColourOutOfReach();
        noteQuirk(reader_.endLine());
        text_.bytes.insert(text_.bytes.end(), line_.begin(), line_.end());
        text_.bytes.push_back(kCarriageReturn);
        text_.bytes.push_back(kLineFeed);
        ++text_.lineCount;
        line_.clear();
        columns_.clear();
        ++lineNumber_;
        column_ = 1;
    }

    std::span<const std::uint8_t> source_;
    const MakeOptions& options_;
    StoredText text_;
    std::vector<std::uint8_t> line_;
    std::vector<std::uint32_t> columns_;  // source column of each stored byte of the line
    MarkupReader reader_;
    std::uint32_t lineNumber_ = 1;
    std::uint32_t column_ = 1;
};

Result<std::string> titlePhraseBytes(const std::string& phrase)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(phrase.data()), phrase.size());
    std::string out;
    std::size_t character = 1;
    for (std::size_t at = 0; at < bytes.size(); ++character) {
        const auto decoded = cp437::decodeUtf8(bytes, at);
        if (!decoded)
            return Error{"--title: byte " + hexByte(bytes[at]) + " at character " + std::to_string(character) +
                         " is not UTF-8"};
        const auto stored = cp437::byteOf(decoded->character);
        if (!stored)
            return Error{"--title: " + quoted(decoded->character) + " at character " + std::to_string(character) +
                         " has no code page 437 form; replace it"};
        out.push_back(static_cast<char>(*stored));
        at += decoded->length;
    }
    return out;
}

}  // namespace

Result<StoredText> storedTextFromSource(std::span<const std::uint8_t> source, const MakeOptions& options)
{
    return Converter(source, options).run();
}

Result<MadeImage> makeImage(std::span<const std::uint8_t> source, const MakeOptions& options,
                            std::span<const std::uint8_t> codeZone)
{
    auto phrase = titlePhraseBytes(options.title);
    if (!phrase)
        return phrase.error();
    auto title = titleRowFor(*phrase);
    if (!title)
        return Error{"--title: " + title.error().message};
    auto text = storedTextFromSource(source, options);
    if (!text)
        return text.error();

    const std::uint64_t textBytes = text->bytes.size();
    const std::uint64_t tableBytes = 2 * (std::uint64_t{text->lineCount} + 1);
    const std::uint64_t room = kDocumentEndLimit - layout::kText;
    if (textBytes + tableBytes > room)
        return Error{options.sourceName + ": the document is too large: " + decimal(textBytes) + " bytes of text and " +
                     decimal(tableBytes) + " of LineTable make " + decimal(textBytes + tableBytes) + " bytes, " +
                     "and at most " + decimal(room) + " fit (from " + hexWord(layout::kText) +
                     " to 1 KB below the stack top FFFEh); shorten the text"};

    auto segment = std::make_unique<Segment>();
    auto laidOut = layOutImage(*segment, text->bytes, ImageParts{codeZone, *title});
    if (!laidOut)
        return Error{options.sourceName + ": " + laidOut.error().message};

    MadeImage made{imageFileBytes(*segment), std::move(text->warnings)};
    // The maker writes no 1Ah into the header's fixed fields; only the sizes can hold one.
    for (std::size_t offset = 0; offset < layout::kMzHeaderBytes; ++offset) {
        if (made.fileBytes[offset] != kCtrlZ)
            continue;
        const auto field = mz::fieldAt(offset);
        const std::string where = field ? "field \"" + std::string(field->name) + "\"" : "byte";
        made.warnings.push_back(options.sourceName + ": the MZ header's " + where +
                                " holds a 1Ah byte at file offset " + hexByte(static_cast<std::uint8_t>(offset)) +
                                ", so a TYPE listing of the image stops inside the header; a text a few bytes "
                                "longer or shorter avoids it");
    }
    return made;
}

}  // namespace selfview
