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

// The colour classes (f0..f15 foreground, b0..b7 background, blink) and the screen's layout, as
// one <style> body.
std::string pageStylesheet();

// A Content-Security-Policy source that allows exactly `text` as an inline script or style:
// 'sha256-' and its SHA-256 in base64.
std::string cspSource(std::string_view text);

// Text for HTML: &, <, > and " as entities.
void appendHtmlEscaped(std::string& out, std::string_view text);

// From <!DOCTYPE html> to <body>: a Content-Security-Policy that allows nothing but the page's
// own style and `scripts` (the texts of its inline scripts, and WebAssembly when there are any),
// the title, the shared stylesheet and then `pageStyle`, the rules of this one kind of page.
std::string pageHead(std::string_view title, std::string_view pageStyle, std::span<const std::string> scripts = {});
// The same head with a policy and a style of the caller's own.
std::string headWithPolicy(std::string_view title, std::string_view policy, std::string_view style);

// Where the screen element's cursor stands, as a rule for the page's style (a style attribute
// would need a policy of its own).
std::string cursorRule(const platform::TextScreen& screen);

// The screen's cells as the page's screen element: 25 rows of spans and the cursor. With a
// `label` it is a region of that name for screen readers.
std::string screenElement(const platform::TextScreen& screen, std::string_view label = {});

// The phrase of the image's title row as the reader sees it, for a page's title.
std::string titlePhrase(const Segment& segment);

// One self-contained page: the start screen as HTML, the engine, glue and `imageFile` inside
// (the last two deflated), the plain text for a browser without scripts, no request made.
std::string interactivePage(std::span<const std::uint8_t> imageFile, const Segment& segment);

// The whole document as one page without script: the title row, then every line at its full
// length in the viewer's colours, bookmarks as anchors #bookmark-1 .. #bookmark-0.
std::string staticPage(const Segment& segment);

}  // namespace selfview::app
