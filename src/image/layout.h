// The document image's memory map: every load address and size of the layout, written down once.
// The image is one 64 KB segment; DOS loads file offset 40h at load address 0100h. The NASM viewer
// takes these same numbers through an include generated from this file.
#pragma once

#include <cstdint>

namespace selfview::layout {

using Address = std::uint16_t;

// MZ header and the file-offset rule.
inline constexpr std::uint32_t kMzHeaderBytes = 0x40;
inline constexpr Address kLoadAddress = 0x0100;
inline constexpr std::uint32_t kSegmentBytes = 0x10000;
inline constexpr Address kStackTop = 0xFFFE;
inline constexpr std::uint16_t kSegmentParagraphs = 0x1000;

constexpr std::uint32_t fileOffset(Address address) { return address - kLoadAddress + kMzHeaderBytes; }
constexpr Address loadAddress(std::uint32_t fileOffsetBytes)
{
    return static_cast<Address>(fileOffsetBytes - kMzHeaderBytes + kLoadAddress);
}

// Image zones, in load order.
inline constexpr Address kEntryCall = 0x0100;  // E8h and a 16-bit displacement to the main routine
inline constexpr Address kEntryEnd = 0x0103;   // INT 20h, reached when the main routine returns
inline constexpr std::uint8_t kCallNearOpcode = 0xE8;
inline constexpr std::uint8_t kIntOpcode = 0xCD;
inline constexpr std::uint8_t kProgramEndInterrupt = 0x20;
inline constexpr Address kBanner = 0x0105;
inline constexpr std::uint16_t kBannerBytes = 311;
inline constexpr Address kBannerEnd = 0x023C;  // the Ctrl-Z that ends a TYPE listing
inline constexpr Address kCodeZone = 0x023D;
inline constexpr std::uint16_t kCodeZoneBytes = 1388;
inline constexpr Address kCommandTable = 0x053A;
inline constexpr std::uint16_t kCommandCount = 13;
inline constexpr Address kWritePrompt = 0x07A9;
inline constexpr std::uint16_t kWritePromptBytes = 118;
inline constexpr Address kFileNameBuffer = 0x081F;
inline constexpr std::uint16_t kFileNameBufferBytes = 67;
inline constexpr Address kCurrentAttribute = 0x0862;
inline constexpr Address kStatusTemplate = 0x0863;
inline constexpr std::uint16_t kStatusTemplateBytes = 101;
inline constexpr Address kKeyTable = 0x08C8;
inline constexpr std::uint16_t kKeyTableBytes = 12;
inline constexpr Address kKeyTableEnd = 0x08D4;  // one zero byte
inline constexpr Address kTitleRow = 0x08D5;
inline constexpr Address kSearchBuffer = 0x0925;
inline constexpr std::uint16_t kSearchBufferBytes = 66;
inline constexpr Address kSearchPrompt = 0x0967;
inline constexpr std::uint16_t kSearchPromptBytes = 81;
inline constexpr Address kDocumentHeader = 0x09B8;
inline constexpr std::uint16_t kDocumentHeaderBytes = 12;
inline constexpr Address kText = 0x09C4;

// DocumentHeader words.
inline constexpr Address kTopLine = kDocumentHeader + 0;
inline constexpr Address kColumnOffset = kDocumentHeader + 2;
inline constexpr Address kDrawRow = kDocumentHeader + 4;
inline constexpr Address kTextLength = kDocumentHeader + 6;
inline constexpr Address kLineCount = kDocumentHeader + 8;
inline constexpr Address kLineTableAddress = kDocumentHeader + 10;

// The screen.
inline constexpr std::uint8_t kScreenRows = 25;
inline constexpr std::uint8_t kScreenColumns = 80;
inline constexpr std::uint8_t kTitleScreenRow = 0;
inline constexpr std::uint8_t kWindowFirstRow = 1;
inline constexpr std::uint8_t kWindowLastRow = 23;
inline constexpr std::uint8_t kWindowRows = kWindowLastRow - kWindowFirstRow + 1;
inline constexpr std::uint8_t kStatusScreenRow = 24;
inline constexpr std::uint8_t kFrameAttribute = 0x0F;  // title and status rows
inline constexpr std::uint8_t kStoredAttribute = 0x07;

// Fields inside the StatusTemplate.
inline constexpr std::uint16_t kStatusShownBytes = 80;
inline constexpr std::uint16_t kStatusRowField = 67;  // the digits after "Row="
inline constexpr std::uint16_t kStatusColField = 76;  // the digits after "Col="
inline constexpr std::uint8_t kStatusRowDigits = 4;
inline constexpr std::uint8_t kStatusColDigits = 3;

// Input buffers (DOS function 0Ah records): capacity byte, count byte, characters.
inline constexpr std::uint8_t kLineInputCapacity = 0x40;
inline constexpr std::uint8_t kLineInputCountOffset = 1;
inline constexpr std::uint8_t kLineInputTextOffset = 2;

// Where the prompts put the cursor and the echo.
inline constexpr std::uint8_t kSearchEntryColumn = 15;
inline constexpr std::uint8_t kWritePromptRow = 2;
inline constexpr std::uint8_t kWriteEntryRow = 5;
inline constexpr std::uint8_t kWriteEntryColumn = 9;

// Movement limits.
inline constexpr std::int16_t kPageStep = 22;
inline constexpr std::int16_t kSidewaysStep = 20;
inline constexpr std::int16_t kColumnOffsetLimit = 1020;

// How close to the stack a document may reach when we make one; the viewer needs far less.
inline constexpr std::uint16_t kStackReserveBytes = 1024;

static_assert(kBanner + kBannerBytes == kBannerEnd);
static_assert(kBannerEnd + 1 == kCodeZone);
static_assert(kCodeZone + kCodeZoneBytes == kWritePrompt);
static_assert(kCommandTable + 2 * kCommandCount <= kWritePrompt);
static_assert(kWritePrompt + kWritePromptBytes == kFileNameBuffer);
static_assert(kFileNameBuffer + kFileNameBufferBytes == kCurrentAttribute);
static_assert(kCurrentAttribute + 1 == kStatusTemplate);
static_assert(kStatusTemplate + kStatusTemplateBytes == kKeyTable);
static_assert(kKeyTable + kKeyTableBytes == kKeyTableEnd);
static_assert(kKeyTableEnd + 1 == kTitleRow);
static_assert(kTitleRow + kScreenColumns == kSearchBuffer);
static_assert(kSearchBuffer + kSearchBufferBytes == kSearchPrompt);
static_assert(kSearchPrompt + kSearchPromptBytes == kDocumentHeader);
static_assert(kDocumentHeader + kDocumentHeaderBytes == kText);
static_assert(fileOffset(kDocumentHeader) == 0x08F8);
static_assert(fileOffset(kText) == 0x0904);
static_assert(fileOffset(kTitleRow) == 0x0815);

}  // namespace selfview::layout
