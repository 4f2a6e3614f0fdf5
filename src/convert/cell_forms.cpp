#include "convert/cell_forms.h"

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#include "convert/transliteration.h"
#include "image/cp437.h"

namespace selfview::convert {
namespace {

// The glyphs of CR and LF, which a line cannot hold, and their near forms.
using cp437::kCarriageReturnGlyph;
using cp437::kLineFeedGlyph;
constexpr char32_t kCombiningLongSolidus = U'\u0338';
constexpr char32_t kCombiningLongVerticalLine = U'\u20D2';
constexpr char32_t kEmojiPresentation = U'\uFE0F';
constexpr char32_t kFirstSymbol = U'\u2000';  // letters and digits below it never turn into emoji
constexpr char kUnknown = '?';
constexpr char kNegation = '!';

// Our own one-cell forms, for characters whose compatibility form is missing or no help.
struct OwnForm {
    char32_t character;
    char32_t form;
};
constexpr OwnForm kOwnForms[] = {
    {U'\u2018', U'\''},
    {U'\u2019', U'\''},
    {U'\u201A', U'\''},
    {U'\u201B', U'\''},
    {U'\u2032', U'\''},
    {U'\u02B9', U'\''},
    {U'\u02BC', U'\''},
    {U'\u201C', U'"'},
    {U'\u201D', U'"'},
    {U'\u201E', U'"'},
    {U'\u201F', U'"'},
    {U'\u2033', U'"'},
    {U'\u02BA', U'"'},
    {U'\u2039', U'<'},
    {U'\u203A', U'>'},
    {U'\u2010', U'-'},
    {U'\u2011', U'-'},
    {U'\u2012', U'-'},
    {U'\u2013', U'-'},
    {U'\u2014', U'-'},
    {U'\u2015', U'-'},
    {U'\u2212', U'-'},
    {U'\u2043', U'-'},
    {U'\u2026', U'.'},
    {U'\u00A9', U'c'},
    {U'\u00AE', U'R'},
    {U'\u2122', U'T'},
    {U'\u2044', U'/'},
    {U'\u00D7', U'x'},
    {U'\u20AC', U'E'},
    {U'\u2023', U'\u2022'},
    {U'\u25CF', U'\u2022'},
    {U'\u25E6', U'\u25CB'},
    {U'\u2605', U'*'},
    {U'\u2606', U'*'},
    {U'\u26A0', U'!'},
    {U'\u2767', U'*'},
    {U'\u2744', U'*'},
    {U'\u2699', U'*'},
    {U'\u2603', U'*'},
    {U'\u26C4', U'*'},
    {U'\u3003', U'"'},
    {U'\u02C4', U'^'},
    {U'\u02C5', U'v'},
    {U'\u276E', U'<'},
    {U'\u276F', U'>'},
    {U'\u25FC', U'\u25A0'},
    {U'\u21A9', U'\u2190'},
    {U'\u23CE', U'\u2190'},
    {U'\u2202', U'd'},
    {U'\u21D2', U'\u2192'},
    {U'\u21D0', U'\u2190'},
    {U'\u21D4', U'\u2194'},
    {U'\u27F6', U'\u2192'},
    {U'\u27F5', U'\u2190'},
    // Check marks and crosses.
    {U'\u2713', U'\u221A'},
    {U'\u2714', U'\u221A'},
    {U'\u2611', U'\u221A'},
    {U'\u2705', U'\u221A'},
    {U'\u2717', U'x'},
    {U'\u2718', U'x'},
    {U'\u274C', U'x'},
    {U'\u2612', U'x'},
    // Triangles, to the four the code page has.
    {U'\u25B6', U'\u25BA'},
    {U'\u25B8', U'\u25BA'},
    {U'\u25B9', U'\u25BA'},
    {U'\u25B7', U'\u25BA'},
    {U'\u25BB', U'\u25BA'},
    {U'\u25C0', U'\u25C4'},
    {U'\u25C2', U'\u25C4'},
    {U'\u25C3', U'\u25C4'},
    {U'\u25C1', U'\u25C4'},
    {U'\u25C5', U'\u25C4'},
    {U'\u25B4', U'\u25B2'},
    {U'\u25B3', U'\u25B2'},
    {U'\u25B5', U'\u25B2'},
    {U'\u25BE', U'\u25BC'},
    {U'\u25BD', U'\u25BC'},
    {U'\u25BF', U'\u25BC'},
    // The glyphs of CR and LF: their neighbours in the code page.
    {kCarriageReturnGlyph, U'\u266B'},
    {kLineFeedGlyph, U'\u25D8'},
    // Letters with a stroke, ligatures and the runic letters have no decomposition to strip.
    {U'\u0141', U'L'},
    {U'\u0142', U'l'},
    {U'\u0110', U'D'},
    {U'\u0111', U'd'},
    {U'\u00D8', U'O'},
    {U'\u00F8', U'o'},
    {U'\u0126', U'H'},
    {U'\u0127', U'h'},
    {U'\u0166', U'T'},
    {U'\u0167', U't'},
    {U'\u0131', U'i'},
    {U'\u0152', U'O'},
    {U'\u0153', U'o'},
    {U'\u00DE', U'T'},
    {U'\u00FE', U't'},
    {U'\u00D0', U'D'},
    {U'\u00F0', U'd'},
    {U'\u014A', U'N'},
    {U'\u014B', U'n'},
    {U'\u0138', U'k'},
    // Heavy, rounded, dashed and half lines to the code page's single and double lines, heavy as
    // double; the diagonals as slashes.
    {U'\u2501', U'═'},   // ━
    {U'\u2503', U'║'},   // ┃
    {U'\u2504', U'─'},   // ┄
    {U'\u2505', U'═'},   // ┅
    {U'\u2506', U'│'},   // ┆
    {U'\u2507', U'║'},   // ┇
    {U'\u2508', U'─'},   // ┈
    {U'\u2509', U'═'},   // ┉
    {U'\u250A', U'│'},   // ┊
    {U'\u250B', U'║'},   // ┋
    {U'\u250D', U'╒'},   // ┍
    {U'\u250E', U'╓'},   // ┎
    {U'\u250F', U'╔'},   // ┏
    {U'\u2511', U'╕'},   // ┑
    {U'\u2512', U'╖'},   // ┒
    {U'\u2513', U'╗'},   // ┓
    {U'\u2515', U'╘'},   // ┕
    {U'\u2516', U'╙'},   // ┖
    {U'\u2517', U'╚'},   // ┗
    {U'\u2519', U'╛'},   // ┙
    {U'\u251A', U'╜'},   // ┚
    {U'\u251B', U'╝'},   // ┛
    {U'\u251D', U'╞'},   // ┝
    {U'\u251E', U'├'},   // ┞
    {U'\u251F', U'├'},   // ┟
    {U'\u2520', U'╟'},   // ┠
    {U'\u2521', U'├'},   // ┡
    {U'\u2522', U'├'},   // ┢
    {U'\u2523', U'╠'},   // ┣
    {U'\u2525', U'╡'},   // ┥
    {U'\u2526', U'┤'},   // ┦
    {U'\u2527', U'┤'},   // ┧
    {U'\u2528', U'╢'},   // ┨
    {U'\u2529', U'┤'},   // ┩
    {U'\u252A', U'┤'},   // ┪
    {U'\u252B', U'╣'},   // ┫
    {U'\u252D', U'┬'},   // ┭
    {U'\u252E', U'┬'},   // ┮
    {U'\u252F', U'╤'},   // ┯
    {U'\u2530', U'╥'},   // ┰
    {U'\u2531', U'┬'},   // ┱
    {U'\u2532', U'┬'},   // ┲
    {U'\u2533', U'╦'},   // ┳
    {U'\u2535', U'┴'},   // ┵
    {U'\u2536', U'┴'},   // ┶
    {U'\u2537', U'╧'},   // ┷
    {U'\u2538', U'╨'},   // ┸
    {U'\u2539', U'┴'},   // ┹
    {U'\u253A', U'┴'},   // ┺
    {U'\u253B', U'╩'},   // ┻
    {U'\u253D', U'┼'},   // ┽
    {U'\u253E', U'┼'},   // ┾
    {U'\u253F', U'╪'},   // ┿
    {U'\u2540', U'┼'},   // ╀
    {U'\u2541', U'┼'},   // ╁
    {U'\u2542', U'╫'},   // ╂
    {U'\u2543', U'┼'},   // ╃
    {U'\u2544', U'┼'},   // ╄
    {U'\u2545', U'┼'},   // ╅
    {U'\u2546', U'┼'},   // ╆
    {U'\u2547', U'┼'},   // ╇
    {U'\u2548', U'┼'},   // ╈
    {U'\u2549', U'┼'},   // ╉
    {U'\u254A', U'┼'},   // ╊
    {U'\u254B', U'╬'},   // ╋
    {U'\u254C', U'─'},   // ╌
    {U'\u254D', U'═'},   // ╍
    {U'\u254E', U'│'},   // ╎
    {U'\u254F', U'║'},   // ╏
    {U'\u256D', U'┌'},   // ╭
    {U'\u256E', U'┐'},   // ╮
    {U'\u256F', U'┘'},   // ╯
    {U'\u2570', U'└'},   // ╰
    {U'\u2571', U'/'},   // ╱
    {U'\u2572', U'\\'},  // ╲
    {U'\u2573', U'X'},   // ╳
    {U'\u2574', U'─'},   // ╴
    {U'\u2575', U'│'},   // ╵
    {U'\u2576', U'─'},   // ╶
    {U'\u2577', U'│'},   // ╷
    {U'\u2578', U'═'},   // ╸
    {U'\u2579', U'║'},   // ╹
    {U'\u257A', U'═'},   // ╺
    {U'\u257B', U'║'},   // ╻
    {U'\u257C', U'═'},   // ╼
    {U'\u257D', U'║'},   // ╽
    {U'\u257E', U'═'},   // ╾
    {U'\u257F', U'║'},   // ╿
};

// Characters that take no cell: they join, select a presentation, or are invisible.
bool takesNoCell(char32_t character)
{
    return character == U'\u200B' || character == U'\u200C' || character == U'\u200D' || character == U'\u2060' ||
           character == U'\uFEFF' || character == U'\u00AD' || (character >= U'\uFE00' && character <= U'\uFE0F') ||
           (character >= 0xE0100 && character <= 0xE01EF) || (character >= 0x1F3FB && character <= 0x1F3FF) ||
           (character >= 0xE0020 && character <= 0xE007F);
}

bool isRegionalIndicator(char32_t character) { return character >= 0x1F1E6 && character <= 0x1F1FF; }

std::optional<char32_t> ownForm(char32_t character)
{
    for (const auto& own : kOwnForms) {
        if (own.character == character)
            return own.form;
    }
    return std::nullopt;
}

// utf8proc's mapping of the characters; the input as it stands if utf8proc cannot map it.
std::u32string mapped(std::u32string_view characters, utf8proc_option_t options)
{
    const std::string utf8 = cp437::utf8Of(characters);
    utf8proc_uint8_t* out = nullptr;
    const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                     static_cast<utf8proc_ssize_t>(utf8.size()), &out, options);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    if (length < 0)
        return std::u32string(characters);
    return cp437::charactersOf(std::string_view(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length)));
}

