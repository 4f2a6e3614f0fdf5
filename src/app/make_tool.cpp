/*
 * Makes one image file, or with --split several, from a text. Control runs straight down through
 * runMake: outputs that cannot work are refused before the source is read, then the bytes are
 * converted to markup, the title is fitted to the code page, and the images are built in memory.
 * Only then is anything written, so a refusal up to that point leaves existing files alone. Notes
 * and warnings are collected on the way and told after a successful write.
 */
#include <ostream>

#include "app/conversion_options.h"
#include "app/embedded.h"
#include "app/split_parts.h"
#include "app/tool_files.h"
#include "app/tools.h"
#include "convert/binary_input.h"
#include "image/cp437.h"
#include "image/make_image.h"
#include "image/report_format.h"
#include "platform/whole_files.h"

namespace selfview::app {
namespace {

using platform::readFileBytes;

// Puts the evidence in brackets and the advice last, as in "NAME: a binary file, not a text
// (EVIDENCE); make takes a text".
Error binaryFileRefused(const std::string& path, const std::string& evidence, std::string_view advice)
{
    return Error{platform::shownName(path) + ": a binary file, not a text (" + evidence + "); " + std::string(advice)};
}

// Gives a single image the same type as the result of a split, so that all code after the choice
// handles one vector. An error passes through unchanged.
Result<std::vector<MadeImage>> oneImage(Result<MadeImage> made)
{
    if (!made)
        return made.error();
    return std::vector<MadeImage>{std::move(*made)};
}

}  // namespace

// Returns the exit status. Each failure is reported once, where it occurs, and ends the run.
int runMake(const CommandLine& commandLine, std::ostream& err)
{
    if (isTerminal(commandLine.output))
        return reportFailure(binaryToTerminal("an image"), err);
    if (commandLine.split && commandLine.output == "-")
        return reportFailure(Error{"--split writes several images, and standard output holds one; name them with -o "
                                   "IMAGE"},
                             err);
    // The output name is tested as a base for part names only when splitting; otherwise the empty
    // optional lets it pass.
    if (const auto refusal = commandLine.split ? splitOutputRefusal(commandLine.output) : std::nullopt; refusal)
        return reportFailure(*refusal, err);
    // This compares the output name as given. The names of split parts are not known until the
    // images are counted, so they get the same test further down.
    if (overwritesInput(commandLine.source, commandLine.output))
        return reportFailure(overwriteRefused(commandLine.output, "the image"), err);
    const auto source = readFileBytes(commandLine.source, platform::kMaxTextFileBytes,
                                      "the text holds more than " + report::grouped(platform::kMaxTextFileBytes) +
                                          " bytes, far more than an image can carry; make it from a shorter text");
    if (!source)
        return reportFailure(source.error(), err);
    // The kind is judged from the command line and the bytes together, so the source has to be
    // read first. Its reason is kept for tellNotes.
    const auto kind = inputKindOf(commandLine, *source);
    auto conversion = conversionFor(commandLine, commandLine.source, kind.kind);
    if (!conversion)
        return reportFailure(conversion.error(), err);
    // Code page 437 bytes given as such are glyphs, control codes too; any other text is refused
    // here rather than as an encoding it is not.
    if (conversion->encoding != SourceEncoding::Cp437) {
        if (const auto binary = convert::binaryEvidence(*source))
            return reportFailure(binaryFileRefused(commandLine.source, *binary, "make takes a text"), err);
    }
    const auto converted = convert::toMarkup(*source, *conversion);
    if (!converted)
        return reportFailure(converted.error(), err);

    // The title is text too: normalised, and with --substitute written in the code page's forms.
    const std::string& title = !commandLine.titleGiven && converted->title ? *converted->title : commandLine.title;
    // A title given on the command line wins over one found in the text. Either goes through the
    // same fitting, with the same setting for characters outside the code page as the text.
    const auto fittedTitle =
        convert::fitToCodePage(std::span(reinterpret_cast<const std::uint8_t*>(title.data()), title.size()),
                               conversion->outside, "--title", convert::TextShape::Phrase);
    // The message is kept but the kind becomes BadTitle, so that this failure can be told from one
    // in the text itself.
    if (!fittedTitle)
        return reportFailure(Error{fittedTitle.error().message, ErrorKind::BadTitle}, err);

    MakeOptions options;
    // bytesOfFitted expects text that fits the code page already, so it may only follow the
    // successful fitting above.
    options.titleBytes = cp437::bytesOfFitted(fittedTitle->text);
    options.encoding = converted->encoding;
    options.tabStop = commandLine.tabStop;
    options.sourceName = conversion->sourceName;
    // Without --split, a text too large for one image is refused with its sizes.
    auto made = commandLine.split ? makeSplitImages(converted->markup, options, embedded::viewerCode())
                                  : oneImage(makeImage(converted->markup, options, embedded::viewerCode()));
    if (!made)
        return reportFailure(made.error(), err);
    // The kind chosen and the warnings are told once the image is written: a refusal stays one line.
    const auto tellNotes = [&] {
        if (!kind.reason.empty())
            err << kProgram << ": " << conversion->sourceName << ": " << kind.reason << '\n';
        // The warnings are gathered in the order title, text, images, and then grouped, so that
        // the same message from several parts need not be repeated for each.
        std::vector<std::string> warnings = fittedTitle->warnings;
        warnings.insert(warnings.end(), converted->warnings.begin(), converted->warnings.end());
        for (const auto& image : *made)
            warnings.insert(warnings.end(), image.warnings.begin(), image.warnings.end());
        for (const auto& warning : report::groupedByMessage(warnings, conversion->sourceName))
            err << kProgram << ": warning: " << report::shownMessage(warning) << '\n';
    };
    // `written` is the number of numbered parts this run wrote. Without --split the warning is
    // dropped, as such files are then no concern of the run.
    const auto tellLeftovers = [&](std::size_t written) {
        if (const auto leftovers = leftoverPartsWarning(commandLine.output, written); commandLine.split && leftovers)
            err << kProgram << ": warning: " << report::shownMessage(*leftovers) << '\n';
    };
    // A split whose text fits one image ends here too: the file gets the plain output name, not a
    // part's name, and the leftover check is told that no numbered parts were written.
    if (made->size() == 1) {
        if (const int status = writeOutputTold(commandLine.output, made->front().fileBytes, err);
            status != kExitSuccess)
            return status;
        tellNotes();
        tellLeftovers(0);
        return kExitSuccess;
    }
    // Every part's name is checked before any part is written.
    std::vector<std::string> names;
    // Parts count from 1 while the vector counts from 0: three images get the names of parts 1, 2
    // and 3. `names` and `*made` must stay in step, since they are written as pairs.
    for (std::size_t part = 0; part < made->size(); ++part) {
        names.push_back(partName(commandLine.output, part + 1));
        if (overwritesInput(commandLine.source, names.back()))
            return reportFailure(overwriteRefused(names.back(), "the image"), err);
    }
    if (const auto written = writeSplitParts(names, *made, err); !written)
        return reportFailure(written.error(), err);
    tellNotes();
    err << kProgram << ": " << conversion->sourceName << ": split into " << made->size() << " images, " << names.front()
        << " to " << names.back() << '\n';
    tellLeftovers(made->size());
    return kExitSuccess;
}

}  // namespace selfview::app
