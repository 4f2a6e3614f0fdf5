// The names a user types, held to one list wherever they are told: the commands and options of
// --help against selfview(1), the shell completions and the manual (MANUAL.EXE's source), the
// names an option's value takes (choices.h) against the completions and selfview(1), the
// key-script parser's key names against selfview(1), the viewer's keys against the manual's
// lists of them. A name added in one place and not in the others fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/choices.h"
#include "app/cli.h"
#include "app/help_screen.h"
#include "app/host_keys.h"
#include "fixtures.h"
#include "image/fixed_data.h"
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

std::vector<std::string> commandsInHelp()
{
    std::vector<std::string> commands;
    for (const auto& line : helpSection(helpOf({"--help"}), "Subcommands:")) {
        if (line.starts_with("  ") && !nameAt(line, 2).empty())
            commands.push_back(nameAt(line, 2));
    }
    return commands;
}

// The options of one --help, each with its spellings: {"-o", "--output"}.
std::vector<Names> optionSpellings(const std::string& help)
{
    std::vector<Names> options;
    for (const auto& line : helpSection(help, "Options:")) {
        // "  -o,--output FILE   ...": the names before the first blank.
        if (line.starts_with("  -"))
            options.push_back(optionsIn(line.substr(2, line.find_first_of(" :", 2) - 2)));
    }
    return options;
}

