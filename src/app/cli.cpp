#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/nearest_name.h"
#include "convert/ansi_screen.h"
#include "convert/plain_text.h"
#include "image/make_image.h"
#include "image/report_format.h"

namespace selfview::app {
namespace {

// text, info, shot, tour and html each take one image, named the same way.
void addImageArgument(CLI::App& subcommand, CommandLine& commandLine)
{
    subcommand.add_option("IMAGE", commandLine.image, "the document image; - reads standard input")
        ->type_name("")
        ->required();
}

// The help folded to the width of a terminal: a line too long breaks at its last blank that fits,
// and goes on under the start of its description (the column after the option names), or under
// its own first character where it has none.
std::string foldedToWidth(const std::string& help, std::size_t descriptionColumn)
{
    std::string folded;
    std::size_t start = 0;
    while (start < help.size()) {
        const std::size_t end = std::min(help.find('\n', start), help.size());
        std::string line = help.substr(start, end - start);
        start = end + 1;
        const bool hasDescription = line.size() > descriptionColumn && line.starts_with("  ") &&
                                    line[descriptionColumn - 1] == ' ' && line[descriptionColumn] != ' ';
        const std::size_t indent = hasDescription ? descriptionColumn : line.find_first_not_of(' ');
        while (line.size() > kHelpColumns) {
            const std::size_t blank = line.rfind(' ', kHelpColumns);
            if (blank == std::string::npos || blank <= indent)
                break;
            folded += line.substr(0, blank) + '\n';
            line = std::string(indent, ' ') + line.substr(blank + 1);
        }
        folded += line + '\n';
    }
    return folded;
}

class FoldingFormatter : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override
    {
        return foldedToWidth(CLI::Formatter::make_help(app, std::move(name), mode), get_column_width());
    }
};

// A whole number from `lowest` to `highest`; the message says which of the two it is not.
CLI::Validator wholeNumber(int lowest, int highest)
{
    return CLI::Validator(
        [lowest, highest](std::string& value) -> std::string {
            int number = 0;
            const char* end = value.data() + value.size();
            const auto [stop, problem] = std::from_chars(value.data(), end, number);
            const std::string range =
                "give a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
            if (value.empty() || stop != end || problem == std::errc::invalid_argument)
                return "'" + value + "' is not a number; " + range;
            if (problem == std::errc::result_out_of_range || number < lowest || number > highest)
                return value + " is out of range; " + range;
            return {};
        },
        "");
}

// One of `names`; the message lists them and names the nearest.
CLI::Validator oneOf(std::vector<std::string> names)
{
    return CLI::Validator(
        [names](std::string& value) -> std::string {
            if (std::ranges::find(names, value) != names.end())
                return {};
            std::string listed;
            for (std::size_t k = 0; k < names.size(); ++k)
                listed += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + names[k];
            const auto nearest = nearestName(value, names);
            return "'" + value + "' is none of " + listed + (nearest ? "; did you mean " + *nearest + "?" : "");
        },
        "");
}

// Every name the options of `command` answer to, long and short.
std::vector<std::string> optionNames(const CLI::App& command)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const auto& name : option->get_lnames())
            names.push_back("--" + name);
        for (const auto& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

bool looksLikeOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-' && (std::isdigit(static_cast<unsigned char>(argument[1])) == 0);
}

std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    return text;
}

std::optional<std::string> firstOption(const std::vector<std::string>& arguments)
{
    for (const auto& argument : arguments) {
        if (looksLikeOption(argument))
            return argument;
    }
    return std::nullopt;
}

// An option that `command` does not have, and the one that was most likely meant.
std::string unknownOption(const std::string& option, const CLI::App& command)
{
    const auto names = optionNames(command);
    if (const auto nearest = nearestName(option, names))
        return option + ": no such option; did you mean " + *nearest + "?";
    if (option == "-v" || option == "-V")
        return option + ": no such option; for the version, run selfview --version";
    return option + ": no such option";
}