constexpr auto kNfc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);
constexpr auto kNfd = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE);
constexpr auto kNfkc = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT);
constexpr auto kNfkd = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT);

utf8proc_category_t categoryOf(char32_t character)
{
    return utf8proc_category(static_cast<utf8proc_int32_t>(character));
}

bool isMark(char32_t character)
{
    const auto category = categoryOf(character);
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

bool isLetter(char32_t character)
{
    const auto category = categoryOf(character);
    return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
}

// One character the code page stores, for a character alone: itself, our own form, the
// compatibility form of one character, or the letter without the accents the code page lacks.
std::optional<char32_t> singleForm(std::u32string_view grapheme)
{
    if (grapheme.size() == 1 && storable(grapheme[0]))
        return grapheme[0];
    if (grapheme.size() == 1) {
        if (const auto own = ownForm(grapheme[0]))
            return own;
    }
    if (const auto compatible = mapped(grapheme, kNfkc); compatible.size() == 1) {
        if (storable(compatible[0]))
            return compatible[0];
        if (const auto own = ownForm(compatible[0]))
            return own;
    }
    // Strip the accents from the last one inwards, so that a letter keeps any accent the code
    // page has: the "e" with circumflex and tilde becomes the code page's "e" with circumflex.
    std::u32string decomposed = mapped(grapheme, kNfkd);
    while (!decomposed.empty()) {
        const auto composed = mapped(decomposed, kNfc);
        if (composed.size() == 1 && storable(composed[0]))
            return composed[0];
        if (composed.size() == 1) {
            if (const auto own = ownForm(composed[0]))
                return own;
        }
        if (!isMark(decomposed.back()))
            break;
        decomposed.pop_back();
    }
    return std::nullopt;
}

// A ligature's letters, where one cell would lose a letter of the word.
std::optional<std::string> ligatureLetters(std::u32string_view grapheme)
{
    if (grapheme.size() != 1 || grapheme[0] < U'\uFB00' || grapheme[0] > U'\uFB06')
        return std::nullopt;
    return cp437::utf8Of(mapped(grapheme, kNfkc));
}

// The relation under a negating overlay: "=" for U+2260 and for "=" with U+0338 after it.
std::optional<std::u32string> negatedRelation(std::u32string_view grapheme)
{
    const std::u32string decomposed = mapped(grapheme, kNfd);
    std::u32string relation;
    bool negated = false;
    for (const char32_t character : decomposed) {
        if (character == kCombiningLongSolidus || character == kCombiningLongVerticalLine)
            negated = true;
        else
            relation.push_back(character);
    }
    if (!negated)
        return std::nullopt;
    return mapped(relation, kNfc);
}

std::string unknownCells(int cells) { return std::string(static_cast<std::size_t>(std::max(cells, 1)), kUnknown); }

}  // namespace

