// A key as the PC BIOS keyboard service (INT 16h function 00h) returns it.
#pragma once

#include <cstdint>
#include <optional>

namespace selfview::platform {

struct Key {
    std::uint8_t scanCode = 0;   // AH
    std::uint8_t character = 0;  // AL
    friend bool operator==(const Key&, const Key&) = default;
};

// Who types: a PC keyboard (or a key script standing in for one), or a reader at a terminal, who
// brings the habits of terminal programs: q leaves, as in a pager, and Ctrl-C leaves too, as
// Ctrl-Break, which a terminal lacks, does on DOS.
enum class KeyHabits { Pc, Terminal };

// Where keys come from: a key script, a terminal, a test.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Waits for the next key. Nothing means the input has ended (a key script ran out, the
    // terminal went away): the command loop takes that as Esc, a line entry as Ctrl-C.
    virtual std::optional<Key> readKey() = 0;
    virtual KeyHabits habits() const { return KeyHabits::Pc; }
};

}  // namespace selfview::platform
