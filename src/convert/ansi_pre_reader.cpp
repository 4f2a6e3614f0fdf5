/*
 * Turns ANSI text into a bounded stream for a sink: characters and a chosen set of controls and
 * sequences are played, and what is refused is counted by name in the report. The read loop picks
 * a reader by the next byte, and each reader returns the position to go on from. Output gathers in
 * pending_ through emit, so it must be flushed before any direct call to the sink, or that call
 * would overtake earlier text. The readers share the last glyph and its mark count, which decide
 * whether a combining mark or a repeat has something to act on.
 */
#include "convert/ansi_pre_reader.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "convert/canonical_sgr.h"
#include "convert/dropped_names.h"
#include "convert/escape_bytes.h"
#include "convert/own_strings.h"
#include "convert/terminal_cells.h"
#include "image/cp437.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

constexpr std::uint8_t kVerticalTab = 0x0B;
constexpr std::uint8_t kShiftOut = 0x0E;
constexpr std::uint8_t kShiftIn = 0x0F;
constexpr std::uint8_t kCancel = 0x18;

// CSI finals played as they are, without a leader or intermediates. Each is bounded by the
// emulator itself once its numbers are.
constexpr std::string_view kPlayedFinals = "@ABCDEFGHIJKLMPSTXZ`adefgmr";

// Escape sequences played as they are: save and restore the cursor, index, next line, reverse
// index, tab set.
constexpr std::array<std::string_view, 6> kPlayedEscapes{"7", "8", "D", "E", "M", "H"};

using escape::isFinal;
using escape::isIntermediate;
using escape::isLeaderByte;
using escape::isParameterByte;

// Adds a byte to a sequence's leader or intermediates, which hold two at the most; false where
// the byte would be a third.
bool appendBounded(std::string& bytes, std::uint8_t byte)
{
    if (bytes.size() >= 2)
        return false;
    bytes.push_back(static_cast<char>(byte));
    return true;
}

// A sequence's number with one more decimal digit (-1 for none yet), held at kMaxCsiNumber.
long withDigit(long number, std::uint8_t digit)
{
    // From -1 the digits 7 and 5 give 7 and then 75. Capping at every digit keeps a long run of
    // digits from growing without bound.
    return std::min(kMaxCsiNumber, (number < 0 ? 0 : number) * 10 + (digit - '0'));
}

}  // namespace

// Counts occurrences, not names: two names dropped 3 and 4 times give 7.
std::uint64_t PreReadReport::droppedTotal() const
{
    std::uint64_t total = 0;
    for (const auto& [name, count] : dropped)
        total += count;
    return total;
}

// A width below 1 is taken as 1, which also keeps the repeat limit in csi above zero.
AnsiPreReader::AnsiPreReader(int columns, PreReaderSink& sink) : columns_(std::max(columns, 1)), sink_(sink) {}

// An escape sequence must lie whole within one call, because a sequence still open at the end of
// the text is dropped as cut short. The sink is asked whether it is full between items, and what
// is pending is played even when it is.
void AnsiPreReader::read(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && !sink_.full()) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (byte == kEscape) {
            at = readEscape(text, at);
        } else if (byte == kCtrlZ) {
            // A Ctrl-Z with nothing but padding after it ends the reading. Any other is noted and
            // stepped over, and the text goes on. The set's length is given because its first byte
            // is NUL, which would otherwise end it at once.
            const std::size_t rest = text.find_first_not_of(std::string_view("\0\x1A \t\r\n", 6), at);
            if (rest == std::string_view::npos)
                break;
            noteCtrlZ(text, at);
            ++at;
        } else if (byte < 0x20 || byte == kDelete) {
            control(byte);
            ++at;
        } else {
            at = readText(text, at);
        }
    }
    flush();
}

