#include "app/tools.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <variant>

#include "app/choices.h"
#include "app/embedded.h"
#include "app/html_page.h"
#include "app/nearest_name.h"
#include "app/shot.h"
#include "app/site.h"
#include "app/split_parts.h"
#include "convert/ansi_text.h"
#include "convert/binary_input.h"
#include "convert/convert.h"
#include "convert/encoding.h"
#include "image/cp437.h"
#include "image/describe.h"
#include "image/extract.h"
#include "image/make_image.h"
#include "image/report_format.h"
#include "picture/gif.h"
#include "platform/host_files.h"
#include "platform/key_script.h"
#include "platform/whole_files.h"

namespace selfview::app {
namespace {

using platform::readFileBytes;
using platform::shownName;
using platform::writeOutput;

bool isTerminal(const std::string& output) { return output == "-" && isatty(STDOUT_FILENO) != 0; }

// The output written, and what the write did to the file's other names told.
template <class Bytes> int writeOutputTold(const std::string& path, const Bytes& bytes, std::ostream& err)
{
    const auto written = writeOutput(path, bytes);
    if (!written)
        return reportFailure(written.error(), err);
    for (const auto& note : *written)
        err << kProgram << ": warning: " << report::shownMessage(note) << '\n';
    return kExitSuccess;
}

// An image is binary: typed at a terminal it can only be a mistake, and waiting for it would
// look like a hang.
Result<std::vector<std::uint8_t>> readImageBytes(const std::string& path)
{
    if (path == "-" && isatty(STDIN_FILENO) != 0)
        return Error{std::string(platform::kStandardInputName) +
                     ": it is the terminal, not an image; redirect one into it (- < IMAGE) or name the file"};
    return readFileBytes(path, kMaxImageFileBytes,
                         "not a viewable document image: it holds more than " + report::grouped(kMaxImageFileBytes) +
                             " bytes, more than any image; to view a text, make images of it: selfview make TEXT -o "
                             "IMAGE --split");
}

// What the viewer reads: an image, or a text to make one of.
Result<std::vector<std::uint8_t>> readViewedBytes(const std::string& path)
{
    if (path == "-" && isatty(STDIN_FILENO) != 0)
        return Error{std::string(platform::kStandardInputName) +
                     ": it is the terminal, not an image or a text; pipe one into it or name the file"};
    return readFileBytes(path, platform::kMaxTextFileBytes,
                         "it holds more than " + report::grouped(platform::kMaxTextFileBytes) +
                             " bytes, more than any image or text the viewer takes");
}

// Whether the bytes mean to be an image, sound or not: an MZ file of an image's size. Anything
// else the viewer takes for a text, an empty file too.
bool holdsAnImage(std::span<const std::uint8_t> bytes)
{
    const auto loaded = loadImage(bytes.first(std::min(bytes.size(), kMaxImageFileBytes)), "");
    return bytes.size() <= kMaxImageFileBytes && (loaded.ok() || (loaded.error().kind != ErrorKind::NotAnImage &&
                                                                  loaded.error().kind != ErrorKind::EmptyImage));
}

Error binaryToTerminal(std::string_view what)
{
    return Error{"refusing to write " + std::string(what) + " to a terminal; use -o FILE or a pipe"};
}

Error binaryFileRefused(const std::string& path, const std::string& evidence, std::string_view advice)
{
    return Error{shownName(path) + ": a binary file, not a text (" + evidence + "); " + std::string(advice)};
}

// Writing over the file being read would succeed and lose it: "make notes.txt -o notes.txt".
bool overwritesInput(const std::string& input, const std::string& output)
{
    if (input == "-" || output == "-")
        return false;
    std::error_code ignored;
    return std::filesystem::equivalent(input, output, ignored);
}

Error overwriteRefused(const std::string& output, std::string_view what)
{
    return Error{output + ": -o names the file being read; write " + std::string(what) + " to another file"};
}

Result<std::vector<MadeImage>> oneImage(Result<MadeImage> made)
{
    if (!made)
        return made.error();
    return std::vector<MadeImage>{std::move(*made)};
}

// --encoding: UTF-8 and code page 437 by their own names, any other that iconv knows.
Result<void> setEncoding(convert::ConvertOptions& conversion, const std::string& name)
{
    std::string folded;
    for (const char letter : name)
        folded.push_back(letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter);
    conversion.encodingGiven = !name.empty();
    if (name.empty() || folded == "utf8" || folded == "utf-8")
        return {};
    if (folded == "cp437" || folded == "ibm437" || folded == "437") {
        conversion.encoding = SourceEncoding::Cp437;
        return {};
    }
    if (!convert::iconvKnows(name))
        return Error{name + ": iconv knows no such encoding; iconv -l lists those it does (utf8, cp437, latin1, "
                            "cp1252, koi8-r, cp866, shift_jis, ...)",
                     ErrorKind::BadEncoding};
    conversion.iconvEncoding = name;
    return {};
}

// The kind the writer named, or the one the text itself shows, with the reason to tell.
convert::InputKindChoice inputKindOf(const CommandLine& commandLine, std::span<const std::uint8_t> text)
{
    if (commandLine.input)
        return {*commandLine.input, ""};
    return convert::chooseInputKind(text);
}

// What make asks of the converters for the text at `path`, read as `kind`.
Result<convert::ConvertOptions> conversionFor(const CommandLine& commandLine, const std::string& path,
                                              convert::InputKind kind)
{
    convert::ConvertOptions conversion;
    conversion.sourceName = shownName(path);
    conversion.kind = kind;
    conversion.formFeed = commandLine.formFeed;
    conversion.wrapColumns = commandLine.wrap;
    conversion.tabStop = commandLine.tabStop;
    if (const auto encoding = setEncoding(conversion, commandLine.encoding); !encoding)
        return encoding.error();
    conversion.outside =
        commandLine.substitute ? convert::OutsideCharacters::Substitute : convert::OutsideCharacters::Refuse;
    conversion.columns = commandLine.columns;
    conversion.ice = commandLine.ice;
    return conversion;
}

// The title row of a text viewed straight away names its file: the whole name where it fits,
// else the file's own name, cut to the title's room. Characters the code page lacks in their
// nearest forms.
std::string titleNaming(const std::string& path)
{
    std::string name = shownName(path);
    const auto fitted = [](const std::string& text) {
        const auto fit =
            convert::fitToCodePage(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                   convert::OutsideCharacters::Substitute, "the title", convert::TextShape::Phrase);
        return fit ? fit->text : std::string();
    };
    std::string title = fitted(name);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < title.size();
         at += cp437::decodeUtf8(title, at).value_or(cp437::DecodedCharacter{}).length)
        ++characters;
    if (characters <= fixed::kTitlePhraseMaxBytes)
        return title;
    title = fitted(std::filesystem::path(path).filename().string());
    // Cut at a character's start: every one the title row holds is one byte of the code page.
    std::size_t at = 0;
    for (std::size_t kept = 0; at < title.size() && kept < fixed::kTitlePhraseMaxBytes; ++kept)
        at += cp437::decodeUtf8(title, at).value_or(cp437::DecodedCharacter{}).length;
    return title.substr(0, at);
}

// A text viewed straight away: made into an image in memory, as make would make it, with every
// character the code page lacks in its nearest form. A text that is not UTF-8 is read in the
// encoding it most likely has; a text too large for one image shows its first part. What was
// chosen for the reader is told on `err`, where it may surprise.
Result<LoadedImage> imageOfText(const CommandLine& commandLine, std::span<const std::uint8_t> text, std::ostream& err)
{
    const std::string name = shownName(commandLine.image);
    const auto kind = inputKindOf(commandLine, text);
    auto conversion = conversionFor(commandLine, commandLine.image, kind.kind);
    if (!conversion)
        return conversion.error();
    conversion->outside = convert::OutsideCharacters::Substitute;
    if (const auto binary = convert::binaryEvidence(text))
        return Error{name + ": a binary file, neither a document image nor a text (" + *binary + ")"};
    auto converted = convert::toMarkup(text, *conversion);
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
    options.title = titleNaming(commandLine.image);
    options.encoding = converted->encoding;
    options.tabStop = commandLine.tabStop;
    options.sourceName = name;
    auto made = makeImage(converted->markup, options, embedded::viewerCode());
    if (!made && made.error().kind == ErrorKind::TextTooLarge) {
        auto parts = makeSplitImages(converted->markup, options, embedded::viewerCode());
        if (!parts)
            return parts.error();
        err << kProgram << ": "
            << report::shownMessage(name + ": too large for one screen image; showing the first of " +
                                    std::to_string(parts->size()) + " parts (selfview make " + name +
                                    " -o IMAGE --split makes them all)")
            << '\n';
        made = std::move(parts->front());
    }
    if (!made)
        return made.error();
    return loadImage(made->fileBytes, name);
}

int runMake(const CommandLine& commandLine, std::ostream& err)
{
    if (isTerminal(commandLine.output))
        return reportFailure(binaryToTerminal("an image"), err);
    if (commandLine.split && commandLine.output == "-")
        return reportFailure(Error{"--split writes several images, and standard output holds one; name them with -o "
                                   "IMAGE"},
                             err);
    if (const auto refusal = commandLine.split ? splitOutputRefusal(commandLine.output) : std::nullopt; refusal)
        return reportFailure(*refusal, err);
    if (overwritesInput(commandLine.source, commandLine.output))
        return reportFailure(overwriteRefused(commandLine.output, "the image"), err);
    const auto source = readFileBytes(commandLine.source, platform::kMaxTextFileBytes,
                                      "the text holds more than " + report::grouped(platform::kMaxTextFileBytes) +
                                          " bytes, far more than an image can carry; make it from a shorter text");
    if (!source)
        return reportFailure(source.error(), err);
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
    const auto fittedTitle =
        convert::fitToCodePage(std::span(reinterpret_cast<const std::uint8_t*>(title.data()), title.size()),
                               conversion->outside, "--title", convert::TextShape::Phrase);
    if (!fittedTitle)
        return reportFailure(Error{fittedTitle.error().message, ErrorKind::BadTitle}, err);

    MakeOptions options;
    options.title = fittedTitle->text;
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
        std::vector<std::string> warnings = fittedTitle->warnings;
        warnings.insert(warnings.end(), converted->warnings.begin(), converted->warnings.end());
        for (const auto& image : *made)
            warnings.insert(warnings.end(), image.warnings.begin(), image.warnings.end());
        for (const auto& warning : report::groupedByMessage(warnings, conversion->sourceName))
            err << kProgram << ": warning: " << report::shownMessage(warning) << '\n';
    };
    const auto tellLeftovers = [&](std::size_t written) {
        if (const auto leftovers = leftoverPartsWarning(commandLine.output, written); commandLine.split && leftovers)
            err << kProgram << ": warning: " << report::shownMessage(*leftovers) << '\n';
    };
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

int runInfo(const CommandLine& commandLine, std::ostream& err)
{
    const auto bytes = readImageBytes(commandLine.image);
    if (!bytes)
        return reportFailure(bytes.error(), err);
    if (const auto written = writeOutput("-", describeImage(*bytes, shownName(commandLine.image))); !written)
        return reportFailure(written.error(), err);
    // The description lists every problem; the refusal says in one line, as every other failure
    // does, why the image cannot be viewed.
    if (const auto image = loadImage(*bytes, shownName(commandLine.image)); !image)
        return reportFailure(image.error(), err);
    return kExitSuccess;
}

// text and html: the named image, read and checked, which the output must not overwrite.
struct ImageToConvert {
    std::vector<std::uint8_t> bytes;
    LoadedImage image;
};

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
    return ImageToConvert{std::move(*bytes), std::move(*image)};
}

