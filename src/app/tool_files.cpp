/*
 * Carries a conversion from input path to exit status. readImageToConvert checks for an overwrite,
 * reads the bytes, then loads the image, and the first failure is reported and ends it.
 * writeOutputTold finishes the job once the caller has its output. Failures go through
 * reportFailure, whose status is handed back.
 */
#include "app/tool_files.h"

#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "app/reports.h"
#include "image/report_format.h"
#include "platform/whole_files.h"

namespace selfview::app {

using platform::readFileBytes;
using platform::shownName;
using platform::writeOutput;

// A file path is never a terminal here, even if it names a terminal device; only "-" is asked
// about.
bool isTerminal(const std::string& output) { return output == "-" && isatty(STDOUT_FILENO) != 0; }

namespace {

// Both overloads share this body, so bytes and text get the same warnings and status.
template <class Bytes> int writeTold(const std::string& path, const Bytes& bytes, std::ostream& err)
{
    const auto written = writeOutput(path, bytes);
    if (!written)
        return reportFailure(written.error(), err);
    for (const auto& note : *written)
        err << kProgram << ": warning: " << report::shownMessage(note) << '\n';
    return kExitSuccess;
}

}  // namespace

int writeOutputTold(const std::string& path, std::span<const std::uint8_t> bytes, std::ostream& err)
{
    return writeTold(path, bytes, err);
}

int writeOutputTold(const std::string& path, std::string_view text, std::ostream& err)
{
    return writeTold(path, text, err);
}

// An image is binary: typed at a terminal it can only be a mistake, and waiting for it would
// look like a hang.
Result<std::vector<std::uint8_t>> readImageBytes(const std::string& path)
{
    // Asked before any read, since a read from a terminal would block.
    if (path == "-" && isatty(STDIN_FILENO) != 0)
        return Error{std::string(platform::kStandardInputName) +
                     ": it is the terminal, not an image; redirect one into it (- < IMAGE) or name the file"};
    return readFileBytes(path, kMaxImageFileBytes,
                         "not a viewable document image: it holds more than " + report::grouped(kMaxImageFileBytes) +
                             " bytes, more than any image; to view a text, make images of it: selfview make TEXT -o "
                             "IMAGE --split");
}

Error binaryToTerminal(std::string_view what)
{
    return Error{"refusing to write " + std::string(what) + " to a terminal; use -o FILE or a pipe"};
}

// Compares the files themselves, not the spelling, so a.txt and ./a.txt match, as do hard links to
// one file.
bool overwritesInput(const std::string& input, const std::string& output)
{
    if (input == "-" || output == "-")
        return false;
    // An output that does not exist yet gives an error or false, and either way there is nothing
    // to overwrite.
    std::error_code ignored;
    return std::filesystem::equivalent(input, output, ignored);
}

Error overwriteRefused(const std::string& output, std::string_view what)
{
    return Error{output + ": -o names the file being read; write " + std::string(what) + " to another file"};
}

// An int in the result means the failure is already told, so the caller just returns it.
std::variant<ImageToConvert, int> readImageToConvert(const CommandLine& commandLine, std::string_view what,
                                                     std::ostream& err)
{
    if (overwritesInput(commandLine.image, commandLine.output))
        return reportFailure(overwriteRefused(commandLine.output, what), err);
    auto bytes = readImageBytes(commandLine.image);
    if (!bytes)
        return reportFailure(bytes.error(), err);
    auto image = loadImage(*bytes, shownName(commandLine.image));
    if (!image)
        return reportFailure(image.error(), err);
    // Both are moved, so the caller owns the file's bytes along with the image loaded from them.
    return ImageToConvert{std::move(*bytes), std::move(*image)};
}

}  // namespace selfview::app
