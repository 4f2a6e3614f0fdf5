// PC keyboard scan codes and the character codes the BIOS pairs with them (US layout).
// The one table of them: key scripts, the terminal backend and the viewers all use these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/pc_keyboard.h"
#include "platform/key.h"

namespace selfview::platform::scan {

// The scan code values and the key caps are image/pc_keyboard.h's.
using namespace selfview::scan;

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
