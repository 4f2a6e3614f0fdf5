// The way back out: a document as ANSI-coloured text, for a pager (less -R) or a terminal. Each
// line whole, its glyphs in UTF-8 and its colours as SGR sequences, coloured as the viewer shows
// it paging down from the top; the rest of a row in the colour the viewer blanks it in, where
// that is not black. The window colour and the bookmarks travel as this program's own strings,
// which terminals and pagers show as nothing (ansi_pre_reader.h), and a SAUCE record at the end
// gives the title and the width of the widest line: make --input ansi of the output gives the same
// screens and bookmarks back.
#pragma once

#include <string>
#include <string_view>

#include "image/segment.h"

namespace selfview::convert {

// `title` is the title row's phrase, in UTF-8.
std::string ansiTextOf(const Segment& segment, std::string_view title);

}  // namespace selfview::convert
