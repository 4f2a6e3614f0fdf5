// Text as a reader of a file or a terminal sees it, before it is stored: line ends as the file
// means them (CR alone in an old Mac text, a stray CR mended), and in plain text the controls a
// terminal or printer acts on resolved (a form feed as a blank line, overstrike as the character
// struck, escape sequences and other controls dropped), each change told in one grouped warning.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace selfview::convert {

enum class FormFeed { BlankLine, Rule };

inline constexpr int kMaxWrapColumns = 1000;

struct TextReading {
    bool controls = false;  // resolve the controls, as for plain text; else mend only the line ends
    bool utf8 = true;       // else one byte is one character (code page 437)
    FormFeed formFeed = FormFeed::BlankLine;
    std::string sourceName = "-";
};

struct ReadText {
    std::string text;  // LF line ends
    std::vector<std::string> warnings;
};

ReadText readText(std::span<const std::uint8_t> source, const TextReading& reading);

// A text for the terminal emulator with its overstrike as the SGR sequences a terminal shows it
// by: "X BS X" bold, "_ BS X" underlined. A file with CR and no LF has its CRs as line ends.
std::string withOverstrikeAsSgr(std::string_view text);

// Plain lines longer than `columns` cells folded at their last blank that fits (or cut where a
// word alone is longer); tabs counted to their stops every `tabStop` columns. Counts the lines
// folded.
std::string foldedLines(std::string_view text, int columns, int tabStop, std::uint64_t& folded);

}  // namespace selfview::convert