bool storable(char32_t character)
{
    return character != kCarriageReturnGlyph && character != kLineFeedGlyph && cp437::byteOf(character).has_value();
}

std::vector<std::u32string> graphemesOf(std::u32string_view characters)
{
    std::vector<std::u32string> graphemes;
    utf8proc_int32_t state = 0;
    for (std::size_t at = 0; at < characters.size(); ++at) {
        const bool breaks =
            at == 0 || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(characters[at - 1]),
                                                        static_cast<utf8proc_int32_t>(characters[at]), &state);
        if (breaks)
            graphemes.emplace_back();
        graphemes.back().push_back(characters[at]);
    }
    return graphemes;
}

int cellsOf(std::u32string_view grapheme)
{
    if (grapheme.empty() || std::ranges::all_of(grapheme, takesNoCell))
        return 0;
    if (isRegionalIndicator(grapheme[0]))
        return 2;
    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(grapheme[0]));
    // A symbol asked for as an emoji is drawn as one, two cells wide.
    if (width == 1 && grapheme[0] >= kFirstSymbol && grapheme.find(kEmojiPresentation) != std::u32string_view::npos)
        return 2;
    return std::max(width, 1);
}

bool needsTransliteration(std::u32string_view grapheme)
{
    if (grapheme.empty() || !isLetter(grapheme[0]) || singleForm(grapheme))
        return false;
    return !ligatureLetters(grapheme);
}

