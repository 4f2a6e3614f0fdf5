/*
 * Turns raw text bytes into clean lines, and offers two further passes over text. For the first, a
 * TextReader walks the source once: a step looks at the byte at the read position, writes what
 * survives to the output and moves on. Line and column follow the source, not the output, so that
 * the tallies, turned into warnings after the walk, point into the writer's own file. The other
 * two passes stand alone: one turns overstrike into SGR sequences, the other folds lines by the
 * cells they fill.
 */
#include "convert/plain_text.h"

#include <algorithm>
#include <map>
#include <optional>

#include "convert/escape_bytes.h"
#include "image/cp437.h"
#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

using report::grouped;

constexpr std::size_t kRuleCells = 80;
constexpr char32_t kRuleGlyph = U'\u2500';
constexpr std::uint8_t kUnderscore = '_';

// How often something happened, and where first.
struct Tally {
    std::uint64_t count = 0;
    std::uint32_t line = 0;
    std::uint32_t column = 0;

    // Only the first call sets the place, later ones just count; a caller must note before it
    // moves the position on.
    void note(std::uint32_t atLine, std::uint32_t atColumn)
    {
        if (count++ == 0) {
            line = atLine;
            column = atColumn;
        }
    }
    std::string first() const { return std::to_string(line) + ":" + std::to_string(column); }
};

std::string counted(std::uint64_t count, const char* one, const char* many)
{
    return grouped(count) + " " + (count == 1 ? one : many);
}

class TextReader {
public:
    // CRs end lines only where the whole source holds no LF; a single LF anywhere makes a lone CR
    // a stray one to mend. The reading is kept by reference and must outlive the reader.
    TextReader(std::span<const std::uint8_t> source, const TextReading& reading) : source_(source), reading_(reading)
    {
        const bool hasLineFeed = std::ranges::find(source, kLineFeed) != source.end();
        carriageReturnsEndLines_ = !hasLineFeed && std::ranges::find(source, kCarriageReturn) != source.end();
    }

    ReadText run()
    {
        // A step must advance the read position, or this loop would not end. The output is moved
        // out afterwards, so a reader runs once.
        while (at_ < source_.size())
            step();
        ReadText read{std::move(out_), warnings()};
        return read;
    }

private:
    // Zero past the end lets callers look ahead without a bounds check. A real NUL byte looks the
    // same, so code that must tell the two apart compares the position with the size.
    std::uint8_t byteAt(std::size_t k) const { return k < source_.size() ? source_[k] : 0; }

    // The length of the character at `k`: a UTF-8 sequence, or one byte (code page 437, or a
    // byte that is not UTF-8, which the check after this one names).
    std::size_t lengthAt(std::size_t k) const
    {
        if (!reading_.utf8)
            return 1;
        const auto decoded = cp437::decodeUtf8(source_, k);
        return decoded ? decoded->length : 1;
    }

    // Nothing for a byte that is not UTF-8: step then sees no control in it and keeps it
    // unchanged, and backspace does not strike with it.
    std::optional<char32_t> characterAt(std::size_t k) const
    {
        if (!reading_.utf8)
            return byteAt(k);
        const auto decoded = cp437::decodeUtf8(source_, k);
        if (!decoded)
            return std::nullopt;
        return decoded->character;
    }

    // The caller has already moved past the line end. Forgetting the last character keeps a
    // Backspace at the start of a line from striking into the line before.
    void endLine()
    {
        out_.push_back('\n');
        lineStart_ = out_.size();
        lastCharacter_.reset();
        ++line_;
        column_ = 1;
    }

    // The start is taken before the append, so that backspace can cut the output back to it. The
    // column grows by one however many bytes the character has.
    void keep(std::size_t length)
    {
        lastCharacter_ = out_.size();
        out_.append(reinterpret_cast<const char*>(source_.data() + at_), length);
        at_ += length;
        ++column_;
    }

    // The last character kept stays known: in "a BEL BS b" the b still strikes over the a.
    void skip(std::size_t length)
    {
        at_ += length;
        ++column_;
    }

