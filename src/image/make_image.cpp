#include "image/make_image.h"

#include <algorithm>
#include <memory>

#include "image/cp437.h"
#include "image/image_layout.h"
#include "image/make_warnings.h"
#include "image/markup_reader.h"
#include "image/mz_header.h"
#include "image/report_format.h"
#include "image/text_bytes.h"
#include "image/text_model.h"

namespace selfview {
namespace {

using report::codePoint;
using report::grouped;
using report::hexByte;

// The glyphs of CR and LF would become line ends inside a line.
constexpr char32_t kCarriageReturnGlyph = U'\u266A';
constexpr char32_t kLineFeedGlyph = U'\u25D9';

// Text and table must end this far below the stack top.
constexpr std::uint32_t kDocumentEndLimit = layout::kStackTop - layout::kStackReserveBytes;

// Text and table together, from 09C4h up to the reserve below the stack.
constexpr std::uint64_t kDocumentRoomBytes = kDocumentEndLimit - layout::kText;

bool headerHoldsCtrlZ(std::uint64_t fileBytes)
{
    const auto header = mzHeaderFor(static_cast<std::uint32_t>(fileBytes));
    return std::ranges::find(header, kCtrlZ) != header.end();
}

// How many characters more, and how many fewer, make a file whose MZ header holds no 1Ah: the
// page count alone keeps one for 512 sizes in a row. 0 where no such size is within the image's room.
struct CtrlZFreeDistances {
    std::uint32_t more = 0;
    std::uint32_t fewer = 0;
};

CtrlZFreeDistances ctrlZFreeDistances(std::uint32_t fileBytes)
{
    // The smallest image holds one empty line; the largest ends where the document's room does.
    constexpr std::uint32_t kSmallest = layout::fileOffset(layout::kText) + 2 + 1 + 2 * 2;
    constexpr std::uint32_t kLargest = layout::fileOffset(static_cast<layout::Address>(kDocumentEndLimit));
    CtrlZFreeDistances distances;
    for (std::uint32_t size = fileBytes + 1; size <= kLargest && distances.more == 0; ++size) {
        if (!headerHoldsCtrlZ(size))
            distances.more = size - fileBytes;
    }
    for (std::uint32_t size = fileBytes - 1; size >= kSmallest && size < fileBytes && distances.fewer == 0; --size) {
        if (!headerHoldsCtrlZ(size))
            distances.fewer = fileBytes - size;
    }
    return distances;
}

std::string ctrlZFreeAdvice(std::uint32_t fileBytes)
{
    const auto distances = ctrlZFreeDistances(fileBytes);
    auto characters = [](std::uint32_t count) { return grouped(count) + (count == 1 ? " character" : " characters"); };
    if (distances.more != 0 && distances.fewer != 0)
        return "add " + characters(distances.more) + " to a line, or take " + characters(distances.fewer) +
               " away, to avoid it";
    if (distances.more != 0)
        return "add " + characters(distances.more) + " to a line to avoid it";
    if (distances.fewer != 0)
        return "take " + characters(distances.fewer) + " away from a line to avoid it";
    return "no text of a size near it avoids it";
}

// A character as a message shows it: itself and its code point, or the code point alone for a
// control character (C0, DEL and C1), which a terminal would act on rather than show.
std::string quoted(char32_t character)
{
    const bool control = report::isControlCharacter(character);
    return report::quotedCharacter(character, !control);
}

class Converter {
public:
    Converter(std::span<const std::uint8_t> source, const MakeOptions& options) : source_(source), options_(options) {}

