// The document on the web: the page that is the viewer (the engine compiled to WebAssembly, with
// the image inside), and the stylesheet it shares with the static page and shot's html screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/segment.h"
#include "platform/text_screen.h"

namespace selfview::app {

// The font, the colour classes (f0..f15 foreground, b0..b7 background, blink) and the screen's
// layout, as one <style> body.
std::string pageStylesheet();

// Text for HTML: &, <, > and " as entities.
void appendHtmlEscaped(std::string& out, std::string_view text);

// From <!DOCTYPE html> to <body>: the title, the font's notice, the shared stylesheet and then
// `pageStyle`, the rules of this one kind of page.
std::string pageHead(std::string_view title, std::string_view pageStyle);

// The screen's cells as the page's screen element: 25 rows of spans and the cursor.
std::string screenElement(const platform::TextScreen& screen);

// The phrase of the image's title row as the reader sees it, for a page's title.
std::string titlePhrase(const Segment& segment);

// One self-contained page: font, engine, glue and `imageFile` inside, no request made.
std::string interactivePage(std::span<const std::uint8_t> imageFile, const Segment& segment);

// The whole document as one page without script: the title row, then every line at its full
// length in the viewer's colours, bookmarks as anchors #bookmark-1 .. #bookmark-0.
std::string staticPage(const Segment& segment);

}  // namespace selfview::app
