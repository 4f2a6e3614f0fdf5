// The way back out: a document as ANSI-coloured text, for a pager (less -R) or a terminal. Each
// line whole, its glyphs in UTF-8 and its colours as SGR sequences, coloured as the viewer shows
// it paging down from the top; the rest of a row in the colour the viewer blanks it in, where
// that is not black. make --input ansi of the output gives the same screens back.
#pragma once

#include <string>

#include "image/segment.h"

namespace selfview::convert {

std::string ansiTextOf(const Segment& segment);

}  // namespace selfview::convert