// What --help lists: for "" the program's own options, for each command its options.
std::map<std::string, Names> optionsInHelp()
{
    std::map<std::string, Names> options;
    auto names = [](const std::string& help) {
        Names all;
        for (const auto& spellings : optionSpellings(help))
            all.insert(spellings.begin(), spellings.end());
        return all;
    };
    options[""] = names(helpOf({"--help"}));
    for (const auto& command : commandsInHelp()) {
        options[command] = names(helpOf({command.c_str(), "--help"}));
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

// The options whose value is a name from one of the parser's lists, as --help gives them.
struct NamedValues {
    std::string command;  // empty for the program's own
    std::string option;
    std::vector<std::string> names;
};
std::vector<NamedValues> namedValues()
{
    // make's own encodings by their first names, then those of iconv's it suggests.
    std::vector<std::string> encodings{std::string(app::nameOf(app::kOwnEncodings, SourceEncoding::Utf8)),
                                       std::string(app::nameOf(app::kOwnEncodings, SourceEncoding::Cp437))};
    encodings.insert(encodings.end(), app::kSuggestedEncodings.begin(), app::kSuggestedEncodings.end());
    return {
        {"", "--input", app::namesOf(app::kInputKinds)},         {"make", "--encoding", encodings},
        {"make", "--input", app::namesOf(app::kInputKinds)},     {"make", "--form-feed", app::namesOf(app::kFormFeeds)},
        {"text", "--format", app::namesOf(app::kTextOutputs)},   {"shot", "--format", app::namesOf(app::kShotFormats)},
        {"shot", "--font-width", app::namesOf(app::kFontWidths)}};
}

// The paragraph selfview(1) gives `option` of `command` (of the program itself for none): the
// lines after its tag up to the next tag or part.
std::string manParagraph(const std::vector<std::string>& page, const std::string& command, const std::string& option)
{
    const auto section = manSection(page, command.empty() ? "OPTIONS" : "COMMANDS");
    std::string part;
    std::string paragraph;
    bool inside = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        const auto& line = section[i];
        if (line.starts_with(".SS ") || line.starts_with(".TP")) {
            if (inside)
                break;
            if (line.starts_with(".SS "))
                part = commandOfHeading(line);
            inside = line.starts_with(".TP") && part == command && i + 1 < section.size() &&
                     optionsIn(unescaped(section[i + 1])).contains(option);
            if (inside)
                ++i;
            continue;
        }
        if (inside)
            paragraph += unescaped(line) + "\n";
    }
    return paragraph;
}

// The words that roff sets in bold: every argument of .B, the alternate ones of .BR and .RB, and
// those between \fB and \fR.
Names boldWords(const std::string& roff)
{
    Names bold;
    const auto addWords = [&bold](std::string_view text) {
        std::istringstream words{std::string(text)};
        for (std::string word; words >> word;)
            bold.insert(word);
    };
    for (const auto& line : linesOf(roff)) {
        for (std::size_t at = line.find("\\fB"); at != std::string::npos; at = line.find("\\fB", at + 1))
            addWords(std::string_view(line).substr(at + 3, line.find("\\f", at + 3) - at - 3));
        const std::string macro = line.substr(0, line.find(' '));
        if (macro != ".B" && macro != ".BR" && macro != ".RB")
            continue;
        // The arguments: words, or quoted strings with their blanks.
        std::vector<std::string> arguments;
        for (std::size_t at = macro.size(); at < line.size();) {
            at = line.find_first_not_of(' ', at);
            if (at == std::string::npos)
                break;
            const bool quoted = line[at] == '"';
            const std::size_t end = quoted ? line.find('"', at + 1) : line.find(' ', at);
            arguments.push_back(line.substr(
                at + (quoted ? 1 : 0), end == std::string::npos ? std::string::npos : end - at - (quoted ? 1 : 0)));
            at = end == std::string::npos ? line.size() : end + 1;
        }
        for (std::size_t k = 0; k < arguments.size(); ++k) {
            if (macro == ".B" || (k % 2 == 0) == (macro == ".BR"))
                addWords(arguments[k]);
        }
    }
    return bold;
}

TEST(DocumentedNames, TheCompletionsAndTheManPageGiveEveryNameAnOptionTakes)
{
    const auto page = linesOf(fileText(SELFVIEW_MAN_PAGE_1));
    const auto help = optionsInHelp();
    for (const auto& [command, option, names] : namedValues()) {
        SCOPED_TRACE(command + " " + option);
        ASSERT_TRUE(help.contains(command) && help.at(command).contains(option)) << "--help lacks it";
        // Every shell lists the names as the parser does, in its order: "txt ansi html raw png".
        std::string spaced;
        for (const auto& name : names)
            spaced += (spaced.empty() ? "" : " ") + name;
        for (const char* completion : {SELFVIEW_BASH_COMPLETION, SELFVIEW_ZSH_COMPLETION, SELFVIEW_FISH_COMPLETION})
            EXPECT_NE(fileText(completion).find(spaced), std::string::npos)
                << completion << " lacks \"" << spaced << '"';
        const std::string paragraph = manParagraph(page, command, option);
        ASSERT_FALSE(paragraph.empty()) << "selfview(1) does not describe it";
        const Names bold = boldWords(paragraph);
        for (const auto& name : names)
            EXPECT_TRUE(bold.contains(name)) << "selfview(1) does not name " << name << " in bold";
    }
}

// The manual's F7 lists the commands, each with its formats: the words of one command's entry,
// "~1Aselfview text IMAGE~17 ..." up to the next.
std::string manualEntryOf(const std::string& command)
{
    const std::string manual = fileText(SELFVIEW_MANUAL_TXT);
    const std::string start = "~1Aselfview " + command + " ";
    const std::size_t at = manual.find(start, manual.find("~#7"));
    if (at == std::string::npos)
        return {};
    return manual.substr(at, manual.find("~1Aselfview ", at + start.size()) - at);
}

TEST(DocumentedNames, TheManualGivesEveryFormatOfTextAndShot)
{
    const std::map<std::string, std::vector<std::string>> formats{{"text", app::namesOf(app::kTextOutputs)},
                                                                  {"shot", app::namesOf(app::kShotFormats)}};
    for (const auto& [command, names] : formats) {
        SCOPED_TRACE(command);
        const std::string entry = manualEntryOf(command);
        ASSERT_FALSE(entry.empty()) << "the manual's F7 lacks it";
        for (const auto& name : names)
            EXPECT_TRUE(holdsWord(entry, name)) << "the manual's F7 does not name " << name;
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

// The manual's source: its sections by bookmark digit ("1" for F1), each up to the next.
std::map<char, std::vector<std::string>> manualSections()
{
    std::map<char, std::vector<std::string>> sections;
    char section = 0;
    for (const auto& line : linesOf(fileText(SELFVIEW_MANUAL_TXT))) {
        if (line.starts_with("~#") && line.size() > 2)
            section = line[2];
        sections[section].push_back(line);
    }
    return sections;
}

// The keys of one line of a key list, in the manual's key colour (~1B...~17): keys with only
// blanks between them are one group ("j  Enter"), ".." joins a range ("Alt+1..Alt+0"); each
// group with the text that follows it.
struct KeyGroup {
    std::string keys;
    std::string text;
};
std::vector<KeyGroup> keyGroupsOf(std::string_view line)
{
    constexpr std::string_view kOpen = "~1B";
    constexpr std::string_view kClose = "~17";
    std::vector<KeyGroup> groups;
    std::size_t at = line.find(kOpen);
    while (at != std::string_view::npos) {
        const std::size_t end = line.find(kClose, at);
        if (end == std::string_view::npos)
            break;
        const std::string key(line.substr(at + kOpen.size(), end - at - kOpen.size()));
        const std::size_t next = line.find(kOpen, end);
        const std::string between(line.substr(
            end + kClose.size(), next == std::string_view::npos ? std::string_view::npos : next - end - kClose.size()));
        if (!groups.empty() && groups.back().text.find_first_not_of(' ') == std::string::npos)
            groups.back().keys += " " + key;
        else if (!groups.empty() && groups.back().text == "..")
            groups.back().keys += ".." + key;
        else
            groups.push_back({key, {}});
        groups.back().text = between;
        at = next;
    }
    return groups;
}

// The lines of `section` that list keys: indented by four, a key first.
std::vector<std::string> keyListLines(const std::vector<std::string>& section, std::string_view after)
{
    std::vector<std::string> lines;
    bool inside = after.empty();
    for (const auto& line : section) {
        if (!inside) {
            inside = line.find(after) != std::string::npos;
            continue;
        }
        if (line.starts_with("    ~1B"))
            lines.push_back(line);
        else if (!lines.empty() && line.find_first_not_of(' ') == std::string::npos)
            break;
    }
    return lines;
}

TEST(DocumentedNames, TheManualsKeyListsAreTheViewersKeys)
{
    const auto sections = manualSections();
    ASSERT_TRUE(sections.contains('1'));
    // The PC's keys: those of the KeyTable every image gets, and F1..F10.
    Names spelled;
    for (const auto& line : keyListLines(sections.at('1'), "three parts")) {
        for (const auto& group : keyGroupsOf(line)) {
            for (std::size_t start = 0; start < group.keys.size();) {
                const std::size_t end = std::min(group.keys.find(' ', start), group.keys.size());
                spelled.insert(group.keys.substr(start, end - start));
                start = end + 1;
            }
        }
    }
    const std::map<std::string, std::string> arrows{{"↓", "Down"}, {"↑", "Up"}, {"→", "Right"}, {"←", "Left"}};
    Names keys;
    for (const auto& key : spelled)
        keys.insert(arrows.contains(key) ? arrows.at(key) : key);
    Names viewer{"F1", "F10"};
    for (const std::uint8_t scanCode : fixed::kKeyTable)
        viewer.insert(platform::scan::nameOfScanCode(scanCode));
    EXPECT_EQ(listed(keys), listed(viewer)) << "the manual's F1, then the KeyTable";

    // The host's own keys: the manual's groups against the table's, and where a group presses a PC
    // key in its place, the manual says which, as the help screen does.
    std::map<std::string, std::string> manual;
    for (const auto& line : keyListLines(sections.at('1'), "keys of a pager")) {
        for (const auto& group : keyGroupsOf(line)) {
            std::string keysNamed = group.keys;
            for (std::size_t at; (at = keysNamed.find("  ")) != std::string::npos;)
                keysNamed.erase(at, 1);
            manual[keysNamed] += group.text;
        }
    }
    const auto help = app::helpColumns(*testing::documentFromLines({"x"}), platform::KeyHabits::Terminal).host;
    Names table;
    for (const auto& group : app::hostKeyGroups())
        table.insert(std::string(group.names));
    Names inManual;
    for (const auto& [keysNamed, text] : manual)
        inManual.insert(keysNamed);
    EXPECT_EQ(listed(inManual), listed(table)) << "the manual's F1, then the table of the host's keys";
    for (const auto& group : app::hostKeyGroups()) {
        const std::string names(group.names);
        const auto line = std::find_if(help.begin(), help.end(),
                                       [&](const std::string& shown) { return shown.starts_with(names + " "); });
        ASSERT_NE(line, help.end()) << names << ": not on the help screen";
        const std::string does = line->substr(line->find_first_not_of(' ', names.size()));
        if (does.starts_with("as ") && manual.contains(names)) {
            EXPECT_NE(manual.at(names).find(does), std::string::npos) << names << ": the manual lacks " << does;
        }
    }
}

TEST(DocumentedNames, TheManualNamesEveryCommandAndOptionAndNoOther)
{
    // Without the colour marks, which would hide an option written right after one.
    std::string manual = fileText(SELFVIEW_MANUAL_TXT);
    for (std::size_t at = 0; (at = manual.find('~', at)) != std::string::npos;) {
        if (at + 2 < manual.size() && std::isxdigit(static_cast<unsigned char>(manual[at + 1])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(manual[at + 2])) != 0)
            manual.erase(at, 3);
        else
            at += 2;
    }
    const Names named = optionsIn(manual);
    Names manualOptions;
    for (const auto& name : named) {
        if (name.starts_with("--"))
            manualOptions.insert(name);
    }
    // Other programs' options, given in the manual's examples (ls --color, cmake --install --prefix).
    for (const char* other : {"--color", "--install", "--prefix"})
        manualOptions.erase(other);
    Names programOptions;
    std::vector<std::string> helps{helpOf({"--help"})};
    for (const auto& command : commandsInHelp()) {
        SCOPED_TRACE(command);
        EXPECT_NE(manual.find("selfview " + command + " "), std::string::npos) << "the manual's F7 lacks it";
        helps.push_back(helpOf({command.c_str(), "--help"}));
    }
    for (const auto& help : helps) {
        for (const auto& spellings : optionSpellings(help)) {
            const bool documented = std::any_of(spellings.begin(), spellings.end(),
                                                [&](const std::string& name) { return named.contains(name); });
            EXPECT_TRUE(documented) << listed(spellings) << ": the manual does not name it";
            programOptions.insert(spellings.begin(), spellings.end());
        }
    }
    for (const auto& name : manualOptions)
        EXPECT_TRUE(programOptions.contains(name)) << "the manual names " << name << ", which --help lacks";
}

// The keys named in the tags (the line after .TP) of selfview(1)'s KEYS part `part`: ".BR j ", "
// Enter" gives j and Enter; a range "Alt+1 .. Alt+9" its two ends.
Names keysInManPart(const std::vector<std::string>& page, const std::string& part)
{
    Names keys;
    const auto section = manSection(page, "KEYS");
    bool inside = false;
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (section[i].starts_with(".SS "))
            inside = section[i] == ".SS " + part;
        if (!inside || !section[i].starts_with(".TP") || i + 1 >= section.size())
            continue;
        std::string tag = unescaped(section[i + 1]);
        tag = tag.substr(tag.find(' ') + 1);  // after .B or .BR
        for (const char* separator : {"\"", ", ", " .. "}) {
            for (std::size_t at; (at = tag.find(separator)) != std::string::npos;)
                tag.replace(at, std::string_view(separator).size(), " ");
        }
        std::istringstream words(tag);
        for (std::string word; words >> word;)
            keys.insert(word);
    }
    return keys;
}

TEST(DocumentedNames, TheManPageListsTheHostsKeys)
{
    const auto page = linesOf(fileText(SELFVIEW_MAN_PAGE_1));
    const Names everywhere = keysInManPart(page, "Keys of the terminal and the web page");
    const Names terminal = keysInManPart(page, "Keys of the terminal only");
    for (const auto& group : app::hostKeyGroups()) {
        SCOPED_TRACE(std::string(group.names));
        std::istringstream words{std::string(group.names)};
        for (std::string key; words >> key;) {
            if (key == "Alt+1..Alt+0") {
                EXPECT_TRUE(everywhere.contains("Alt+1") && everywhere.contains("Alt+0"));
                continue;
            }
            EXPECT_TRUE((group.terminalOnly ? terminal : everywhere).contains(key))
                << key << " is not where selfview(1) says which keys the host has";
        }
    }
}

}  // namespace
}  // namespace selfview
