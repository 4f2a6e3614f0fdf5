// The names a user types, held to one list wherever they are told: the commands and options of
// --help against selfview(1) and the shell completions, the key-script parser's key names against
// selfview(1). A name added in one place and not in the others fails here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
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

bool isNameCharacter(char c)
{
    return std::islower(static_cast<unsigned char>(c)) != 0 || std::isdigit(static_cast<unsigned char>(c)) != 0 ||
           c == '-';
}

// The word of lower-case letters, digits and hyphens that starts at `at`.
std::string nameAt(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && isNameCharacter(text[end]))
        ++end;
    return std::string(text.substr(at, end - at));
}

// Every option named in `text`: "-o" or "--output", standing on its own.
Names optionsIn(std::string_view text)
{
    Names names;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool starts = text[at] == '-' && (at == 0 || (!std::isalnum(static_cast<unsigned char>(text[at - 1])) &&
                                                            text[at - 1] != '-' && text[at - 1] != '_'));
        if (!starts)
            continue;
        const std::size_t nameStart = at + 1 < text.size() && text[at + 1] == '-' ? at + 2 : at + 1;
        if (nameStart >= text.size() || !std::islower(static_cast<unsigned char>(text[nameStart])))
            continue;
        const std::string name = nameAt(text, nameStart);
        names.insert(std::string(text.substr(at, nameStart - at)) + name);
        at = nameStart + name.size();
    }
    return names;
}

// The words that follow each `marker` in `text`, as in fish's "-l output".
Names wordsAfter(std::string_view text, std::string_view marker)
{
    Names words;
    for (std::size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at + 1)) {
        const std::string word = nameAt(text, at + marker.size());
        if (!word.empty())
            words.insert(word);
    }
    return words;
}

bool holdsWord(std::string_view text, std::string_view word)
{
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const std::size_t end = at + word.size();
        if (before && (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]))))
            return true;
    }
    return false;
}

// "selfview make TEXT \-o IMAGE" for a heading `.SS "selfview make TEXT \-o IMAGE"`: the command,
// or nothing for the viewer's own heading.
std::string commandOfHeading(std::string_view line)
{
    constexpr std::string_view kPrefix = ".SS \"selfview ";
    if (!line.starts_with(kPrefix))
        return {};
    const std::string word = nameAt(line, kPrefix.size());
    if (word.empty() || line.size() <= kPrefix.size() + word.size() || line[kPrefix.size() + word.size()] != ' ')
        return {};
    return word;
}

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
        if (line.starts_with("  ") && !nameAt(line, 2).empty())
            commands.push_back(nameAt(line, 2));
    }
    auto optionLines = [](const std::string& help) {
        Names names;
        for (const auto& line : helpSection(help, "Options:")) {
            // "  -o,--output FILE   ...": the names before the first blank.
            if (line.starts_with("  -")) {
                const std::string spelled = line.substr(2, line.find_first_of(" :", 2) - 2);
                for (const auto& name : optionsIn(spelled))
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
        if (const auto command = commandOfHeading(line); !command.empty())
            options[command];
    }
    tags(manSection(page, "COMMANDS"), [&](const std::string& part, const std::string& tag) {
        const auto command = commandOfHeading(part);
        if (command.empty())
            return;
        for (const auto& name : optionsIn(tag))
            options[command].insert(name);
    });
    tags(manSection(page, "OPTIONS"), [&](const std::string&, const std::string& tag) {
        for (const auto& name : optionsIn(tag))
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
            EXPECT_TRUE(holdsWord(text, command)) << "no command " << command;
        // fish spells "-o,--output" as "-s o -l output".
        Names named = optionsIn(text);
        std::string fishCompletions;
        for (const auto& line : linesOf(text)) {
            if (line.starts_with("complete "))
                fishCompletions += line + "\n";
        }
        for (const auto& longName : wordsAfter(fishCompletions, " -l "))
            named.insert("--" + longName);
        for (const auto& shortName : wordsAfter(fishCompletions, " -s "))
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
    Names documented;
    for (std::size_t at = keyNamesPart.find("\\fB"); at != std::string::npos; at = keyNamesPart.find("\\fB", at + 1)) {
        const std::size_t end = keyNamesPart.find("\\fR", at);
        if (end != std::string::npos)
            documented.insert(keyNamesPart.substr(at + 3, end - at - 3));
    }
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
