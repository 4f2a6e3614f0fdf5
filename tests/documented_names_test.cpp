// The names a user types, held to one list wherever they are told: the commands and options of
// --help against selfview(1) and the shell completions, the key-script parser's key names against
// selfview(1). A name added in one place and not in the others fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/key_script.h"
#include "platform/scan_codes.h"

namespace selfview {
namespace {

using Names = std::set<std::string>;

std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    EXPECT_TRUE(file.good()) << path << ": cannot read it";
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

Names matchesOf(const std::string& text, const std::regex& pattern, int group = 0)
{
    Names names;
    for (std::sregex_iterator match(text.begin(), text.end(), pattern), end; match != end; ++match)
        names.insert((*match)[group].str());
    return names;
}

const std::regex kOption(R"((^|[^\w-])(--?[a-z][a-z0-9-]*))");

std::string helpOf(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "selfview");
    std::ostringstream out;
    std::ostringstream err;
    const auto parsed = app::parseCommandLine(static_cast<int>(arguments.size()), arguments.data(), out, err);
    EXPECT_TRUE(std::holds_alternative<int>(parsed));
    EXPECT_EQ(err.str(), "");
    return out.str();
}

// The lines of a titled part of --help ("Options:", "Subcommands:") up to the next blank line.
std::vector<std::string> helpSection(const std::string& help, const std::string& title)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const auto& line : linesOf(help)) {
        if (line == title) {
            inside = true;
            continue;
        }
        if (inside && line.empty())
            break;
        if (inside)
            section.push_back(line);
    }
    return section;
}

// What --help lists: for "" the program's own options, for each command its options.
std::map<std::string, Names> optionsInHelp()
{
    std::map<std::string, Names> options;
    const std::string top = helpOf({"--help"});
    std::vector<std::string> commands;
    for (const auto& line : helpSection(top, "Subcommands:")) {
        std::smatch match;
        if (std::regex_match(line, match, std::regex(R"(  ([a-z]+)\s.*)")))
            commands.push_back(match[1]);
    }
    auto optionLines = [](const std::string& help) {
        Names names;
        for (const auto& line : helpSection(help, "Options:")) {
            std::smatch match;
            // "  -o,--output FILE   ...": the names before the first blank.
            if (std::regex_match(line, match, std::regex(R"(  (-[^ ]+).*)"))) {
                std::string spelled = match[1];
                spelled = spelled.substr(0, spelled.find(':'));
                for (const auto& name : matchesOf(spelled, kOption, 2))
                    names.insert(name);
            }
        }
        return names;
    };
    options[""] = optionLines(top);
    for (const auto& command : commands) {
        options[command] = optionLines(helpOf({command.c_str(), "--help"}));
        options[command].erase("-h");
        options[command].erase("--help");
    }
    return options;
}

// A man page's section (".SH NAME") up to the next one.
std::vector<std::string> manSection(const std::vector<std::string>& page, const std::string& name)
{
    std::vector<std::string> section;
    bool inside = false;
    for (const auto& line : page) {
        if (line.starts_with(".SH ")) {
            inside = line == ".SH " + name || line == ".SH \"" + name + "\"";
            continue;
        }
        if (inside)
            section.push_back(line);
    }
    return section;
}

std::string unescaped(std::string roff)
{
    for (std::size_t at; (at = roff.find("\\-")) != std::string::npos;)
        roff.erase(at, 1);
    return roff;
}

