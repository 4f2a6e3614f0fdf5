/*
 * Translates key names, characters and scan codes into one another for a US PC keyboard. Lookup by
 * name tries a single letter or digit first, then F followed by a number, then the two tables of
 * named keys, and yields nothing if none fits. Single characters are resolved through the key caps
 * of image/pc_keyboard.h. The way back, from scan code to name, searches the same tables and calls
 * the same chord helpers, so both directions agree on the codes. All the data is constant, so
 * calls may come in any order.
 */
#include "platform/scan_codes.h"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include "image/report_format.h"
#include "image/text_bytes.h"

namespace selfview::platform::scan {
namespace {

// Keys without a character: their scan codes alone, with Ctrl and with Alt (00h where the PC
// has no such chord). Shift leaves them as they are.
struct NamedKey {
    std::string_view name;
    std::uint8_t plain;
    std::uint8_t ctrl;
    std::uint8_t alt;
};

constexpr std::array<NamedKey, 10> kCursorKeys{{
    {"Home", kHome, 0x77, 0x97},
    {"Up", kUp, 0x8D, 0x98},
    {"PgUp", kPgUp, 0x84, 0x99},
    {"Left", kLeft, 0x73, 0x9B},
    {"Right", kRight, 0x74, 0x9D},
    {"End", kEnd, 0x75, 0x9F},
    {"Down", kDown, 0x91, 0xA0},
    {"PgDn", kPgDn, 0x76, 0xA1},
    {"Ins", kIns, 0x92, 0xA2},
    {"Del", kDel, 0x93, 0xA3},
}};

// Keys with a character of their own: the character alone, with Shift and with Ctrl.
struct CharacterKey {
    std::string_view name;
    std::uint8_t scanCode;
    std::uint8_t plain;
    std::uint8_t shift;
    std::uint8_t ctrl;
};
// Alt has no column because keyForName answers it with character 0 for each of these keys. The
// Ctrl value of Tab never reaches a caller, since keyForName refuses that chord. Backspace and Tab
// are written qualified because the header's using directive would make the bare names ambiguous
// between scan code and character.
constexpr std::array<CharacterKey, 5> kCharacterKeys{{
    {"Esc", kEsc, kEscape, kEscape, kEscape},
    {"Enter", kEnter, kCarriageReturn, kCarriageReturn, kLineFeed},
    {"Backspace", scan::kBackspace, selfview::kBackspace, selfview::kBackspace, kDelete},
    {"Tab", scan::kTab, selfview::kTab, 0x00, 0x00},
    {"Space", kSpace, ' ', ' ', ' '},
}};

constexpr std::array<std::string_view, 12> kFunctionKeyNames{"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                             "F7", "F8", "F9", "F10", "F11", "F12"};

// The character is 0 in every result, so the scan code alone tells these keys apart. Unlike the
// cursor keys, Shift has codes of its own here. Numbers outside 1 to 12 give nothing.
std::optional<Key> functionKey(int number, Modifier modifier)
{
    // For 0 this wraps to 255, which is harmless only because index is used after the range check.
    const auto index = static_cast<std::uint8_t>(number - 1);
    if (number >= 1 && number <= 10) {
        switch (modifier) {
        case Modifier::None: return Key{static_cast<std::uint8_t>(kF1 + index), 0};
        case Modifier::Shift: return Key{static_cast<std::uint8_t>(kShiftF1 + index), 0};
        case Modifier::Ctrl: return Key{static_cast<std::uint8_t>(kCtrlF1 + index), 0};
        case Modifier::Alt: return Key{static_cast<std::uint8_t>(kAltF1 + index), 0};
        }
    }
    // F11 and F12 have separate base codes and do not continue the run of ten: Alt+F12 is kAltF11
    // + 1.
    if (number == 11 || number == 12) {
        const auto offset = static_cast<std::uint8_t>(number - 11);
        switch (modifier) {
        case Modifier::None: return Key{static_cast<std::uint8_t>(kF11 + offset), 0};
        case Modifier::Shift: return Key{static_cast<std::uint8_t>(kShiftF11 + offset), 0};
        case Modifier::Ctrl: return Key{static_cast<std::uint8_t>(kCtrlF11 + offset), 0};
        case Modifier::Alt: return Key{static_cast<std::uint8_t>(kAltF11 + offset), 0};
        }
    }
    return std::nullopt;
}

std::optional<Key> letterOrDigitChord(char symbol, Modifier modifier)
{
    // Code 0 stands for "neither letter nor digit", so past this check a symbol that is not a
    // letter can be taken for a digit.
    const auto scanCode = scanCodeOfLetterOrDigit(symbol);
    if (scanCode == 0)
        return std::nullopt;
    const bool letter = std::isalpha(static_cast<unsigned char>(symbol)) != 0;
    const auto upper = static_cast<char>(std::toupper(static_cast<unsigned char>(symbol)));
    switch (modifier) {
    case Modifier::None: return keyForCharacter(static_cast<std::uint8_t>(symbol));
    case Modifier::Shift:
        if (letter)
            return keyForCharacter(static_cast<std::uint8_t>(upper));
        return std::nullopt;
    case Modifier::Ctrl:
        // Control characters count from A as 1: for 'c', 'C' - 'A' + 1 gives 3.
        if (letter)
            return Key{scanCode, static_cast<std::uint8_t>(upper - 'A' + 1)};
        return std::nullopt;
    case Modifier::Alt:
        if (letter)
            return Key{scanCode, 0};
        // Alt with a digit has its own codes in key order, not the digit key's plain code: '1'
        // gives kAlt1 + 0, '0' gives kAlt1 + 9.
        return Key{static_cast<std::uint8_t>(kAlt1 + topRowIndex(symbol)), 0};
    }
    return std::nullopt;
}

}  // namespace

Key keyForCharacter(std::uint8_t character)
{
    for (const auto& cap : kKeyCaps) {
        if (cap.plain == static_cast<char>(character) || cap.shifted == static_cast<char>(character))
            return {cap.scanCode, character};
    }
    return {0, character};
}

std::uint8_t scanCodeOfLetterOrDigit(char letterOrDigit)
{
    if (!std::isalnum(static_cast<unsigned char>(letterOrDigit)))
        return 0;
    return keyForCharacter(static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(letterOrDigit)))).scanCode;
}

