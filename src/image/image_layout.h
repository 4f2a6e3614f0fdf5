// Laying out a whole document image in a segment, and the file bytes of a laid-out image.
// The maker and the tests' fixtures both build images through this one routine.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "image/layout.h"
#include "image/result.h"
#include "image/segment.h"

namespace selfview {

using TitleRow = std::array<std::uint8_t, layout::kScreenColumns>;

struct ImageParts {
    std::span<const std::uint8_t> codeZone;  // the DOS viewer; padded with zeros to the zone's size
    TitleRow titleRow;
};

// The TitleRow for a phrase of code page 437 bytes; an error when it does not fit.
Result<TitleRow> titleRowFor(std::string_view phrase);

// Writes entry stub, banner, code zone, fixed data, DocumentHeader, `storedText` and the LineTable
// into a zeroed segment. `storedText` is the text zone as stored: CR LF lines and the final 1Ah.
// The LineTable has an entry for the text's start and one after every CR LF.
Result<void> layOutImage(Segment& segment, std::span<const std::uint8_t> storedText, const ImageParts& parts);

// The load address just past the LineTable, as the header describes it.
std::uint32_t imageEnd(const Segment& segment);

// The 64-byte MZ header for a file of `fileSizeBytes` bytes.
std::array<std::uint8_t, layout::kMzHeaderBytes> mzHeaderFor(std::uint32_t fileSizeBytes);

// MZ header plus the image from 0100h to the end of the LineTable.
std::vector<std::uint8_t> imageFileBytes(const Segment& segment);

}  // namespace selfview
