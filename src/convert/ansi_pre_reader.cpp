#include "convert/ansi_pre_reader.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "image/cp437.h"
#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kVerticalTab = 0x0B;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kShiftOut = 0x0E;
constexpr std::uint8_t kShiftIn = 0x0F;
constexpr std::uint8_t kCancel = 0x18;
constexpr char kStringTerminatorFinal = '\\';

// The private key of this program's strings, inside a hyperlink end: OSC 8 ; KEY=VALUE ; ST.
constexpr std::string_view kHyperlinkOsc = "8;";
constexpr std::string_view kBookmarkKey = "selfview-bookmark=";
constexpr std::string_view kWindowKey = "selfview-window=";

// CSI finals played as they are, without a leader or intermediates. Each is bounded by the
// emulator itself once its numbers are.
constexpr std::string_view kPlayedFinals = "@ABCDEFGHIJKLMPSTXZ`adefgmr";

// Escape sequences played as they are: save and restore the cursor, index, next line, reverse
// index, tab set.
constexpr std::array<std::string_view, 6> kPlayedEscapes{"7", "8", "D", "E", "M", "H"};

// The DEC line-drawing set that curses draws boxes with, for 5Fh to 7Eh, in characters code page
// 437 has: the reader draws it itself, so that the emulator never makes a character no document
// can hold. The scan lines are the nearest lines; the control pictures and the not-equal sign,
// which have no such neighbour, a question mark.
constexpr std::u32string_view kLineDrawing =
    U" \u2666\u2592????\u00B0\u00B1??\u2518\u2510\u250C\u2514\u253C\u2580\u2500\u2500\u2500_\u251C\u2524"
    U"\u2534\u252C\u2502\u2264\u2265\u03C0?\u00A3\u00B7";
constexpr char32_t kFirstLineDrawing = 0x5F;
static_assert(kLineDrawing.size() == 0x7F - kFirstLineDrawing);