    void step()
    {
        const std::uint8_t byte = source_[at_];
        if (byte == kLineFeed) {
            ++at_;
            endLine();
            return;
        }
        if (byte == kCarriageReturn) {
            carriageReturn();
            return;
        }
        // Code page 437 text goes this way even when controls are to be resolved, so only its line
        // ends change.
        if (!reading_.controls || !reading_.utf8) {
            keep(lengthAt(at_));
            return;
        }
        if (byte == kFormFeed) {
            formFeed();
            return;
        }
        if (byte == kBackspace) {
            backspace();
            return;
        }
        if (byte == kEscape) {
            escapes_.note(line_, column_);
            skipEscapeSequence();
            return;
        }
        // A DOS editor's final Ctrl-Z is no part of the text, and the image adds its own.
        if (byte == kCtrlZ && at_ + 1 == source_.size()) {
            keep(1);
            return;
        }
        // Decoded before it is judged: U+0085 is a control of two bytes in UTF-8, dropped whole,
        // while a lone byte 85h is malformed and kept.
        const auto character = characterAt(at_);
        const bool control = character && *character != kTab &&
                             (*character < 0x20 || *character == kDelete || (*character >= 0x80 && *character < 0xA0));
        if (control) {
            controls_[*character].note(line_, column_);
            skip(lengthAt(at_));
            return;
        }
        keep(lengthAt(at_));
    }

    void carriageReturn()
    {
        if (byteAt(at_ + 1) == kLineFeed) {
            at_ += 2;
            endLine();
            return;
        }
        if (carriageReturnsEndLines_) {
            ++at_;
            endLine();
            return;
        }
        // CRs doubled before a line end, or at the very end, end no line of their own.
        std::size_t next = at_ + 1;
        // In "a CR CR LF" the first CR finds the LF behind the second and is dropped; the second
        // then ends the line together with the LF. In "a CR CR b" each CR ends a line, which
        // leaves a blank one between.
        while (byteAt(next) == kCarriageReturn)
            ++next;
        if (next >= source_.size() || byteAt(next) == kLineFeed) {
            strayDropped_.note(line_, column_);
            skip(1);
            return;
        }
        // Noted before endLine, which resets the column and raises the line.
        strayAsLineEnd_.note(line_, column_);
        ++at_;
        endLine();
    }

    // A page break is a line of its own: blank, or a rule across the screen.
    void formFeed()
    {
        formFeeds_.note(line_, column_);
        // Text still open on the output line is closed first: "a", ^L, "b" becomes a, a blank line
        // and b.
        if (out_.size() > lineStart_)
            out_.push_back('\n');
        if (reading_.formFeed == FormFeed::Rule) {
            for (std::size_t cell = 0; cell < kRuleCells; ++cell)
                cp437::appendUtf8(out_, kRuleGlyph);
        }
        out_.push_back('\n');
        lineStart_ = out_.size();
        lastCharacter_.reset();
        // The line end right after the ^L is taken with it, or "^L LF" would give two blank lines.
        // Where text follows instead, the source line goes on, so its number stays.
        skip(1);
        // "^L" alone on its line: that line is the break.
        if (byteAt(at_) == kLineFeed) {
            ++at_;
        } else if (byteAt(at_) == kCarriageReturn && byteAt(at_ + 1) == kLineFeed) {
            at_ += 2;
        } else {
            return;
        }
        ++line_;
        column_ = 1;
    }

    // Overstrike, as a printer or a pager shows it: "X BS X" is X in bold, "_ BS X" X underlined,
    // any other pair the character struck last.
    void backspace()
    {
        const auto next = characterAt(at_ + 1);
        // Striking needs a character on this same line and a printable one after the Backspace;
        // otherwise the Backspace alone is dropped and tallied as a control.
        const bool struckOver = lastCharacter_ && next && *next >= 0x20 && *next != kDelete;
        if (!struckOver) {
            controls_[kBackspace].note(line_, column_);
            skip(1);
            return;
        }
        const std::string before = out_.substr(*lastCharacter_);
        const std::size_t nextLength = lengthAt(at_ + 1);
        const std::string after(reinterpret_cast<const char*>(source_.data() + at_ + 1), nextLength);
        overstrikes_.note(line_, column_);
        out_.resize(*lastCharacter_);
        // The underscore gives way to the other character: "_ BS X" and "X BS _" both leave X. The
        // last character still starts at the same offset, so "X BS X BS X" also ends as one X,
        // tallied twice.
        out_ += after == "_" ? before : after;
        at_ += 1 + nextLength;
        column_ += 2;
    }

