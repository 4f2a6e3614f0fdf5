// The line walk shared by Find, Continue and the bookmark jumps, and the two tests it applies to
// each line. Every scan of a line stops at its CR (LineEnd::CarriageReturn of the text model),
// bounded as every line reader is.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "image/segment.h"

namespace selfview::commands {

// The folding of Find: only the 26 ASCII letters fold, "a" to "z" to upper case; a code page 437
// letter matches nothing but itself. The site's search folds its words with it too.
std::uint8_t foldCase(std::uint8_t byte);

// Looks at one line from `from` to its CR; found gives the address just after what it matched.
using LineTest = std::function<std::optional<Address>(const Segment& segment, Address from)>;

// The string in searchBuffer (already folded to upper case), compared with the line's bytes
// folded "a" to "z" only. Markup bytes are compared like any others.
std::optional<Address> lineHasText(const Segment& segment, Address from);
// Bookmark marker "~#" d, read escape by escape, so "~~#1" holds no marker and "~#~#1" does.
std::optional<Address> lineHasMarker(const Segment& segment, Address from, std::uint8_t digit);

struct SearchHit {
    std::uint16_t line = 0;
    Address after = 0;  // what the test reported: the address just after the match
};

// Line `startLine` from byte `startPosition` on, then the lines below it to the last text line,
// then from line 0 round to `startLine` again, whole this time. The end entry of the LineTable
// is never tested.
std::optional<SearchHit> circularSearch(const Segment& segment, const LineTest& test, std::int16_t startLine,
                                        std::uint16_t startPosition);

}  // namespace selfview::commands
