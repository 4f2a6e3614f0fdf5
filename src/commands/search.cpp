// Find, Continue and the bookmark jumps. None of them clamps topLine: the line found goes to the
// top of the window even when most of the window is left blank.
#include "commands/search.h"

#include "commands/commands.h"
#include "image/text_bytes.h"

namespace selfview::commands {
namespace {

constexpr std::uint8_t kPromptEnd = 0x00;

constexpr Address kSearchCount = layout::kSearchBuffer + layout::kLineInputCountOffset;
constexpr Address kSearchText = layout::kSearchBuffer + layout::kLineInputTextOffset;

// Only the 26 ASCII letters fold; a code page 437 letter matches nothing but itself.
std::uint8_t folded(std::uint8_t byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

// Reads a line's bytes one at a time, with the address wrapping as the 8086's SI does.
class LineReader {
public:
    LineReader(const Segment& segment, Address from) : segment_(segment), from_(from) {}

    // The byte `distance` bytes on, or nothing once a whole segment has been read.
    std::optional<std::uint8_t> at(std::uint32_t distance) const
    {
        if (distance >= kLineScanLimit)
            return std::nullopt;
        return segment_.byte(address(distance));
    }
    Address address(std::uint32_t distance) const { return static_cast<Address>(from_ + distance); }

private:
    const Segment& segment_;
    Address from_;
};

bool endsLine(std::optional<std::uint8_t> byte) { return !byte || *byte == kCarriageReturn; }

void moveToFoundLine(DocumentHeader& header, const std::optional<SearchHit>& hit)
{
    if (!hit)
        return;
    header.setTopLine(static_cast<std::int16_t>(hit->line));
    header.setColumnOffset(0);
}

std::uint8_t searchLength(const Segment& segment) { return segment.byte(kSearchCount); }

}  // namespace

std::optional<Address> lineHasText(const Segment& segment, Address from)
{
    const std::uint8_t length = searchLength(segment);
    if (length == 0)
        return std::nullopt;
    const std::uint8_t first = segment.byte(kSearchText);
    const LineReader line(segment, from);
    for (std::uint32_t start = 0;; ++start) {
        const auto byte = line.at(start);
        if (endsLine(byte))
            return std::nullopt;
        if (folded(*byte) != first)
            continue;
        std::uint32_t matched = 1;
        for (; matched < length; ++matched) {
            const auto next = line.at(start + matched);
            // The string would run past the line's end, so no later start can match either.
            if (endsLine(next))
                return std::nullopt;
            if (folded(*next) != segment.byte(static_cast<Address>(kSearchText + matched)))
                break;
        }
        if (matched == length)
            return line.address(start + length);
    }
}

std::optional<Address> lineHasMarker(const Segment& segment, Address from, std::uint8_t digit)
{
    enum class State { Text, AfterTilde, AfterHash };
    const LineReader line(segment, from);
    State state = State::Text;
    for (std::uint32_t distance = 0;; ++distance) {
        const auto byte = line.at(distance);
        if (endsLine(byte))
            return std::nullopt;
        switch (state) {
        case State::Text:
            if (*byte == kTilde)
                state = State::AfterTilde;
            break;
        case State::AfterTilde:
            // "~~" is a literal tilde, and any other escape is passed over.
            state = *byte == kHash ? State::AfterHash : State::Text;
            break;
        case State::AfterHash:
            if (*byte == digit)
                return line.address(distance + 1);
            state = *byte == kTilde ? State::AfterTilde : State::Text;
            break;
        }
    }
}

std::optional<SearchHit> circularSearch(Segment& segment, const LineTest& test, std::int16_t startLine,
                                        std::uint16_t startPosition)
{
    const DocumentHeader header(segment);
    const int lastLine = static_cast<std::int16_t>(header.lineCount()) - 2;
    if (lastLine < 0)
        return std::nullopt;

    auto tryLine = [&](int line, Address from) -> std::optional<SearchHit> {
        if (auto after = test(segment, from))
            return SearchHit{static_cast<std::uint16_t>(line), *after};
        return std::nullopt;
    };

    if (startLine >= 0 && startLine <= lastLine) {
        const LineReader line(segment, header.lineStart(static_cast<std::uint16_t>(startLine)));
        bool endsBefore = false;
        for (std::uint32_t distance = 0; distance < startPosition && !endsBefore; ++distance)
            endsBefore = endsLine(line.at(distance));
        if (!endsBefore) {
            if (auto hit = tryLine(startLine, line.address(startPosition)))
                return hit;
        }
    }
    for (int line = startLine + 1 < 0 ? 0 : startLine + 1; line <= lastLine; ++line) {
        if (auto hit = tryLine(line, header.lineStart(static_cast<std::uint16_t>(line))))
            return hit;
    }
    const int wrapEnd = startLine < lastLine ? startLine : lastLine;
    for (int line = 0; line <= wrapEnd; ++line) {
        if (auto hit = tryLine(line, header.lineStart(static_cast<std::uint16_t>(line))))
            return hit;
    }
    return std::nullopt;
}

ResumePoint find(Machine& machine)
{
    // The prompt starts with a CR, so from where the last redraw left the cursor it covers the
    // status row in the attribute the row already has.
    for (Address address = layout::kSearchPrompt; address < layout::kSearchPrompt + layout::kSearchPromptBytes;
         ++address) {
        const std::uint8_t byte = machine.segment.byte(address);
        if (byte == kPromptEnd)
            break;
        machine.screen.teletype(byte);
    }
    machine.screen.setCursor(layout::kStatusScreenRow, layout::kSearchEntryColumn);
    if (platform::readLineInput(machine.screen, machine.keyboard, machine.segment, layout::kSearchBuffer) ==
        platform::LineEntry::ProgramEnded)
        return ResumePoint::Quit;

    const std::uint8_t length = searchLength(machine.segment);
    // A one-letter search would stop on nearly every line; the entry is kept as typed.
    if (length < 2)
        return ResumePoint::FullRedraw;
    for (std::uint8_t i = 0; i < length; ++i) {
        const auto address = static_cast<Address>(kSearchText + i);
        machine.segment.setByte(address, folded(machine.segment.byte(address)));
    }

    DocumentHeader header(machine.segment);
    moveToFoundLine(header, circularSearch(machine.segment, lineHasText, header.topLine(),
                                           static_cast<std::uint16_t>(header.columnOffset() + 1)));
    return ResumePoint::FullRedraw;
}

ResumePoint continueFind(Machine& machine)
{
    if (searchLength(machine.segment) < 2)
        return ResumePoint::FullRedraw;
    DocumentHeader header(machine.segment);
    moveToFoundLine(header,
                    circularSearch(machine.segment, lineHasText, static_cast<std::int16_t>(header.topLine() + 1), 0));
    return ResumePoint::FullRedraw;
}

ResumePoint jumpToBookmark(Machine& machine, std::uint8_t bookmarkDigit)
{
    DocumentHeader header(machine.segment);
    const LineTest marker = [bookmarkDigit](const Segment& segment, Address from) {
        return lineHasMarker(segment, from, bookmarkDigit);
    };
    const auto hit = circularSearch(machine.segment, marker, header.topLine(),
                                    static_cast<std::uint16_t>(header.columnOffset() + 1));
    if (!hit)
        return ResumePoint::FullRedraw;
    // The view starts at the marker's tilde, which drawLine hides; the offset may pass the
    // sideways limit when the marker sits far along a long line.
    constexpr int kMarkerBytes = 3;
    header.setTopLine(static_cast<std::int16_t>(hit->line));
    header.setColumnOffset(static_cast<std::int16_t>(hit->after - header.lineStart(hit->line) - kMarkerBytes));
    return ResumePoint::FullRedraw;
}

}  // namespace selfview::commands
