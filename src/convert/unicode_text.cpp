/*
 * Checks UTF-8 text, normalises it and rewrites it so that code page 437 can store it, or explains
 * why it was refused. fitToCodePage walks the text grapheme by grapheme: a word holding a letter
 * of a foreign script is handled whole, and other graphemes are handled singly. One walk serves
 * both refusing and substituting. It fills tallies keyed by character or script, and the message
 * builders turn these into text after the walk. fitCellsToCodePage works on played screen rows
 * instead, where keeping the number of cells matters more than readable words, so it replaces each
 * grapheme by itself and refuses nothing.
 */
#include "convert/unicode_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "convert/cell_forms.h"
#include "convert/encoding.h"
#include "convert/transliteration.h"
#include "image/cp437.h"
#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

using report::grouped;
using report::hexByte;

// How many characters the refusal names before it only counts, and the places it gives of each.
constexpr std::size_t kCharactersListed = 20;
constexpr std::size_t kPlacesListed = 5;
// How many replaced characters the warning names before it only counts.
constexpr std::size_t kReplacementsNamed = 30;

// The text in NFC; as it stands if utf8proc cannot map it.
std::string inNfc(std::string_view utf8)
{
    utf8proc_uint8_t* out = nullptr;
    // The length is passed explicitly and UTF8PROC_NULLTERM is not set, so a zero byte inside the
    // text does not end it. STABLE with COMPOSE and without COMPAT gives NFC, which leaves
    // compatibility characters such as ligatures as they are.
    const auto length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()),
                     &out, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // utf8proc_map allocates its result with malloc, so it has to go back through free. Ownership
    // is taken before the length is tested so that both returns release it; on failure the pointer
    // is null, which free accepts.
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    if (length < 0)
        return std::string(utf8);
    return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
}

// The range test relies on utf8proc numbering the letter categories Lu, Ll, Lt, Lm and Lo
// consecutively. Marks count as part of a word so that a combining sign does not split it; digits,
// spaces and punctuation end it.
bool isWordPart(char32_t character)
{
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
    return (category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO) || category == UTF8PROC_CATEGORY_MN ||
           category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME;
}

// A character the message can show as it stands: not a control, format or unassigned code, which
// could act on the terminal or show nothing.
bool showable(char32_t character)
{
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(character))) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME: return false;
    default: return true;
    }
}

// "'©' U+00A9", or the code alone for a character that shows nothing or acts on a terminal.
std::string named(char32_t character) { return report::quotedCharacter(character, showable(character)); }

// The character a grapheme is named by: the first the code page cannot store.
char32_t keyOf(std::u32string_view grapheme)
{
    // For a stored letter followed by a mark the code page lacks, the key is the mark, since that
    // is what keeps the grapheme from being stored.
    for (const char32_t character : grapheme) {
        if (!storable(character))
            return character;
    }
    // Reached when every character can be stored. front() needs a grapheme with at least one
    // character.
    return grapheme.front();
}

bool storedAsItIs(std::u32string_view grapheme) { return std::ranges::all_of(grapheme, storable); }

// Line and column of a character, counted as make counts them: lines end at LF, each character
// one column.
class PlaceCounter {
public:
    // Takes a character just passed, so line and column always describe the next one. A carriage
    // return or a combining mark moves the column like any other character.
    void step(char32_t character)
    {
        if (character == U'\n') {
            ++line_;
            column_ = 1;
            return;
        }
        ++column_;
    }
    std::uint32_t line() const { return line_; }
    std::uint32_t column() const { return column_; }

private:
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
};

// The first byte that is not UTF-8, as a message with its place; nothing for a UTF-8 text.
std::optional<Error> notUtf8(std::span<const std::uint8_t> source, const std::string& sourceName, TextShape shape)
{
    PlaceCounter place;
    for (std::size_t at = 0; at < source.size();) {
        const auto decoded = cp437::decodeUtf8(source, at);
        if (!decoded && shape == TextShape::Phrase)
            return Error{"byte " + hexByte(source[at]) + " at character " + std::to_string(place.column()) +
                         " is not UTF-8"};
        if (!decoded)
            return Error{sourceName + ":" + std::to_string(place.line()) + ":" + std::to_string(place.column()) +
                         ": byte " + hexByte(source[at]) + " is not UTF-8; " + encodingHint(source, sourceName)};
        place.step(decoded->character);
        at += decoded->length;
    }
    return std::nullopt;
}

std::string placeText(std::uint32_t line, std::uint32_t column)
{
    return std::to_string(line) + ":" + std::to_string(column);
}