// Why the command line cannot be used, in one line that says what to do. `where` is the command
// given, or the program itself; options come first, since a misspelt option is usually why a
// required one seems missing, and its value stands as a stray argument.
std::string usageProblem(const CLI::ParseError& error, const CLI::App& app, const CLI::App& where,
                         const std::vector<const CLI::App*>& commands, const std::string& image)
{
    const bool command = &where != &app;
    const auto afterCommand = command ? where.remaining() : std::vector<std::string>{};
    const auto beforeCommand = app.remaining();
    // A misspelt command leaves its arguments stray, its options too.
    if (!command && dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && meantAsCommand(image))
        return unknownCommand(image);
    if (const auto option = firstOption(afterCommand))
        return unknownOption(*option, where);
    if (const auto option = firstOption(beforeCommand)) {
        if (command && where.get_option_no_throw(*option) != nullptr)
            return *option + " belongs to " + where.get_name() + " and comes after it: selfview " + where.get_name() +
                   " ... " + *option + " ...";
        std::vector<std::string> owners;
        for (const CLI::App* verb : commands) {
            if (verb->get_option_no_throw(*option) != nullptr)
                owners.push_back(verb->get_name());
        }
        if (!owners.empty())
            return *option + " is an option of " + listed(owners) + ", given after the command";
        return unknownOption(*option, app);
    }
    const auto& stray = command ? afterCommand : beforeCommand;
    if (!stray.empty())
        return "The following argument was not expected: " + stray.front();
    return error.what();
}

// A name given for a file that is empty: ''.
std::optional<std::string> emptyName(const CommandLine& commandLine, bool imageGiven)
{
    if (commandLine.verb == Verb::Site && commandLine.image.empty())
        return "DIR: an empty folder name; name the folder of document images";
    const bool needsImage = commandLine.verb != Verb::View && commandLine.verb != Verb::Make;
    if ((imageGiven || needsImage) && commandLine.verb != Verb::Make && commandLine.image.empty())
        return commandLine.verb == Verb::View
                   ? "an empty file name; name an image or a text to view, or run selfview alone for the manual"
                   : "IMAGE: an empty file name; name the image";
    if (commandLine.verb == Verb::Make && commandLine.source.empty())
        return "TEXT: an empty file name; name the text, or - for standard input";
    if (commandLine.output.empty())
        return "--output: an empty file name; name the file, or - for standard output";
    return std::nullopt;
}

// shot --format png and tour draw the screen as the VGA shows it.
void addPictureOptions(CLI::App& subcommand, CommandLine& commandLine)
{
    subcommand
        .add_option("--font-width", commandLine.picture.cellWidth,
                    "dots across a character cell: 9 (the default, 720 pixels a row) or 8 (640)")
        ->type_name("N")
        ->check(oneOf({"8", "9"}));
    subcommand
        .add_option("--scale", commandLine.picture.scale,
                    "each dot as N by N pixels, 1 (the default) to " + std::to_string(picture::kMaxScale))
        ->type_name("N")
        ->check(wholeNumber(1, picture::kMaxScale));
}

}  // namespace

namespace {

// `selfview IMAGE` is the call a reader waits on most, and it needs none of the parser's work. An
// image's name holds a dot or a slash, which no subcommand's does, so the two cannot be confused.
std::optional<CommandLine> plainView(int argc, const char* const* argv)
{
    if (argc != 2)
        return std::nullopt;
    const std::string_view argument = argv[1];
    const bool option = argument.starts_with('-') && argument != "-";
    if (option || (argument != "-" && argument.find_first_of("./") == std::string_view::npos))
        return std::nullopt;
    CommandLine commandLine;
    commandLine.image = argument;
    return commandLine;
}

}  // namespace