// The options selfview(1) gives each command: the tags (the line after .TP) of its .SS part of
// COMMANDS, and of OPTIONS for the program's own.
std::map<std::string, Names> optionsInManPage(const std::vector<std::string>& page)
{
    std::map<std::string, Names> options;
    auto tags = [](const std::vector<std::string>& lines, auto&& onTag) {
        std::string part;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with(".SS "))
                part = lines[i];
            if (lines[i].starts_with(".TP") && i + 1 < lines.size())
                onTag(part, unescaped(lines[i + 1]));
        }
    };
    for (const auto& line : manSection(page, "COMMANDS")) {
        std::smatch match;
        if (std::regex_match(line, match, std::regex(R"(\.SS "selfview ([a-z]+) .*)")))
            options[match[1]];
    }
    tags(manSection(page, "COMMANDS"), [&](const std::string& part, const std::string& tag) {
        std::smatch match;
        if (!std::regex_match(part, match, std::regex(R"(\.SS "selfview ([a-z]+) .*)")))
            return;
        for (const auto& name : matchesOf(tag, kOption, 2))
            options[match[1]].insert(name);
    });
    tags(manSection(page, "OPTIONS"), [&](const std::string&, const std::string& tag) {
        for (const auto& name : matchesOf(tag, kOption, 2))
            options[""].insert(name);
    });
    return options;
}

std::string listed(const Names& names)
{
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

TEST(DocumentedNames, HelpAndTheManPageListTheSameCommandsAndOptions)
{
    const auto help = optionsInHelp();
    const auto manual = optionsInManPage(linesOf(fileText(SELFVIEW_MAN_PAGE_1)));
    ASSERT_GT(help.size(), 1u) << "no commands found in --help";
    for (const auto& [command, options] : help) {
        SCOPED_TRACE("command '" + command + "'");
        ASSERT_TRUE(manual.contains(command)) << "selfview(1) has no part for it";
        EXPECT_EQ(listed(manual.at(command)), listed(options)) << "selfview(1), then --help";
    }
    for (const auto& [command, options] : manual)
        EXPECT_TRUE(help.contains(command)) << "selfview(1) describes '" << command << "', which --help lacks";
}

TEST(DocumentedNames, EachCompletionKnowsTheCommandsAndOptionsOfHelp)
{
    const auto help = optionsInHelp();
    Names commands;
    Names options;
    for (const auto& [command, names] : help) {
        if (!command.empty())
            commands.insert(command);
        options.insert(names.begin(), names.end());
    }
    options.insert({"-h", "--help"});
    for (const char* completion : {SELFVIEW_BASH_COMPLETION, SELFVIEW_ZSH_COMPLETION, SELFVIEW_FISH_COMPLETION}) {
        SCOPED_TRACE(completion);
        const std::string text = fileText(completion);
        for (const auto& command : commands)
            EXPECT_TRUE(std::regex_search(text, std::regex("\\b" + command + "\\b"))) << "no command " << command;
        // fish spells "-o,--output" as "-s o -l output".
        Names named = matchesOf(text, kOption, 2);
        std::string fishCompletions;
        for (const auto& line : linesOf(text)) {
            if (line.starts_with("complete "))
                fishCompletions += line + "\n";
        }
        for (const auto& longName : matchesOf(fishCompletions, std::regex(R"( -l ([a-z][a-z0-9-]*))"), 1))
            named.insert("--" + longName);
        for (const auto& shortName : matchesOf(fishCompletions, std::regex(R"( -s ([a-z]))"), 1))
            named.insert("-" + shortName);
        for (const auto& option : options)
            EXPECT_TRUE(named.contains(option)) << "no option " << option;
        // A long option the program no longer has; short ones are the shells' own flags too.
        for (const auto& name : named) {
            if (name.starts_with("--")) {
                EXPECT_TRUE(options.contains(name)) << "an option --help does not have: " << name;
            }
        }
    }
}

TEST(DocumentedNames, TheManPageListsEveryKeyNameTheParserTakes)
{
    const auto page = linesOf(fileText(SELFVIEW_MAN_PAGE_1));
    std::string keyNamesPart;
    bool inside = false;
    for (const auto& line : manSection(page, "KEY SCRIPTS")) {
        if (line.starts_with(".SS"))
            inside = line == ".SS Key names";
        else if (inside)
            keyNamesPart += line + "\n";
    }
    const Names documented = matchesOf(keyNamesPart, std::regex(R"(\\fB([^\\]+)\\fR)"), 1);
    Names parsed;
    for (const auto name : platform::scan::keyNames())
        parsed.insert(std::string(name));
    EXPECT_EQ(listed(documented), listed(parsed)) << "selfview(1), then the parser";
    for (const auto& name : documented)
        EXPECT_TRUE(platform::parseKeyScript(name).ok()) << name;

    // The chords and examples the page gives are what the parser takes, or refuses where it says so.
    for (const char* chord : {"Alt+F", "Alt+1", "Alt+F1", "Ctrl+F", "Ctrl+Home", "Shift+F1", "Shift+a", "Down*30"})
        EXPECT_TRUE(platform::parseKeyScript(chord).ok()) << chord;
    for (const char* refused : {"Ctrl+Tab", "Ctrl+1", "Pgdn"})
        EXPECT_FALSE(platform::parseKeyScript(refused).ok()) << refused;
}

}  // namespace
}  // namespace selfview
