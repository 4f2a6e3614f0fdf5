// Whole files on the host, as the command-line tools read and write them: an input read at once,
// an output written at once without leaving half a file behind, and "-" for standard input or
// standard output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/result.h"

namespace selfview::platform {

// How messages name "-" when it is read.
inline constexpr std::string_view kStandardInputName = "standard input";

// `path` as messages show it.
std::string shownName(const std::string& path);

// What a write of all the bytes came to: how many went out, and the error that stopped it (0 when
// none did). Interrupted calls are taken up again.
struct WriteOutcome {
    std::size_t written = 0;
    int error = 0;
};
WriteOutcome writeAll(int descriptor, std::span<const std::uint8_t> bytes);

// The permissions a new file gets from the process's umask, which mkstemp does not apply.
unsigned newFilePermissions();

// The most a text or any other file is read: far more than the text an image can carry.
inline constexpr std::size_t kMaxTextFileBytes = 4 * 1024 * 1024;

// The whole file; "-" reads standard input. A file of more than `limitBytes` is refused after
// one byte past them, with "FILE: " and `tooLarge` (or a plain count when that is empty).
Result<std::vector<std::uint8_t>> readFileBytes(const std::string& path, std::size_t limitBytes = kMaxTextFileBytes,
                                                std::string_view tooLarge = {});

// `bytes` to `path`, or to standard output for "-". A regular file (or none yet) is written
// beside its final name and then renamed over it, so a failure never leaves half a file behind;
// a symbolic link is followed and its target replaced, the link kept. Anything else that is there
// (a device, a FIFO, /dev/stdout) is opened as it is and written into, never replaced.
Result<void> writeOutput(const std::string& path, std::span<const std::uint8_t> bytes);
Result<void> writeOutput(const std::string& path, std::string_view text);

}  // namespace selfview::platform