std::string scriptOf(char32_t character)
{
    struct Range {
        char32_t first;
        char32_t last;
        const char* script;
    };
    static constexpr Range kRanges[] = {
        {0x0370, 0x03FF, "Greek"},    {0x1F00, 0x1FFF, "Greek"},      {0x0400, 0x052F, "Cyrillic"},
        {0x0530, 0x058F, "Armenian"}, {0x0590, 0x05FF, "Hebrew"},     {0x0600, 0x06FF, "Arabic"},
        {0x0750, 0x077F, "Arabic"},   {0x0900, 0x097F, "Devanagari"}, {0x0980, 0x09FF, "Bengali"},
        {0x0E00, 0x0E7F, "Thai"},     {0x10A0, 0x10FF, "Georgian"},   {0x1100, 0x11FF, "Hangul"},
        {0x3040, 0x309F, "Hiragana"}, {0x30A0, 0x30FF, "Katakana"},   {0x3400, 0x4DBF, "Han"},
        {0x4E00, 0x9FFF, "Han"},      {0xAC00, 0xD7AF, "Hangul"},     {0x20000, 0x2FFFF, "Han"},
    };
    for (const auto& range : kRanges) {
        if (character >= range.first && character <= range.last)
            return range.script;
    }
    return "other";
}

std::string formInCells(std::u32string_view grapheme)
{
    const int cells = cellsOf(grapheme);
    if (cells == 0)
        return "";
    if (const auto relation = negatedRelation(grapheme)) {
        const auto form = singleForm(*relation);
        return std::string(1, kNegation) + (form ? cp437::utf8Of(std::u32string(1, *form)) : std::string(1, kUnknown));
    }
    if (const auto letters = ligatureLetters(grapheme))
        return *letters;
    // Emoji, flags and the rest that the code page has nothing for: a variation selector, a skin
    // tone or a joined part is no character of its own.
    std::u32string base;
    for (const char32_t character : grapheme) {
        if (!takesNoCell(character))
            base.push_back(character);
    }
    const auto form = base.size() == 1 || !isRegionalIndicator(base[0]) ? singleForm(base) : std::nullopt;
    if (!form)
        return unknownCells(cells);
    // A wide letter (a full-width A) keeps its two cells.
    return cp437::utf8Of(std::u32string(1, *form)) + std::string(static_cast<std::size_t>(cells - 1), ' ');
}

std::string wordInLatin(std::u32string_view word)
{
    const auto latin = inLatinLetters(cp437::utf8Of(word));
    if (!latin) {
        std::string out;
        for (const auto& grapheme : graphemesOf(word))
            out += unknownCells(cellsOf(grapheme));
        return out;
    }
    std::string out;
    for (const auto& grapheme : graphemesOf(cp437::charactersOf(*latin))) {
        if (grapheme.size() == 1 && storable(grapheme[0]))
            cp437::appendUtf8(out, grapheme[0]);
        else
            out += formInCells(grapheme);
    }
    return out;
}

std::string oneCellForm(std::u32string_view cell)
{
    if (cell.empty())
        return " ";
    if (cell.size() == 1 && storable(cell[0]))
        return cp437::utf8Of(cell);
    // One cell cannot hold a negation and its relation: the relation alone would say the opposite.
    if (negatedRelation(cell))
        return std::string(1, kUnknown);
    const std::string form = needsTransliteration(cell) ? wordInLatin(cell) : formInCells(cell);
    if (form.empty())
        return " ";
    const auto first = cp437::decodeUtf8(form, 0);
    return first ? form.substr(0, first->length) : std::string(1, kUnknown);
}

}  // namespace selfview::convert
