/*
 * Judges whether a text is markup, ANSI or plain, and words the reason for the user. One pass over
 * the bytes gathers the evidence, and the choice then tests it in a fixed order: markup first,
 * then escape sequences, then overstrikes. Each reason also names the --input option that would
 * read the text otherwise.
 */
#include "convert/input_kind.h"

#include <optional>

#include "convert/escape_bytes.h"
#include "convert/sauce.h"
#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

using report::grouped;

constexpr std::uint8_t kSgrFinal = 'm';

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// What the text holds that tells its kind, counted in one pass.
struct KindEvidence {
    // Stays empty when no markup is found, and chooseInputKind tests just that.
    std::optional<std::string> markup;  // the first use of the markup, for the reason
    std::uint64_t escapes = 0;          // escape sequences of any kind
    std::uint64_t colourEscapes = 0;    // CSI ... m
    std::uint32_t firstEscapeLine = 0;
    std::uint64_t overstrikes = 0;  // a character, a backspace and a character
};

KindEvidence evidenceOf(std::span<const std::uint8_t> text)
{
    // Reads 0 past the end, so looking ahead needs no bounds checks: 0 is no tilde, digit, '[' or
    // printable byte.
    auto at = [&text](std::size_t k) -> std::uint8_t { return k < text.size() ? text[k] : 0; };
    KindEvidence evidence;
    std::uint32_t line = 1;
    bool lineStart = true;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const std::uint8_t byte = text[k];
        if (byte == kLineFeed || byte == kCarriageReturn) {
            // CR LF is one line end: the CR sees the LF after it and leaves the counting to it. A
            // CR alone counts as a line end itself.
            if (byte == kLineFeed || at(k + 1) != kLineFeed)
                ++line;
            lineStart = true;
            continue;
        }
        // Kept before the flag is cleared, since a colour escape counts only as the first thing on
        // its line.
        const bool startedLine = lineStart;
        lineStart = false;
        if (byte == kTilde) {
            // Pairs are taken from the left: "~~#1" is a written tilde and then "#1", while
            // "~~~#1" still holds the bookmark ~#1.
            if (at(k + 1) == kTilde) {
                ++k;  // a tilde written as markup writes it, and uses no markup
                continue;
            }
            if (evidence.markup)
                continue;
            // A bookmark counts anywhere on a line, a colour escape only at its start: "~1F"
            // opening a line is markup, "a ~1F" is not.
            if (at(k + 1) == kHash && isDigit(at(k + 2)))
                evidence.markup =
                    "line " + std::to_string(line) + " holds the bookmark ~#" + static_cast<char>(at(k + 2));
            else if (startedLine && isHexDigit(at(k + 1)) && isHexDigit(at(k + 2)))
                evidence.markup = "line " + std::to_string(line) + " starts with the colour escape ~" +
                                  static_cast<char>(at(k + 1)) + static_cast<char>(at(k + 2));
            continue;
        }
        if (byte == kEscape) {
            if (evidence.escapes++ == 0)
                evidence.firstEscapeLine = line;
            if (at(k + 1) != escape::kCsiOpener)
                continue;
            // Looks ahead without moving k. In ESC [ 1 ; 3 1 m it passes "1;31" and stops at the
            // m, which counts as a colour; ESC [ 2 J stops at the J and does not. A sequence cut
            // off by the end of the text reads 0 there.
            std::size_t end = k + 2;
            while (end < text.size() && (escape::isParameterByte(text[end]) || escape::isIntermediate(text[end])))
                ++end;
            if (at(end) == kSgrFinal)
                ++evidence.colourEscapes;
            continue;
        }
        // "_", backspace, "A" counts once. Two backspaces in a row count for nothing, as each has
        // the other as its neighbour.
        if (byte == kBackspace && k > 0 && text[k - 1] >= 0x20 && at(k + 1) >= 0x20)
            ++evidence.overstrikes;
    }
    return evidence;
}

}  // namespace

// The first test that holds decides, so a text with markup is markup however many escape sequences
// it has. An empty text falls through to plain.
InputKindChoice chooseInputKind(std::span<const std::uint8_t> text)
{
    const KindEvidence evidence = evidenceOf(text);
    if (evidence.markup)
        return {InputKind::Markup,
                "read as markup: " + *evidence.markup + "; --input plain takes every tilde as itself"};
    const std::string escapes = grouped(evidence.escapes) + " escape sequence" + (evidence.escapes == 1 ? "" : "s");
    // Art files carry a SAUCE record and move the cursor more often than they colour.
    if (evidence.escapes > 0 && splitSauce(text).record)
        return {InputKind::Ansi,
                "read as ANSI text: it carries a SAUCE record and " + escapes + "; --input plain drops the sequences"};
    // More than half must set colours: 6 of 10 make the text ANSI (12 > 10), while 5 of 10 do not
    // and it is read as plain.
    if (evidence.escapes > 0 && evidence.colourEscapes * 2 > evidence.escapes)
        return {InputKind::Ansi, "read as ANSI text: " + grouped(evidence.colourEscapes) + " of its " + escapes +
                                     " set colours; --input plain drops them"};
    if (evidence.escapes > 0)
        return {InputKind::Plain, "read as plain text, though it holds " + escapes + " (the first on line " +
                                      std::to_string(evidence.firstEscapeLine) + "), only " +
                                      grouped(evidence.colourEscapes) +
                                      " of them colours: they are dropped; --input ansi plays them as a terminal "
                                      "would"};
    // Overstrikes do not change the kind, only the reason given, which tells the user how to have
    // them shown.
    if (evidence.overstrikes > 0)
        return {InputKind::Plain, "read as plain text: it uses no markup, and its " + grouped(evidence.overstrikes) +
                                      " overstruck characters are no escape sequences; --input ansi shows them bold "
                                      "or underlined"};
    return {InputKind::Plain, "read as plain text: no line starts with a ~hh colour escape and it holds no ~#d "
                              "bookmark; --input markup reads its tildes as markup"};
}

}  // namespace selfview::convert