    // The byte after ESC decides how the end is found. What does not belong to the sequence is
    // left for step to read.
    void skipEscapeSequence()
    {
        const std::uint8_t opener = byteAt(at_ + 1);
        std::size_t end = at_ + 2;
        if (opener == escape::kCsiOpener) {
            // A byte that fits nowhere in the sequence breaks it off and stays in the source, so
            // one cut short at a line's end does not swallow the LF.
            while (end < source_.size() &&
                   (escape::isParameterByte(source_[end]) || escape::isIntermediate(source_[end])))
                ++end;
            if (end < source_.size() && escape::isFinal(source_[end]))
                ++end;
        } else if (escape::opensString(opener)) {
            // To BEL or ESC \, and never past the line.
            while (end < source_.size() && source_[end] != kBell && source_[end] != kLineFeed &&
                   !(source_[end] == kEscape && byteAt(end + 1) == escape::kStringTerminatorFinal))
                ++end;
            if (end < source_.size() && source_[end] != kLineFeed)
                end += source_[end] == kBell ? 1 : 2;
        } else if (escape::isIntermediate(opener) || escape::isEscapeFinal(opener)) {
            // Back to the opener itself, which may be the final byte or the first of several
            // intermediates: ESC ( B goes as three bytes.
            end = at_ + 1;
            while (end < source_.size() && escape::isIntermediate(source_[end]))
                ++end;
            if (end < source_.size() && escape::isEscapeFinal(source_[end]))
                ++end;
        } else {
            // Only the ESC goes; step judges the byte after it afresh.
            end = at_ + 1;
        }
        column_ += static_cast<std::uint32_t>(end - at_);
        at_ = end;
    }

    std::vector<std::string> warnings() const
    {
        const std::string& name = reading_.sourceName;
        std::vector<std::string> out;
        // Both fates of a stray CR share one warning: with two taken as line ends and one dropped,
        // it counts 3 CRs and then names each part with its first place.
        if (strayAsLineEnd_.count > 0 || strayDropped_.count > 0) {
            std::string parts;
            if (strayAsLineEnd_.count > 0)
                parts += grouped(strayAsLineEnd_.count) + " taken as line ends (the first at " +
                         strayAsLineEnd_.first() + ")";
            if (strayDropped_.count > 0)
                parts += std::string(parts.empty() ? "" : ", ") + grouped(strayDropped_.count) +
                         " dropped before a line end (the first at " + strayDropped_.first() + ")";
            out.push_back(name + ": " + counted(strayAsLineEnd_.count + strayDropped_.count, "CR", "CRs") +
                          " without an LF: " + parts);
        }
        if (formFeeds_.count > 0)
            out.push_back(name + ": " + counted(formFeeds_.count, "form feed (^L)", "form feeds (^L)") +
                          " written as " + (reading_.formFeed == FormFeed::Rule ? "a rule" : "a blank line") +
                          " (the first at " + formFeeds_.first() + ")" +
                          (reading_.formFeed == FormFeed::Rule ? "" : "; --form-feed rule draws a line instead"));
        if (overstrikes_.count > 0)
            out.push_back(name + ": " + counted(overstrikes_.count, "overstruck character", "overstruck characters") +
                          " (X Backspace X, _ Backspace X) read as the character struck (the first at " +
                          overstrikes_.first() + "); --input ansi shows them bold or underlined");
        if (escapes_.count > 0)
            out.push_back(name + ": dropped " + counted(escapes_.count, "escape sequence", "escape sequences") +
                          " (the first at " + escapes_.first() + "); --input ansi plays them as a terminal would");
        if (!controls_.empty()) {
            std::uint64_t total = 0;
            std::string parts;
            for (const auto& [character, tally] : controls_) {
                total += tally.count;
                parts += std::string(parts.empty() ? "" : ", ") + grouped(tally.count) + " " +
                         report::codePoint(character) + " (the first at " + tally.first() + ")";
            }
            out.push_back(name + ": dropped " + counted(total, "control character", "control characters") +
                          " that a terminal acts on: " + parts);
        }
        return out;
    }