std::variant<CommandLine, int> parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                                const About& about)
{
    if (auto plain = plainView(argc, argv))
        return *plain;
    CommandLine commandLine;
    CLI::App app{"View, make and take apart self-displaying text documents: DOS programs that carry a "
                 "small viewer and one coloured text.",
                 kProgram};
    // Before the subcommands are added, so that they take it too.
    app.formatter(std::make_shared<FoldingFormatter>());
    std::string versionText = std::string(kProgram) + " " + about.version;
    if (!about.documentsFolder.empty())
        versionText += "\nDocuments (MANUAL.EXE, DEMO.EXE): " + about.documentsFolder;
    app.set_version_flag("--version", versionText);
    app.add_option("IMAGE", commandLine.image,
                   "the document image to view, or a text to view as one; without one, what is piped in, or "
                   "the built-in manual; - reads standard input")
        ->type_name("");
    app.add_flag("--no-center", commandLine.keepTopLeft,
                 "keep the screen at the top left of a larger terminal, not in the middle");
    app.add_option("--input", commandLine.input,
                   "what a text viewed straight away is: markup, plain or ansi, as for make; without it, the "
                   "text's own use of the markup or of escape sequences chooses")
        ->type_name("KIND")
        ->check(oneOf({"markup", "plain", "ansi"}));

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
    make->add_option("--encoding", commandLine.encoding,
                     "how TEXT is written: utf8 (the default, unless a byte order mark says UTF-16 or "
                     "UTF-32), cp437 (the PC's own bytes), or any other encoding iconv knows (latin1, cp1252, "
                     "koi8-r, shift_jis, ...)")
        ->type_name("NAME");
    make->add_option("--tabs", commandLine.tabStop,
                     "tab stops every N columns, 1 to " + std::to_string(kMaxTabStop) +
                         " (default 8); 0 keeps tabs as bytes")
        ->type_name("N")
        ->check(wholeNumber(0, kMaxTabStop));
    make->add_option("--input", commandLine.input,
                     "what TEXT is: markup: text with ~hh colours, ~~ for a tilde and ~#d bookmarks; plain: every "
                     "character is itself, a tilde too; ansi: text with terminal colours and cursor "
                     "movement (ls --color, ANSI art), played on a terminal and read back as lines; without it, "
                     "the text's own use of the markup or of escape sequences chooses, and make says which it took")
        ->type_name("KIND")
        ->check(oneOf({"markup", "plain", "ansi"}));
    make->add_flag("--substitute", commandLine.substitute,
                   "write each character code page 437 lacks as its nearest form in as many cells (\" for a "
                   "curly quote, c for the copyright sign, r for r with caron, ?? for an emoji), != for a "
                   "negated =, and other scripts' words in Latin letters; without it they are refused, "
                   "grouped by character");
    make->add_option("--form-feed", commandLine.formFeed,
                     "plain: a form feed (^L, a new page) as a blank line (blank, the default) or a rule across "
                     "the screen (rule)")
        ->type_name("KIND")
        ->check(oneOf({"blank", "rule"}));
    make->add_option("--wrap", commandLine.wrap,
                     "plain: fold lines longer than N cells at their last blank that fits, 20 to " +
                         std::to_string(convert::kMaxWrapColumns))
        ->type_name("N")
        ->check(wholeNumber(20, convert::kMaxWrapColumns));
    make->add_option("--columns", commandLine.columns,
                     "ansi: the terminal's width, 1 to " + std::to_string(convert::kMaxAnsiColumns) +
                         " (default 80, or the width an ANSI art file's SAUCE record gives)")
        ->type_name("N")
        ->check(wholeNumber(1, convert::kMaxAnsiColumns));
    make->add_flag("--ice", commandLine.ice,
                   "ansi: bright backgrounds (iCE colours) on their dark forms, and nothing blinks; without it "
                   "a bright background blinks, as PC text colour shows it");
    make->add_flag("--split ", commandLine.split,
                   "a text too large for one image becomes IMAGE-1.EXE, IMAGE-2.EXE ..., cut at line "
                   "ends, each title followed by (1/3) and so on");

    auto* text = app.add_subcommand("text", "write the stored text of an image");
    addImageArgument(*text, commandLine);
    text->add_option("--format", commandLine.format,
                     "stored (the default): the bytes, as the T key writes them; source: UTF-8 with the "
                     "markup, for make; plain: UTF-8 as the viewer shows it; ansi: UTF-8 with the colours "
                     "as SGR sequences, for less -R (make --input ansi takes it back)")
        ->type_name("NAME")
        ->check(oneOf({"stored", "source", "plain", "ansi"}));
    text->add_option("-o,--output", commandLine.output, "where to write it; - (the default) is standard output")
        ->type_name("FILE");

    auto* info = app.add_subcommand("info", "check an image and describe it");
    addImageArgument(*info, commandLine);

    auto* shot = app.add_subcommand("shot", "the screen after a key script");
    addImageArgument(*shot, commandLine);
    shot->add_option("--keys", commandLine.keys,
                     "key names separated by blanks, e.g. \"PgDn Down*3 F \\\"text\\\" Enter F2\"; the PC's "
                     "keys as DOS takes them (Alt+1 is DOS's Alt+1, which the viewer ignores; F1 jumps to "
                     "bookmark 1); when they run out, the screen is taken")
        ->type_name("KEYS")
        ->required();
    shot->add_option("--format", commandLine.format,
                     "txt (the default), ansi, html, raw (4,000 bytes) or png (the picture the PC shows)")
        ->type_name("NAME")
        ->check(oneOf({"txt", "ansi", "html", "raw", "png"}));
    shot->add_option("-o,--output", commandLine.output, "where to write it; - (the default) is standard output")
        ->type_name("FILE");
    addPictureOptions(*shot, commandLine);

    auto* tour = app.add_subcommand("tour", "an animated GIF of a key script");
    addImageArgument(*tour, commandLine);
    tour->add_option("--keys", commandLine.keys,
                     "key names as for shot; a frame shows the first screen, and one follows each key, "
                     "each character typed into an entry too")
        ->type_name("KEYS")
        ->required();
    tour->add_option("-o,--output", commandLine.output, "the GIF to write; - (the default) is standard output")
        ->type_name("FILE");
    addPictureOptions(*tour, commandLine);
    tour->add_option("--delay", commandLine.timing.delayMs,
                     "how long each frame shows, in milliseconds (default " +
                         std::to_string(commandLine.timing.delayMs) + ")")
        ->type_name("MS")
        ->check(wholeNumber(0, picture::kMaxDelayMs));
    tour->add_option("--end-delay", commandLine.timing.endDelayMs,
                     "how long the last frame shows, in milliseconds (default " +
                         std::to_string(commandLine.timing.endDelayMs) + ")")
        ->type_name("MS")
        ->check(wholeNumber(0, picture::kMaxDelayMs));
    tour->add_flag("--loop", commandLine.timing.loop, "play it again and again");

    auto* html = app.add_subcommand("html", "the document as a web page that is the viewer");
    addImageArgument(*html, commandLine);
    html->add_flag("--static", commandLine.staticPage,
                   "the whole text as one coloured page, without script, for archives and search");
    html->add_option("-o,--output", commandLine.output, "where to write it; - (the default) is standard output")
        ->type_name("PAGE.html");

    auto* site = app.add_subcommand("site", "a folder of document images as one web site");
    site->add_option("DIR", commandLine.image, "the folder whose images (and those of its folders) to take")
        ->type_name("")
        ->required();
    site->add_option("-o,--output", commandLine.output, "the folder to write the site into")
        ->type_name("SITE")
        ->required();
    site->add_flag("--force", commandLine.force, "write into a folder that is not a site made by selfview site");

    std::string documents;
    if (!about.documentsFolder.empty())
        documents = "\nMANUAL.EXE and DEMO.EXE, the manual and a demo as DOS programs, are in\n  " +
                    about.documentsFolder + "\n";
    // Paragraphs are folded to the terminal's width with the rest of the help.
    app.footer("Keys while viewing: arrows, PgUp, PgDn, Home, End; F find, C continue, F1..F10 (or "
               "Alt+1..Alt+0) bookmarks, T write or print, Esc or q quit; h shows them all, with a pager's "
               "(Space, b, j, k, /, n, g, G). When standard output is not a "
               "terminal, the document's text is written instead.\n\n"
               "Examples:\n"
               "  selfview make notes.txt -o NOTES.EXE --title \"MY NOTES\"\n"
               "  selfview NOTES.EXE\n"
               "  selfview shot NOTES.EXE --keys \"PgDn F2\" --format html -o notes.html\n"
               "  selfview shot NOTES.EXE --keys F1 --format png -o notes.png\n"
               "  selfview tour NOTES.EXE --keys \"PgDn F \\\"word\\\" Enter\" --loop -o notes.gif\n"
               "  selfview html NOTES.EXE -o notes.html\n"
               "  selfview site archive/ -o archive-site/\n\n"
               "Run 'selfview' alone to read the manual, or see 'man selfview'." +
               documents);

    auto* help = app.add_subcommand("help", "this help, or a command's: selfview help COMMAND");
    std::string helpTopic;
    help->add_option("COMMAND", helpTopic, "the command whose options to list")->type_name("");

    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
        if (shot->parsed() && commandLine.format != "png" && shot->count("--font-width") + shot->count("--scale") > 0)
            throw CLI::ValidationError("--font-width and --scale draw a picture: add --format png");
        if (make->parsed() && commandLine.input != "ansi" && make->count("--columns") > 0)
            throw CLI::ValidationError("--columns is the width of the terminal an ANSI text is played on: add "
                                       "--input ansi");
        if (make->parsed() && commandLine.input != "ansi" && make->count("--ice") > 0)
            throw CLI::ValidationError("--ice is how an ANSI text's bright backgrounds are shown: add --input ansi");
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help, out, err);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help, out, err);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version, out, err);
    } catch (const CLI::ParseError& error) {
        // Name the subcommand, so that the help pointed to is the one that lists its options.
        const std::vector<const CLI::App*> commands = {make, text, info, shot, tour, html, site, help};
        const CLI::App* where = &app;
        for (const CLI::App* verb : commands) {
            if (verb->parsed())
                where = verb;
        }
        const std::string name =
            where == &app ? std::string(kProgram) : std::string(kProgram) + " " + where->get_name();
        const std::string problem = report::shownMessage(usageProblem(error, app, *where, commands, commandLine.image));
        err << name << ": " << problem << (problem.ends_with('?') ? " (see " : "; see ") << name << " --help"
            << (problem.ends_with('?') ? ")\n" : "\n");
        return kExitUsage;
    }

    if (help->parsed()) {
        // The program's own help, not the help command's, which app.help() would pick.
        if (helpTopic.empty()) {
            out << app.get_formatter()->make_help(&app, kProgram, CLI::AppFormatMode::Normal);
            return kExitSuccess;
        }
        const CLI::App* topic = nullptr;
        for (const CLI::App* verb : {make, text, info, shot, tour, html, site}) {
            if (verb->get_name() == helpTopic)
                topic = verb;
        }
        if (topic == nullptr) {
            err << kProgram << " help: " << report::shownMessage(unknownCommand(helpTopic)) << '\n';
            return kExitUsage;
        }
        out << topic->help(kProgram);
        return kExitSuccess;
    }

    commandLine.titleGiven = make->get_option("--title")->count() > 0;
    if (make->parsed())
        commandLine.verb = Verb::Make;
    else if (text->parsed())
        commandLine.verb = Verb::Text;
    else if (info->parsed())
        commandLine.verb = Verb::Info;
    else if (shot->parsed())
        commandLine.verb = Verb::Shot;
    else if (tour->parsed())
        commandLine.verb = Verb::Tour;
    else if (html->parsed())
        commandLine.verb = Verb::Html;
    else if (site->parsed())
        commandLine.verb = Verb::Site;
    if (const auto problem = emptyName(commandLine, app.get_option("IMAGE")->count() > 0)) {
        err << kProgram << ": " << report::shownMessage(*problem) << '\n';
        return kExitUsage;
    }
    return commandLine;
}

}  // namespace selfview::app
