// The document on the web: the page that is the viewer (the engine compiled to WebAssembly, with
// the image; on its own or sharing the engine with a site's other pages: interactive_page.cpp),
// the static page (static_page.cpp), and the head, policy and stylesheet they share with shot's
// html screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/segment.h"
#include "platform/text_screen.h"

namespace selfview::app {

// The colour classes (f0..f15 foreground, b0..b7 background, blink) and the screen's layout, as
// one <style> body.
std::string pageStylesheet();

// A Content-Security-Policy source that allows exactly `text` as an inline script or style:
// 'sha256-' and its SHA-256 in base64.
std::string cspSource(std::string_view text);

// The bytes in base64, as a page holds binary data.
std::string base64(std::span<const std::uint8_t> bytes);

// `text` (UTF-8) as a JavaScript string literal and a JSON string, safe inside a <script>
// element too: \" and \\, control characters and < as \u00XX, and U+2028 and U+2029, which
// end a line in older JavaScript, as \u2028 and \u2029.
void appendJsonString(std::string& out, std::string_view text);
std::string jsString(std::string_view text);

// Text for HTML: &, <, > and " as entities.
void appendHtmlEscaped(std::string& out, std::string_view text);

// A script file of the site that a page loads: its address from the page and its text, read
// only while the page's policy and elements are made.
struct SiteScript {
    std::string url;
    std::string_view text;
};

// The scripts a page runs: those it holds (as they stand inside <script>), then the site's files
// in their order; `webAssembly` where one of them compiles WebAssembly.
struct PageScripts {
    std::vector<std::string> inlineTexts;
    std::vector<SiteScript> files;
    bool webAssembly = false;
};

// The page's Content-Security-Policy: nothing loads or runs but `style` (the text of its one
// <style>), `scripts`, and with `siteImages` the site's own pictures. The site's files come by
// one inline loader, allowed by its hash, whose trust 'strict-dynamic' passes on to the scripts
// it inserts and to those these insert in turn (so a script that loads parts of its own, a
// search's shards, lists only itself); no script element in the page's HTML but the hashed ones
// runs.
std::string contentSecurityPolicy(std::string_view style, const PageScripts& scripts, bool siteImages = false);

// The <script> elements that run `scripts` under that policy, for the end of the body: each
// inline text, then the loader of the files, which checks their integrity where the browser can.
std::string scriptElements(const PageScripts& scripts);

// From <!DOCTYPE html> to <body>: the policy of `scripts`, the title, the shared stylesheet and
// then `pageStyle`, the rules of this one kind of page.
std::string pageHead(std::string_view title, std::string_view pageStyle, const PageScripts& scripts = {});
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

// Where each bookmark's F-key (F1..F10, in that order) takes a reader who has just started the
// document: the line at the top of the window after the jump, found by the jump itself. Nothing
// for a key whose digit has no marker.
std::array<std::optional<std::uint16_t>, 10> bookmarkLines(const Segment& segment);

// One self-contained page: the start screen as HTML, the engine, glue and `imageFile` inside
// (the last two deflated), the plain text for a browser without scripts, no request made.
std::string interactivePage(std::span<const std::uint8_t> imageFile, const Segment& segment);

// The folder of a site that holds the files its pages share.
inline constexpr std::string_view kSiteAssetsFolder = "assets";

// A file that a site's pages share: its name under the site's folder and its contents.
struct SiteFile {
    std::string name;
    std::string contents;
};

// The files that every interactive page of a site loads, in the assets folder: the engine's script, its
// WebAssembly (deflated, in base64, as a script: a page opened from disk may fetch nothing) and
// the page's glue. Made once; the same bytes for every page.
const std::vector<SiteFile>& interactivePageAssets();

// The interactive page of a site: as interactivePage, but the engine and glue are the shared
// assets, loaded from `siteRoot` (the site's folder as the page reaches it, "../" for d/NAME.html).
std::string interactiveSitePage(std::span<const std::uint8_t> imageFile, const Segment& segment,
                                std::string_view siteRoot);

// The whole document as one page without script: the title row, then every line at its full
// length in the viewer's colours, bookmarks as anchors #bookmark-1 .. #bookmark-0.
std::string staticPage(const Segment& segment);

}  // namespace selfview::app
