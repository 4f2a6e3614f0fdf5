#include "app/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/embedded.h"
#include "app/shot.h"
#include "image/describe.h"
#include "image/extract.h"
#include "image/make_image.h"
#include "platform/host_files.h"
#include "platform/key_script.h"

namespace selfview::app {
namespace {

constexpr const char* kProgram = "selfview";

bool isTerminal(const std::string& output) { return output == "-" && isatty(STDOUT_FILENO) != 0; }

std::string shownName(const std::string& path) { return path == "-" ? "standard input" : path; }

// An image is binary: typed at a terminal it can only be a mistake, and waiting for it would
// look like a hang.
Result<std::vector<std::uint8_t>> readImageBytes(const std::string& path)
{
    if (path == "-" && isatty(STDIN_FILENO) != 0)
        return Error{"standard input: it is the terminal, not an image; redirect one into it (- < IMAGE) or name "
                     "the file"};
    return readFileBytes(path);
}

Error binaryToTerminal(std::string_view what)
{
    return Error{"refusing to write " + std::string(what) + " to a terminal; use -o FILE or a pipe"};
}

Result<void> writeAll(int descriptor, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Error{std::strerror(errno)};
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

// The permissions a newly created file gets from the process's umask, which mkstemp ignores.
mode_t creationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

Result<void> writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        const int reason = errno;
        const auto folder = std::filesystem::path(path).parent_path();
        std::error_code ignored;
        if (reason == ENOENT && !folder.empty() && !std::filesystem::exists(folder, ignored))
            return Error{path + ": cannot write: there is no folder " + folder.string() + "; create it first"};
        return Error{path + ": cannot write: " + std::strerror(reason)};
    }
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : creationMode();
    auto written = writeAll(descriptor, bytes);
    if (written && ::fchmod(descriptor, mode) != 0)
        written = Error{std::strerror(errno)};
    if (written && ::fsync(descriptor) != 0)
        written = Error{std::strerror(errno)};
    if (::close(descriptor) != 0 && written)
        written = Error{std::strerror(errno)};
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0)
        written = Error{std::strerror(errno)};
    if (!written) {
        ::unlink(temporary.c_str());
        return Error{path + ": cannot write: " + written.error().message};
    }
    return {};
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

int runMake(const CommandLine& commandLine, std::ostream& err)
{
    if (isTerminal(commandLine.output))
        return reportFailure(binaryToTerminal("an image"), err);
    if (overwritesInput(commandLine.source, commandLine.output))
        return reportFailure(overwriteRefused(commandLine.output, "the image"), err);
    const auto source = readFileBytes(commandLine.source);
    if (!source)
        return reportFailure(source.error(), err);
    MakeOptions options;
    options.title = commandLine.title;
    options.encoding = commandLine.encoding == "cp437" ? SourceEncoding::Cp437 : SourceEncoding::Utf8;
    options.tabStop = commandLine.tabStop;
    options.sourceName = commandLine.source == "-" ? "standard input" : commandLine.source;
    const auto made = makeImage(*source, options, embedded::viewerCode());
    if (!made)
        return reportFailure(made.error(), err);
    for (const auto& warning : made->warnings)
        err << kProgram << ": warning: " << warning << '\n';
    if (const auto written = writeOutput(commandLine.output, made->fileBytes); !written)
        return reportFailure(written.error(), err);
    return kExitSuccess;
}

int runInfo(const CommandLine& commandLine, std::ostream& err)
{
    const auto bytes = readImageBytes(commandLine.image);
    if (!bytes)
        return reportFailure(bytes.error(), err);
    if (const auto written = writeOutput("-", describeImage(*bytes, shownName(commandLine.image))); !written)
        return reportFailure(written.error(), err);
    return hasFatalProblem(checkImage(*bytes)) ? kExitFailure : kExitSuccess;
}

int runText(const CommandLine& commandLine, std::ostream& err)
{
    const auto format = commandLine.format.empty() ? std::string("stored") : commandLine.format;
    if (overwritesInput(commandLine.image, commandLine.output))
        return reportFailure(overwriteRefused(commandLine.output, "the text"), err);
    const auto bytes = readImageBytes(commandLine.image);
    if (!bytes)
        return reportFailure(bytes.error(), err);
    const auto image = loadImage(*bytes, shownName(commandLine.image));
    if (!image)
        return reportFailure(image.error(), err);
    // The stored bytes carry control codes and CR LF line ends that a terminal would act on
    // rather than show; the other two formats are UTF-8 text made for reading.
    if (format == "stored" && isTerminal(commandLine.output))
        return reportFailure(Error{"refusing to write the stored text (code page 437 bytes, CR LF) to a terminal; "
                                   "pipe it, use -o FILE, or read it with --format source or plain"},
                             err);
    const auto textFormat = format == "stored"  ? TextFormat::Stored
                            : format == "plain" ? TextFormat::Plain
                                                : TextFormat::Source;
    if (const auto written = writeOutput(commandLine.output, extractText(*image->segment, textFormat)); !written)
        return reportFailure(written.error(), err);
    return kExitSuccess;
}

int runShot(const CommandLine& commandLine, std::ostream& err)
{
    const auto format = shotFormatNamed(commandLine.format.empty() ? "txt" : commandLine.format);
    if (!format)
        return reportFailure(Error{"--format: no such format '" + commandLine.format + "' (txt, ansi, html, raw)"},
                             err);
    if (*format == ShotFormat::Raw && isTerminal(commandLine.output))
        return reportFailure(binaryToTerminal("a raw screen"), err);
    if (overwritesInput(commandLine.image, commandLine.output))
        return reportFailure(overwriteRefused(commandLine.output, "the screen"), err);
    auto keys = platform::parseKeyScript(commandLine.keys);
    if (!keys) {
        err << kProgram << " shot: --keys: " << keys.error().message << '\n';
        return kExitUsage;
    }
    auto image = loadImageToView(commandLine, {}, err);
    if (!image)
        return reportFailure(image.error(), err);
    // The write command may really write: names are taken relative to the current folder, as
    // DOS takes them relative to the current directory.
    platform::HostFiles files(std::filesystem::current_path(), platform::printerCommandsFromEnvironment());
    const auto screen = takeShot(*image->segment, std::move(*keys), files);
    const std::string title = commandLine.image.empty() ? "selfview manual" : shownName(commandLine.image);
    if (const auto written = writeOutput(commandLine.output, renderScreen(screen, *format, title)); !written)
        return reportFailure(written.error(), err);
    return kExitSuccess;
}

// text, info and shot each take one image, named the same way.
void addImageArgument(CLI::App& subcommand, CommandLine& commandLine)
{
    subcommand.add_option("IMAGE", commandLine.image, "the document image; - reads standard input")
        ->type_name("")
        ->required();
}

}  // namespace

