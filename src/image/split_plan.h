// Cutting a stored text too large for one image into parts that each fit one: at line ends, at a
// bookmark or after a blank line where one is near, never where a part's size would put a 1Ah
// into its MZ header, each part starting in the colour the one before it left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/layout.h"
#include "image/make_image.h"

namespace selfview {

// Text and table must end this far below the stack top.
inline constexpr std::uint32_t kDocumentEndLimit = layout::kStackTop - layout::kStackReserveBytes;

// Text and table together, from 09C4h up to the reserve below the stack.
inline constexpr std::uint64_t kDocumentRoomBytes = kDocumentEndLimit - layout::kText;

// Whether the MZ header of a file of that size holds a 1Ah, which would stop a TYPE listing.
bool headerHoldsCtrlZ(std::uint64_t fileBytes);

// How many characters to add or take away to keep a 1Ah out of the header, in words.
std::string ctrlZFreeAdvice(std::uint32_t fileBytes);

struct PlannedPart {
    std::vector<std::uint8_t> storedText;  // CR LF lines and the final 1Ah, the carried colour first
    std::uint32_t firstLine = 0;           // of the whole text, from 0
};

struct SplitPlan {
    std::uint32_t lineCount = 0;
    std::uint64_t storedBytes = 0;      // text and line index
    std::uint32_t firstImageLines = 0;  // the lines from the start that one image holds
    // Empty where one image holds the text, or where one line alone is too long for an image.
    std::vector<PlannedPart> parts;
};

SplitPlan planSplit(const StoredText& text);

}  // namespace selfview