    Result<StoredText> run()
    {
        if (options_.tabStop < 0 || options_.tabStop > kMaxTabStop)
            return Error{std::to_string(options_.tabStop) + ": a tab stop is 0 (keep TAB bytes) to " +
                             std::to_string(kMaxTabStop),
                         ErrorKind::BadTabStop};
        std::span<const std::uint8_t> input = source_;
        // A text that came out of a DOS editor often ends with one Ctrl-Z; the image adds its own.
        if (!input.empty() && input.back() == kCtrlZ)
            input = input.first(input.size() - 1);
        std::size_t at = 0;
        const bool utf8 = options_.encoding == SourceEncoding::Utf8;
        if (utf8 && input.size() >= 3 && input[0] == 0xEF && input[1] == 0xBB && input[2] == 0xBF)
            at = 3;  // a byte order mark says UTF-8 and is no part of the text
        while (at < input.size()) {
            // Tabs can make a short text huge: stop as soon as what is stored can never be used.
            if (line_.size() > kDocumentRoomBytes)
                return failure("the line holds more than " + grouped(kDocumentRoomBytes) +
                               " bytes, and no image holds a longer one; break it into lines");
            if (text_.bytes.size() + line_.size() > kMaxStoredTextBytes)
                return failure("the text grows past " + grouped(kMaxStoredTextBytes) +
                               " bytes here, counting its tabs as the spaces they become; shorten it");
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
                return failure("byte " + hexByte(byte) + " is not UTF-8", ErrorKind::TextNotUtf8);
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
        }
        if (!line_.empty() || column_ > 1)
            endLine();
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
            return Error{"byte " + hexByte(bytes[at]) + " at character " + std::to_string(character) + " is not UTF-8",
                         ErrorKind::BadTitle};
        const auto stored = cp437::byteOf(decoded->character);
        if (!stored)
            return Error{quoted(decoded->character) + " at character " + std::to_string(character) +
                             " has no code page 437 form; replace it",
                         ErrorKind::BadTitle};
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

namespace {

// Where each stored line starts; the last entry is where the final 1Ah lies.
std::vector<std::uint32_t> lineStartsOf(const StoredText& text)
{
    std::vector<std::uint32_t> starts{0};
    for (std::uint32_t at = 0; at + 1 < text.bytes.size(); ++at) {
        if (text.bytes[at] == kCarriageReturn && text.bytes[at + 1] == kLineFeed)
            starts.push_back(at + 2);
    }
    return starts;
}

// A part of the stored text: lines [first, end), and the colour escape that carries the colour
// in force into it.
struct Part {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    std::vector<std::uint8_t> carriedColour;
};

class PartPlanner {
public:
    explicit PartPlanner(const StoredText& text) : text_(text), starts_(lineStartsOf(text)) {}

    std::uint32_t lineCount() const { return static_cast<std::uint32_t>(starts_.size() - 1); }
    std::uint64_t storedBytes() const { return text_.bytes.size() + 2 * (std::uint64_t{lineCount()} + 1); }

    // How many lines from `first` one image holds after `prefixBytes` of carried colour.
    std::uint32_t linesThatFit(std::uint32_t first, std::size_t prefixBytes) const
    {
        auto bytesFor = [&](std::uint32_t lines) {
            return std::uint64_t{starts_[first + lines]} - starts_[first] + prefixBytes + 1 +
                   2 * (std::uint64_t{lines} + 1);
        };
        std::uint32_t low = 0;
        std::uint32_t high = lineCount() - first;
        while (low < high) {
            const std::uint32_t middle = (low + high + 1) / 2;
            if (bytesFor(middle) <= kDocumentRoomBytes)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    }

    // Parts that each fit one image, cut at line ends: at a bookmark or after a blank line where
    // one is near the last line that fits. Nothing if a single line is too long for an image.
    std::vector<Part> plan() const
    {
        std::vector<Part> parts;
        std::uint8_t attribute = kDefaultAttribute;
        std::uint32_t first = 0;
        do {
            Part part{first, first, {}};
            if (attribute != kDefaultAttribute && !startsWithColour(first))
                part.carriedColour = colourEscapeBytes(attribute);
            const std::uint32_t fitting = linesThatFit(first, part.carriedColour.size());
            if (fitting == 0 && first < lineCount())
                return {};
            part.end = first + fitting == lineCount() ? lineCount() : cutNear(first, first + fitting);
            // A size whose header holds a 1Ah would stop a TYPE listing there: a line less avoids it.
            if (part.end < lineCount() && part.end > first + 1 && headerHoldsCtrlZ(part))
                --part.end;
            for (std::uint32_t line = first; line < part.end; ++line)
                attribute = attributeAfter(line, attribute);
            first = part.end;
            parts.push_back(std::move(part));
        } while (first < lineCount());
        return parts;
    }

    std::vector<std::uint8_t> textOf(const Part& part) const
    {
        std::vector<std::uint8_t> bytes = part.carriedColour;
        bytes.insert(bytes.end(), text_.bytes.begin() + starts_[part.first], text_.bytes.begin() + starts_[part.end]);
        bytes.push_back(kCtrlZ);
        return bytes;
    }

private:
    static constexpr std::uint8_t kDefaultAttribute = layout::kStoredAttribute;

    std::span<const std::uint8_t> line(std::uint32_t index) const
    {
        return std::span(text_.bytes).subspan(starts_[index], starts_[index + 1] - starts_[index] - 2);
    }

    StoredLineReader drawnLine(std::uint32_t index) const
    {
        return StoredLineReader(line(index), LineEnd::CarriageReturnOrLineFeed);
    }

    // The colour the viewer has after drawing the line, paging down.
    std::uint8_t attributeAfter(std::uint32_t index, std::uint8_t attribute) const
    {
        ColourCarry carry(attribute);
        forEachMarkup(drawnLine(index), [&](const Markup& markup) { carry.take(markup); });
        return carry.carried();
    }

    bool startsWithColour(std::uint32_t index) const
    {
        const auto bytes = line(index);
        return bytes.size() >= 3 && readMarkup(bytes[0], bytes[1], bytes[2]).kind == Markup::Kind::Colour;
    }

    bool isBlank(std::uint32_t index) const
    {
        bool blank = true;
        forEachMarkup(drawnLine(index), [&](const Markup& markup) {
            blank = blank && (markup.kind != Markup::Kind::Shown || markup.value == ' ');
        });
        return blank;
    }

    // A marker the bookmark jump would find.
    bool holdsBookmark(std::uint32_t index) const
    {
        return nextMarker(StoredLineReader(line(index), LineEnd::CarriageReturn), 0).has_value();
    }

    // The line to start the next part with: `limit` itself, or the nearest line before it that
    // holds a bookmark or follows a blank line, within the last eighth of the part.
    std::uint32_t cutNear(std::uint32_t first, std::uint32_t limit) const
    {
        const std::uint32_t reach = std::min<std::uint32_t>((limit - first) / 8, 200);
        for (std::uint32_t cut = limit; cut > first + 1 && cut + reach >= limit; --cut) {
            if (holdsBookmark(cut) || isBlank(cut - 1))
                return cut;
        }
        return limit;
    }

    bool headerHoldsCtrlZ(const Part& part) const
    {
        const std::uint64_t textBytes = part.carriedColour.size() + starts_[part.end] - starts_[part.first] + 1;
        return selfview::headerHoldsCtrlZ(layout::fileOffset(layout::kText) + textBytes +
                                          2 * (std::uint64_t{part.end - part.first} + 1));
    }

    static std::vector<std::uint8_t> colourEscapeBytes(std::uint8_t attribute)
    {
        const std::string escape = colourEscape(attribute);
        return {escape.begin(), escape.end()};
    }

    const StoredText& text_;
    std::vector<std::uint32_t> starts_;
};

Error tooLarge(const PartPlanner& planner, const MakeOptions& options)
{
    const std::uint32_t fitting = planner.linesThatFit(0, 0);
    const auto parts = planner.plan();
    std::string message = options.sourceName + ": the text is too large for one image: it takes " +
                          grouped(planner.storedBytes()) + " bytes in " + grouped(planner.lineCount()) +
                          " lines with its line index, and an image holds " + grouped(kDocumentRoomBytes) + ": ";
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
    auto segment = std::make_unique<Segment>();
    auto laidOut = layOutImage(*segment, storedText, ImageParts{codeZone, *title});
    if (!laidOut)
        return Error{options.sourceName + ": " + laidOut.error().message};

    MadeImage made{imageFileBytes(*segment), readingWarnings(*segment, options.sourceName, firstLineNumber)};
    // The maker writes no 1Ah into the header's fixed fields; only the sizes can hold one.
    std::string holders;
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
    auto phrase = titlePhraseBytes(options.title);
    if (!phrase)
        return phrase.error();
    if (auto title = titleRowFor(*phrase); !title)
        return Error{title.error().message, ErrorKind::BadTitle};
    auto text = storedTextFromSource(source, options);
    if (!text)
        return text.error();

    const PartPlanner planner(*text);
    std::vector<MadeImage> images;
    if (planner.storedBytes() <= kDocumentRoomBytes) {
        auto made = layOutPart(text->bytes, *phrase, options, codeZone, 1);
        if (!made)
            return made.error();
        images.push_back(std::move(*made));
    } else {
        const auto parts = planner.plan();
        if (!split || parts.empty())
            return tooLarge(planner, options);
        for (std::size_t k = 0; k < parts.size(); ++k) {
            auto made = layOutPart(planner.textOf(parts[k]), partTitle(*phrase, k + 1, parts.size()), options, codeZone,
                                   parts[k].first + 1);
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
    return std::move(images->front());
}

Result<std::vector<MadeImage>> makeSplitImages(std::span<const std::uint8_t> source, const MakeOptions& options,
                                               std::span<const std::uint8_t> codeZone)
{
    return makeImages(source, options, codeZone, true);
}

}  // namespace selfview