std::variant<CommandLine, int> parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CommandLine commandLine;
    CLI::App app{"View, make and take apart self-displaying text documents: DOS programs that carry a "
                 "small viewer and one coloured text.",
                 kProgram};
    app.set_version_flag("--version", std::string(kProgram) + " " + SELFVIEW_VERSION);
    app.add_option("IMAGE", commandLine.image,
                   "the document image to view; without one, the built-in manual; - reads standard input")
        ->type_name("");
    auto* make = app.add_subcommand("make", "make an image from a text file");
    make->add_option("TEXT", commandLine.source, "the document's text with its markup; - reads standard input")
        ->type_name("")
        ->required();
    make->add_option("-o,--output", commandLine.output, "the image to write; - writes standard output")
        ->type_name("FILE")
        ->required();
    make->add_option("--title", commandLine.title,
                     "the phrase on the title row, at most " + std::to_string(fixed::kTitlePhraseMaxBytes) +
                         " characters (default \"" + std::string(fixed::kDefaultTitlePhrase) + "\")")
        ->type_name("PHRASE");
    make->add_option("--encoding", commandLine.encoding, "how TEXT is written: utf8 (the default) or cp437")
        ->type_name("NAME")
        ->check(CLI::IsMember({"utf8", "cp437"}));
    make->add_option("--tabs", commandLine.tabStop,
                     "tab stops every N columns, 1 to " + std::to_string(kMaxTabStop) +
                         " (default 8); 0 keeps tabs as bytes")
        ->type_name("N")
        ->check(CLI::Range(0, kMaxTabStop).description(""));

    auto* text = app.add_subcommand("text", "write the stored text of an image");
    addImageArgument(*text, commandLine);
    text->add_option("--format", commandLine.format,
                     "stored (the default): the bytes, as the T key writes them; source: UTF-8 with the\n"
                     "markup, for make; plain: UTF-8 as the viewer shows it")
        ->type_name("NAME")
        ->check(CLI::IsMember({"stored", "source", "plain"}));
    text->add_option("-o,--output", commandLine.output, "where to write it; - (the default) is standard output")
        ->type_name("FILE");

    auto* info = app.add_subcommand("info", "check an image and describe it");
    addImageArgument(*info, commandLine);

    auto* shot = app.add_subcommand("shot", "the screen after a key script");
    addImageArgument(*shot, commandLine);
    shot->add_option("--keys", commandLine.keys,
                     "key names separated by blanks, e.g. \"PgDn Down*3 F \\\"text\\\" Enter F2 Alt+1\";\n"
                     "when they run out, the screen is taken")
        ->type_name("KEYS")
        ->required();
    shot->add_option("--format", commandLine.format, "txt (the default), ansi, html or raw (4,000 bytes)")
        ->type_name("NAME")
        ->check(CLI::IsMember({"txt", "ansi", "html", "raw"}));
    shot->add_option("-o,--output", commandLine.output, "where to write it; - (the default) is standard output")
        ->type_name("FILE");

    app.footer("Keys while viewing: arrows, PgUp, PgDn, Home, End; F find, C continue, F1..F10 (or\n"
               "Alt+1..Alt+0) bookmarks, T write or print, Esc quit. When standard output is not a\n"
               "terminal, the document's text is written instead.\n\n"
               "Examples:\n"
               "  selfview make notes.txt -o NOTES.EXE --title \"MY NOTES\"\n"
               "  selfview NOTES.EXE\n"
               "  selfview shot NOTES.EXE --keys \"PgDn F2\" --format html -o notes.html\n\n"
               "Run 'selfview' alone to read the manual.");

    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help, out, err);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help, out, err);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version, out, err);
    } catch (const CLI::ParseError& error) {
        // Name the subcommand, so that the help pointed to is the one that lists its options.
        const CLI::App* where = &app;
        for (const CLI::App* verb : {make, text, info, shot}) {
            if (verb->parsed())
                where = verb;
        }
        const std::string name =
            where == &app ? std::string(kProgram) : std::string(kProgram) + " " + where->get_name();
        // A missing option is checked before stray arguments are, but a misspelt option is
        // usually why the real one seems missing: say that first.
        std::string message = error.what();
        if (const auto stray = where->remaining(); !stray.empty() && dynamic_cast<const CLI::RequiredError*>(&error))
            message = "The following argument was not expected: " + stray.front();
        err << name << ": " << message << "; see " << name << " --help\n";
        return kExitUsage;
    }

    if (make->parsed())
        commandLine.verb = Verb::Make;
    else if (text->parsed())
        commandLine.verb = Verb::Text;
    else if (info->parsed())
        commandLine.verb = Verb::Info;
    else if (shot->parsed())
        commandLine.verb = Verb::Shot;
    return commandLine;
}