// What the text holds that the code page lacks: each character with its places, and the
// letters of each script the code page lacks.
struct CharacterPlaces {
    // Goes on counting after `places` has reached kPlacesListed, so the two may differ; refusal()
    // shows the difference as an ellipsis.
    std::uint64_t count = 0;
    std::vector<std::string> places;
};
struct ScriptLetters {
    std::uint64_t count = 0;
    std::string first;  // the place of the first
    std::u32string word;
};
// The maps sort by key, so the two order vectors remember which character or script came first in
// the text. Each key must be put in its vector exactly once, when its map entry is new. `total` is
// counted when substituting too, while the maps and vectors are filled only when refusing; `first`
// and `firstColumn` serve the one-line message for a phrase.
struct Outside {
    std::uint64_t total = 0;
    std::vector<char32_t> order;  // as first met
    std::map<char32_t, CharacterPlaces> characters;
    std::vector<std::string> scriptOrder;
    std::map<std::string, ScriptLetters> scripts;
    char32_t first = 0;
    std::uint32_t firstColumn = 0;
};

std::string scriptLine(const std::string& script, const ScriptLetters& letters)
{
    std::string line = script + ", " + grouped(letters.count) + (letters.count == 1 ? " letter" : " letters") +
                       ": the first at " + letters.first + " (\"" + cp437::utf8Of(letters.word) +
                       "\"); code page 437 has no " + script + " letters, and --substitute ";
    // Asked before wordInLatin is called, so a Latin sample is quoted only where ICU can produce
    // one.
    if (!transliterationAvailable())
        return line + "writes each as ? (ICU's transliterator, libicu, is not installed)";
    return line + "writes them in Latin letters (\"" + wordInLatin(letters.word) + "\")";
}

Error refusal(const Outside& outside, const std::string& sourceName, TextShape shape)
{
    // A phrase gets one line without the lists: with a total of 3 it names the first character and
    // adds "nor have 2 more".
    if (shape == TextShape::Phrase) {
        std::string message = named(outside.first) + " at character " + std::to_string(outside.firstColumn) +
                              " has no code page 437 form";
        if (outside.total > 1)
            message += " (nor have " + grouped(outside.total - 1) + " more)";
        return Error{message + "; replace it, or add --substitute"};
    }
    std::string message = sourceName + ": " + grouped(outside.total) +
                          (outside.total == 1 ? " character has" : " characters have") + " no code page 437 form:";
    std::uint64_t restCharacters = 0;
    std::uint64_t restPlaces = 0;
    for (std::size_t k = 0; k < outside.order.size(); ++k) {
        const auto& places = outside.characters.at(outside.order[k]);
        // Characters past the limit are still summed. With 23 different ones, the first 20 get a
        // line each and the last three are folded into "and 3 other characters" with their places
        // added up.
        if (k >= kCharactersListed) {
            ++restCharacters;
            restPlaces += places.count;
            continue;
        }
        message += "\n  " + named(outside.order[k]) + ", " + grouped(places.count) +
                   (places.count == 1 ? " place: at " : " places: first at ");
        for (std::size_t p = 0; p < places.places.size(); ++p)
            message += (p == 0 ? "" : ", ") + places.places[p];
        // The count is complete but the list is capped: a character met 7 times shows five places
        // and then the ellipsis.
        if (places.count > places.places.size())
            message += ", ...";
    }
    if (restCharacters > 0)
        message += "\n  and " + grouped(restCharacters) + " other characters in " + grouped(restPlaces) + " places";
    for (const auto& script : outside.scriptOrder)
        message += "\n  " + scriptLine(script, outside.scripts.at(script));
    message += "\n  make it with --substitute to write each as its nearest form in as many cells (\" for \u201C, c "
               "for \u00A9, r for \u0159, ?? for a wide one where there is none)";
    return Error{message};
}

// `form` is what the first grapheme with this key was written as, kept as the sample for the
// warning; later ones only raise the count.
struct Replacement {
    std::string form;
    std::uint64_t count = 0;
};

