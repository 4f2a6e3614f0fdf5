#include "image/markup_reader.h"

#include <algorithm>

#include "image/text_model.h"

namespace selfview {

bool MarkupReader::decided() const
{
    if (heldCount_ == 0)
        return false;
    if (held_[0] != kTilde || heldCount_ == 3)
        return true;
    // After "~", only "#" and a hex digit need a third byte.
    return heldCount_ == 2 && held_[1] != kHash && !isHexDigit(held_[1]);
}

void MarkupReader::resolve(MarkupStep& step, bool atLineEnd)
{
    while (heldCount_ > 0 && (atLineEnd || decided())) {
        const Markup markup = readMarkup(held_[0], heldCount_ > 1 ? held_[1] : kCarriageReturn,
                                         heldCount_ > 2 ? held_[2] : kCarriageReturn);
        switch (markup.kind) {
        case Markup::Kind::Shown:
            step.shown[step.shownCount++] = markup.value;
            ++cells_;
            break;
        case Markup::Kind::Colour:
            // A colour escape shows nothing, and past the window's last column it is not even read.
            if (cells_ >= layout::kScreenColumns && !lateColourEscape_)
                lateColourEscape_ = heldStart_;
            break;
        case Markup::Kind::Marker:
            if (markup.value < '0' || markup.value > '9') {
                step.quirk = MarkupQuirk::MarkerWithoutDigit;
                step.quirkPosition = heldStart_;
            }
            break;
        case Markup::Kind::DroppedTilde:
            step.quirk = MarkupQuirk::VanishingTilde;
            step.quirkPosition = heldStart_;
            break;
        }
        // At the line's end a marker also takes the CR that is not held here.
        const std::uint8_t taken = std::min(markup.length, heldCount_);
        std::copy(held_ + taken, held_ + heldCount_, held_);
        heldCount_ = static_cast<std::uint8_t>(heldCount_ - taken);
        heldStart_ += taken;
    }
}

MarkupStep MarkupReader::read(std::uint8_t byte)
{
    MarkupStep step;
    held_[heldCount_++] = byte;
    resolve(step, false);
    return step;
}

MarkupStep MarkupReader::endLine()
{
    MarkupStep step;
    resolve(step, true);
    heldStart_ = 0;
    cells_ = 0;
    lateColourEscape_.reset();
    return step;
}

std::uint32_t MarkupReader::cells() const
{
    MarkupReader atLineEnd = *this;
    MarkupStep step;
    atLineEnd.resolve(step, true);
    return atLineEnd.cells_;
}

}  // namespace selfview
