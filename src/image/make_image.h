// Making a document image from a text file: the source decoded to code page 437 bytes, tabs
// expanded, CR LF line ends, the final 1Ah, then the whole layout and its MZ header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/fixed_data.h"
#include "image/result.h"

namespace selfview {

enum class SourceEncoding { Utf8, Cp437 };

struct MakeOptions {
    // Code page 437 bytes, as the title row holds them: a phrase from the command line is fitted
    // to the code page (and refused there) before it comes here.
    std::string titleBytes{fixed::kDefaultTitlePhrase};
    SourceEncoding encoding = SourceEncoding::Utf8;
    int tabStop = 8;  // 0 keeps TAB bytes
    std::string sourceName = "-";
};

struct MadeImage {
    std::vector<std::uint8_t> fileBytes;
    std::vector<std::string> warnings;  // "SOURCE:LINE:COL: ..." or "SOURCE: ..."
};

inline constexpr int kMaxTabStop = 255;

// The most stored text make builds, tabs expanded: a few hundred images' worth.
inline constexpr std::uint32_t kMaxStoredTextBytes = 16 * 1024 * 1024;

// `codeZone` is the DOS viewer's code, the same in every image.
Result<MadeImage> makeImage(std::span<const std::uint8_t> source, const MakeOptions& options,
                            std::span<const std::uint8_t> codeZone);

// A text too large for one image as several, each cut at a line end (at a bookmark or after a
// blank line where one is near), its title followed by "(2/3)" and so on, and starting in the
// colour the part before it left. One image where one is enough.
Result<std::vector<MadeImage>> makeSplitImages(std::span<const std::uint8_t> source, const MakeOptions& options,
                                               std::span<const std::uint8_t> codeZone);

// The text zone alone, as makeImage stores it: CR LF lines and the final 1Ah.
struct StoredText {
    std::vector<std::uint8_t> bytes;
    std::uint32_t lineCount = 0;  // text lines, without the end entry
    std::vector<std::string> warnings;
};
Result<StoredText> storedTextFromSource(std::span<const std::uint8_t> source, const MakeOptions& options);

}  // namespace selfview
