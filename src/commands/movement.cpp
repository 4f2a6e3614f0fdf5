// Paging and scrolling. The view words are 16-bit and compared signed, as the DOS viewer's own
// arithmetic does, so a value that wraps behaves the same in both viewers.
#include "commands/commands.h"
#include "display/display.h"

namespace selfview::commands {
namespace {

using layout::kColumnOffsetLimit;
using layout::kPageStep;
using layout::kSidewaysStep;

constexpr std::int16_t kHalfWindowStep = layout::kWindowRows / 2;

// Sums wrap at 16 bits, as the 8086's ADD and SUB do.
std::int16_t wrapped(int value) { return static_cast<std::int16_t>(value); }

std::int16_t signedLineCount(const DocumentHeader& header) { return static_cast<std::int16_t>(header.lineCount()); }

// The top line of the last page: the page whose row 23 holds the last text line.
std::int16_t lastPageTop(const DocumentHeader& header)
{
    return wrapped(signedLineCount(header) - (layout::kWindowRows + 1));
}

// Up or down by `lines`, clamped; a full redraw only where the view moved.
ResumePoint moveTopLineBy(Machine& machine, std::int16_t lines)
{
    ViewState view(machine.segment);
    const std::int16_t before = view.topLine();
    view.setTopLine(wrapped(before + lines));
    clampTopLine(view);
    return view.topLine() == before ? ResumePoint::KeyOnly : ResumePoint::FullRedraw;
}

}  // namespace

void clampTopLine(ViewState& view)
{
    if (view.topLine() < 0) {
        view.setTopLine(0);
        return;
    }
    if (signedLineCount(view) <= layout::kWindowRows) {
        view.setTopLine(0);
        return;
    }
    if (view.topLine() > lastPageTop(view))
        view.setTopLine(lastPageTop(view));
}

ResumePoint scrollLeft(Machine& machine)
{
    ViewState view(machine.segment);
    const std::int16_t offset = wrapped(view.columnOffset() - kSidewaysStep);
    view.setColumnOffset(offset < 0 ? std::int16_t{0} : offset);
    return ResumePoint::FullRedraw;
}

ResumePoint scrollRight(Machine& machine)
{
    ViewState view(machine.segment);
    const std::int16_t offset = wrapped(view.columnOffset() + kSidewaysStep);
    view.setColumnOffset(offset >= kColumnOffsetLimit ? kColumnOffsetLimit : offset);
    return ResumePoint::FullRedraw;
}

ResumePoint firstPage(Machine& machine)
{
    ViewState view(machine.segment);
    view.setColumnOffset(0);
    view.setTopLine(0);
    // The loop puts the text's starting colour back before it redraws.
    return ResumePoint::ColourAndRedraw;
}

ResumePoint lastPage(Machine& machine)
{
    ViewState view(machine.segment);
    view.setColumnOffset(0);
    view.setTopLine(lastPageTop(view));
    clampTopLine(view);
    return ResumePoint::FullRedraw;
}

ResumePoint pageUp(Machine& machine)
{
    ViewState view(machine.segment);
    if (view.topLine() == 0)
        return ResumePoint::KeyOnly;
    view.setTopLine(wrapped(view.topLine() - kPageStep));
    clampTopLine(view);
    return ResumePoint::FullRedraw;
}

ResumePoint pageDown(Machine& machine)
{
    ViewState view(machine.segment);
    view.setTopLine(wrapped(view.topLine() + kPageStep));
    clampTopLine(view);
    return ResumePoint::FullRedraw;
}

ResumePoint lineDown(Machine& machine)
{
    ViewState view(machine.segment);
    if (signedLineCount(view) <= layout::kWindowRows || view.topLine() >= lastPageTop(view))
        return ResumePoint::StatusOnly;
    view.setTopLine(wrapped(view.topLine() + 1));
    // Only the row that comes free is drawn, in whatever colour the last drawing left.
    display::scrollWindowUp(machine);
    view.setDrawRow(layout::kWindowLastRow);
    display::drawWindowLine(machine, static_cast<std::uint16_t>(view.topLine() + layout::kWindowRows - 1),
                            layout::kWindowLastRow);
    return ResumePoint::StatusOnly;
}

ResumePoint lineUp(Machine& machine)
{
    ViewState view(machine.segment);
    if (view.topLine() == 0)
        return ResumePoint::KeyOnly;
    view.setTopLine(wrapped(view.topLine() - 1));
    display::scrollWindowDown(machine);
    view.setDrawRow(layout::kWindowFirstRow);
    display::drawWindowLine(machine, static_cast<std::uint16_t>(view.topLine()), layout::kWindowFirstRow);
    return ResumePoint::StatusOnly;
}

ResumePoint halfWindowDown(Machine& machine) { return moveTopLineBy(machine, kHalfWindowStep); }

ResumePoint halfWindowUp(Machine& machine) { return moveTopLineBy(machine, -kHalfWindowStep); }

}  // namespace selfview::commands
