// The MZ header DOS reads to load and start the image: every field's offset and name, written down
// once for the maker that writes it, the checker and info that read it, and make's warnings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image/layout.h"

namespace selfview::mz {

inline constexpr std::uint32_t kPageBytes = 512;
inline constexpr std::uint32_t kParagraphBytes = 16;

// Field offsets from the file's start; each field is a little-endian word.
inline constexpr std::size_t kSignature = 0x00;  // "MZ"
inline constexpr std::size_t kLastPageBytes = 0x02;
inline constexpr std::size_t kPageCount = 0x04;
inline constexpr std::size_t kRelocationCount = 0x06;
inline constexpr std::size_t kHeaderParagraphs = 0x08;
inline constexpr std::size_t kMinExtraParagraphs = 0x0A;
inline constexpr std::size_t kMaxExtraParagraphs = 0x0C;
inline constexpr std::size_t kInitialSs = 0x0E;
inline constexpr std::size_t kInitialSp = 0x10;
inline constexpr std::size_t kChecksum = 0x12;
inline constexpr std::size_t kInitialIp = 0x14;
inline constexpr std::size_t kInitialCs = 0x16;
inline constexpr std::size_t kRelocationTableOffset = 0x18;
inline constexpr std::size_t kOverlayNumber = 0x1A;

struct Field {
    std::size_t offset;
    std::string_view name;
    bool followsFileSize;  // a size field: it changes with the file's length
};

// The fields DOS uses to load and start the image; the checksum and the relocation table's
// offset are not read for a file without relocations.
inline constexpr Field kLoadFields[] = {
    {kLastPageBytes, "bytes in the last page", true},
    {kPageCount, "512-byte pages", true},
    {kRelocationCount, "relocation entries", false},
    {kHeaderParagraphs, "header paragraphs", false},
    {kMinExtraParagraphs, "minimum extra paragraphs", true},
    {kMaxExtraParagraphs, "maximum extra paragraphs", false},
    {kInitialSs, "initial SS", false},
    {kInitialSp, "initial SP", false},
    {kInitialIp, "initial IP", false},
    {kInitialCs, "initial CS", false},
};

// The load field that holds the byte at `offset`, if any.
constexpr std::optional<Field> fieldAt(std::size_t offset)
{
    for (const Field& field : kLoadFields) {
        if (offset == field.offset || offset == field.offset + 1)
            return field;
    }
    return std::nullopt;
}

// The little-endian word at `offset`; the caller has checked that both bytes are there.
constexpr std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

constexpr void putWord(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value)
{
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The file size the two page fields describe.
constexpr std::uint32_t describedFileSizeBytes(std::span<const std::uint8_t> header)
{
    const std::uint32_t lastPage = wordAt(header, kLastPageBytes);
    const std::uint32_t pages = wordAt(header, kPageCount);
    if (pages == 0)
        return 0;
    return lastPage == 0 ? pages * kPageBytes : (pages - 1) * kPageBytes + lastPage;
}

}  // namespace selfview::mz