int runText(const CommandLine& commandLine, std::ostream& err)
{
    // To a terminal, the text as the viewer shows it; elsewhere the bytes, as T writes them.
    const TextOutput format =
        commandLine.textFormat.value_or(isTerminal(commandLine.output) ? TextOutput::Plain : TextOutput::Stored);
    auto read = readImageToConvert(commandLine, "the text", err);
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const LoadedImage& image = std::get<ImageToConvert>(read).image;
    // The stored bytes carry control codes and CR LF line ends that a terminal would act on
    // rather than show; the other two formats are UTF-8 text made for reading.
    if (format == TextOutput::Stored && isTerminal(commandLine.output))
        return reportFailure(Error{"refusing to write the stored text (code page 437 bytes, CR LF) to a terminal; "
                                   "pipe it, use -o FILE, or read it with --format source or plain"},
                             err);
    const auto textFormat = format == TextOutput::Stored  ? TextFormat::Stored
                            : format == TextOutput::Plain ? TextFormat::Plain
                                                          : TextFormat::Source;
    const std::string text = format == TextOutput::Ansi
                                 ? convert::ansiTextOf(*image.segment, titlePhrase(*image.segment))
                                 : extractText(*image.segment, textFormat);
    return writeOutputTold(commandLine.output, text, err);
}

