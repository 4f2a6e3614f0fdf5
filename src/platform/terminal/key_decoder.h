// What a terminal sends, decoded into the keys a PC BIOS returns: characters, Ctrl chords, the
// ESC prefix of Alt, and the escape sequences of the cursor and function keys, whether curses
// knew them or not. Pure: input pieces in, keys out, so tests and fuzzers drive it without a
// terminal.
#pragma once

#include <cwchar>
#include <optional>
#include <string>

#include "platform/key.h"

namespace selfview::platform::terminal {

// Esc alone and the start of an escape sequence arrive as the same byte; a terminal sends the
// rest of a sequence at once, so a short wait tells them apart without making Esc feel slow.
inline constexpr int kEscapeDelayMs = 25;

// One piece of input as curses hands it over: a character (already decoded from UTF-8), or a key
// code that curses read from an escape sequence (the KEY_ numbers of curses.h). `name` is the
// code's terminfo name, as keyname() gives it: the extended keys ("kUP5" for Ctrl+Up) have codes
// that each terminal description assigns, so only their names say what they are.
struct TerminalInput {
    enum class Kind { Character, KeyCode };
    Kind kind = Kind::Character;
    wint_t code = 0;
    std::string name;
};

// Where the pieces after the first come from.
class TerminalInputSource {
public:
    virtual ~TerminalInputSource() = default;
    // The next piece, or nothing when none came within `timeoutMs`.
    virtual std::optional<TerminalInput> next(int timeoutMs) = 0;
};

// What a piece of input comes to: a key, or nothing a PC keyboard could have sent. Ctrl-Z, which
// raw mode turned into a character, is the key Ctrl+Z here; whether it stops the program is the
// command loop's to say.
struct DecodedInput {
    enum class Kind { Key, Nothing };
    Kind kind = Kind::Nothing;
    Key key{};
};

// Decodes `first`, reading from `rest` what an ESC may have begun.
DecodedInput decodeInput(const TerminalInput& first, TerminalInputSource& rest);

}  // namespace selfview::platform::terminal
