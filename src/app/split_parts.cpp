/*
 * Numbers the images of a split, writes them together and looks for numbered files beyond them.
 * partName is the one rule for a name, and the leftover search relies on it to find older files.
 * That search takes the count of parts written, and reads the disk without changing it.
 */
#include "app/split_parts.h"

#include <filesystem>
#include <ostream>

#include "app/tools.h"
#include "image/report_format.h"
#include "platform/safe_write.h"
#include "platform/whole_files.h"

namespace selfview::app {
namespace {

// Parts are looked for only this far past the last one written: far more than any split makes.
constexpr std::size_t kLeftoverLookahead = 1000;

}  // namespace

std::string partName(const std::string& image, std::size_t part)
{
    // Only a dot in the last path component counts: part 2 of out.d/DOC is out.d/DOC-2, and of
    // out/.doc it is out/.doc-2.
    const std::size_t slash = image.find_last_of('/');
    const std::size_t dot = image.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::size_t at = hasExtension ? dot : image.size();
    return image.substr(0, at) + "-" + std::to_string(part) + image.substr(at);
}

std::optional<Error> splitOutputRefusal(const std::string& output)
{
    const auto plan = platform::planWrite(output);
    if (plan.kind != platform::WriteKind::WriteInto && plan.kind != platform::WriteKind::AppendToOpenFile)
        return std::nullopt;
    return Error{output + ": --split writes several images named after -o IMAGE, and this is a device, a FIFO, a " +
                 "terminal or a file held open, not a file's name; name a file"};
}

Result<void> writeSplitParts(const std::vector<std::string>& names, const std::vector<MadeImage>& made,
                             std::ostream& err)
{
    std::vector<platform::OutputFile> files;
    // Names and images pair by index; the shorter list ends the pairing.
    for (std::size_t part = 0; part < names.size() && part < made.size(); ++part)
        files.push_back(platform::OutputFile{names[part], made[part].fileBytes});
    const auto written = platform::writeOutputs(files);
    if (!written)
        return written.error();
    // Notes come from a write that succeeded, so they are warnings and the result stays a success.
    for (const auto& note : *written)
        err << kProgram << ": warning: " << report::shownMessage(note) << '\n';
    return {};
}

std::optional<std::string> leftoverPartsWarning(const std::string& image, std::size_t written)
{
    std::size_t last = written;
    std::error_code ignored;
    // The search ends at the first gap: with 3 written and parts 4, 5 and 7 present, last becomes
    // 5. A failed lookup counts as absent instead of throwing.
    while (last < written + kLeftoverLookahead && std::filesystem::exists(partName(image, last + 1), ignored))
        ++last;
    if (last == written)
        return std::nullopt;
    const std::string first = partName(image, written + 1);
    if (last == written + 1)
        return first + " is left from an earlier split and is not part of this one; delete it if it is not wanted";
    return first + " to " + partName(image, last) +
           " are left from an earlier split and are not part of this one; delete them if they are not wanted";
}

}  // namespace selfview::app