std::string replacementWarning(const std::map<char32_t, Replacement>& replaced, const std::string& sourceName)
{
    std::uint64_t total = 0;
    for (const auto& [character, replacement] : replaced)
        total += replacement.count;
    // The most frequent first: they are the ones worth a look.
    std::vector<std::pair<char32_t, const Replacement*>> order;
    // The pointers refer into `replaced`, which stays unchanged while this function runs, so
    // sorting moves no strings.
    for (const auto& [character, replacement] : replaced)
        order.emplace_back(character, &replacement);
    // The map yields characters in code point order, and a stable sort keeps that order among
    // equal counts, so the same text gives the same warning each time.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second->count > b.second->count; });
    std::string warning = sourceName + ": replaced " + grouped(total) + " character" + (total == 1 ? "" : "s") +
                          " that code page 437 lacks:";
    std::uint64_t restCount = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto& [character, replacement] = order[k];
        if (k >= kReplacementsNamed) {
            restCount += replacement->count;
            continue;
        }
        // A form may be empty, and the word "nothing" keeps the sentence readable then.
        warning += (k == 0 ? " " : ", ") + named(character) + " as " +
                   (replacement->form.empty() ? std::string("nothing") : replacement->form) + " " +
                   grouped(replacement->count) + (replacement->count == 1 ? " time" : " times");
    }
    if (order.size() > kReplacementsNamed)
        warning += ", and " + grouped(order.size() - kReplacementsNamed) + " other characters " + grouped(restCount) +
                   " times";
    return warning;
}

// `word` and `latin` come from the first word of the script and serve as the example in the
// warning; `letters` adds up over all its words.
struct Transliterated {
    std::uint64_t letters = 0;
    std::u32string word;
    std::string latin;
};

std::string transliterationWarning(const std::map<std::string, Transliterated>& scripts, const std::string& sourceName)
{
    std::string parts;
    for (const auto& [script, written] : scripts)
        parts += std::string(parts.empty() ? "" : "; ") + grouped(written.letters) + " " + script +
                 (written.letters == 1 ? " letter" : " letters") + " (\"" + cp437::utf8Of(written.word) + "\" as \"" +
                 written.latin + "\")";
    if (!transliterationAvailable())
        return sourceName +
               ": wrote letters of scripts code page 437 lacks as ?, since ICU's transliterator "
               "(libicu) is not installed: " +
               parts;
    return sourceName + ": wrote letters of scripts code page 437 lacks in Latin letters: " + parts;
}

}  // namespace

