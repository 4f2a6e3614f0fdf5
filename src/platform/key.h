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

// Who types: a PC keyboard (or a key script standing in for one), exactly as DOS takes its keys;
// a reader at a terminal, who brings the habits of pagers (the host's own keys of the command
// loop; q leaves, and Ctrl-C leaves too, as Ctrl-Break, which a terminal lacks, does on DOS); or a
// reader in a web page, who has the host's keys but keeps q and Ctrl-C as the PC has them.
enum class KeyHabits { Pc, Terminal, Page };

// What a key is waited for: a command, where Esc leaves, or anything else (a line entry, a notice
// that any key ends).
enum class KeyWait { Command, Other };

// Where keys come from: a key script, a terminal, a test.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Waits for the next key. Nothing means the input has ended (a key script ran out, the
    // terminal went away): the command loop takes that as Esc, a line entry as Ctrl-C.
    virtual std::optional<Key> readKey() = 0;
    virtual KeyHabits habits() const { return KeyHabits::Pc; }
    // The next wait shows every cell again, not only those that changed: something else may
    // have written over the screen.
    virtual void redrawAll() {}
    // Stops the program as the shell's job control does, where there is a shell.
    virtual void suspend() {}
    // Says what the waits from now on are for, so that a backend tells the reader how to leave
    // only where that holds.
    virtual void setWait(KeyWait) {}
    // Forgets the keys typed so far that nobody has read: they were typed while the program was
    // busy, before the reader could see what the next key answers. A key script's keys stay.
    virtual void discardTypedAhead() {}
};

}  // namespace selfview::platform
