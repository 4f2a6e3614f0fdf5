#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "image/cp437.h"
#include "image/text_bytes.h"
#include "platform/scan_codes.h"

namespace selfview::platform::terminal {
namespace {

Key keyNamed(std::string_view name, scan::Modifier modifier = scan::Modifier::None)
{
    return scan::keyForName(name, modifier).value_or(Key{});
}

// A character typed with Alt (an ESC prefix): the PC gives the key's scan code and no character.
std::optional<Key> altCharacter(wint_t character)
{
    if (character >= '0' && character <= '9')
        return scan::keyForName(std::string(1, static_cast<char>(character)), scan::Modifier::Alt);
    if (character == '-')
        return Key{0x82, 0};
    if (character == '=')
        return Key{0x83, 0};
    if (character == '\r' || character == '\n')
        return Key{scan::kEnter, 0};
    if (character == kDelete || character == kBackspace)
        return Key{scan::kBackspace, 0};
    if (character < 0x20 || character > 0x7E)
        return std::nullopt;
    const Key plain = scan::keyForCharacter(static_cast<std::uint8_t>(character));
    if (plain.scanCode == 0)
        return std::nullopt;
    return Key{plain.scanCode, 0};
}

// A character as typed, without Alt: printable characters, Ctrl chords and the keys that send a
// control code.
std::optional<Key> typedCharacter(wint_t character)
{
    switch (character) {
    case '\r':
    case '\n': return keyNamed("Enter");
    case '\t': return keyNamed("Tab");
    case kDelete:
    case kBackspace: return keyNamed("Backspace");
    case kEscape: return keyNamed("Esc");
    case 0x00: return Key{0x03, 0x00};  // Ctrl+2 (Ctrl+@)
    case 0x1C: return Key{0x2B, 0x1C};  // Ctrl+backslash
    case 0x1D: return Key{0x1B, 0x1D};  // Ctrl+]
    case 0x1E: return Key{0x07, 0x1E};  // Ctrl+6 (Ctrl+^)
    case 0x1F: return Key{0x0C, 0x1F};  // Ctrl+- (Ctrl+_)
    default: break;
    }
    if (character >= 0x01 && character <= 0x1A)
        return scan::keyForName(std::string(1, static_cast<char>('a' + character - 1)), scan::Modifier::Ctrl);
    if (character < 0x7F)
        return scan::keyForCharacter(static_cast<std::uint8_t>(character));
    // Any other character the code page has arrives as Alt+keypad entry would give it.
    if (const auto byte = cp437::byteOf(static_cast<char32_t>(character)))
        return Key{0, *byte};
    return std::nullopt;
}

// The cursor keys by their terminfo names, which carry the modifier as a suffix for the
// extended keys ("kUP5" is Ctrl+Up).
std::optional<Key> extendedCursorKey(std::string_view name)
{
    struct Named {
        std::string_view terminfo;
        std::string_view key;
    };
    static constexpr std::array<Named, 10> kNames{{{"kUP", "Up"},
                                                   {"kDN", "Down"},
                                                   {"kLFT", "Left"},
                                                   {"kRIT", "Right"},
                                                   {"kHOM", "Home"},
                                                   {"kEND", "End"},
                                                   {"kPRV", "PgUp"},
                                                   {"kNXT", "PgDn"},
                                                   {"kIC", "Ins"},
                                                   {"kDC", "Del"}}};
    for (const auto& named : kNames) {
        if (!name.starts_with(named.terminfo) || name.size() != named.terminfo.size() + 1)
            continue;
        const char suffix = name.back();
        auto modifier = scan::Modifier::None;
        if (suffix == '3' || suffix == '4')
            modifier = scan::Modifier::Alt;
        else if (suffix >= '5' && suffix <= '8')
            modifier = scan::Modifier::Ctrl;
        else if (suffix != '2')
            return std::nullopt;
        return scan::keyForName(named.key, modifier);
    }
    return std::nullopt;
}

// A key curses decoded from an escape sequence; `name` is its terminfo name.
std::optional<Key> keyCode(wint_t code, std::string_view name, scan::Modifier modifier)
{
    if (code >= KEY_F(1) && code <= KEY_F(60)) {
        // xterm's numbering: F13..F24 are Shift+F1..F12, F25..F36 Ctrl, F37..F48 Ctrl+Shift,
        // F49..F60 Alt.
        const int index = static_cast<int>(code - KEY_F(1));
        static constexpr std::array<scan::Modifier, 5> kBanks{scan::Modifier::None, scan::Modifier::Shift,
                                                              scan::Modifier::Ctrl, scan::Modifier::Ctrl,
                                                              scan::Modifier::Alt};
        const auto bank = kBanks[static_cast<std::size_t>(index / 12)];
        return scan::keyForName("F" + std::to_string(index % 12 + 1),
                                modifier == scan::Modifier::None ? bank : modifier);
    }
    switch (code) {
    case KEY_UP:
    case KEY_SR: return scan::keyForName("Up", modifier);
    case KEY_DOWN:
    case KEY_SF: return scan::keyForName("Down", modifier);
    case KEY_LEFT:
    case KEY_SLEFT: return scan::keyForName("Left", modifier);
    case KEY_RIGHT:
    case KEY_SRIGHT: return scan::keyForName("Right", modifier);
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
    case KEY_FIND: return scan::keyForName("Home", modifier);
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
    case KEY_SELECT: return scan::keyForName("End", modifier);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3: return scan::keyForName("PgUp", modifier);
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3: return scan::keyForName("PgDn", modifier);
    case KEY_IC:
    case KEY_SIC: return scan::keyForName("Ins", modifier);
    case KEY_DC:
    case KEY_SDC: return scan::keyForName("Del", modifier);
    case KEY_BACKSPACE: return scan::keyForName("Backspace", modifier);
    case KEY_ENTER: return scan::keyForName("Enter", modifier);
    case KEY_BTAB: return scan::keyForName("Tab", scan::Modifier::Shift);
    default: break;
    }
    if (modifier == scan::Modifier::None)
        return extendedCursorKey(name);
    return std::nullopt;
}

constexpr std::size_t kLongestSequence = 16;
constexpr int kNoKeyParameter = 1000;

scan::Modifier modifierParameter(int parameter)
{
    // xterm's encoding: 1 + (Shift 1, Alt 2, Ctrl 4).
    if (parameter >= 5 && parameter <= 8)
        return scan::Modifier::Ctrl;
    if (parameter == 3 || parameter == 4)
        return scan::Modifier::Alt;
    if (parameter == 2)
        return scan::Modifier::Shift;
    return scan::Modifier::None;
}

// The VT, xterm, rxvt and Linux console forms of the cursor and function keys, after ESC [ or
// ESC O: `body` is the parameters and the final byte.
std::optional<Key> vtSequence(std::string_view body)
{
    if (body.empty())
        return std::nullopt;
    if (body.size() == 2 && body[0] == '[' && body[1] >= 'A' && body[1] <= 'E')
        return scan::keyForName("F" + std::to_string(body[1] - 'A' + 1));  // the Linux console's F1..F5
    const char final = body.back();
    std::array<int, 2> parameters{0, 0};
    std::size_t index = 0;
    for (char c : body.substr(0, body.size() - 1)) {
        if (c == ';' && index + 1 < parameters.size())
            ++index;
        else if (c >= '0' && c <= '9')
            // No key has a number this long; held below the overflow, it matches none.
            parameters[index] = std::min(parameters[index], kNoKeyParameter) * 10 + (c - '0');
        else
            return std::nullopt;
    }
    const auto modifier = modifierParameter(parameters[1]);
    const auto named = [modifier](std::string_view name) { return scan::keyForName(name, modifier); };
    switch (final) {
    case 'A': return named("Up");
    case 'B': return named("Down");
    case 'C': return named("Right");
    case 'D': return named("Left");
    case 'H': return named("Home");
    case 'F': return named("End");
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return named("F" + std::to_string(final - 'P' + 1));
    case '~': break;
    default: return std::nullopt;
    }
    struct Tilde {
        int number;
        std::string_view key;
    };
    static constexpr std::array<Tilde, 20> kTildeKeys{{
        {1, "Home"}, {7, "Home"}, {2, "Ins"}, {3, "Del"},  {4, "End"},  {8, "End"},  {5, "PgUp"},
        {6, "PgDn"}, {11, "F1"},  {12, "F2"}, {13, "F3"},  {14, "F4"},  {15, "F5"},  {17, "F6"},
        {18, "F7"},  {19, "F8"},  {20, "F9"}, {21, "F10"}, {23, "F11"}, {24, "F12"},
    }};
    for (const auto& tilde : kTildeKeys) {
        if (tilde.number == parameters[0])
            return named(tilde.key);
    }
    return std::nullopt;
}

std::optional<Key> afterEscape(TerminalInputSource& rest)
{
    const auto next = rest.next(kEscapeDelayMs);
    if (!next)
        return keyNamed("Esc");
    if (next->kind == TerminalInput::Kind::KeyCode)
        return keyCode(next->code, next->name, scan::Modifier::Alt);
    if (next->code == kEscape)
        return keyNamed("Esc");
    if (next->code == '[' || next->code == 'O') {
        // A sequence curses does not know (TERM names another terminal than the one we talk
        // to): read it up to its final byte, so that its pieces never pass for keys.
        std::string body;
        while (body.size() < kLongestSequence) {
            const auto piece = rest.next(kEscapeDelayMs);
            if (!piece)
                break;
            body += static_cast<char>(piece->code);
            if (piece->code >= 0x40 && piece->code <= 0x7E && !(piece->code == '[' && body.size() == 1))
                break;
        }
        return vtSequence(body);
    }
    return altCharacter(next->code);
}

std::optional<Key> keyOf(const TerminalInput& first, TerminalInputSource& rest)
{
    if (first.kind == TerminalInput::Kind::KeyCode)
        return keyCode(first.code, first.name, scan::Modifier::None);
    if (first.code == kEscape)
        return afterEscape(rest);
    return typedCharacter(first.code);
}

}  // namespace

DecodedInput decodeInput(const TerminalInput& first, TerminalInputSource& rest)
{
    const auto key = keyOf(first, rest);
    if (!key || (key->scanCode == 0 && key->character == 0))
        return {};
    return DecodedInput{DecodedInput::Kind::Key, *key};
}

}  // namespace selfview::platform::terminal
