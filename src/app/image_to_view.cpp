/*
 * Turns what the command line names into a loaded image: the built-in manual when nothing is
 * named, an image file, or, for the view command, a text made into an image in memory.
 * loadImageToView reads the bytes and decides which case holds. A text goes through
 * imageFileOfText, which converts it to markup and makes the image's bytes, and these are then
 * loaded as a file's would be. Failures come back as errors in a Result, while notes and warnings
 * go to `err` at once.
 */
#include "app/image_to_view.h"

#include <unistd.h>

#include <filesystem>
#include <ostream>

#include "app/conversion_options.h"
#include "app/embedded.h"
#include "app/reports.h"
#include "app/tool_files.h"
#include "convert/binary_input.h"
#include "convert/encoding.h"
#include "image/cp437.h"
#include "image/extract.h"
#include "image/make_image.h"
#include "image/report_format.h"
#include "platform/whole_files.h"

namespace selfview::app {

bool meansAnImage(std::size_t size, const Result<LoadedImage>& loaded)
{
    // A load that failed for any other reason still means an image, so a damaged one gets its own
    // error and is not shown as text. Beyond the size limit the answer is no, whatever the load
    // said.
    return size <= kMaxImageFileBytes && (loaded.ok() || (loaded.error().kind != ErrorKind::NotAnImage &&
                                                          loaded.error().kind != ErrorKind::EmptyImage));
}

namespace {

using platform::readFileBytes;
using platform::shownName;
using platform::writeOutput;

// What the viewer reads: an image, or a text to make one of.
Result<std::vector<std::uint8_t>> readViewedBytes(const std::string& path)
{
    // Reading on would leave the program waiting for someone to type the document.
    if (path == "-" && isatty(STDIN_FILENO) != 0)
        return Error{std::string(platform::kStandardInputName) +
                     ": it is the terminal, not an image or a text; pipe one into it or name the file"};
    return readFileBytes(path, platform::kMaxTextFileBytes,
                         "it holds more than " + report::grouped(platform::kMaxTextFileBytes) +
                             " bytes, more than any image or text the viewer takes");
}

// Whether the bytes mean to be an image, sound or not.
bool holdsAnImage(std::span<const std::uint8_t> bytes)
{
    // The load sees at most the largest image's size, but the full size is passed beside it, so a
    // longer input is refused even if its beginning loads. The minimum also keeps first() within
    // the span.
    return meansAnImage(bytes.size(), loadImage(bytes.first(std::min(bytes.size(), kMaxImageFileBytes)), ""));
}

// The title row of a text viewed straight away names its file: the whole name where it fits,
// else the file's own name, cut to the title's room. Characters the code page lacks in their
// nearest forms; the phrase in the code page's bytes, one a character.
std::string titleNaming(const std::string& path)
{
    const auto fitted = [](const std::string& text) {
        const auto fit =
            convert::fitToCodePage(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                   convert::OutsideCharacters::Substitute, "the title", convert::TextShape::Phrase);
        // A name that cannot be fitted gives an empty title and not an error; being short enough,
        // it is returned by the first test below.
        return fit ? cp437::bytesOfFitted(fit->text) : std::string();
    };
    const std::string title = fitted(shownName(path));
    if (title.size() <= fixed::kTitlePhraseMaxBytes)
        return title;
    // The cut counts bytes of the code page, one a character, so it cannot split a character as a
    // cut in UTF-8 could.
    return fitted(std::filesystem::path(path).filename().string()).substr(0, fixed::kTitlePhraseMaxBytes);
}

}  // namespace

Result<std::vector<std::uint8_t>> imageFileOfText(const CommandLine& commandLine, std::span<const std::uint8_t> text,
                                                  std::ostream& err)
{
    const std::string name = shownName(commandLine.image);
    const auto kind = inputKindOf(commandLine, text);
    auto conversion = conversionFor(commandLine, commandLine.image, kind.kind);
    if (!conversion)
        return conversion.error();
    // Set after conversionFor, so it replaces the choice made there: a character outside the code
    // page is to be substituted when viewing.
    conversion->outside = convert::OutsideCharacters::Substitute;
    // Asked before any conversion, so that a binary file never reaches the retry under a guessed
    // encoding.
    if (const auto binary = convert::binaryEvidence(text))
        return Error{name + ": a binary file, neither a document image nor a text (" + *binary + ")"};
    auto converted = convert::toMarkup(text, *conversion);
    // One retry, and only when the reader gave no encoding; a given one keeps its error. An empty
    // guess means cp437. If the encoding cannot be set, the first error stands, and if the retry
    // fails, its error replaces the first.
    if (!converted && !conversion->encodingGiven) {
        const std::string guess = convert::guessedEncoding(text);
        if (const auto encoding = setEncoding(*conversion, guess.empty() ? std::string("cp437") : guess); encoding) {
            converted = convert::toMarkup(text, *conversion);
            if (converted)
                err << kProgram << ": "
                    << report::shownMessage(name + ": not UTF-8; shown as " + (guess.empty() ? "cp437" : guess) +
                                            " (a guess; --encoding is make's to give)")
                    << '\n';
        }
    }
    if (!converted)
        return converted.error();
    if (kind.kind != convert::InputKind::Plain && !kind.reason.empty())
        err << kProgram << ": " << report::shownMessage(name + ": " + kind.reason) << '\n';
    MakeOptions options;
    options.titleBytes = titleNaming(commandLine.image);
    options.encoding = converted->encoding;
    options.tabStop = commandLine.tabStop;
    options.sourceName = name;
    auto made = makeImage(converted->markup, options, embedded::viewerCode());
    // Only a text that is too large is tried again in parts; any other failure falls through to
    // the check below.
    if (!made && made.error().kind == ErrorKind::TextTooLarge) {
        auto parts = makeSplitImages(converted->markup, options, embedded::viewerCode());
        if (!parts)
            return parts.error();
        err << kProgram << ": "
            << report::shownMessage(name + ": too large for one screen image; showing the first of " +
                                    std::to_string(parts->size()) + " parts (selfview make " + name +
                                    " -o IMAGE --split makes them all)")
            << '\n';
        // The first part takes the place of the failed result, so the check and the return below
        // serve both cases.
        made = std::move(parts->front());
    }
    if (!made)
        return made.error();
    return std::move(made->fileBytes);
}

namespace {

// A text viewed straight away, made into an image in memory.
Result<LoadedImage> imageOfText(const CommandLine& commandLine, std::span<const std::uint8_t> text, std::ostream& err)
{
    const auto bytes = imageFileOfText(commandLine, text, err);
    if (!bytes)
        return bytes.error();
    return loadImage(*bytes, shownName(commandLine.image));
}

}  // namespace

Result<LoadedImage> loadImageToView(const CommandLine& commandLine, std::span<const std::uint8_t> builtInManual,
                                    std::ostream& err)
{
    if (commandLine.image.empty()) {
        if (builtInManual.empty())
            return Error{"this build carries no manual; name an image to view: selfview IMAGE"};
        return loadImage(builtInManual, "the built-in manual");
    }
    // The viewer takes a text too, so it reads as much as make would.
    const bool view = commandLine.verb == Verb::View;
    // The view command reads up to the text limit, as it cannot know yet what the file holds;
    // other commands read it as an image.
    const auto bytes = view ? readViewedBytes(commandLine.image) : readImageBytes(commandLine.image);
    if (!bytes) {
        // A name that cannot be read may be a mistyped command, so the advice is added to the
        // error.
        if (view && meantAsCommand(commandLine.image))
            return Error{bytes.error().message + "; " + commandAdvice(commandLine.image)};
        return bytes.error();
    }
    // For other commands a file that is no image goes on to loadImage, whose error is returned.
    if (view && !holdsAnImage(*bytes))
        return imageOfText(commandLine, *bytes, err);
    auto image = loadImage(*bytes, shownName(commandLine.image));
    // Warnings belong to an image that did load; they are printed and the image is still returned.
    if (image) {
        for (const auto& warning : image->warnings)
            err << kProgram << ": " << shownName(commandLine.image)
                << ": warning: " << report::shownMessage(warning.message) << '\n';
    }
    return image;
}

int writePlainText(const LoadedImage& image, std::ostream& err)
{
    // The whole text is made before it is written, and a failed write becomes the exit status
    // through reportFailure.
    if (const auto written = writeOutput("-", extractText(*image.segment, TextFormat::Plain)); !written)
        return reportFailure(written.error(), err);
    return kExitSuccess;
}

}  // namespace selfview::app