void AnsiPreReader::noteCtrlZ(std::string_view text, std::size_t at)
{
    // Zero stands for no Ctrl-Z yet, so the report describes the first one only. Lines are counted
    // by their line feeds: "a", a line feed and "b" after it make 3 bytes and 1 line.
    if (report_.ctrlZLine != 0)
        return;
    report_.ctrlZLine = line_;
    const std::string_view after = text.substr(at + 1);
    report_.bytesAfterCtrlZ = after.size();
    report_.linesAfterCtrlZ = static_cast<std::uint32_t>(std::count(after.begin(), after.end(), '\n'));
}

void AnsiPreReader::control(std::uint8_t byte)
{
    switch (byte) {
    case kLineFeed:
        // The added carriage return starts the next line at the left edge, since a line feed alone
        // may only move down. Flushing at each line keeps the sink's answer to full() up to date.
        emit("\r\n");
        ++line_;
        lastGlyph_.clear();
        afterGlyph_ = false;
        flush();
        return;
    // Nothing is played for a shift. It only chooses which of the two line-drawing flags readText
    // goes by.
    case kShiftOut:
    case kShiftIn: shifted_ = byte == kShiftOut; return;
    case kBackspace:
    case kTab:
    case kCarriageReturn:
    case kVerticalTab:
    case kFormFeed: {
        const char played = static_cast<char>(byte);
        emit(std::string_view(&played, 1));
        // A mark straight after one of these has no character to sit on and is dropped. After a
        // backspace, tab or carriage return the glyph itself is kept, so a repeat still works.
        afterGlyph_ = false;
        if (byte == kVerticalTab || byte == kFormFeed)
            lastGlyph_.clear();
        return;
    }
    default: drop(controlName(byte)); return;
    }
}

// Takes one character. A byte that does not decode costs only itself, so reading picks up again at
// the very next byte.
std::size_t AnsiPreReader::readText(std::string_view text, std::size_t at)
{
    const auto decoded = cp437::decodeUtf8(text, at);
    if (!decoded) {
        drop("byte that is not UTF-8");
        return at + 1;
    }
    const char32_t character = decoded->character;
    std::string_view bytes = text.substr(at, decoded->length);
    const std::size_t next = at + decoded->length;
    std::string drawn;
    // The glyph takes the place of the bytes played, while the checks below still go by the
    // character as read. Its text lives in drawn, which must last until emit and lastGlyph_ have
    // copied it.
    if (const auto glyph = (shifted_ ? lineDrawingG1_ : lineDrawingG0_) ? lineDrawn(character) : std::nullopt) {
        cp437::appendUtf8(drawn, *glyph);
        bytes = drawn;
    }
    // Some terminals obey these as controls, U+009B as the start of a CSI for one, so playing them
    // would let a sequence past the checks in readCsi.
    if (character >= 0x80 && character <= 0x9F) {
        drop("C1 control character");
        return next;
    }
    if (character == 0xFFFE || character == 0xFFFF) {
        drop("noncharacter");
        return next;
    }
    // A mark needs a glyph directly before it, and the limit keeps one cell from collecting marks
    // without end. An accepted mark joins lastGlyph_, so a repeat writes the letter together with
    // its accents.
    if (mayCombine(character)) {
        if (!afterGlyph_ || marksOnGlyph_ >= kMaxCombiningMarks) {
            drop(afterGlyph_ ? "combining mark past the fourth on one character" : "combining mark with no character");
            return next;
        }
        ++marksOnGlyph_;
        lastGlyph_ += bytes;
        emit(bytes);
        afterGlyph_ = true;
        return next;
    }
    // A character two cells wide cannot be placed on a canvas one cell wide.
    if (columns_ < 2 && mayBeWide(character)) {
        drop("wide character on a one-column canvas");
        return next;
    }
    emit(bytes);
    lastGlyph_.assign(bytes);
    marksOnGlyph_ = 0;
    afterGlyph_ = true;
    return next;
}

