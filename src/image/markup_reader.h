// The line drawer's reading of inline markup (readMarkup of the text model), fed one stored byte
// at a time as the image maker produces them: it counts visible cells with it (tab stops) and
// spots markup that will surprise the writer.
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
    std::uint32_t cells() const;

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
    // Reads the markup at the front of the bytes held back, as far as they decide it; at the
    // line's end the drawer would find the CR after them, so that is what it is given.
    void resolve(MarkupStep& step, bool atLineEnd);
    bool decided() const;

    // The bytes of an escape that the next bytes still decide: at most "~", a digit or "#".
    std::uint8_t held_[3]{};
    std::uint8_t heldCount_ = 0;
    std::uint32_t heldStart_ = 0;  // position of held_[0] in the line
    std::uint32_t cells_ = 0;
    std::optional<std::uint32_t> lateColourEscape_;
};

}  // namespace selfview
