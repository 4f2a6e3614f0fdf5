// Find, Continue and the bookmark jumps. None of them clamps topLine: the line found goes to the
// top of the window even when most of the window is left blank.
#include "commands/search.h"

#include "commands/commands.h"
#include "image/text_bytes.h"
#include "image/text_model.h"

namespace selfview::commands {
namespace {

constexpr std::uint8_t kPromptEnd = 0x00;

// Both addresses lie inside the segment, so the entry outlives the command: find leaves its folded
// text here and continueFind searches for it again.
constexpr Address kSearchCount = layout::kSearchBuffer + layout::kLineInputCountOffset;
constexpr Address kSearchText = layout::kSearchBuffer + layout::kLineInputTextOffset;

LineReader lineFrom(const Segment& segment, Address from) { return LineReader(segment, from, LineEnd::CarriageReturn); }

// Without a hit both view words stay as they were, so the redraw shows the same page. A hit sets
// the column to 0 because the match may lie anywhere in its line.
void moveToFoundLine(ViewState& view, const std::optional<SearchHit>& hit)
{
    if (!hit)
        return;
    view.setTopLine(static_cast<std::int16_t>(hit->line));
    view.setColumnOffset(0);
}

std::uint8_t searchLength(const Segment& segment) { return segment.byte(kSearchCount); }

}  // namespace

std::uint8_t foldCase(std::uint8_t byte)
{
    return byte >= 'a' && byte <= 'z' ? static_cast<std::uint8_t>(byte - 'a' + 'A') : byte;
}

// The first byte picks a candidate start and the inner loop compares the rest. With AB in the
// buffer and the line "xaab", start 1 fails at its second byte, start 2 matches, and the address
// of byte 4 is returned.
std::optional<Address> lineHasText(const Segment& segment, Address from)
{
    const std::uint8_t length = searchLength(segment);
    if (length == 0)
        return std::nullopt;
    const std::uint8_t first = segment.byte(kSearchText);
    const LineReader line = lineFrom(segment, from);
    for (std::uint32_t start = 0;; ++start) {
        const auto byte = line.at(start);
        if (!byte)
            return std::nullopt;
        if (foldCase(*byte) != first)
            continue;
        std::uint32_t matched = 1;
        for (; matched < length; ++matched) {
            const auto next = line.at(start + matched);
            // The string would run past the line's end, so no later start can match either.
            if (!next)
                return std::nullopt;
            if (foldCase(*next) != segment.byte(static_cast<Address>(kSearchText + matched)))
                break;
        }
        if (matched == length)
            return line.address(start + length);
    }
}

// Each step goes on after the whole marker just read, whatever its digit. The address returned is
// past the marker, and jumpToBookmark counts back from it.
std::optional<Address> lineHasMarker(const Segment& segment, Address from, std::uint8_t digit)
{
    const LineReader line = lineFrom(segment, from);
    for (auto marker = nextMarker(line, 0); marker; marker = nextMarker(line, marker->tildeDistance + kMarkerBytes)) {
        if (marker->digit == digit)
            return line.address(marker->tildeDistance + kMarkerBytes);
    }
    return std::nullopt;
}

std::optional<SearchHit> circularSearch(const Segment& segment, const LineTest& test, std::int16_t startLine,
                                        std::uint16_t startPosition)
{
    const LineTable table(segment);
    // The count includes the end entry, so a count of 10 makes 8 the last line tested. A count
    // below 2, or one that is negative when read signed, finds nothing.
    const int lastLine = static_cast<std::int16_t>(DocumentHeader(segment).lineCount()) - 2;
    if (lastLine < 0)
        return std::nullopt;

    auto tryLine = [&](int line, Address from) -> std::optional<SearchHit> {
        if (auto after = test(segment, from))
            return SearchHit{static_cast<std::uint16_t>(line), *after};
        return std::nullopt;
    };

    // A start outside the text skips this step. continueFind gets here with lastLine + 1 when the
    // last line is on top, and the search then goes straight to the wrap.
    if (startLine >= 0 && startLine <= lastLine) {
        const LineReader line = lineFrom(segment, table.lineStart(static_cast<std::uint16_t>(startLine)));
        bool endsBefore = false;
        // Each byte before startPosition must exist, or the address taken below would lie beyond
        // this line's CR and the test would read another line's text as this one's. In the line
        // "ab", position 2 is still accepted and position 3 is not.
        for (std::uint32_t distance = 0; distance < startPosition && !endsBefore; ++distance)
            endsBefore = !line.at(distance);
        if (!endsBefore) {
            if (auto hit = tryLine(startLine, line.address(startPosition)))
                return hit;
        }
    }
    for (int line = startLine + 1 < 0 ? 0 : startLine + 1; line <= lastLine; ++line) {
        if (auto hit = tryLine(line, table.lineStart(static_cast<std::uint16_t>(line))))
            return hit;
    }
    const int wrapEnd = startLine < lastLine ? startLine : lastLine;
    for (int line = 0; line <= wrapEnd; ++line) {
        if (auto hit = tryLine(line, table.lineStart(static_cast<std::uint16_t>(line))))
            return hit;
    }
    return std::nullopt;
}

// The search begins one byte right of the view's left edge in the top line. With column offset 0,
// a match at byte 0 of that line is found only after every other line has failed.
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
    // The entry column is set outright, so typing starts at the same place however far the prompt
    // moved the cursor.
    machine.screen.setCursor(layout::kStatusScreenRow, layout::kSearchEntryColumn);
    if (platform::readLineInput(machine.screen, machine.keyboard, machine.segment, layout::kSearchBuffer) ==
        platform::LineEntry::ProgramEnded)
        return ResumePoint::Quit;

