// The parts of the command line's parser (cli.h), for its own files only: the options of each
// command, and the words for a command line that cannot be used. Includes CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace selfview::app {

// The program's own options and arguments, for viewing.
void addViewOptions(CLI::App& app, CommandLine& commandLine);

// The arguments and options of `command`, one of kCommands, by its verb.
void addCommandOptions(CLI::App& command, Verb verb, CommandLine& commandLine);

// What the parsed options of `command` cannot mean together, in one line, or nothing.
std::optional<std::string> clashingOptions(const CLI::App& command, Verb verb, const CommandLine& commandLine);

// A value that must be one of `names`: the message lists them and names the nearest.
CLI::Validator oneOf(std::vector<std::string> names);

// Why the command line cannot be used, in one line that says what to do. `where` is the command
// given, or the program itself.
std::string usageProblem(const CLI::ParseError& error, const CLI::App& app, const CLI::App& where,
                         const std::vector<const CLI::App*>& commands, const std::string& image);

// A name given for a file that is empty: ''.
std::optional<std::string> emptyName(const CommandLine& commandLine, bool imageGiven);

}  // namespace selfview::app
