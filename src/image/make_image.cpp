/*
 * Turns a source text into one image file, or into several when it is too large and splitting is
 * allowed. Converter first rewrites the source as stored text, in code page 437 with CR LF line
 * ends and a final Ctrl-Z, and stops at the first character it cannot store. planSplit then
 * measures the result, and layOutPart builds an image from the whole text or from one part of it.
 * Errors end the work at once, while warnings are collected and handed back with the images. The
 * two public makers share makeImages and differ only in whether they allow a split.
 */
#include "image/make_image.h"

#include <algorithm>
#include <memory>

#include "image/cp437.h"
#include "image/image_layout.h"
#include "image/make_warnings.h"
#include "image/markup_reader.h"
#include "image/mz_header.h"
#include "image/report_format.h"
#include "image/split_plan.h"
#include "image/text_bytes.h"
#include "image/text_model.h"

namespace selfview {
namespace {

using cp437::kCarriageReturnGlyph;
using cp437::kLineFeedGlyph;
using report::codePoint;
using report::grouped;
using report::hexByte;

// A character as a message shows it: itself and its code point, or the code point alone for a
// control character (C0, DEL and C1), which a terminal would act on rather than show.
std::string quoted(char32_t character)
{
    const bool control = report::isControlCharacter(character);
    return report::quotedCharacter(character, !control);
}

// Converts one source, once: run() moves the finished text out, so a second call would start from
// spent state. The source bytes and the options are only referred to and must outlive the
// converter. Within a line, line_ and columns_ grow together, one column entry for each stored
// byte, so that a position in the stored line can be traced back to the source.
class Converter {
public:
    Converter(std::span<const std::uint8_t> source, const MakeOptions& options) : source_(source), options_(options) {}

    Result<StoredText> run()
    {
        if (options_.tabStop < 0 || options_.tabStop > kMaxTabStop)
            return Error{std::to_string(options_.tabStop) + ": a tab stop is 0 (keep TAB bytes) to " +
                             std::to_string(kMaxTabStop),
                         ErrorKind::BadTabStop};
        // Only the last byte is looked at, so of two trailing Ctrl-Z bytes one stays in the input.
        std::span<const std::uint8_t> input = source_;
        // A text that came out of a DOS editor often ends with one Ctrl-Z; the image adds its own.
        if (!input.empty() && input.back() == kCtrlZ)
            input = input.first(input.size() - 1);
        std::size_t at = 0;
        // The byte order mark is skipped only in UTF-8 mode and without moving column_, so the
        // first real character is still column 1. In a code page source the same three bytes are
        // ordinary characters.
        const bool utf8 = options_.encoding == SourceEncoding::Utf8;
        if (utf8 && input.size() >= 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF)
            at = 3;  // a byte order mark says UTF-8 and is no part of the text
        while (at < input.size()) {
            // Tabs can make a short text huge: stop as soon as what is stored can never be used.
            if (line_.size() > kDocumentRoomBytes)
                return failure("the line holds more than " + grouped(kDocumentRoomBytes) +
                               " bytes, and no image holds a longer one; break it into lines");
            // The unfinished line is included, so growth is noticed in the middle of a line and
            // not only when it ends.
            if (text_.bytes.size() + line_.size() > kMaxStoredTextBytes)
                return failure("the text grows past " + grouped(kMaxStoredTextBytes) +
                               " bytes here, counting its tabs as the spaces they become; shorten it");
            const std::uint8_t byte = input[at];
            // LF and CR LF both end a line and are both stored as CR LF, so a source may mix them.
            if (byte == kLineFeed) {
                endLine();
                ++at;
                continue;
            }
            // A CR is accepted only with an LF right behind it; one at the very end of the input,
            // or the first of CR CR LF, is refused.
            if (byte == kCarriageReturn) {
                if (at + 1 < input.size() && input[at + 1] == kLineFeed) {
                    endLine();
                    at += 2;
                    continue;
                }
                return failure("a lone CR; lines end with LF or CR LF");
            }
            // One source column however many spaces are stored, which keeps later positions in
            // line with the source. With a tab stop of 0 the TAB goes on to the ordinary character
            // handling below.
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
            // From here bytes and characters part ways: "é" is two source bytes, so at moves by 2,
            // but it is one stored byte and one column.
            const auto decoded = cp437::decodeUtf8(input, at);
            if (!decoded)
                return failure("byte " + hexByte(byte) + " is not UTF-8", ErrorKind::TextNotUtf8);
            const char32_t character = decoded->character;
            // Caught before byteOf, because the code page bytes of these two glyphs are the ones
            // that form a stored line end.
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
        }
        // A last line without a line end still gets its CR LF, while a source that ends in one
        // gains no empty line: "a" and "a" with LF both become "a", CR, LF, 1Ah.
        if (!line_.empty() || column_ > 1)
            endLine();
        // Added even for an empty source, so layOutImage, which refuses an empty text, still gets
        // one byte.
        text_.bytes.push_back(kCtrlZ);
        return std::move(text_);
    }

private:
    Error failure(const std::string& what, ErrorKind kind = ErrorKind::Failed) const
    {
        return Error{options_.sourceName + ":" + std::to_string(lineNumber_) + ":" + std::to_string(column_) + ": " +
                         what,
                     kind};
    }

