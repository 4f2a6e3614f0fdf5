#include "image/markup_reader.h"

namespace selfview {

void MarkupReader::show(MarkupStep& step, std::uint8_t byte)
{
    step.shown[step.shownCount++] = byte;
    ++cells_;
}

// A byte read where no escape is open: it starts one or shows itself.
void MarkupReader::readAsText(MarkupStep& step, std::uint8_t byte)
{
    if (byte == '~') {
        state_ = State::AfterTilde;
        escapeStart_ = position_;
        return;
    }
    show(step, byte);
}

MarkupStep MarkupReader::read(std::uint8_t byte)
{
    MarkupStep step;
    switch (state_) {
    case State::Text: readAsText(step, byte); break;
    case State::AfterTilde:
        state_ = State::Text;
        if (byte == '~') {
            show(step, '~');
        } else if (byte == '#') {
            state_ = State::AfterMarkerStart;
        } else if (isHexDigit(byte)) {
            state_ = State::AfterTildeDigit;
            digit_ = byte;
        } else {
            show(step, '~');
            show(step, byte);
        }
        break;
    case State::AfterTildeDigit:
        state_ = State::Text;
        if (isHexDigit(byte)) {
            // A colour escape shows nothing, and past the window's last column it is not even read.
            if (cells_ >= layout::kScreenColumns && !lateColourEscape_)
                lateColourEscape_ = escapeStart_;
            break;
        }
        // The tilde vanishes, the digit shows, and this byte is read afresh: it may open an escape.
        step.quirk = MarkupQuirk::VanishingTilde;
        step.quirkPosition = escapeStart_;
        show(step, digit_);
        readAsText(step, byte);
        break;
    case State::AfterMarkerStart:
        state_ = State::Text;
        if (byte < '0' || byte > '9') {
            step.quirk = MarkupQuirk::MarkerWithoutDigit;
            step.quirkPosition = escapeStart_;
        }
        break;
    }
    ++position_;
    return step;
}

MarkupStep MarkupReader::endLine()
{
    MarkupStep step;
    switch (state_) {
    case State::Text: break;
    case State::AfterTilde: show(step, '~'); break;
    case State::AfterTildeDigit:
        step.quirk = MarkupQuirk::VanishingTilde;
        step.quirkPosition = escapeStart_;
        show(step, digit_);
        break;
    case State::AfterMarkerStart:
        step.quirk = MarkupQuirk::MarkerWithoutDigit;
        step.quirkPosition = escapeStart_;
        break;
    }
    state_ = State::Text;
    position_ = 0;
    cells_ = 0;
    lateColourEscape_.reset();
    return step;
}

}  // namespace selfview