// What shot and tour run the viewer on: the script's keys, the image, and host files in which the
// write command really writes. Names are taken relative to the current folder, as DOS takes them
// relative to the current directory, and the image being viewed is never one of them.
struct ScriptedRun {
    std::vector<platform::Key> keys;
    LoadedImage image;
    std::unique_ptr<platform::HostFiles> files;
};

// The run, or the exit status of a bad key script or an image that cannot be viewed.
std::variant<ScriptedRun, int> prepareScriptedRun(const CommandLine& commandLine, std::string_view verb,
                                                  std::size_t maxKeys, std::ostream& err)
{
    auto keys = platform::parseKeyScript(commandLine.keys);
    if (!keys) {
        err << kProgram << " " << verb << ": --keys: " << report::shownMessage(keys.error().message) << '\n';
        return kExitUsage;
    }
    if (keys->size() > maxKeys) {
        err << kProgram << " " << verb << ": --keys: the script holds " << report::grouped(keys->size())
            << " keys, and a " << verb << " takes at most " << report::grouped(maxKeys)
            << " (a frame after each key is more than anyone watches); split it into shorter runs\n";
        return kExitUsage;
    }
    auto image = loadImageToView(commandLine, {}, err);
    if (!image)
        return reportFailure(image.error(), err);
    auto files = std::make_unique<platform::HostFiles>(std::filesystem::current_path(),
                                                       platform::printerCommandsFromEnvironment());
    files->setViewedImage(commandLine.image);
    return ScriptedRun{std::move(*keys), std::move(*image), std::move(files)};
}

