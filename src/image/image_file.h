// Reading a document image file: loading it into a segment by the file-offset rule and checking
// every invariant the viewers rely on, so that nothing shown later can be led astray by the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/result.h"
#include "image/segment.h"

namespace selfview {

struct ImageProblem {
    enum class Severity { Fatal, Warning } severity;
    std::string message;  // without the file name
};

struct LoadedImage {
    std::unique_ptr<Segment> segment;
    std::size_t fileSizeBytes = 0;
    std::vector<ImageProblem> warnings;
};

// The largest file whose image still fits the segment from 0100h.
inline constexpr std::size_t kMaxImageFileBytes = layout::kMzHeaderBytes + layout::kSegmentBytes - layout::kLoadAddress;

// The image in a segment, or one line: "FILE: what (field, values); what to do".
Result<LoadedImage> loadImage(std::span<const std::uint8_t> fileBytes, std::string_view fileName);

// Every problem found, fatal ones first in the order they were met; empty for a sound image.
std::vector<ImageProblem> checkImage(std::span<const std::uint8_t> fileBytes);

bool hasFatalProblem(const std::vector<ImageProblem>& problems);

// The file's image copied to 0100h by the file-offset rule; bytes beyond the segment are dropped.
std::unique_ptr<Segment> segmentFromFile(std::span<const std::uint8_t> fileBytes);

}  // namespace selfview
