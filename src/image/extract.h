// The document's text taken out of an image: as stored, as editable source that makes the same
// image again, or as plain text the way a reader sees it.
#pragma once

#include <string>

#include "image/segment.h"

namespace selfview {

enum class TextFormat {
    Stored,  // the textLength bytes from 09C4h, as the write command writes them
    Source,  // UTF-8, LF line ends, markup kept, every byte as its code page 437 glyph (NUL as U+2400)
    Plain,   // UTF-8, markup interpreted as the viewer draws it, every line whole
};

std::string extractText(const Segment& segment, TextFormat format);

}  // namespace selfview
