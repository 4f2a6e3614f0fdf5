// The line drawer's reading of inline markup, one stored byte at a time and without a screen: the
// image maker counts visible cells with it (tab stops) and spots markup that will surprise the
// writer; plain-text extraction takes the visible bytes from it.
#pragma once

#include <cstdint>
#include <optional>

#include "image/layout.h"
#include "image/text_bytes.h"

namespace selfview {

// Markup that draws, but not as it reads.
enum class MarkupQuirk {
    None,
    VanishingTilde,      // "~", a hex digit, then no second digit: the tilde is dropped
    MarkerWithoutDigit,  // "~#" not followed by a digit: it swallows the byte anyway
};

// What one stored byte (or the end of the line) made visible, at most two bytes.
struct MarkupStep {
    std::uint8_t shown[2]{};
    std::uint8_t shownCount = 0;
    MarkupQuirk quirk = MarkupQuirk::None;
    std::uint32_t quirkPosition = 0;  // stored byte position of the escape's tilde in the line
};

class MarkupReader {
public:
    // One stored byte of the line; never the CR or LF that ends it.
    MarkupStep read(std::uint8_t byte);
    // The line ends here (its CR): an escape still open resolves as the drawer resolves it.
    MarkupStep endLine();

    // Cells shown so far, counting an open escape as it would resolve at the line's end.
    std::uint32_t cells() const { return cells_ + pendingCells(); }

    // On a line that fits the window, a colour escape after its 80th cell is never read by the
    // drawer, so the lines below keep the colour from before it. Where the first such escape
    // starts, before endLine(); nothing for lines wider than the window, whose tails are read
    // once the view moves right.
    std::optional<std::uint32_t> colourEscapeOutOfReach() const
    {
        if (!lateColourEscape_ || cells() > layout::kScreenColumns)
            return std::nullopt;
        return lateColourEscape_;
    }

private:
    enum class State { Text, AfterTilde, AfterTildeDigit, AfterMarkerStart };

    std::uint32_t pendingCells() const
    {
        return state_ == State::AfterTilde || state_ == State::AfterTildeDigit ? 1 : 0;
    }
    void show(MarkupStep& step, std::uint8_t byte);
    void readAsText(MarkupStep& step, std::uint8_t byte);

    State state_ = State::Text;
    std::uint8_t digit_ = 0;
    std::uint32_t position_ = 0;
    std::uint32_t escapeStart_ = 0;
    std::uint32_t cells_ = 0;
    std::optional<std::uint32_t> lateColourEscape_;
};

}  // namespace selfview
