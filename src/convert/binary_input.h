// Whether a file is a text at all. A program, a picture or an archive holds NUL bytes, or control
// bytes that no text uses; made into an image or viewed it could only show as noise, and no choice
// of encoding would mend it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace selfview::convert {

// Why `file` is binary ("a NUL byte at offset 1,234"), or nothing for what may be a text. A SAUCE
// record at its end does not count, nor does UTF-16 or UTF-32 that says so with its BOM.
std::optional<std::string> binaryEvidence(std::span<const std::uint8_t> file);

}  // namespace selfview::convert
