// The text as both viewers read it, read-only: the LineTable, one bounded reader of a line's
// bytes, and the one reading of the inline markup that the drawer, search, extraction, info and
// the maker's warnings all share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/segment.h"
#include "image/text_bytes.h"

namespace selfview {

// The table of line starts at lineTableAddress: one entry per text line, then the end entry.
class LineTable {
public:
    explicit LineTable(const Segment& segment) : segment_(segment) {}

    // Every entry but the end entry; none when a broken lineCount is 0.
    std::uint16_t textLineCount() const
    {
        const std::uint16_t entries = DocumentHeader(segment_).lineCount();
        return entries == 0 ? 0 : static_cast<std::uint16_t>(entries - 1);
    }
    // Entry `line`: the load address of the line's first byte.
    Address lineStart(std::uint16_t line) const
    {
        return segment_.word(static_cast<Address>(DocumentHeader(segment_).lineTableAddress() + 2 * line));
    }
    // The entry after the last text line, where the final 1Ah sits.
    Address endEntry() const { return lineStart(textLineCount()); }

private:
    const Segment& segment_;
};

// Where a reader stops. Search and the bookmark jump stop only at a CR; the drawer and the
// column skip stop at a CR or an LF, as the DOS viewer's routines do.
enum class LineEnd { CarriageReturn, CarriageReturnOrLineFeed };

constexpr bool endsLine(std::uint8_t byte, LineEnd end)
{
    return byte == kCarriageReturn || (end == LineEnd::CarriageReturnOrLineFeed && byte == kLineFeed);
}

// No line runs further than the segment is long: in a segment without the byte that ends it, a
// reader stops after a whole segment's worth of bytes, so no walk can go round for ever.
inline constexpr std::uint32_t kMaxLineBytes = layout::kSegmentBytes;

// One line's bytes from `from`, with the address wrapping as the 8086's SI does.
class LineReader {
public:
    LineReader(const Segment& segment, Address from, LineEnd end) : segment_(segment), from_(from), end_(end) {}

    // The byte `distance` bytes on, or nothing where it ends the line or lies a whole segment on.
    std::optional<std::uint8_t> at(std::uint32_t distance) const
    {
        if (distance >= kMaxLineBytes)
            return std::nullopt;
        const std::uint8_t byte = rawAt(distance);
        if (endsLine(byte, end_))
            return std::nullopt;
        return byte;
    }
    // The byte there whatever it is: an escape's bytes are taken without asking whether they end the line.
    std::uint8_t rawAt(std::uint32_t distance) const { return segment_.byte(address(distance)); }
    Address address(std::uint32_t distance) const { return static_cast<Address>(from_ + distance); }
    // The bytes before the line's end.
    std::uint32_t length() const
    {
        std::uint32_t distance = 0;
        while (at(distance))
            ++distance;
        return distance;
    }

private:
    const Segment& segment_;
    Address from_;
    LineEnd end_;
};

// The same reading over a line's stored bytes outside any segment, as the maker holds them: the
// line ends where the bytes do, and past them every byte reads as CR.
class StoredLineReader {
public:
    StoredLineReader(std::span<const std::uint8_t> bytes, LineEnd end) : bytes_(bytes), end_(end) {}

    std::optional<std::uint8_t> at(std::uint32_t distance) const
    {
        const std::uint8_t byte = rawAt(distance);
        if (endsLine(byte, end_))
            return std::nullopt;
        return byte;
    }
    std::uint8_t rawAt(std::uint32_t distance) const
    {
        return distance < bytes_.size() ? bytes_[distance] : kCarriageReturn;
    }

private:
    std::span<const std::uint8_t> bytes_;
    LineEnd end_;
};

// One piece of markup as the line drawer reads it.
struct Markup {
    enum class Kind {
        Shown,         // a byte that takes a cell: any byte but "~", a "~" of "~~", a "~" before anything else
        Colour,        // "~hh": the two digits become currentAttribute
        Marker,        // "~#" and the byte after it, whatever that is: nothing shown
        DroppedTilde,  // "~" and one hex digit without a second: the tilde vanishes, the digit is read next
    };
    Kind kind = Kind::Shown;
    std::uint8_t value = 0;   // Shown: the byte; Colour: the attribute; Marker: the byte after "~#"
    std::uint8_t length = 1;  // the stored bytes it takes
};

// The markup that starts with `byte`, given the two bytes after it, whatever they are.
Markup readMarkup(std::uint8_t byte, std::uint8_t next, std::uint8_t afterNext);

// The markup `distance` bytes along the line (a LineReader or a StoredLineReader), or nothing at
// the line's end.
template <class Reader> std::optional<Markup> markupAt(const Reader& line, std::uint32_t distance)
{
    const auto byte = line.at(distance);
    if (!byte)
        return std::nullopt;
    return readMarkup(*byte, line.rawAt(distance + 1), line.rawAt(distance + 2));
}

// Each piece of markup of the line in turn, up to its end, without the drawer's 80-cell cut.
template <class Reader, class Visit> void forEachMarkup(const Reader& line, Visit&& visit)
{
    std::uint32_t distance = 0;
    while (const auto markup = markupAt(line, distance)) {
        visit(*markup);
        distance += markup->length;
    }
}

// The colour the viewer carries out of a line, fed the line's markup in order: the drawer reads
// no further than the 80th cell, so a colour escape after it changes nothing for the next line.
class ColourCarry {
public:
    explicit ColourCarry(std::uint8_t attribute) : carried_(attribute) {}
    void take(const Markup& markup)
    {
        if (markup.kind == Markup::Kind::Shown)
            ++cells_;
        else if (markup.kind == Markup::Kind::Colour && cells_ < layout::kScreenColumns)
            carried_ = markup.value;
    }
    std::uint8_t carried() const { return carried_; }
    // The cells the line takes, past the 80th too.
    std::uint32_t cells() const { return cells_; }

private:
    std::uint8_t carried_;
    std::uint32_t cells_ = 0;
};

// The colour escape "~hh" that sets `attribute`, in upper-case digits.
std::string colourEscape(std::uint8_t attribute);

// A bookmark marker "~#d", d a digit 0 to 9.
struct MarkerFound {
    std::uint32_t tildeDistance = 0;
    std::uint8_t digit = 0;
};

// The first marker from `distance` on, read as the bookmark jump reads the line: as the drawer
// does, except that "~#" before anything but a digit takes only its two bytes, so the byte after
// it is read afresh and "~#~#1" holds marker 1.
template <class Reader> std::optional<MarkerFound> nextMarker(const Reader& line, std::uint32_t distance)
{
    constexpr std::uint32_t kMarkerStartBytes = 2;
    while (const auto markup = markupAt(line, distance)) {
        if (markup->kind != Markup::Kind::Marker) {
            distance += markup->length;
            continue;
        }
        const std::uint8_t digit = markup->value;
        // Like every byte the jump reads, the digit must lie within a segment's worth of the start.
        if (digit >= '0' && digit <= '9' && line.at(distance + kMarkerStartBytes))
            return MarkerFound{distance, digit};
        distance += kMarkerStartBytes;
    }
    return std::nullopt;
}

}  // namespace selfview
