// Paging and scrolling. The view words are 16-bit and compared signed, as the DOS viewer's own
// arithmetic does, so a value that wraps behaves the same in both viewers.
#include "commands/commands.h"
#include "display/display.h"

namespace selfview::commands {
namespace {

using layout::kColumnOffsetLimit;
using layout::kPageStep;
using layout::kSidewaysStep;

// Sums wrap at 16 bits, as the 8086's ADD and SUB do.
std::int16_t wrapped(int value) { return static_cast<std::int16_t>(value); }

std::int16_t signedLineCount(const DocumentHeader& header) { return static_cast<std::int16_t>(header.lineCount()); }

// The top line of the last page: the page whose row 23 holds the last text line.
std::int16_t lastPageTop(const DocumentHeader& header)
{
    return wrapped(signedLineCount(header) - (layout::kWindowRows + 1));
}

}  // namespace

void clampTopLine(DocumentHeader& header)
{
    if (header.topLine() < 0) {
        header.setTopLine(0);
        return;
    }
    if (signedLineCount(header) <= layout::kWindowRows) {
        header.setTopLine(0);
        return;
    }
    if (header.topLine() > lastPageTop(header))
        header.setTopLine(lastPageTop(header));
}

ResumePoint scrollLeft(Machine& machine)
{
    DocumentHeader header(machine.segment);
    const std::int16_t offset = wrapped(header.columnOffset() - kSidewaysStep);
    header.setColumnOffset(offset < 0 ? std::int16_t{0} : offset);
    return ResumePoint::FullRedraw;
}

ResumePoint scrollRight(Machine& machine)
{
    DocumentHeader header(machine.segment);
    const std::int16_t offset = wrapped(header.columnOffset() + kSidewaysStep);
    header.setColumnOffset(offset >= kColumnOffsetLimit ? kColumnOffsetLimit : offset);
    return ResumePoint::FullRedraw;
}

ResumePoint firstPage(Machine& machine)
{
    DocumentHeader header(machine.segment);
    header.setColumnOffset(0);
    header.setTopLine(0);
    // The loop puts the text's starting colour back before it redraws.
    return ResumePoint::ColourAndRedraw;
}

ResumePoint lastPage(Machine& machine)
{
    DocumentHeader header(machine.segment);
    header.setColumnOffset(0);
    header.setTopLine(lastPageTop(header));
    clampTopLine(header);
    return ResumePoint::FullRedraw;
}

ResumePoint pageUp(Machine& machine)
{
    DocumentHeader header(machine.segment);
    if (header.topLine() == 0)
        return ResumePoint::KeyOnly;
    header.setTopLine(wrapped(header.topLine() - kPageStep));
    clampTopLine(header);
    return ResumePoint::FullRedraw;
}

ResumePoint pageDown(Machine& machine)
{
    DocumentHeader header(machine.segment);
    header.setTopLine(wrapped(header.topLine() + kPageStep));
    clampTopLine(header);
    return ResumePoint::FullRedraw;
}

ResumePoint lineDown(Machine& machine)
{
    DocumentHeader header(machine.segment);
    if (signedLineCount(header) <= layout::kWindowRows || header.topLine() >= lastPageTop(header))
        return ResumePoint::StatusOnly;
    header.setTopLine(wrapped(header.topLine() + 1));
    // Only the row that comes free is drawn, in whatever colour the last drawing left.
    display::scrollWindowUp(machine);
    header.setDrawRow(layout::kWindowLastRow);
    display::drawWindowLine(machine, static_cast<std::uint16_t>(header.topLine() + layout::kWindowRows - 1),
                            layout::kWindowLastRow);
    return ResumePoint::StatusOnly;
}

ResumePoint lineUp(Machine& machine)
{
    DocumentHeader header(machine.segment);
    if (header.topLine() == 0)
        return ResumePoint::KeyOnly;
    header.setTopLine(wrapped(header.topLine() - 1));
    display::scrollWindowDown(machine);
    header.setDrawRow(layout::kWindowFirstRow);
    display::drawWindowLine(machine, static_cast<std::uint16_t>(header.topLine()), layout::kWindowFirstRow);
    return ResumePoint::StatusOnly;
}

}  // namespace selfview::commands
