// What each command key does: movement, search and bookmarks, write and print. A handler changes
// the view words in the segment and names the step of the command loop to resume at.
#pragma once

#include <cstdint>

#include "image/segment.h"
#include "platform/machine.h"

namespace selfview::commands {

using platform::Machine;

// The steps of the command loop, in loop order: each enters at its own step and falls through the
// rest. The DOS viewer's table of resume steps takes the same numbers.
enum class ResumePoint { ColourAndRedraw, FullRedraw, StatusOnly, KeyOnly, Quit };

// The shortest entry Find searches for, and the shortest name the write command tries.
inline constexpr std::uint8_t kShortestEntry = 2;

// Movement.
void clampTopLine(ViewState& view);
ResumePoint scrollLeft(Machine& machine);
ResumePoint scrollRight(Machine& machine);
ResumePoint firstPage(Machine& machine);
ResumePoint lastPage(Machine& machine);
ResumePoint pageUp(Machine& machine);
ResumePoint pageDown(Machine& machine);
ResumePoint lineDown(Machine& machine);
ResumePoint lineUp(Machine& machine);
// Half a window: the host's own commands (d and u), which the DOS viewer has not got. Where the
// view cannot move, nothing is drawn.
ResumePoint halfWindowDown(Machine& machine);
ResumePoint halfWindowUp(Machine& machine);

// Search and bookmarks.
ResumePoint find(Machine& machine);
ResumePoint continueFind(Machine& machine);
ResumePoint jumpToBookmark(Machine& machine, std::uint8_t bookmarkDigit);

// Write and print.
ResumePoint writeDocument(Machine& machine);

}  // namespace selfview::commands