// Starts at the ESC itself and returns the first byte not used up. The openers for CSI and strings
// count only directly after ESC; behind an intermediate the same byte is read as a final.
std::size_t AnsiPreReader::readEscape(std::string_view text, std::size_t at)
{
    std::size_t next = at + 1;
    std::string intermediates;
    bool tooManyIntermediates = false;
    while (next < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[next]);
        if (intermediates.empty() && byte == escape::kCsiOpener)
            return readCsi(text, next + 1);
        if (intermediates.empty() && escape::opensString(byte))
            return readString(text, next + 1, static_cast<char>(byte));
        if (isIntermediate(byte)) {
            // A third intermediate does not stop the scan. The sequence is read to its final and
            // dropped as one, so its tail does not turn up as text.
            if (!appendBounded(intermediates, byte))
                tooManyIntermediates = true;
            ++next;
            continue;
        }
        if (escape::isEscapeFinal(byte)) {
            const std::string sequence = intermediates + static_cast<char>(byte);
            // Character set choices are kept here and not played, because readText does the
            // translation. "(0" turns line drawing on for the first set and ")B" turns it off for
            // the second.
            if (!tooManyIntermediates &&
                (sequence == "(0" || sequence == ")0" || sequence == "(B" || sequence == ")B")) {
                (sequence[0] == '(' ? lineDrawingG0_ : lineDrawingG1_) = sequence[1] == '0';
                return next + 1;
            }
            const bool known =
                std::find(kPlayedEscapes.begin(), kPlayedEscapes.end(), sequence) != kPlayedEscapes.end();
            if (known && !tooManyIntermediates) {
                emit("\x1b" + sequence);
                afterGlyph_ = false;
                // Saving the cursor and setting a tab stop leave the cursor where it is, so after
                // those two a repeat still has its glyph.
                if (sequence == "8" || sequence == "D" || sequence == "E" || sequence == "M")
                    lastGlyph_.clear();
            } else {
                drop("ESC " + sequence);
            }
            return next + 1;
        }
        // A control, a byte past 7Eh or the end: the escape is cut short and the byte is read anew.
        break;
    }
    drop("ESC cut short");
    return next;
}

// Starts after the opening bracket and gathers the parts for csi. "1;;5" gives the numbers 1, -1
// and 5 with two separators, and no parameters at all gives an empty list. A fault is only
// remembered, so that the scan still reaches the final and the whole sequence goes.
std::size_t AnsiPreReader::readCsi(std::string_view text, std::size_t at)
{
    std::string leader;
    std::vector<long> numbers;  // -1 for a parameter left out
    std::string separators;     // ';' or ':' after each number but the last
    std::string intermediates;
    bool malformed = false;
    bool tooMany = false;
    std::size_t next = at;
    auto startParameter = [&] {
        if (numbers.size() < static_cast<std::size_t>(kMaxCsiParameters))
            numbers.push_back(-1);
        else
            tooMany = true;
    };
    for (; next < text.size(); ++next) {
        const auto byte = static_cast<std::uint8_t>(text[next]);
        // A leader counts only before everything else. Two are collected without complaint here,
        // but the final accepts one at most.
        if (isLeaderByte(byte) && numbers.empty() && separators.empty() && intermediates.empty()) {
            if (!appendBounded(leader, byte))
                malformed = true;
            continue;
        }
        if (isParameterByte(byte)) {
            if (!intermediates.empty() || isLeaderByte(byte)) {
                malformed = true;
                continue;
            }
            if (numbers.empty())
                startParameter();
            if (byte == ';' || byte == ':') {
                if (!tooMany)
                    separators.push_back(static_cast<char>(byte));
                startParameter();
                continue;
            }
            // Once the list is full, numbers.back() is still the last parameter kept, and further
            // digits must not be added to it.
            if (!tooMany) {
                long& number = numbers.back();
                number = withDigit(number, byte);
            }
            continue;
        }
        if (isIntermediate(byte)) {
            if (!appendBounded(intermediates, byte))
                malformed = true;
            continue;
        }
        if (isFinal(byte)) {
            if (tooMany)
                drop("CSI with more than " + std::to_string(kMaxCsiParameters) + " parameters");
            else if (malformed || leader.size() > 1)
                drop("CSI that is malformed");
            else
                csi(leader, numbers, separators, intermediates, static_cast<char>(byte));
            return next + 1;
        }
        // These bytes end the sequence without a final. All but CAN are left for the main loop,
        // which may find a new escape, a Ctrl-Z or a character there.
        if (byte == kEscape || byte == kCancel || byte == kCtrlZ || byte >= 0x80)
            break;
        // Other controls act where they stand, as a terminal acts on them, and the sequence goes on.
        if (byte == kDelete)
            continue;
        // The control is played before the sequence it interrupts. A line feed between the 3 and
        // the 1 of a colour 31 moves to the next line first, and the number still comes out as 31.
        control(byte);
    }
    drop("CSI cut short");
    // CAN cancels the sequence and is itself spent; anything else is read anew.
    return next < text.size() && static_cast<std::uint8_t>(text[next]) == kCancel ? next + 1 : next;
}