// shot and tour: what is refused before the run, the run itself, the printers' notes, and the
// output that `render` makes of the run.
struct ScriptedOutput {
    std::string_view verb;
    std::string_view what;        // "the screen", "the animation"
    std::string_view binaryWhat;  // set where the output is no text for a terminal
    std::size_t maxKeys = platform::kMaxScriptKeys;
};

int runScripted(const CommandLine& commandLine, const ScriptedOutput& output, std::ostream& err,
                const std::function<std::vector<std::uint8_t>(ScriptedRun&)>& render)
{
    if (!output.binaryWhat.empty() && isTerminal(commandLine.output))
        return reportFailure(binaryToTerminal(output.binaryWhat), err);
    if (overwritesInput(commandLine.image, commandLine.output))
        return reportFailure(overwriteRefused(commandLine.output, output.what), err);
    auto run = prepareScriptedRun(commandLine, output.verb, output.maxKeys, err);
    if (const int* status = std::get_if<int>(&run))
        return *status;
    auto& scripted = std::get<ScriptedRun>(run);
    const std::vector<std::uint8_t> rendered = render(scripted);
    reportNotes(scripted.files->diagnostics(), err);
    return writeOutputTold(commandLine.output, rendered, err);
}

int runShot(const CommandLine& commandLine, std::ostream& err)
{
    const ShotFormat format = commandLine.shotFormat;
    const std::string_view binary = format == ShotFormat::Raw   ? "a raw screen"
                                    : format == ShotFormat::Png ? "a picture"
                                                                : "";
    return runScripted(commandLine, {"shot", "the screen", binary}, err, [&](ScriptedRun& run) {
        const auto screen = takeShot(*run.image.segment, std::move(run.keys), *run.files);
        const std::string title = commandLine.image.empty() ? "selfview manual" : shownName(commandLine.image);
        const std::string rendered = renderScreen(screen, format, title, commandLine.picture);
        return std::vector<std::uint8_t>(rendered.begin(), rendered.end());
    });
}

int runTour(const CommandLine& commandLine, std::ostream& err)
{
    return runScripted(
        commandLine, {"tour", "the animation", "an animation", kMaxTourKeys}, err, [&](ScriptedRun& run) {
            // Each frame is encoded as it is made: a long tour keeps no screen but the last.
            picture::GifAnimation animation(commandLine.timing);
            takeTour(*run.image.segment, std::move(run.keys), *run.files, [&](const platform::TextScreen& screen) {
                animation.addFrame(picture::drawScreen(screen, commandLine.picture));
            });
            return animation.finish();
        });
}

