/*
 * Builds the names under which dropped controls and sequences are reported. The public functions
 * put a sequence together from the parts the caller has parsed, look up its purpose in one of the
 * tables, and add that in brackets where there is one. An empty purpose means none is known and
 * leaves the bare name. Nothing here keeps state.
 */
#include "convert/dropped_names.h"

#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::convert {
namespace {

constexpr std::uint8_t kNul = 0x00;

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
    // Unlike the other tables this one never returns an empty text, so a mode is always named with
    // a purpose: CSI 4h gives "CSI 4h (terminal mode)".
    return "terminal mode";
}

std::string_view purposeOfCsi(const std::string& leader, const std::string& intermediates, char final)
{
    // Must come before the next test, which returns no purpose for any other sequence with
    // intermediates.
    if (intermediates == " " && final == 'q')
        return "cursor shape";
    if (!intermediates.empty())
        return "";
    // For s, u and m the leader decides: "CSI >m" is about key modifiers, while a plain "CSI m"
    // gets here for its colour.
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

}  // namespace

std::string controlName(std::uint8_t byte)
{
    switch (byte) {
    case kNul: return "NUL";
    case kBell: return "BEL (bell)";
    case kDelete: return "DEL";
    default: return "control character " + report::hexByte(byte);
    }
}

// A mode left out (-1) shows no number, and as no case matches it, "?" with 'h' gives "CSI ?h
// (terminal mode)". Mode 25 with 'l' gives "CSI ?25l (cursor visibility)".
std::string droppedModeName(const std::string& leader, long mode, char final)
{
    const std::string shown = mode < 0 ? "" : std::to_string(mode);
    return withPurpose("CSI " + leader + shown + final, purposeOfMode(leader, mode));
}

// The parameters are not passed in, so the name shows only leader, intermediates and final byte.
std::string droppedCsiName(const std::string& leader, const std::string& intermediates, char final)
{
    return withPurpose("CSI " + leader + intermediates + final, purposeOfCsi(leader, intermediates, final));
}

// The -1 of an OSC without a number matches no purpose either, so the name is just "OSC".
std::string droppedOscName(long number)
{
    return withPurpose(number < 0 ? "OSC" : "OSC " + std::to_string(number), purposeOfOsc(number));
}

// Any byte not listed is named "SOS", not only 'X', so call it only with a byte that opens a
// string. The names are literals, and the views stay valid.
std::string_view stringKindName(char introducer)
{
    switch (introducer) {
    case ']': return "OSC";
    case 'P': return "DCS";
    case '_': return "APC";
    case '^': return "PM";
    default: return "SOS";
    }
}

}  // namespace selfview::convert
