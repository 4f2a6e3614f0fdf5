// The forms of characters code page 437 lacks, by the cells they take on a screen: a character
// becomes as many cells as it took (a wide one two), so that columns stay where they were. Two
// kinds keep their words instead: a ligature its letters, a negated relation its negation ("!="
// for U+2260, never "="). Letters of the scripts the code page lacks are written in Latin
// letters a word at a time (transliteration.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace selfview::convert {

// Whether the code page can store the character: its glyphs of CR and LF it cannot.
bool storable(char32_t character);

// The text's graphemes: a base and what joins it (marks, variation selectors, ZWJ sequences,
// skin tones, the two halves of a flag).
std::vector<std::u32string> graphemesOf(std::u32string_view characters);

// The cells a grapheme takes on a terminal: 0 for one that shows nothing, 2 for a wide one.
int cellsOf(std::u32string_view grapheme);

// A letter of a script the code page lacks, which only transliteration keeps readable.
bool needsTransliteration(std::u32string_view grapheme);

// The script of such a letter, as messages name it: "Cyrillic", "Greek", "Han", ...
std::string scriptOf(char32_t character);

// The grapheme as the code page holds it, UTF-8, in as many cells as it takes (except the two
// kinds above): our own near forms (quotes, dashes, box drawing, check marks, triangles), the
// compatibility form, the letter without the accents the code page lacks, else "?" a cell.
std::string formInCells(std::u32string_view grapheme);

// A word of letters the code page lacks, in Latin letters the code page holds; "?" a cell for
// each letter where the transliterator cannot be loaded.
std::string wordInLatin(std::u32string_view word);

// The form of one screen cell of a text already played on a terminal: exactly one character the
// code page stores, UTF-8. `cell` is the cell's base character and its marks.
std::string oneCellForm(std::u32string_view cell);

}  // namespace selfview::convert