    std::span<const std::uint8_t> source_;
    const TextReading& reading_;
    bool carriageReturnsEndLines_ = false;
    std::size_t at_ = 0;
    std::string out_;
    // Equal to the size of out_ while nothing has been written to the current line, which is how
    // formFeed knows whether a line is open.
    std::size_t lineStart_ = 0;
    std::optional<std::size_t> lastCharacter_;  // where the line's last character starts in out_
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;
    Tally strayAsLineEnd_;
    Tally strayDropped_;
    Tally formFeeds_;
    Tally overstrikes_;
    Tally escapes_;
    // Ordered by code point, and so is the list in the warning.
    std::map<char32_t, Tally> controls_;
};

}  // namespace

ReadText readText(std::span<const std::uint8_t> source, const TextReading& reading)
{
    return TextReader(source, reading).run();
}

std::string withOverstrikeAsSgr(std::string_view text)
{
    // One LF anywhere leaves the CRs as they are, as in TextReader, but here they stay in the
    // text.
    const bool hasLineFeed = text.find('\n') != std::string_view::npos;
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte == static_cast<char>(kCarriageReturn) && !hasLineFeed) {
            out.push_back('\n');
            continue;
        }
        // One byte each side: the overstrike of man pages and printers is ASCII.
        const bool overstrike = at + 2 < text.size() && text[at + 1] == static_cast<char>(kBackspace) &&
                                static_cast<unsigned char>(byte) >= 0x20 && static_cast<unsigned char>(byte) < 0x7F &&
                                static_cast<unsigned char>(text[at + 2]) >= 0x20 &&
                                static_cast<unsigned char>(text[at + 2]) < 0x7F;
        if (!overstrike) {
            out.push_back(byte);
            continue;
        }
        const char struck = text[at + 2];
        // Equality is tested first, so "_ BS _" becomes a bold underscore. The codes 22 and 24 end
        // only bold and underline, so a colour set earlier goes on.
        if (byte == struck)
            out += std::string("\x1b[1m") + struck + "\x1b[22m";
        else if (byte == static_cast<char>(kUnderscore))
            out += std::string("\x1b[4m") + struck + "\x1b[24m";
        else
            out.push_back(struck);
        // Together with the loop's own increment this passes all three bytes.
        at += 2;
    }
    return out;
}

// Adds to `folded` without resetting it, so one count can run over several texts. A line counts
// once, however many pieces it makes.
std::string foldedLines(std::string_view text, int columns, int tabStop, std::uint64_t& folded)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    const auto limit = static_cast<std::size_t>(std::max(columns, 1));
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        const bool ended = lineEnd != std::string_view::npos;
        if (!ended)
            lineEnd = text.size();
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        bool wasFolded = false;
        while (true) {
            // Walk the cells to the first character past the limit; remember the last blank.
            std::size_t cells = 0;
            std::size_t at = 0;
            std::optional<std::size_t> blank;
            while (at < line.size()) {
                // A tab runs to the next stop: with stops every 8, a tab at cell 3 fills 5 cells.
                // Stops are counted from the start of the piece, not of the whole line. Other
                // characters, wide or not, count as one cell.
                const std::size_t width =
                    line[at] == '\t' && tabStop > 0 ? static_cast<std::size_t>(tabStop) - cells % tabStop : 1;
                if (cells + width > limit)
                    break;
                if (line[at] == ' ')
                    blank = at;
                cells += width;
                const auto decoded = cp437::decodeUtf8(line, at);
                at += decoded ? decoded->length : 1;
            }
            if (at >= line.size())
                break;
            // "hello world" at 8 columns is cut at its blank, index 5. At 5 columns no blank has
            // fitted, and the cut at the limit falls on index 5 too. A blank at index 0 is passed
            // over, since cutting there would write an empty line.
            const std::size_t cut = blank && *blank > 0 ? *blank : at;
            out.append(line.substr(0, cut));
            out.push_back('\n');
            line.remove_prefix(cut);
            // Blanks at the fold are dropped, so the next piece starts with its word; a tab there
            // stays.
            while (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
            wasFolded = true;
        }
        folded += wasFolded ? 1 : 0;
        out.append(line);
        if (ended)
            out.push_back('\n');
        // With no LF after the last line this lands past the end of the text, which stops the loop
        // without adding a line end.
        lineStart = lineEnd + 1;
    }
    return out;
}

}  // namespace selfview::convert
