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

// What a write did that its caller should tell: one line each, the file named.
using WriteNotes = std::vector<std::string>;

// `bytes` to `path`, or to standard output for "-", by the one policy of platform/safe_write.h:
// a regular file (or none yet) replaced whole or not at all, links followed and kept, a read-only
// file refused, a device, a FIFO or the file behind /dev/stdout written into, never replaced.
Result<WriteNotes> writeOutput(const std::string& path, std::span<const std::uint8_t> bytes);
Result<WriteNotes> writeOutput(const std::string& path, std::string_view text);

// The same for one of many files that the caller flushes to the disk together once all are
// written (syncfs), rather than each on its own: the way a site of thousands of files is written.
Result<WriteNotes> writeOutputFlushedLater(const std::string& path, std::span<const std::uint8_t> bytes);

// One of several files written together.
struct OutputFile {
    std::string path;
    std::span<const std::uint8_t> bytes;
};
// The files written as one, by the same policy: every name is checked before any is written and
// must lead to a regular file or none yet; all are written under temporary names and take their
// own names only once all are whole on the disk.
Result<WriteNotes> writeOutputs(std::span<const OutputFile> files);

}  // namespace selfview::platform