int runHtml(const CommandLine& commandLine, std::ostream& err)
{
    if (isTerminal(commandLine.output))
        return reportFailure(binaryToTerminal("a web page"), err);
    auto read = readImageToConvert(commandLine, "the page", err);
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const auto& [bytes, image] = std::get<ImageToConvert>(read);
    const std::string page =
        commandLine.staticPage ? staticPage(*image.segment) : interactivePage(bytes, *image.segment);
    return writeOutputTold(commandLine.output, page, err);
}

}  // namespace

int runTool(const CommandLine& commandLine, std::ostream& err)
{
    switch (commandLine.verb) {
    case Verb::Text: return runText(commandLine, err);
    case Verb::Shot: return runShot(commandLine, err);
    case Verb::Tour: return runTour(commandLine, err);
    case Verb::Make: return runMake(commandLine, err);
    case Verb::Info: return runInfo(commandLine, err);
    case Verb::Html: return runHtml(commandLine, err);
    case Verb::Site: return runSite(commandLine, err);
    case Verb::View:
    case Verb::Help: break;
    }
    // Viewing needs a terminal, which main picks; it never comes here.
    return reportFailure(Error{"nothing to run"}, err);
}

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
    const auto bytes = view ? readViewedBytes(commandLine.image) : readImageBytes(commandLine.image);
    if (!bytes) {
        if (view && meantAsCommand(commandLine.image))
            return Error{bytes.error().message + "; " + commandAdvice(commandLine.image)};
        return bytes.error();
    }
    if (view && !holdsAnImage(*bytes))
        return imageOfText(commandLine, *bytes, err);
    auto image = loadImage(*bytes, shownName(commandLine.image));
    if (image) {
        for (const auto& warning : image->warnings)
            err << kProgram << ": " << shownName(commandLine.image)
                << ": warning: " << report::shownMessage(warning.message) << '\n';
    }
    return image;
}

int writePlainText(const LoadedImage& image, std::ostream& err)
{
    if (const auto written = writeOutput("-", extractText(*image.segment, TextFormat::Plain)); !written)
        return reportFailure(written.error(), err);
    return kExitSuccess;
}

std::string commandAdvice(const std::string& name)
{
    if (const auto nearest = nearestName(name, namesOf(kCommands)))
        return "did you mean " + *nearest + "?";
    return "the commands are " + listedNames(kCommands, "and");
}

std::string unknownCommand(const std::string& name) { return name + ": no such command; " + commandAdvice(name); }

bool meantAsCommand(const std::string& name)
{
    std::error_code ignored;
    return !name.empty() && name != "-" && name.find_first_of("./") == std::string::npos &&
           !std::filesystem::exists(name, ignored);
}

std::string messageFor(const Error& error)
{
    switch (error.kind) {
    case ErrorKind::Failed:
    case ErrorKind::ImageCutShort: return error.message;
    case ErrorKind::EmptyImage: return error.message + "; make an image with selfview make TEXT -o IMAGE";
    case ErrorKind::NotAnImage:
        return error.message + "; to view a text, selfview TEXT; to make an image of it, selfview make TEXT -o IMAGE";
    case ErrorKind::BrokenImage:
        return error.message + "; selfview info lists every problem; make the image again with selfview make";
    case ErrorKind::TextNotUtf8: return error.message + "; save the text as UTF-8 or make it with --encoding cp437";
    case ErrorKind::TextTooLarge: return error.message + "; --split makes them";
    case ErrorKind::BadTitle: return "--title: " + error.message;
    case ErrorKind::BadTabStop: return "--tabs " + error.message;
    case ErrorKind::BadEncoding: return "--encoding " + error.message;
    }
    return error.message;
}

int reportFailure(const Error& error, std::ostream& err)
{
    err << kProgram << ": " << report::shownMessage(messageFor(error)) << '\n';
    const bool badOption = error.kind == ErrorKind::BadTitle || error.kind == ErrorKind::BadTabStop ||
                           error.kind == ErrorKind::BadEncoding;
    return badOption ? kExitUsage : kExitFailure;
}

void reportNotes(const std::vector<std::string>& notes, std::ostream& err)
{
    for (const auto& note : notes)
        err << kProgram << ": " << report::shownMessage(note) << '\n';
}

}  // namespace selfview::app