bool isIntermediate(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isLeaderByte(std::uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }
bool isFinal(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

// A code point that may attach to the character before it rather than take a cell of its own,
// by any table an emulator might use: marks, format characters and whatever is zero-width.
bool mayCombine(char32_t character)
{
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
    return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC || category == UTF8PROC_CATEGORY_ME ||
           category == UTF8PROC_CATEGORY_CF || category == UTF8PROC_CATEGORY_CN ||
           utf8proc_charwidth(static_cast<utf8proc_int32_t>(character)) == 0;
}

// A character some emulator's table makes two cells wide: east Asian wide and full-width forms,
// and every emoji plane.
bool mayBeWide(char32_t character)
{
    if (utf8proc_charwidth(static_cast<utf8proc_int32_t>(character)) >= 2)
        return true;
    constexpr std::pair<char32_t, char32_t> kWideRanges[] = {
        {0x1100, 0x115F}, {0x2329, 0x232A}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
        {0xFE10, 0xFE19}, {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F000, 0x10FFFF},
    };
    return std::any_of(std::begin(kWideRanges), std::end(kWideRanges), [character](const auto& range) {
        return character >= range.first && character <= range.second;
    });
}

std::string controlName(std::uint8_t byte)
{
    switch (byte) {
    case kNul: return "NUL";
    case kBell: return "BEL (bell)";
    case kDelete: return "DEL";
    default: return "control character " + report::hexByte(byte);
    }
}

// What a dropped sequence does, where it is one that programs commonly write.
std::string_view purposeOfMode(const std::string& leader, long mode)
{
    if (leader == "?") {
        switch (mode) {
        case 9:
        case 1000:
        case 1001:
        case 1002:
        case 1003:
        case 1005:
        case 1006:
        case 1015:
        case 1016: return "mouse mode";
        case 1004: return "focus reports";
        case 47:
        case 1047:
        case 1048:
        case 1049: return "alternate screen";
        case 25: return "cursor visibility";
        case 12: return "cursor blinking";
        case 1: return "cursor keys mode";
        case 2004: return "bracketed paste";
        case 69: return "left and right margins";
        default: break;
        }
    }
    return "terminal mode";
}

std::string_view purposeOfCsi(const std::string& leader, const std::string& intermediates, char final)
{
    if (intermediates == " " && final == 'q')
        return "cursor shape";
    if (!intermediates.empty())
        return "";
    switch (final) {
    case 'b': return "repeat with nothing before it";
    case 'c': return "device attributes";
    case 'n': return "status report";
    case 't': return "window operation";
    case 's': return leader.empty() ? "" : "save modes";
    case 'u': return leader.empty() ? "restore cursor with parameters" : "keyboard mode";
    case 'm': return leader.empty() ? "colour out of range" : "key modifiers";
    default: return "";
    }
}

std::string_view purposeOfOsc(long number)
{
    switch (number) {
    case 0:
    case 1:
    case 2: return "window title";
    case 4:
    case 10:
    case 11:
    case 12:
    case 104:
    case 110:
    case 111:
    case 112: return "palette";
    case 7: return "current folder";
    case 8: return "hyperlink";
    case 52: return "clipboard";
    default: return "";
    }
}

std::string withPurpose(std::string name, std::string_view purpose)
{
    if (!purpose.empty())
        name += " (" + std::string(purpose) + ")";
    return name;
}

// SGR in the one form the emulator surely reads: parameters apart by ';' only, a colour by palette
// index or RGB whole and in range (the emulator indexes its palette with the number), the colon
// forms (38:5:N, 38:2:ID:R:G:B) as the semicolon ones, and what it would misread left out: other
// parameters with sub-parameters (curly underlines) and the underline colour. Nothing for an SGR
// that cannot be read.
std::optional<std::string> canonicalSgr(const std::vector<long>& numbers, const std::string& separators)
{
    // The parameters as groups: a number and the sub-parameters joined to it by ':'.
    std::vector<std::vector<long>> groups;
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        const bool joined = index > 0 && separators[index - 1] == ':';
        if (joined)
            groups.back().push_back(numbers[index]);
        else
            groups.push_back({numbers[index]});
    }
    std::vector<long> out;  // -1 for a parameter left out, which SGR reads as 0
    auto appendColour = [&out](long code, long kind, std::span<const long> values) {
        if (std::any_of(values.begin(), values.end(), [](long value) { return value < 0 || value > 255; }))
            return false;
        if (code != 58) {
            out.push_back(code);
            out.push_back(kind);
            out.insert(out.end(), values.begin(), values.end());
        }
        return true;
    };
    for (std::size_t index = 0; index < groups.size(); ++index) {
        const auto& group = groups[index];
        const long code = group[0];
        const bool colour = code == 38 || code == 48 || code == 58;
        if (group.size() > 1) {
            if (!colour)
                continue;
            const long kind = group[1];
            const bool indexed = kind == 5 && group.size() == 3;
            const bool rgb = kind == 2 && (group.size() == 5 || group.size() == 6);
            if (!(indexed || rgb) ||
                !appendColour(code, kind, std::span(group).subspan(indexed ? 2 : group.size() - 3)))
                return std::nullopt;
            continue;
        }
        if (!colour) {
            out.push_back(code);
            continue;
        }
        // 38;5;N and 38;2;R;G;B: the kind and the values are the lone numbers that follow.
        const long kind = index + 1 < groups.size() ? groups[index + 1][0] : -1;
        const std::size_t valueCount = kind == 5 ? 1 : kind == 2 ? 3 : 0;
        if (valueCount == 0 || index + 1 + valueCount >= groups.size())
            return std::nullopt;
        std::vector<long> values;
        for (std::size_t k = 1; k <= 1 + valueCount; ++k) {
            if (groups[index + k].size() != 1)
                return std::nullopt;
            if (k > 1)
                values.push_back(groups[index + k][0]);
        }
        if (!appendColour(code, kind, values))
            return std::nullopt;
        index += 1 + valueCount;
    }
    std::string text;
    for (std::size_t index = 0; index < out.size(); ++index) {
        if (index > 0)
            text.push_back(';');
        if (out[index] >= 0)
            text += std::to_string(out[index]);
    }
    return text;
}

}  // namespace

std::string bookmarkSequence(int digit)
{
    return "\x1b]" + std::string(kHyperlinkOsc) + std::string(kBookmarkKey) + static_cast<char>('0' + digit) +
           ";\x1b\\";
}

std::string windowColourSequence(std::uint8_t attribute)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return "\x1b]" + std::string(kHyperlinkOsc) + std::string(kWindowKey) + kDigits[attribute >> 4] +
           kDigits[attribute & 0x0F] + ";\x1b\\";
}

