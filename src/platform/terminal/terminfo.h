// What the terminal in use can do, as its terminfo entry says: the strings and flags the frame
// writer and the set-up send, read once, without the padding that only real terminals of old
// needed.
#pragma once

#include <optional>
#include <string>

namespace selfview::platform::terminal {

// The terminfo strings and flags the frame writer uses, read once for the terminal in use.
struct Capabilities {
    std::string cursorAddress;      // cup
    std::string setForeground;      // setaf
    std::string setBackground;      // setab
    std::string resetAttributes;    // sgr0
    std::string blink;              // blink
    std::string bold;               // bold: the bright colours on an eight-colour terminal
    std::string reverse;            // rev: a coloured background on a terminal without colours
    std::string clearScreen;        // clear
    std::string clearToLineEnd;     // el
    std::string scrollRegion;       // csr
    std::string scrollForward;      // ind
    std::string scrollReverse;      // ri
    std::string lineDrawingPairs;   // acsc: the VT100 line-drawing letters and what the terminal draws for each
    std::string enterLineDrawing;   // smacs
    std::string exitLineDrawing;    // rmacs
    int colours = 0;                // colors
    bool backColourErase = false;   // bce: erasing fills with the current background
    bool autoMargin = false;        // am: writing the last column moves the cursor on
    bool eatNewlineGlitch = false;  // xenl: ... but only at the next character

    // The strings of the terminal curses or setupterm has loaded, whatever it has.
    static Capabilities ofTerminfo();
    // The same, but nothing when the terminal lacks what frames need (cursor addressing, eight
    // colours, bce, el), so the caller falls back.
    static std::optional<Capabilities> fromTerminfo();
    // What frames need (fromTerminfo's test) is there.
    bool servesFrames() const;
    // Everything a terminal type has, by name, loading its terminfo entry (for tests and tools);
    // nothing for a type terminfo does not know.
    static std::optional<Capabilities> forTerminalType(const std::string& type);
};

// A terminfo string of the terminal curses or setupterm has loaded, without the padding that only
// real terminals of old needed; empty when the terminal has none.
std::string terminfoString(const char* name);

}  // namespace selfview::platform::terminal
