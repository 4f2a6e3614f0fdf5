// The names the command line takes for a value, and its commands: each list written once, with
// what each name stands for and a line on what it means. The parser checks and converts by them,
// its messages list them and name the nearest, --help describes them, and the tests hold the
// shell completions and selfview(1) to them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "image/make_image.h"
#include "picture/vga_font.h"

namespace selfview::app {

template <class Value> struct Choice {
    std::string_view name;
    Value value;
    std::string_view meaning;  // for --help
};

inline constexpr std::array<Choice<Verb>, 8> kCommands{{
    {"make", Verb::Make, "make an image from a text file"},
    {"text", Verb::Text, "write the stored text of an image"},
    {"info", Verb::Info, "check an image and describe it"},
    {"shot", Verb::Shot, "the screen after a key script"},
    {"tour", Verb::Tour, "an animated GIF of a key script"},
    {"html", Verb::Html, "the document as a web page that is the viewer"},
    {"site", Verb::Site, "a folder of document images as one web site"},
    {"help", Verb::Help, "this help, or a command's: selfview help COMMAND"},
}};

inline constexpr std::array<Choice<convert::InputKind>, 3> kInputKinds{{
    {"markup", convert::InputKind::Markup, "text with ~hh colours, ~~ for a tilde and ~#d bookmarks"},
    {"plain", convert::InputKind::Plain, "every character is itself, a tilde too"},
    {"ansi", convert::InputKind::Ansi,
     "text with terminal colours and cursor movement (ls --color, ANSI art), played on a terminal and read back as "
     "lines"},
}};

inline constexpr std::array<Choice<convert::FormFeed>, 2> kFormFeeds{{
    {"blank", convert::FormFeed::BlankLine, "a blank line"},
    {"rule", convert::FormFeed::Rule, "a rule across the screen"},
}};

inline constexpr std::array<Choice<TextOutput>, 4> kTextOutputs{{
    {"stored", TextOutput::Stored, "the bytes, as the T key writes them"},
    {"source", TextOutput::Source, "UTF-8 with the markup, for make"},
    {"plain", TextOutput::Plain, "UTF-8 as the viewer shows it"},
    {"ansi", TextOutput::Ansi,
     "UTF-8 with the colours as SGR sequences, for less -R (make --input ansi takes it back)"},
}};

inline constexpr std::array<Choice<ShotFormat>, 5> kShotFormats{{
    {"txt", ShotFormat::Txt, "25 lines of UTF-8 text"},
    {"ansi", ShotFormat::Ansi, "the same with the colours as SGR sequences"},
    {"html", ShotFormat::Html, "a web page"},
    {"raw", ShotFormat::Raw, "the 4,000 bytes of video memory"},
    {"png", ShotFormat::Png, "the picture the PC shows"},
}};

inline constexpr std::array<Choice<picture::CellWidth>, 2> kFontWidths{{
    {"8", picture::CellWidth::EightDots, "640 pixels a row"},
    {"9", picture::CellWidth::NineDots, "720 pixels a row"},
}};

// --encoding: the two encodings make reads itself, by each of their names (in any case), and
// the others of iconv's that --help, the refusal of an unknown name and the completions suggest.
inline constexpr std::array<Choice<SourceEncoding>, 5> kOwnEncodings{{
    {"utf8", SourceEncoding::Utf8, "the default, unless a byte order mark says UTF-16 or UTF-32"},
    {"utf-8", SourceEncoding::Utf8, ""},
    {"cp437", SourceEncoding::Cp437, "the PC's own bytes"},
    {"ibm437", SourceEncoding::Cp437, ""},
    {"437", SourceEncoding::Cp437, ""},
}};
inline constexpr std::array<std::string_view, 5> kSuggestedEncodings{"latin1", "cp1252", "koi8-r", "cp866",
                                                                     "shift_jis"};

// "latin1, cp1252, ..., shift_jis, ...": the suggested encodings, and that there are more.
std::string suggestedEncodings();

// The value of the choice named `name`, or none.
template <class Value, std::size_t N>
std::optional<Value> valueNamed(const std::array<Choice<Value>, N>& choices, std::string_view name)
{
    for (const auto& choice : choices) {
        if (choice.name == name)
            return choice.value;
    }
    return std::nullopt;
}

// The name of `value` among `choices`.
template <class Value, std::size_t N> std::string_view nameOf(const std::array<Choice<Value>, N>& choices, Value value)
{
    for (const auto& choice : choices) {
        if (choice.value == value)
            return choice.name;
    }
    return {};
}

template <class Value, std::size_t N> std::vector<std::string> namesOf(const std::array<Choice<Value>, N>& choices)
{
    std::vector<std::string> names;
    for (const auto& choice : choices)
        names.emplace_back(choice.name);
    return names;
}

// "a, b or c", with `last` joining the last two.
std::string listedNames(const std::vector<std::string>& names, std::string_view last);

template <class Value, std::size_t N>
std::string listedNames(const std::array<Choice<Value>, N>& choices, std::string_view last)
{
    return listedNames(namesOf(choices), last);
}

// "a (the default): what a means; b: what b means", the default marked where there is one.
template <class Value, std::size_t N>
std::string describedNames(const std::array<Choice<Value>, N>& choices, std::optional<Value> byDefault = std::nullopt)
{
    std::string text;
    for (const auto& choice : choices) {
        text += text.empty() ? "" : "; ";
        text += std::string(choice.name) + (byDefault == choice.value ? " (the default): " : ": ");
        text += choice.meaning;
    }
    return text;
}

}  // namespace selfview::app