    const std::uint8_t length = searchLength(machine.segment);
    // A one-letter search would stop on nearly every line; the entry is kept as typed.
    if (length < kShortestEntry)
        return ResumePoint::FullRedraw;
    // Folding in the buffer itself is what lineHasText relies on, since it folds only the line's
    // bytes. It also leaves the entry ready for continueFind.
    for (std::uint8_t i = 0; i < length; ++i) {
        const auto address = static_cast<Address>(kSearchText + i);
        machine.segment.setByte(address, foldCase(machine.segment.byte(address)));
    }

    ViewState view(machine.segment);
    moveToFoundLine(view, circularSearch(machine.segment, lineHasText, view.topLine(),
                                         static_cast<std::uint16_t>(view.columnOffset() + 1)));
    return ResumePoint::FullRedraw;
}

ResumePoint continueFind(Machine& machine)
{
    if (searchLength(machine.segment) < kShortestEntry)
        return ResumePoint::FullRedraw;
    ViewState view(machine.segment);
    moveToFoundLine(view,
                    circularSearch(machine.segment, lineHasText, static_cast<std::int16_t>(view.topLine() + 1), 0));
    return ResumePoint::FullRedraw;
}

ResumePoint jumpToBookmark(Machine& machine, std::uint8_t bookmarkDigit)
{
    ViewState view(machine.segment);
    const LineTest marker = [bookmarkDigit](const Segment& segment, Address from) {
        return lineHasMarker(segment, from, bookmarkDigit);
    };
    // After a jump the column offset is at the marker's tilde, so starting one byte further passes
    // that marker. The same key pressed again goes to the next marker with its digit, on this line
    // or a later one.
    const auto hit =
        circularSearch(machine.segment, marker, view.topLine(), static_cast<std::uint16_t>(view.columnOffset() + 1));
    if (!hit)
        return ResumePoint::FullRedraw;
    // The view starts at the marker's tilde, which drawLine hides; the offset may pass the
    // sideways limit when the marker sits far along a long line.
    view.setTopLine(static_cast<std::int16_t>(hit->line));
    // The address after the match, less the line's start and the marker's own length, is the
    // tilde's distance. A marker that begins at byte 90 gives offset 90.
    view.setColumnOffset(
        static_cast<std::int16_t>(hit->after - LineTable(machine.segment).lineStart(hit->line) - kMarkerBytes));
    return ResumePoint::FullRedraw;
}

}  // namespace selfview::commands