std::optional<Key> keyForName(std::string_view name, Modifier modifier)
{
    if (name.size() == 1)
        return letterOrDigitChord(name[0], modifier);
    // A lone "F" was already taken as the letter above. The match is case-sensitive, and F0 or F13
    // passes here but is turned down by functionKey.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int number = 0;
        for (char digit : name.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(digit)))
                return std::nullopt;
            number = number * 10 + (digit - '0');
        }
        return functionKey(number, modifier);
    }
    for (const auto& key : kCursorKeys) {
        if (key.name != name)
            continue;
        switch (modifier) {
        case Modifier::None:
        case Modifier::Shift: return Key{key.plain, 0};
        case Modifier::Ctrl: return Key{key.ctrl, 0};
        case Modifier::Alt: return Key{key.alt, 0};
        }
    }
    for (const auto& key : kCharacterKeys) {
        if (key.name != name)
            continue;
        switch (modifier) {
        case Modifier::None: return Key{key.scanCode, key.plain};
        case Modifier::Shift: return Key{key.scanCode, key.shift};
        case Modifier::Ctrl:
            // Without this, Ctrl+Tab would come out as the scan code with character 0, the very
            // key that Shift+Tab and Alt+Tab give.
            if (key.scanCode == scan::kTab)
                return std::nullopt;
            return Key{key.scanCode, key.ctrl};
        case Modifier::Alt: return Key{key.scanCode, 0};
        }
    }
    return std::nullopt;
}

std::string nameOfScanCode(std::uint8_t scanCode)
{
    for (const auto& key : kCharacterKeys) {
        if (key.scanCode == scanCode)
            return std::string(key.name);
    }
    for (const auto& key : kCursorKeys) {
        // Shift+Home and the like share the plain code, so they are named without a prefix.
        if (key.plain == scanCode)
            return std::string(key.name);
        if (key.ctrl == scanCode)
            return "Ctrl+" + std::string(key.name);
        if (key.alt == scanCode)
            return "Alt+" + std::string(key.name);
    }
    constexpr std::array<std::pair<Modifier, std::string_view>, 4> kBanks{
        {{Modifier::None, ""}, {Modifier::Shift, "Shift+"}, {Modifier::Ctrl, "Ctrl+"}, {Modifier::Alt, "Alt+"}}};
    for (const auto& [modifier, prefix] : kBanks) {
        for (int number = 1; number <= 12; ++number) {
            // Dereferencing is sound because functionKey has a value for 1 to 12 with each of the
            // four modifiers.
            if (functionKey(number, modifier)->scanCode == scanCode)
                return std::string(prefix) + std::string(kFunctionKeyNames[static_cast<std::size_t>(number - 1)]);
        }
    }
    for (char digit : kTopRowDigits) {
        // This relies on kKeyCaps holding all ten digits; a missing one would leave the optional
        // empty.
        if (letterOrDigitChord(digit, Modifier::Alt)->scanCode == scanCode)
            return std::string("Alt+") + digit;
    }
    // Searched last, so a key with a word for a name, such as Space, has already been answered
    // from its table. Upper-casing turns 't' into "T" and leaves digits as they are.
    for (const auto& cap : kKeyCaps) {
        if (cap.scanCode == scanCode)
            return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(cap.plain))));
    }
    return "scan code " + report::hexByte(scanCode);
}

// The views point at string literals, so they stay valid after the vector is gone.
std::vector<std::string_view> keyNames()
{
    std::vector<std::string_view> names;
    for (const auto& key : kCharacterKeys)
        names.push_back(key.name);
    for (const auto& key : kCursorKeys)
        names.push_back(key.name);
    names.insert(names.end(), kFunctionKeyNames.begin(), kFunctionKeyNames.end());
    return names;
}

}  // namespace selfview::platform::scan
