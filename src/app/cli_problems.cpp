/*
 * Turns a command line that cannot be used into one line of advice. After CLI11 has thrown,
 * usageProblem looks through the arguments that the program and the command left unmatched, and
 * picks the most telling cause before falling back on CLI11's own words. The validator from oneOf
 * works earlier, during parsing, and emptyName judges the parsed values. Misspelt options and
 * values both get their suggestion from nearestName.
 */
#include <algorithm>
#include <cctype>

#include "app/choices.h"
#include "app/cli_parts.h"
#include "app/nearest_name.h"
#include "app/tools.h"

namespace selfview::app {
namespace {

// Every name the options of `command` answer to, long and short.
std::vector<std::string> optionNames(const CLI::App& command)
{
    std::vector<std::string> names;
    // CLI11 keeps the names without their dashes, so they are put back to compare with what was
    // typed. A positional argument has neither kind of name and adds nothing.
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
    // A lone "-" means standard input and "-5" is a number, so neither counts as an option. The
    // cast is needed because isdigit is undefined for negative char values.
    return argument.size() > 1 && argument[0] == '-' && (std::isdigit(static_cast<unsigned char>(argument[1])) == 0);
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
    // A near name wins over the version hint below, which is reached only when nothing in this
    // command resembles -v or -V.
    if (const auto nearest = nearestName(option, names))
        return option + ": no such option; did you mean " + *nearest + "?";
    if (option == "-v" || option == "-V")
        return option + ": no such option; for the version, run selfview --version";
    return option + ": no such option";
}

}  // namespace

CLI::Validator oneOf(std::vector<std::string> names)
{
    // The names are captured by copy, since the validator outlives this call's parameter.
    return CLI::Validator(
        [names](std::string& value) -> std::string {
            if (std::ranges::find(names, value) != names.end())
                return {};
            const auto nearest = nearestName(value, names);
            return "'" + value + "' is none of " + listedNames(names, "or") +
                   (nearest ? "; did you mean " + *nearest + "?" : "");
        },
        "");
}

// Options come first, since a misspelt option is usually why a required one seems missing, and
// its value stands as a stray argument.
std::string usageProblem(const CLI::ParseError& error, const CLI::App& app, const CLI::App& where,
                         const std::vector<const CLI::App*>& commands, const std::string& image)
{
    // Told by identity: the caller passes the program itself as `where` when no command was given.
    const bool command = &where != &app;
    const auto afterCommand = command ? where.remaining() : std::vector<std::string>{};
    const auto beforeCommand = app.remaining();
    // A misspelt command leaves its arguments stray, its options too.
    if (!command && dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && meantAsCommand(image))
        return unknownCommand(image);
    if (const auto option = firstOption(afterCommand))
        return unknownOption(*option, where);
    // With "selfview --scale 2 shot ...", the program has no --scale but shot does, so the advice
    // is to move it after the command. Without a command, the loop below finds shot and tour as
    // its owners instead.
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
            return *option + " is an option of " + listedNames(owners, "and") + ", given after the command";
        return unknownOption(*option, app);
    }
    // No option is among the strays by now, so the first one can be named as it stands.
    const auto& stray = command ? afterCommand : beforeCommand;
    if (!stray.empty())
        return "The following argument was not expected: " + stray.front();
    // Nothing was left over, as when a required argument is missing, so CLI11's message is the
    // best there is.
    return error.what();
}

// Expects Help to have been answered already, since that verb would count as needing an image
// here.
std::optional<std::string> emptyName(const CommandLine& commandLine, bool imageGiven)
{
    if (commandLine.verb == Verb::Site && commandLine.image.empty())
        return "DIR: an empty folder name; name the folder of document images";
    // View may go without an image, so an empty one is a mistake there only if it was typed. Make
    // has its text in source and is tested below.
    const bool needsImage = commandLine.verb != Verb::View && commandLine.verb != Verb::Make;
    if ((imageGiven || needsImage) && commandLine.verb != Verb::Make && commandLine.image.empty())
        return commandLine.verb == Verb::View
                   ? "an empty file name; name an image or a text to view, or run selfview alone for the manual"
                   : "IMAGE: an empty file name; name the image";
    if (commandLine.verb == Verb::Make && commandLine.source.empty())
        return "TEXT: an empty file name; name the text, or - for standard input";
    // The field starts as "-", so it is empty only when the reader gave ''.
    if (commandLine.output.empty())
        return "--output: an empty file name; name the file, or - for standard output";
    return std::nullopt;
}

}  // namespace selfview::app
