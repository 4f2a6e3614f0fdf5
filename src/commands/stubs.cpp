// Placeholders until the command handlers land: every command just redraws.
#include "commands/commands.h"

namespace selfview::commands {

void clampTopLine(DocumentHeader&) {}
// No view word is changed, so the redraw shows the same page again.
ResumePoint scrollLeft(Machine&) { return ResumePoint::FullRedraw; }
ResumePoint scrollRight(Machine&) { return ResumePoint::FullRedraw; }
// Enters the loop one step before the other redraws, so the starting colour is applied before the
// frame and page are drawn.
ResumePoint firstPage(Machine&) { return ResumePoint::ColourAndRedraw; }
ResumePoint lastPage(Machine&) { return ResumePoint::FullRedraw; }
ResumePoint pageUp(Machine&) { return ResumePoint::FullRedraw; }
ResumePoint pageDown(Machine&) { return ResumePoint::FullRedraw; }
// Skips the frame and the page: the loop draws the status row and waits for the next key.
ResumePoint lineDown(Machine&) { return ResumePoint::StatusOnly; }
ResumePoint lineUp(Machine&) { return ResumePoint::StatusOnly; }
ResumePoint find(Machine&) { return ResumePoint::FullRedraw; }
ResumePoint continueFind(Machine&) { return ResumePoint::FullRedraw; }
ResumePoint jumpToBookmark(Machine&, std::uint8_t) { return ResumePoint::FullRedraw; }
ResumePoint writeDocument(Machine&) { return ResumePoint::FullRedraw; }

}  // namespace selfview::commands
