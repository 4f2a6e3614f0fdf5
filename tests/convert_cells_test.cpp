/*
 * Checks what becomes of characters that code page 437 lacks when substitution is chosen. Running
 * text goes through fitToCodePage, where a form may be longer than its character; a single screen
 * cell goes through oneCellForm, which must give one character. ANSI input takes the whole path
 * through toMarkup, and the last test checks the grapheme widths that such column keeping needs.
 * Many samples end in "|", whose place shows whether the columns have moved.
 */
#include <gtest/gtest.h>

#include <string>

#include "convert/cell_forms.h"
#include "convert/convert.h"
#include "convert/unicode_text.h"
#include "image/cp437.h"

namespace selfview::convert {
namespace {

// Gives a view of the same bytes without a copy, so the text must outlive the span.
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::u32string charactersOf(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto decoded = cp437::decodeUtf8(utf8, at);
        out.push_back(decoded->character);
        at += decoded->length;
    }
    return out;
}

// A failure becomes text too, so a refused sample shows its message in the failed comparison.
std::string substituted(std::string_view text)
{
    const auto fitted = fitToCodePage(bytesOf(text), OutsideCharacters::Substitute, "t.txt");
    return fitted ? fitted->text : "error: " + fitted.error().message;
}

TEST(CellForms, SubstitutesKeepTheCellsAndTheMeaning)
{
    struct Case {
        const char* what;
        std::string text;
        std::string form;
    };
    // A negated sign with no usual spelling is split into "!" and its plain form: U+2270 becomes
    // "!" and U+2264, which the code page has. Width is counted by grapheme: the family is five
    // characters joined into one, so it gives two question marks, not five or six. A letter loses
    // only the accents the code page lacks, so U+1EC5 keeps its circumflex and drops its tilde.
    const Case cases[] = {
        // A negation is never dropped: "x = 0" would say the opposite.
        {"not equal", "x \u2260 0|", "x != 0|"},
        {"equal with the long solidus overlay", "x =\u0338 0|", "x != 0|"},
        {"equal with the long vertical line overlay", "x =\u20D2 0|", "x != 0|"},
        {"neither less nor equal", "a \u2270 b|", "a !\u2264 b|"},
        {"no arrow", "p \u219B q|", "p !\u2192 q|"},
        // One cell for one cell, so the columns after it stay.
        {"copyright", "\u00A9 2024|", "c 2024|"},
        {"quotes and dashes", "\u201Cq\u201D \u2014 \u2026|", "\"q\" - .|"},
        {"heavy box drawing", "\u250F\u2501\u2513\u2503\u2517\u251B|", "\u2554\u2550\u2557\u2551\u255A\u255D|"},
        {"rounded and dashed box drawing", "\u256D\u2504\u256E\u2506|", "\u250C\u2500\u2510\u2502|"},
        {"light and heavy mixed", "\u250D\u2511\u251E|", "\u2552\u2555\u251C|"},
        {"check marks and crosses", "\u2713\u2714\u2611\u2717|", "\u221A\u221A\u221Ax|"},
        {"triangles", "\u25B6\u25C0\u25B4\u25BE|", "\u25BA\u25C4\u25B2\u25BC|"},
        {"the glyphs of CR and LF", "\u266A\u25D9|", "\u266B\u25D8|"},
        // Two cells for a wide one, however many characters make it.
        {"an emoji", "\U0001F44D|", "??|"},
        {"an emoji with a skin tone", "\U0001F44D\U0001F3FD|", "??|"},
        {"a symbol as an emoji", "\u2764\uFE0F|", "??|"},
        {"a flag", "\U0001F1E9\U0001F1EA|", "??|"},
        {"a family joined by ZWJ", "\U0001F468\u200D\U0001F469\u200D\U0001F467|", "??|"},
        {"a full-width letter", "\uFF21|", "A |"},
        {"joiners and selectors alone", "a\u200Db\uFE0Fc|", "abc|"},
        // Words keep their letters.
        {"a ligature", "\uFB01le|", "file|"},
        {"Cyrillic in Latin letters", "\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!", "Privet, mir!"},
        {"Greek in Latin letters, the code page's accents kept", "\u03BB\u03CC\u03B3\u03BF\u03C2", "l\u00F3gos"},
        {"Han in Latin letters", "\u4E2D|", "zhong|"},
        {"accents the code page lacks", "\u0159\u00E9\u1EC5|", "r\u00E9\u00EA|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(substituted(c.text), c.form);
    }
}

TEST(CellForms, OneCellFormsForTheCellsOfAPlayedText)
{
    struct Case {
        std::string cell;
        std::string form;
    };
    // Where the text form needs more than one cell, it is cut or given up: the ligature leaves
    // "f", the Han character "z", and U+2260 becomes "?" because a lone "!" or "=" would mislead.
    // A joiner by itself gives a blank, so the cell is still filled. Of two accents on an "e", the
    // acute stays, as the code page has that letter.
    const Case cases[] = {
        {"\u00E9", "\u00E9"}, {"\u00A9", "c"}, {"\u2260", "?"},      {"\uFB01", "f"},
        {"\u250F", "\u2554"}, {"\u0416", "Z"}, {"\U0001F44D", "?"},  {"\u4E2D", "z"},
        {"\u200D", " "},      {"", " "},       {"\u266A", "\u266B"}, {"e\u0301\u0302", "\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(oneCellForm(charactersOf(c.cell)), c.form);
    }
}

TEST(CellForms, AnAnsiTextIsSubstitutedCellByCellOncePlayed)
{
    struct Case {
        const char* what;
        std::string text;
        std::string markup;
    };
    // A wide character gets exactly its two cells here: U+4E2D gives "zh", not the "zhong" of
    // running text, so "|" stays in column 5. In the last case the substitute falls in column 80;
    // a form one cell longer would wrap the row.
    const Case cases[] = {
        // The columns after each stay where the terminal drew them: "|" in column 4 or 5.
        {"one cell each", "\u00A9x\u2260|\n", "cx?|\n"},
        {"wide ones two cells", "\u4E2D\U0001F44D|\n", "zh??|\n"},
        {"a colour between", "\x1b[31m\u00A9\x1b[0m\u201Cq|\n", "~07~04c~07\"q|\n"},
        {"an 80-column row stays one row", std::string(79, '-') + "\u00A9\n", std::string(79, '-') + "c\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ConvertOptions options;
        options.kind = InputKind::Ansi;
        options.outside = OutsideCharacters::Substitute;
        const auto converted = toMarkup(bytesOf(c.text), options);
        // Stops the test here on a failure, because there would be no markup to read below.
        ASSERT_TRUE(converted.ok()) << converted.error().message;
        EXPECT_EQ(std::string(converted->markup.begin(), converted->markup.end()), c.markup);
    }
}

TEST(CellForms, CellsOfGraphemes)
{
    struct Case {
        std::string text;
        std::vector<int> cells;
    };
    // A combining accent or a skin tone adds no cell to its base, and a zero-width space is a
    // grapheme of 0 cells. The heart takes two cells with the emoji selector and one without it.
    const Case cases[] = {
        {"a\u0301b", {1, 1}},
        {"\u4E2D\U0001F44D\U0001F3FD", {2, 2}},
        {"\U0001F1E9\U0001F1EA\u200B", {2, 0}},
        {"\u2764\uFE0F\u2764", {2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> cells;
        for (const auto& grapheme : graphemesOf(charactersOf(c.text)))
            cells.push_back(cellsOf(grapheme));
        // Comparing whole vectors checks the number of graphemes along with their widths.
        EXPECT_EQ(cells, c.cells);
    }
}

}  // namespace
}  // namespace selfview::convert