Result<FittedText> fitToCodePage(std::span<const std::uint8_t> source, OutsideCharacters outside,
                                 const std::string& sourceName, TextShape shape)
{
    // A byte order mark says UTF-8 and is no part of the text.
    if (source.size() >= 3 && source[0] == 0xEF && source[1] == 0xBB && source[2] == 0xBF)
        source = source.subspan(3);
    // Must come before any other step: charactersOf stops at the first bad sequence, so an
    // unchecked text would be cut short without a message. The byte order mark is already gone, so
    // column 1 is the first real character.
    if (auto error = notUtf8(source, sourceName, shape))
        return *error;
    FittedText fitted;
    const std::string_view sourceText(reinterpret_cast<const char*>(source.data()), source.size());
    const bool ascii = std::ranges::all_of(source, [](std::uint8_t byte) { return byte < 0x80; });
    // ASCII is already in NFC and each of its characters is its own code page byte, so normalising
    // and the walk can be skipped. An empty text also leaves here.
    if (ascii) {
        fitted.text = std::string(sourceText);
        return fitted;
    }

    // The result may still hold characters the code page lacks, and no warning tells of them.
    if (outside == OutsideCharacters::Keep) {
        fitted.text = inNfc(sourceText);
        return fitted;
    }
    // Normalising comes first so that a letter with its accent becomes one storable character
    // where Unicode has one. Places below therefore count NFC characters: "e" followed by U+0301
    // moves the column by one here, but by two in notUtf8, which reads the source.
    const std::vector<std::u32string> graphemes = graphemesOf(cp437::charactersOf(inNfc(sourceText)));
    Outside lacking;
    std::map<char32_t, Replacement> replaced;
    std::map<std::string, Transliterated> transliterated;
    std::string out;
    out.reserve(source.size());
    PlaceCounter place;
    auto step = [&place](std::u32string_view grapheme) {
        for (const char32_t character : grapheme)
            place.step(character);
    };
    for (std::size_t k = 0; k < graphemes.size();) {
        const std::u32string& grapheme = graphemes[k];
        // A word with a letter of a script the code page lacks goes whole to the transliterator.
        const bool startsWord = isWordPart(grapheme.front()) && (k == 0 || !isWordPart(graphemes[k - 1].front()));
        std::size_t wordEnd = k;
        std::optional<std::size_t> foreign;
        // Finds the end of the word, exclusive, and the first grapheme that needs transliterating.
        // For a grapheme that starts no word the loop does not run, and `foreign` stays empty.
        while (startsWord && wordEnd < graphemes.size() && isWordPart(graphemes[wordEnd].front())) {
            if (!foreign && needsTransliteration(graphemes[wordEnd]))
                foreign = wordEnd;
            ++wordEnd;
        }
        if (foreign) {
            std::u32string word;
            std::uint64_t letters = 0;
            for (std::size_t w = k; w < wordEnd; ++w) {
                word += graphemes[w];
                // The whole word is sent on, but only graphemes the code page lacks are counted: a
                // word of five with two storable ones adds 3.
                letters += storedAsItIs(graphemes[w]) ? 0 : 1;
            }
            // The first foreign grapheme decides the script for the entire word, so a word mixing
            // two scripts is counted under one of them.
            const char32_t key = keyOf(graphemes[*foreign]);
            const std::string script = scriptOf(key);
            if (lacking.total == 0) {
                lacking.first = key;
                lacking.firstColumn = place.column();
            }
            lacking.total += letters;
            if (outside == OutsideCharacters::Refuse) {
                auto& entry = lacking.scripts[script];
                if (entry.count == 0) {
                    lacking.scriptOrder.push_back(script);
                    entry.first = placeText(place.line(), place.column());
                    entry.word = word;
                }
                entry.count += letters;
            } else {
                const std::string latin = wordInLatin(word);
                auto& entry = transliterated[script];
                if (entry.letters == 0) {
                    entry.word = word;
                    entry.latin = latin;
                }
                entry.letters += letters;
                out += latin;
            }
            // Stepping comes after the place was recorded, so the place is where the word starts.
            // It steps over the normalised input and not the Latin output, which may differ in
            // length.
            step(word);
            k = wordEnd;
            continue;
        }
        if (storedAsItIs(grapheme)) {
            out += cp437::utf8Of(grapheme);
            step(grapheme);
            ++k;
            continue;
        }
        const char32_t key = keyOf(grapheme);
        // The increment makes the test true once, at the first character lacking, and leaves the
        // total right for the message.
        if (++lacking.total == 1) {
            lacking.first = key;
            lacking.firstColumn = place.column();
        }
        if (outside == OutsideCharacters::Refuse) {
            auto& entry = lacking.characters[key];
            // The old count of 0 marks a new key, which enters the order list this one time.
            if (entry.count++ == 0)
                lacking.order.push_back(key);
            if (entry.places.size() < kPlacesListed)
                entry.places.push_back(placeText(place.line(), place.column()));
        } else {
            auto& replacement = replaced[key];
            // Worked out anew for each grapheme, since two graphemes can share a key and still
            // differ in their other characters.
            const std::string form = formInCells(grapheme);
            if (replacement.count++ == 0)
                replacement.form = form;
            out += form;
        }
        step(grapheme);
        ++k;
    }
    // Refusing waits until the walk is over so that the message can list everything at once; what
    // `out` has gathered is dropped.
    if (lacking.total > 0 && outside == OutsideCharacters::Refuse)
        return refusal(lacking, sourceName, shape);
    // Both maps are filled only when substituting, so a text that passes under Refuse carries no
    // warnings.
    if (!replaced.empty())
        fitted.warnings.push_back(replacementWarning(replaced, sourceName));
    if (!transliterated.empty())
        fitted.warnings.push_back(transliterationWarning(transliterated, sourceName));
    fitted.text = std::move(out);
    return fitted;
}

FittedText fitCellsToCodePage(std::string_view playedMarkup, const std::string& sourceName)
{
    FittedText fitted;
    std::map<char32_t, Replacement> replaced;
    // The markup has to be valid UTF-8 already, as nothing here reports a bad byte. Graphemes are
    // taken one by one even inside foreign words, because a word's Latin form may be longer or
    // shorter than the cells it had.
    for (const auto& grapheme : graphemesOf(cp437::charactersOf(inNfc(playedMarkup)))) {
        if (storedAsItIs(grapheme)) {
            fitted.text += cp437::utf8Of(grapheme);
            continue;
        }
        std::string form;
        if (cellsOf(grapheme) < 2) {
            form = oneCellForm(grapheme);
        } else {
            // The first two characters of its form, the code page's one cell each.
            const auto characters =
                cp437::charactersOf(needsTransliteration(grapheme) ? wordInLatin(grapheme) : formInCells(grapheme));
            // A form of three characters loses its third, and a form of one gets "?" for its
            // second cell, so what stands to the right keeps its column.
            form = oneCellForm(characters.substr(0, 1)) +
                   (characters.size() > 1 ? oneCellForm(characters.substr(1, 1)) : std::string("?"));
        }
        auto& replacement = replaced[keyOf(grapheme)];
        if (replacement.count++ == 0)
            replacement.form = form;
        fitted.text += form;
    }
    if (!replaced.empty())
        fitted.warnings.push_back(replacementWarning(replaced, sourceName));
    return fitted;
}

}  // namespace selfview::convert