std::uint64_t PreReadReport::droppedTotal() const
{
    std::uint64_t total = 0;
    for (const auto& [name, count] : dropped)
        total += count;
    return total;
}

AnsiPreReader::AnsiPreReader(int columns, PreReaderSink& sink) : columns_(std::max(columns, 1)), sink_(sink) {}

void AnsiPreReader::read(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && !sink_.full()) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (byte == kEscape) {
            at = readEscape(text, at);
        } else if (byte == kCtrlZ) {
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
        emit("\r\n");
        ++line_;
        lastGlyph_.clear();
        afterGlyph_ = false;
        flush();
        return;
    case kShiftOut:
    case kShiftIn: shifted_ = byte == kShiftOut; return;
    case kBackspace:
    case kTab:
    case kCarriageReturn:
    case kVerticalTab:
    case kFormFeed: {
        const char played = static_cast<char>(byte);
        emit(std::string_view(&played, 1));
        afterGlyph_ = false;
        if (byte == kVerticalTab || byte == kFormFeed)
            lastGlyph_.clear();
        return;
    }
    default: drop(controlName(byte)); return;
    }
}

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
    if ((shifted_ ? lineDrawingG1_ : lineDrawingG0_) && character >= kFirstLineDrawing && character <= 0x7E) {
        cp437::appendUtf8(drawn, kLineDrawing[character - kFirstLineDrawing]);
        bytes = drawn;
    }
    if (character >= 0x80 && character <= 0x9F) {
        drop("C1 control character");
        return next;
    }
    if (character == 0xFFFE || character == 0xFFFF) {
        drop("noncharacter");
        return next;
    }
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