int runTool(const CommandLine& commandLine, std::ostream& err)
{
    switch (commandLine.verb) {
    case Verb::Text: return runText(commandLine, err);
    case Verb::Shot: return runShot(commandLine, err);
    case Verb::Make: return runMake(commandLine, err);
    case Verb::Info: return runInfo(commandLine, err);
    case Verb::View: break;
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
    const auto bytes = readImageBytes(commandLine.image);
    if (!bytes) {
        // A bare word that names no file was most likely meant as a command.
        const bool bareWord = commandLine.image != "-" && commandLine.image.find_first_of("./") == std::string::npos;
        std::error_code ignored;
        if (commandLine.verb == Verb::View && bareWord && !std::filesystem::exists(commandLine.image, ignored))
            return Error{bytes.error().message + "; the commands are make, text, info and shot"};
        return bytes.error();
    }
    auto image = loadImage(*bytes, shownName(commandLine.image));
    if (image) {
        for (const auto& warning : image->warnings)
            err << kProgram << ": " << shownName(commandLine.image) << ": warning: " << warning.message << '\n';
    }
    return image;
}

int writePlainText(const LoadedImage& image, std::ostream& err)
{
    if (const auto written = writeOutput("-", extractText(*image.segment, TextFormat::Plain)); !written)
        return reportFailure(written.error(), err);
    return kExitSuccess;
}

Result<void> writeOutput(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path != "-")
        return writeFileSafely(path, bytes);
    if (const auto written = writeAll(STDOUT_FILENO, bytes); !written)
        return Error{"standard output: cannot write: " + written.error().message};
    return {};
}

Result<void> writeOutput(const std::string& path, std::string_view text)
{
    return writeOutput(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

int reportFailure(const Error& error, std::ostream& err)
{
    err << kProgram << ": " << error.message << '\n';
    return kExitFailure;
}

}  // namespace selfview::app