// The special cases come first, since their finals are not in kPlayedFinals. One that fails its
// conditions, such as a repeat with no glyph, falls through to the drop.
void AnsiPreReader::csi(const std::string& leader, const std::vector<long>& numbers, const std::string& separators,
                        const std::string& intermediates, char final)
{
    // A number left out and a zero both take the default.
    auto argument = [&numbers](std::size_t index, long otherwise) {
        return index < numbers.size() && numbers[index] > 0 ? numbers[index] : otherwise;
    };
    const bool plain = leader.empty() && intermediates.empty();
    const bool hasSubParameters = separators.find(':') != std::string::npos;
    if (plain && final == 's') {
        // Text still pending has to reach the sink first, or the position saved would be the one
        // before it.
        flush();
        sink_.saveCursor();
        afterGlyph_ = false;
        return;
    }
    if (plain && final == 'u' && numbers.empty()) {
        flush();
        sink_.restoreCursor();
        afterGlyph_ = false;
        lastGlyph_.clear();
        return;
    }
    if (plain && final == 'b' && !lastGlyph_.empty() && numbers.size() <= 1) {
        // The character once more per count, never past a row's worth, as written text: the
        // emulator's own repeat is the one that can loop for ever.
        const long count = std::min<long>(argument(0, 1), columns_);
        std::string repeated;
        for (long k = 0; k < count; ++k)
            repeated += lastGlyph_;
        emit(repeated);
        afterGlyph_ = false;
        return;
    }
    if ((final == 'h' || final == 'l') && intermediates.empty() && !hasSubParameters) {
        modes(leader, numbers, final);
        return;
    }
    // Colons are let through for SGR alone, where canonicalSgr sorts them out.
    const bool played =
        plain && kPlayedFinals.find(final) != std::string_view::npos && (!hasSubParameters || final == 'm');
    const auto sgr = played && final == 'm' ? canonicalSgr(numbers, separators) : std::nullopt;
    if (!played || (final == 'm' && !sgr)) {
        drop(droppedCsiName(leader, intermediates, final));
        return;
    }
    // Nothing left of the numbers given means there is nothing to play, and sending an empty SGR
    // would reset every attribute. A CSI m written without numbers is that reset and goes on.
    if (sgr && sgr->empty() && !numbers.empty()) {
        drop("CSI m (underline style)");
        return;
    }
    if (sgr) {
        emit("\x1b[" + *sgr + "m");
        // The cursor has not moved, so lastGlyph_ stays and a repeat after a colour change still
        // works.
        afterGlyph_ = false;
        return;
    }
    // The sequence is written anew from the parsed numbers, so the emulator gets the capped values
    // and not the digits as typed. A number left out stays empty: "1;;5" comes out unchanged,
    // while "007" becomes "7".
    std::string sequence = "\x1b[";
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        if (numbers[index] >= 0)
            sequence += std::to_string(numbers[index]);
        if (index < separators.size())
            sequence.push_back(separators[index]);
    }
    sequence.push_back(final);
    emit(sequence);
    afterGlyph_ = false;
    if (final != 'm')
        lastGlyph_.clear();
}

