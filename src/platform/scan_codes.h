// PC keyboard scan codes and the character codes the BIOS pairs with them (US layout).
// The one table of them: key scripts, the terminal backend and the viewers all use these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"

namespace selfview::platform::scan {

inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kF1 = 0x3B;  // F1..F10 are 3Bh..44h
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;
inline constexpr std::uint8_t kShiftF1 = 0x54;  // Shift+F1..F10: 54h..5Dh
inline constexpr std::uint8_t kCtrlF1 = 0x5E;   // Ctrl+F1..F10: 5Eh..67h
inline constexpr std::uint8_t kAltF1 = 0x68;    // Alt+F1..F10: 68h..71h
inline constexpr std::uint8_t kAlt1 = 0x78;     // Alt+1..Alt+9, Alt+0 on the top row: 78h..81h
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kShiftF11 = 0x87;
inline constexpr std::uint8_t kCtrlF11 = 0x89;
inline constexpr std::uint8_t kAltF11 = 0x8B;

// The characters the BIOS pairs with Esc, Enter, Backspace and Ctrl+C are those of
// image/text_bytes.h (kEscape, kCarriageReturn, kBackspace, kCtrlC).

enum class Modifier { None, Shift, Ctrl, Alt };

// The digits of the top row in the order of their keys, which the scan codes of Alt+1..Alt+0
// follow: the first key is 1, the tenth 0.
inline constexpr std::string_view kTopRowDigits = "1234567890";
constexpr int topRowIndex(char digit) { return static_cast<int>(kTopRowDigits.find(digit)); }

// The key a PC BIOS returns for a printable ASCII character typed on a US keyboard (Shift as
// needed); other characters come as scan code 0 with the character, as Alt+keypad entry gives.
Key keyForCharacter(std::uint8_t character);

// The key for a named key (Esc, Enter, Left, PgDn, F1..F12, ...) with a modifier, or for a letter
// or digit with Ctrl or Alt; nothing where the PC has no such chord.
std::optional<Key> keyForName(std::string_view name, Modifier modifier = Modifier::None);

// Every name keyForName knows but the single letters and digits, for the help and its check.
std::vector<std::string_view> keyNames();

// The key a scan code belongs to, as a reader would name it ("PgDn", "T", "Ctrl+Home", "F1"),
// whatever the modifier that gives it; "scan code 8Ch" where the PC has no key with that code.
std::string nameOfScanCode(std::uint8_t scanCode);

// The scan code of a letter or a digit of the main keyboard.
std::uint8_t scanCodeOfLetterOrDigit(char letterOrDigit);

}  // namespace selfview::platform::scan
