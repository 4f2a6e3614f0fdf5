// A UTF-8 text made fit for code page 437: checked byte by byte, normalised to NFC (a decomposed
// "é" becomes the "é" the code page has), and each character the code page still lacks either
// listed for the writer, grouped by character and script, or replaced by its form in as many
// cells (cell_forms.h), the words of other scripts written in Latin letters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/result.h"

namespace selfview::convert {

// Keep: the text only checked and normalised, for an ANSI text that is fitted cell by cell once
// it is played (fitCellsToCodePage).
enum class OutsideCharacters { Refuse, Substitute, Keep };

struct FittedText {
    std::string text;  // UTF-8 in NFC; every character has a code page 437 form
    std::vector<std::string> warnings;
};

// A document is refused with every place listed; a phrase (an option's value) in one line that
// names the first character by its position.
enum class TextShape { Document, Phrase };

// `sourceName` starts every message about a document. A text that is not UTF-8 is refused at its
// first bad byte, a document with a hint drawn from what the text looks like.
Result<FittedText> fitToCodePage(std::span<const std::uint8_t> source, OutsideCharacters outside,
                                 const std::string& sourceName, TextShape shape = TextShape::Document);

// The rows of a played ANSI text (markup, one character a screen cell) fitted cell by cell: each
// character the code page lacks becomes one-character forms for the cells the terminal gave it,
// two for a wide one, so that every column stays where the terminal drew it.
FittedText fitCellsToCodePage(std::string_view playedMarkup, const std::string& sourceName);

}  // namespace selfview::convert
