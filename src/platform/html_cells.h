// Cells as HTML: runs of one attribute as <span class="fN bN [blink]">, the glyphs as UTF-8 with
// &, < and > escaped. The one spelling of the colour classes, which the shared stylesheet
// defines: the web page's rows, shot's html screen and the static page all come through here.
#pragma once

#include <span>
#include <string>

#include "platform/text_screen.h"

namespace selfview::platform {

void appendCellSpans(std::string& out, std::span<const Cell> cells);

// The VGA draws its cursor in the foreground colour of the cell it blinks in; off the screen it
// is not drawn, and this gives the stored attribute's.
std::uint8_t cursorForeground(const TextScreen& screen);

}  // namespace selfview::platform