std::size_t AnsiPreReader::readEscape(std::string_view text, std::size_t at)
{
    std::size_t next = at + 1;
    std::string intermediates;
    bool tooManyIntermediates = false;
    while (next < text.size()) {
        const auto byte = static_cast<std::uint8_t>(text[next]);
        if (intermediates.empty() && byte == '[')
            return readCsi(text, next + 1);
        if (intermediates.empty() && (byte == ']' || byte == 'P' || byte == '_' || byte == '^' || byte == 'X'))
            return readString(text, next + 1, static_cast<char>(byte));
        if (isIntermediate(byte)) {
            if (intermediates.size() < 2)
                intermediates.push_back(static_cast<char>(byte));
            else
                tooManyIntermediates = true;
            ++next;
            continue;
        }
        if (byte >= 0x30 && byte <= 0x7E) {
            const std::string sequence = intermediates + static_cast<char>(byte);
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
        if (isLeaderByte(byte) && numbers.empty() && separators.empty() && intermediates.empty()) {
            if (leader.size() < 2)
                leader.push_back(static_cast<char>(byte));
            else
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
            if (!tooMany) {
                long& number = numbers.back();
                number = std::min(kMaxCsiNumber, (number < 0 ? 0 : number) * 10 + (byte - '0'));
            }
            continue;
        }
        if (isIntermediate(byte)) {
            if (intermediates.size() < 2)
                intermediates.push_back(static_cast<char>(byte));
            else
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
        if (byte == kEscape || byte == kCancel || byte == kCtrlZ || byte >= 0x80)
            break;
        // Other controls act where they stand, as a terminal acts on them, and the sequence goes on.
        if (byte == kDelete)
            continue;
        control(byte);
    }
    drop("CSI cut short");
    // CAN cancels the sequence and is itself spent; anything else is read anew.
    return next < text.size() && static_cast<std::uint8_t>(text[next]) == kCancel ? next + 1 : next;
}

void AnsiPreReader::csi(const std::string& leader, const std::vector<long>& numbers, const std::string& separators,
                        const std::string& intermediates, char final)
{
    auto argument = [&numbers](std::size_t index, long otherwise) {
        return index < numbers.size() && numbers[index] > 0 ? numbers[index] : otherwise;
    };
    const bool plain = leader.empty() && intermediates.empty();
    const bool hasSubParameters = separators.find(':') != std::string::npos;
    if (plain && final == 's') {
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
    const bool played =
        plain && kPlayedFinals.find(final) != std::string_view::npos && (!hasSubParameters || final == 'm');
    const auto sgr = played && final == 'm' ? canonicalSgr(numbers, separators) : std::nullopt;
    if (!played || (final == 'm' && !sgr)) {
        drop(withPurpose("CSI " + leader + intermediates + final, purposeOfCsi(leader, intermediates, final)));
        return;
    }
    if (sgr && sgr->empty() && !numbers.empty()) {
        drop("CSI m (underline style)");
        return;
    }
    if (sgr) {
        emit("\x1b[" + *sgr + "m");
        afterGlyph_ = false;
        return;
    }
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
    for (const long mode : numbers.empty() ? std::vector<long>{-1} : numbers) {
        const bool insertMode = leader.empty() && mode == 4;
        const bool drawingMode = leader == "?" && (mode == 6 || mode == 7);  // origin, autowrap
        if (insertMode || drawingMode) {
            emit("\x1b[" + leader + std::to_string(mode) + final);
            lastGlyph_.clear();
            afterGlyph_ = false;
            continue;
        }
        const std::string shown = mode < 0 ? "" : std::to_string(mode);
        drop(withPurpose("CSI " + leader + shown + final, purposeOfMode(leader, mode)));
    }
}

std::size_t AnsiPreReader::readString(std::string_view text, std::size_t at, char introducer)
{
    // The body runs to ST (ESC \\) or, as terminals also take it, BEL; CAN and SUB cancel it. Only
    // its first bytes are kept: they say what it is.
    std::size_t next = at;
    for (; next < text.size(); ++next) {
        const auto byte = static_cast<std::uint8_t>(text[next]);
        if (byte == kLineFeed)
            ++line_;
        // Any other escape ends the string too, and starts a sequence of its own.
        const bool stringTerminator =
            byte == kEscape && next + 1 < text.size() && text[next + 1] == kStringTerminatorFinal;
        if (byte == kBell || byte == kEscape) {
            stringSequence(introducer, text.substr(at, std::min(next - at, kMaxStringBodyBytes + 1)));
            return next + (stringTerminator ? 2 : byte == kBell ? 1 : 0);
        }
        if (byte == kCancel || byte == kCtrlZ)
            break;
    }
    const std::string kind = introducer == ']'   ? "OSC"
                             : introducer == 'P' ? "DCS"
                             : introducer == '_' ? "APC"
                             : introducer == '^' ? "PM"
                                                 : "SOS";
    drop(kind + " cut short");
    return next < text.size() && static_cast<std::uint8_t>(text[next]) == kCancel ? next + 1 : next;
}

void AnsiPreReader::stringSequence(char introducer, std::string_view body)
{
    if (introducer != ']') {
        drop(introducer == 'P' ? "DCS" : introducer == '_' ? "APC" : introducer == '^' ? "PM" : "SOS");
        return;
    }
    if (body.size() <= kMaxStringBodyBytes && body.starts_with(kHyperlinkOsc)) {
        const std::string_view link = body.substr(kHyperlinkOsc.size());
        if (link.size() == kBookmarkKey.size() + 2 && link.starts_with(kBookmarkKey) && link.back() == ';') {
            const char digit = link[kBookmarkKey.size()];
            if (digit >= '0' && digit <= '9') {
                flush();
                sink_.bookmark(digit - '0');
                return;
            }
        }
        if (link.size() == kWindowKey.size() + 3 && link.starts_with(kWindowKey) && link.back() == ';') {
            const auto high = static_cast<std::uint8_t>(link[kWindowKey.size()]);
            const auto low = static_cast<std::uint8_t>(link[kWindowKey.size() + 1]);
            if (isHexDigit(high) && isHexDigit(low)) {
                flush();
                sink_.windowColour(static_cast<std::uint8_t>(hexDigitValue(high) << 4 | hexDigitValue(low)));
                return;
            }
        }
    }
    long number = -1;
    for (const char digit : body) {
        if (digit < '0' || digit > '9')
            break;
        number = std::min(kMaxCsiNumber, (number < 0 ? 0 : number) * 10 + (digit - '0'));
    }
    drop(withPurpose(number < 0 ? "OSC" : "OSC " + std::to_string(number), purposeOfOsc(number)));
}

void AnsiPreReader::drop(const std::string& name)
{
    const auto [found, added] = droppedIndex_.try_emplace(name, report_.dropped.size());
    if (added)
        report_.dropped.emplace_back(name, 0);
    ++report_.dropped[found->second].second;
}

void AnsiPreReader::emit(std::string_view bytes)
{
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
