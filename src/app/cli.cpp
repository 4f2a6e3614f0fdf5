#include "app/cli.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/choices.h"
#include "app/cli_parts.h"
#include "app/tools.h"
#include "image/report_format.h"

namespace selfview::app {
namespace {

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

// What --help ends with: the keys, examples, and where the manual is.
std::string footerText(const About& about)
{
    std::string documents;
    if (!about.documentsFolder.empty())
        documents = "\nMANUAL.EXE and DEMO.EXE, the manual and a demo as DOS programs, are in\n  " +
                    about.documentsFolder + "\n";
    // Paragraphs are folded to the terminal's width with the rest of the help.
    return "Keys while viewing: arrows, PgUp, PgDn, Home, End; F find, C continue, F1..F10 (or "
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
           documents;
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
    addViewOptions(app, commandLine);
    std::vector<const CLI::App*> commands;
    for (const auto& command : kCommands) {
        CLI::App* added = app.add_subcommand(std::string(command.name), std::string(command.meaning));
        addCommandOptions(*added, command.value, commandLine);
        commands.push_back(added);
    }
    app.footer(footerText(about));

    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
        for (const auto& command : kCommands) {
            if (app.got_subcommand(std::string(command.name)))
                commandLine.verb = command.value;
        }
        if (commandLine.verb != Verb::View) {
            const CLI::App& given = *app.get_subcommand(std::string(nameOf(kCommands, commandLine.verb)));
            if (const auto clash = clashingOptions(given, commandLine.verb, commandLine))
                throw CLI::ValidationError(*clash);
        }
    } catch (const CLI::CallForHelp& asked) {
        return app.exit(asked, out, err);
    } catch (const CLI::CallForAllHelp& asked) {
        return app.exit(asked, out, err);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version, out, err);
    } catch (const CLI::ParseError& error) {
        // Name the subcommand, so that the help pointed to is the one that lists its options.
        const CLI::App* where = &app;
        for (const CLI::App* command : commands) {
            if (command->parsed())
                where = command;
        }
        const std::string name =
            where == &app ? std::string(kProgram) : std::string(kProgram) + " " + where->get_name();
        const std::string problem = report::shownMessage(usageProblem(error, app, *where, commands, commandLine.image));
        err << name << ": " << problem << (problem.ends_with('?') ? " (see " : "; see ") << name << " --help"
            << (problem.ends_with('?') ? ")\n" : "\n");
        return kExitUsage;
    }

    if (commandLine.verb == Verb::Help) {
        // The program's own help, not the help command's, which app.help() would pick.
        const std::string& helpTopic = commandLine.helpTopic;
        if (helpTopic.empty()) {
            out << app.get_formatter()->make_help(&app, kProgram, CLI::AppFormatMode::Normal);
            return kExitSuccess;
        }
        if (!valueNamed(kCommands, helpTopic)) {
            err << kProgram << " help: " << report::shownMessage(unknownCommand(helpTopic)) << '\n';
            return kExitUsage;
        }
        out << app.get_subcommand(helpTopic)->help(kProgram);
        return kExitSuccess;
    }

    commandLine.titleGiven = app.get_subcommand("make")->get_option("--title")->count() > 0;
    if (const auto problem = emptyName(commandLine, app.get_option("IMAGE")->count() > 0)) {
        err << kProgram << ": " << report::shownMessage(*problem) << '\n';
        return kExitUsage;
    }
    return commandLine;
}

}  // namespace selfview::app
