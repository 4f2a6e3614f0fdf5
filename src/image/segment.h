// The 64 KB segment an image runs in, and the views of the document that live inside it.
// Every address is a uint16_t, so no record, however broken, can point outside the segment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "image/layout.h"

namespace selfview {

using layout::Address;

class Segment {
public:
    std::uint8_t byte(Address address) const { return bytes_[address]; }
    void setByte(Address address, std::uint8_t value) { bytes_[address] = value; }

    // Little-endian words; a word at FFFFh wraps to 0000h for its high byte, as on the 8086.
    std::uint16_t word(Address address) const
    {
        return static_cast<std::uint16_t>(bytes_[address] | bytes_[static_cast<Address>(address + 1)] << 8);
    }
    void setWord(Address address, std::uint16_t value)
    {
        bytes_[address] = static_cast<std::uint8_t>(value);
        bytes_[static_cast<Address>(address + 1)] = static_cast<std::uint8_t>(value >> 8);
    }

    // The bytes from `address` up to the segment's end, at most `count` of them.
    std::span<const std::uint8_t> bytesAt(Address address, std::uint32_t count) const;
    std::span<std::uint8_t> bytesAt(Address address, std::uint32_t count);

    // The whole segment, for the emulator, which maps it as the machine's memory.
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }

private:
    alignas(4096) std::array<std::uint8_t, layout::kSegmentBytes> bytes_{};
};

// The six words at 09B8h, read-only: the view state (topLine, columnOffset, drawRow), which
// changes while the viewer runs, and the document's textLength, lineCount and lineTableAddress.
class DocumentHeader {
public:
    explicit DocumentHeader(const Segment& segment) : segment_(segment) {}

    std::int16_t topLine() const { return static_cast<std::int16_t>(segment_.word(layout::kTopLine)); }
    std::int16_t columnOffset() const { return static_cast<std::int16_t>(segment_.word(layout::kColumnOffset)); }
    std::uint8_t drawRow() const { return segment_.byte(layout::kDrawRow); }

    std::uint16_t textLength() const { return segment_.word(layout::kTextLength); }
    std::uint16_t lineCount() const { return segment_.word(layout::kLineCount); }
    Address lineTableAddress() const { return segment_.word(layout::kLineTableAddress); }

private:
    const Segment& segment_;
};

// The same header over a writable segment, for the three words the viewer moves.
class ViewState : public DocumentHeader {
public:
    explicit ViewState(Segment& segment) : DocumentHeader(segment), segment_(segment) {}

    void setTopLine(std::int16_t value) { segment_.setWord(layout::kTopLine, static_cast<std::uint16_t>(value)); }
    void setColumnOffset(std::int16_t value)
    {
        segment_.setWord(layout::kColumnOffset, static_cast<std::uint16_t>(value));
    }
    void setDrawRow(std::uint8_t row) { segment_.setWord(layout::kDrawRow, row); }

private:
    Segment& segment_;
};

// The image's KeyTable, read as both viewers read it: searched from its first entry, so where two
// entries hold one scan code the earlier one is the key's, and the later one is never chosen.
class KeyTable {
public:
    explicit KeyTable(const Segment& segment) : segment_(segment) {}

    std::optional<std::uint8_t> positionOf(std::uint8_t scanCode) const
    {
        for (std::uint8_t position = 0; position < layout::kKeyTableBytes; ++position) {
            if (segment_.byte(static_cast<Address>(layout::kKeyTable + position)) == scanCode)
                return position;
        }
        return std::nullopt;
    }

private:
    const Segment& segment_;
};

}  // namespace selfview