// Set and reset mode, one mode at a time: those that change what is drawn are played, the rest
// dropped by name.
void AnsiPreReader::modes(const std::string& leader, const std::vector<long>& numbers, char final)
{
    // Without a number the loop runs once with -1, so the sequence is still counted as dropped.
    // For "?7;25h" mode 7 is played by itself and 25 is dropped by name.
    for (const long mode : numbers.empty() ? std::vector<long>{-1} : numbers) {
        const bool insertMode = leader.empty() && mode == 4;
        const bool drawingMode = leader == "?" && (mode == 6 || mode == 7);  // origin, autowrap
        if (insertMode || drawingMode) {
            emit("\x1b[" + leader + std::to_string(mode) + final);
            lastGlyph_.clear();
            afterGlyph_ = false;
            continue;
        }
        drop(droppedModeName(leader, mode, final));
    }
}

std::size_t AnsiPreReader::readString(std::string_view text, std::size_t at, char introducer)
{
    // The body runs to ST (ESC \\) or, as terminals also take it, BEL; CAN and SUB cancel it. Only
    // its first bytes are kept: they say what it is.
    std::size_t next = at;
    for (; next < text.size(); ++next) {
        const auto byte = static_cast<std::uint8_t>(text[next]);
        // Line feeds inside a string never reach control, so they are counted here to keep line_
        // right for the Ctrl-Z note.
        if (byte == kLineFeed)
            ++line_;
        // Any other escape ends the string too, and starts a sequence of its own.
        const bool stringTerminator = byte == kEscape && next + 1 < text.size() &&
                                      static_cast<std::uint8_t>(text[next + 1]) == escape::kStringTerminatorFinal;
        if (byte == kBell || byte == kEscape) {
            // One byte over the limit is passed on, so that stringSequence can tell a body that is
            // too long from one that just fits.
            stringSequence(introducer, text.substr(at, std::min(next - at, kMaxStringBodyBytes + 1)));
            // Two bytes are passed for ST and one for BEL. Any other ESC is not passed at all, and
            // the main loop reads it as a new escape.
            return next + (stringTerminator ? 2 : byte == kBell ? 1 : 0);
        }
        if (byte == kCancel || byte == kCtrlZ)
            break;
    }
    drop(std::string(stringKindName(introducer)) + " cut short");
    return next < text.size() && static_cast<std::uint8_t>(text[next]) == kCancel ? next + 1 : next;
}

void AnsiPreReader::stringSequence(char introducer, std::string_view body)
{
    if (introducer != ']') {
        drop(std::string(stringKindName(introducer)));
        return;
    }
    // A body over the limit is not tried, as only its beginning is here. The flush puts a bookmark
    // or colour after the text that came before it.
    if (const auto own = body.size() <= kMaxStringBodyBytes ? readOwnString(body) : std::nullopt) {
        flush();
        if (own->kind == OwnString::Kind::Bookmark)
            sink_.bookmark(own->value);
        else
            sink_.windowColour(own->value);
        return;
    }
    long number = -1;
    // Only the digits at the front name the command: "8;;x" gives 8, and a body without leading
    // digits keeps -1.
    for (const char digit : body) {
        if (digit < '0' || digit > '9')
            break;
        number = withDigit(number, static_cast<std::uint8_t>(digit));
    }
    drop(droppedOscName(number));
}

void AnsiPreReader::drop(const std::string& name)
{
    // The index maps a name to its place in report_.dropped, which keeps the order of first
    // appearance. The place stored is the vector's present size, so a new name must be appended
    // before anything else is.
    const auto [found, added] = droppedIndex_.try_emplace(name, report_.dropped.size());
    if (added)
        report_.dropped.emplace_back(name, 0);
    ++report_.dropped[found->second].second;
}

void AnsiPreReader::emit(std::string_view bytes)
{
    // Callers add whole characters and sequences, and the size is checked only afterwards, so a
    // batch never ends in the middle of one.
    pending_ += bytes;
    if (pending_.size() >= 4096)
        flush();
}

void AnsiPreReader::flush()
{
    if (pending_.empty())
        return;
    sink_.play(pending_);
    pending_.clear();
}

}  // namespace selfview::convert
