/*
 * Reads the loaded terminal's terminfo entry into a plain struct and judges whether it can show
 * frames. Every string passes through one function that strips padding and turns a missing
 * capability into an empty string, so callers test for emptiness alone. An entry must be loaded
 * first, by curses or by setupterm.
 */
#include "platform/terminal/terminfo.h"

#include <term.h>

#include <cstring>

namespace selfview::platform::terminal {
namespace {

std::string capability(const char* name) { return terminfoString(name); }

}  // namespace

std::string terminfoString(const char* name)
{
    const char* value = tigetstr(const_cast<char*>(name));
    // tigetstr answers null for an absent capability and -1 for a name that is not a string
    // capability.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1))
        return {};
    std::string text;
    for (const char* at = value; *at != '\0'; ++at) {
        if (at[0] == '$' && at[1] == '<') {
            if (const char* close = std::strchr(at, '>')) {
                // The loop's own step then passes the '>', so "ab$<5>c" gives "abc"; a "$<" that
                // is never closed stays as text.
                at = close;
                continue;
            }
        }
        text.push_back(*at);
    }
    return text;
}

Capabilities Capabilities::ofTerminfo()
{
    Capabilities found;
    found.cursorAddress = capability("cup");
    found.setForeground = capability("setaf");
    found.setBackground = capability("setab");
    found.resetAttributes = capability("sgr0");
    found.blink = capability("blink");
    found.bold = capability("bold");
    found.reverse = capability("rev");
    found.lineDrawingPairs = capability("acsc");
    found.enterLineDrawing = capability("smacs");
    found.exitLineDrawing = capability("rmacs");
    found.clearScreen = capability("clear");
    found.clearToLineEnd = capability("el");
    found.scrollRegion = capability("csr");
    found.scrollForward = capability("ind");
    found.scrollReverse = capability("ri");
    found.colours = tigetnum(const_cast<char*>("colors"));
    // tigetflag gives -1 for a name that is not a flag, so only a positive answer counts.
    found.backColourErase = tigetflag(const_cast<char*>("bce")) > 0;
    found.autoMargin = tigetflag(const_cast<char*>("am")) > 0;
    found.eatNewlineGlitch = tigetflag(const_cast<char*>("xenl")) > 0;
    return found;
}

bool Capabilities::servesFrames() const
{
    if (cursorAddress.empty() || setForeground.empty() || setBackground.empty() || resetAttributes.empty() ||
        clearScreen.empty() || colours < 8)
        return false;
    // Without xenl the last cell of the last row cannot be written without scrolling the screen.
    return !autoMargin || eatNewlineGlitch;
}

std::optional<Capabilities> Capabilities::fromTerminfo()
{
    auto found = ofTerminfo();
    if (!found.servesFrames())
        return std::nullopt;
    return found;
}

std::optional<Capabilities> Capabilities::forTerminalType(const std::string& type)
{
    int error = 0;
    TERMINAL* previous = cur_term;
    if (setupterm(const_cast<char*>(type.c_str()), -1, &error) != 0)
        return std::nullopt;
    auto found = ofTerminfo();
    // The loaded entry is freed only after its strings were copied, and the caller's terminal is
    // then made current again.
    del_curterm(cur_term);
    set_curterm(previous);
    return found;
}

}  // namespace selfview::platform::terminal