    // The byte and its column are recorded before the reader sees the byte, since the quirk it
    // reports may lie at this very position and where() looks it up in columns_.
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
        // With a stop of 8, 10 cells give (10 / 8 + 1) * 8 = 16, so six spaces; at exactly 8 cells
        // the target is also 16, so a tab takes at least one cell. The loop asks for the cells
        // again after each space, because a space swallowed by markup adds none. The stored spaces
        // all carry the tab's own column.
        const std::uint32_t target = (reader_.cells() / stop + 1) * stop;
        while (reader_.cells() < target)
            store(' ');
    }

    std::string where(std::uint32_t storedPosition) const
    {
        // A position past the stored bytes, as a quirk found at the line's end may have, falls
        // back to the current source column.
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

    // Moves the finished line into the text. Both warning calls come first, because where() needs
    // this line's columns_ and lineNumber_, which are reset or advanced below. The CR LF goes
    // straight into the text and not through store(), so the markup reader learns of the line's
    // end from its own endLine().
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
    // Line and column both count from 1, as the messages show them.
    std::uint32_t lineNumber_ = 1;
    std::uint32_t column_ = 1;
};

}  // namespace

Result<StoredText> storedTextFromSource(std::span<const std::uint8_t> source, const MakeOptions& options)
{
    return Converter(source, options).run();
}

namespace {

Error tooLarge(const SplitPlan& plan, const MakeOptions& options)
{
    // The number of leading lines that one image could take, given to help the user choose where
    // to cut.
    const std::uint32_t fitting = plan.firstImageLines;
    const auto& parts = plan.parts;
    std::string message = options.sourceName + ": the text is too large for one image: it takes " +
                          grouped(plan.storedBytes) + " bytes in " + grouped(plan.lineCount) +
                          " lines with its line index, and an image holds " + grouped(kDocumentRoomBytes) + ": ";
    // No parts means that no split can help, because a single line outgrows an image. Only the
    // other case is reported as TextTooLarge, so a caller can tell that splitting would work.
    if (parts.empty())
        return Error{message + "one line alone is longer than that; break it into lines"};
    return Error{message + "the first " + grouped(fitting) + (fitting == 1 ? " line fits" : " lines fit") + ", and " +
                     grouped(parts.size()) + " images hold it all",
                 ErrorKind::TextTooLarge};
}

// The phrase and its part number, "(2/3)", shortened where both would not fit the title row.
std::string partTitle(const std::string& phrase, std::size_t part, std::size_t parts)
{
    const std::string number = "(" + std::to_string(part) + "/" + std::to_string(parts) + ")";
    std::string title = phrase;
    // The number is kept whole and the phrase gives way from its end: "(2/3)" and the space before
    // it take 6 bytes, and the phrase keeps what remains. Cutting by bytes splits no character, as
    // a code page 437 character is one byte. If nothing of the phrase is left, the number stands
    // alone.
    while (!title.empty() && title.size() + 1 + number.size() > fixed::kTitlePhraseMaxBytes)
        title.pop_back();
    return title.empty() ? number : title + " " + number;
}

Result<MadeImage> layOutPart(std::span<const std::uint8_t> storedText, const std::string& phrase,
                             const MakeOptions& options, std::span<const std::uint8_t> codeZone,
                             std::uint32_t firstLineNumber)
{
    auto title = titleRowFor(phrase);
    if (!title)
        return Error{title.error().message, ErrorKind::BadTitle};
    // A new segment for each image: layOutImage leaves gaps such as the tail of a short code zone,
    // and a reused segment would show an earlier image's bytes there.
    auto segment = std::make_unique<Segment>();
    auto laidOut = layOutImage(*segment, storedText, ImageParts{codeZone, *title});
    if (!laidOut)
        return Error{options.sourceName + ": " + laidOut.error().message};

    // The warnings are drawn from the laid-out segment, so this has to follow layOutImage.
    // firstLineNumber is the part's first line counted from 1 in the whole text, which lets them
    // name lines of the source.
    MadeImage made{imageFileBytes(*segment), readingWarnings(*segment, options.sourceName, firstLineNumber)};
    // The maker writes no 1Ah into the header's fixed fields; only the sizes can hold one.
    std::string holders;
    // A file of 5,146 bytes is an example: 10 full pages and 26 bytes, and 26 is 1Ah in the
    // last-page field. Several such bytes are joined into one warning.
    for (std::size_t offset = 0; offset < layout::kMzHeaderBytes; ++offset) {
        if (made.fileBytes[offset] != kCtrlZ)
            continue;
        const auto field = mz::fieldAt(offset);
        const std::string where = field ? "field \"" + std::string(field->name) + "\"" : "byte";
        holders += (holders.empty() ? "" : " and the MZ header's ") + where + " holds a 1Ah byte at file offset " +
                   hexByte(static_cast<std::uint8_t>(offset));
    }
    if (!holders.empty())
        made.warnings.push_back(options.sourceName + ": the MZ header's " + holders +
                                ", so a TYPE listing of the image stops inside the header; " +
                                ctrlZFreeAdvice(static_cast<std::uint32_t>(made.fileBytes.size())));
    return made;
}

Result<std::vector<MadeImage>> makeImages(std::span<const std::uint8_t> source, const MakeOptions& options,
                                          std::span<const std::uint8_t> codeZone, bool split)
{
    const std::string& phrase = options.titleBytes;
    // Checked before the conversion, so a bad title is reported without working through the text.
    // layOutPart builds the row again, since a part's title also carries its number.
    if (auto title = titleRowFor(phrase); !title)
        return Error{title.error().message, ErrorKind::BadTitle};
    auto text = storedTextFromSource(source, options);
    if (!text)
        return text.error();

    const SplitPlan plan = planSplit(*text);
    // Holds at least one image when front() is used: the first branch adds one, and the other
    // returns an error when the plan has no parts.
    std::vector<MadeImage> images;
    // The size compared here includes the line index. A text that fits is one image with an
    // unnumbered title, even when a split is allowed.
    if (plan.storedBytes <= kDocumentRoomBytes) {
        auto made = layOutPart(text->bytes, phrase, options, codeZone, 1);
        if (!made)
            return made.error();
        images.push_back(std::move(*made));
    } else {
        const auto& parts = plan.parts;
        if (!split || parts.empty())
            return tooLarge(plan, options);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            auto made = layOutPart(parts[k].storedText, partTitle(phrase, k + 1, parts.size()), options, codeZone,
                                   parts[k].firstLine + 1);
            if (!made)
                return made.error();
            images.push_back(std::move(*made));
        }
    }
    // The converter's warnings belong to the text, not to one part of it.
    images.front().warnings.insert(images.front().warnings.begin(), text->warnings.begin(), text->warnings.end());
    return images;
}

}  // namespace

Result<MadeImage> makeImage(std::span<const std::uint8_t> source, const MakeOptions& options,
                            std::span<const std::uint8_t> codeZone)
{
    auto images = makeImages(source, options, codeZone, false);
    if (!images)
        return images.error();
    // Without a split, makeImages returns either an error or exactly one image, so front() is the
    // whole result.
    return std::move(images->front());
}

// Returns the images in text order; a text that fits one image gives a vector of one.
Result<std::vector<MadeImage>> makeSplitImages(std::span<const std::uint8_t> source, const MakeOptions& options,
                                               std::span<const std::uint8_t> codeZone)
{
    return makeImages(source, options, codeZone, true);
}

}  // namespace selfview
