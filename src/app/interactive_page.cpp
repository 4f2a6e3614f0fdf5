/*
 * Builds the HTML page that runs the viewer in a browser, either as one self-contained document or
 * as a site page that loads shared script files. Both go through viewerPage, which writes the
 * start screen, the controls, the plain text for browsers without scripts and the deflated image
 * file, and last the scripts. They differ in where the engine comes from: the single page carries
 * scripts and WebAssembly inline, while a site page names the files of interactivePageAssets, so a
 * site must hold those too. The compressed engine is made on first use and shared by both.
 */
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <vector>

#include "app/embedded.h"
#include "app/html_page.h"
#include "app/shot.h"
#include "image/describe.h"
#include "image/extract.h"
#include "image/fixed_data.h"
#include "platform/refusing_files.h"

namespace selfview::app {
namespace {

// A view of the same bytes without a copy, so it is good only as long as they are. The callers
// here copy it into strings of their own.
std::string_view asText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bytes as zlib deflates them, which the browser's DecompressionStream("deflate") takes back.
std::vector<std::uint8_t> deflated(std::span<const std::uint8_t> bytes)
{
    // compressBound gives the worst case, so compress2 cannot run out of room and the failure left
    // is a lack of memory, thrown as such. `size` goes in as the room offered and comes back as
    // the bytes written.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::bad_alloc();
    // Without this cut the unused room would follow the stream as zeros and be encoded into the
    // page with it.
    out.resize(size);
    return out;
}

// A script's text inside <script>: only "</script" could end the element early. The scripts
// are ours and have it nowhere but, should one ever come, in a string, where "<\/" means the same.
std::string scriptText(std::string_view script)
{
    std::string out;
    constexpr std::string_view kEnd = "</script";
    for (std::size_t at = 0; at < script.size(); ++at) {
        // The character goes out before the test, so that a backslash added below lands right
        // after the "<": "</script>" becomes "<\/script>".
        out += script[at];
        const auto ahead = script.substr(at, kEnd.size());
        // With both ends given, equal compares the lengths too, so a tail shorter than kEnd does
        // not match. Setting bit 0x20 makes ASCII capitals small and leaves "<" and "/" as they
        // are; "</SCRIPT" is therefore caught as well, as HTML ignores case in a closing tag.
        const bool ends = std::equal(ahead.begin(), ahead.end(), kEnd.begin(), kEnd.end(),
                                     [](char a, char b) { return (a | 0x20) == b; });
        if (ends)
            out += '\\';
    }
    return out;
}

// The glyph tables the page's engine draws with come from this font, whose licence asks for
// the notice.
constexpr std::string_view kFontNotice =
    "The screen's glyphs are those of Px437 IBM VGA 9x16 from the Ultimate Oldschool PC Font Pack by VileR\n"
    "(https://int10h.org/oldschool-pc-fonts/), licensed under the Creative Commons Attribution-ShareAlike\n"
    "4.0 International licence (https://creativecommons.org/licenses/by-sa/4.0/).";

// The page's own rules: the screen placed and sized by its script in device pixels, the line
// under it for notices and settings, the key bar, and what is printed.
constexpr std::string_view kInteractiveStyle =
    "html, body { margin: 0; background: var(--pc-black); color: var(--pc-light-grey); }\n"
    "body { font: 14px/1.3 system-ui, sans-serif; }\n"
    ".screen:focus { outline: none; }\n"
    ".screen:focus-visible { outline: 2px solid var(--pc-light-cyan); outline-offset: 1px; }\n"
    ".screen canvas { position: absolute; left: 0; top: 0; width: 100%; height: 100%; image-rendering: pixelated; }\n"
    ".rows { position: relative; z-index: 1; transform-origin: 0 0; }\n"
    ".painted .rows span { color: transparent; background: transparent; animation: none; }\n"
    ".painted .rows ::selection { background: rgba(85, 255, 255, 0.4); }\n"
    ".painted .cursor { display: none; }\n"
    "#blink-layer { animation: layer-blink 0.457s step-end infinite; }\n"
    "#cursor-layer { animation: layer-blink 0.229s step-end infinite; }\n"
    "@keyframes layer-blink { 50% { opacity: 0; } }\n"
    "@media (prefers-reduced-motion: reduce) { #blink-layer, #cursor-layer { animation: none; } }\n"
    ".controls { display: flex; flex-wrap: wrap; align-items: center; gap: 4px; padding: 3px 6px; }\n"
    ".notice { margin: 0; flex: 1 1 16em; }\n"
    ".notice:empty { flex: 0 0 0; }\n"
    ".starting { opacity: 0; animation: reveal 0s 3s forwards; }\n"
    "@keyframes reveal { to { opacity: 1; } }\n"
    "button, summary { font: inherit; color: var(--pc-white); background: #2a2a2a; border: 1px solid #666666;\n"
    "  border-radius: 4px; padding: 2px 10px; min-height: 30px; cursor: pointer; box-sizing: border-box; }\n"
    "button:focus-visible, summary:focus-visible { outline: 2px solid var(--pc-light-cyan); }\n"
    "summary { display: inline-flex; align-items: center; list-style: none; }\n"
    "summary::-webkit-details-marker { display: none; }\n"
    ".help { position: relative; }\n"
    ".help p { position: absolute; right: 0; bottom: 100%; width: min(36em, 90vw); margin: 0; padding: 8px;\n"
    "  background: #111111; border: 1px solid #666666; z-index: 3; }\n"
    ".keybar { display: flex; flex-wrap: wrap; gap: 4px; }\n"
    ".keybar[hidden] { display: none; }\n"
    ".keybar button, .keybar summary { min-width: 44px; min-height: 40px; padding: 2px 8px; }\n"
    // A phone held sideways: the keys on one line, so that the screen keeps the height.
    "@media (max-height: 500px) { body { font-size: 12px; } .controls { gap: 3px; padding: 2px 4px; }\n"
    "  .keybar { gap: 3px; } .keybar button, .keybar summary, .controls > button, .help summary {\n"
    "  min-width: 34px; min-height: 34px; padding: 1px 5px; } }\n"
    ".menu { position: relative; }\n"
    ".menu[open] > div { position: absolute; bottom: 100%; left: 0; display: flex; flex-wrap: wrap; gap: 4px;\n"
    "  padding: 4px; background: #111111; border: 1px solid #666666; z-index: 3; width: max-content; }\n"
    ".entry-input { position: fixed; left: 0; bottom: 0; width: 1px; height: 1px; opacity: 0; font-size: 16px;\n"
    "  border: 0; padding: 0; }\n"
    ".sr-only { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); }\n"
    ".printout { display: none; }\n"
    "noscript pre { color: var(--pc-light-grey); white-space: pre-wrap; margin: 6px; }\n"
    "@media print { html, body { background: none; color: var(--pc-black); }\n"
    "  .viewer, .controls, .keybar, .help, .notice { display: none; }\n"
    "  .printout, noscript pre { display: block; font: 10pt/1.2 monospace; color: var(--pc-black); margin: 0;\n"
    "    white-space: pre-wrap; overflow-wrap: anywhere; } }\n";

// What the page says about keys: the viewer's, and the browser's that it leaves alone.
constexpr std::string_view kKeysHelp =
    "<details class=\"help\" id=\"help\"><summary>Help</summary><p>The document's keys work as on a PC: the "
    "arrows, PgUp, PgDn, Home and End move; F finds (Ctrl+F and Alt+F too), C continues the find, T writes the "
    "document to a file or, as LPT1, prints it; F1 to F10 or Alt+1 to Alt+0 jump to the bookmarks; Esc ends the "
    "viewer, and any key then reads again from the same line. The wheel scrolls three lines, a swipe moves by "
    "rows, the key bar has the keys for touch screens. The browser keeps its own keys: Ctrl+T, Ctrl+W and Ctrl+N "
    "(tabs and windows), Tab (it moves the focus out of the viewer), and Ctrl+P, which prints the document's "
    "text. Fit scales the screen to the window; Sharp keeps whole pixels.</p></details>";

// The bar is written with the hidden attribute, so a page whose script does not run shows no dead
// keys. A button that stands for a key names it in data-key, apart from its label: the label may
// change freely, the data-key value is what a script has to go by.
std::string keyBar(const Segment& segment)
{
    std::string out = "<div class=\"keybar\" id=\"keybar\" role=\"toolbar\" aria-label=\"Keys\" hidden>";
    constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kMoves{{
        {"Up", "\xE2\x86\x91"},
        {"Down", "\xE2\x86\x93"},
        {"PgUp", "PgUp"},
        {"PgDn", "PgDn"},
        {"Home", "Home"},
        {"End", "End"},
        {"Left", "\xE2\x86\x90"},
        {"Right", "\xE2\x86\x92"},
    }};
    // The arrows are labelled with UTF-8 arrow signs, so aria-label gives the key's name for a
    // screen reader to speak.
    for (const auto& [key, label] : kMoves) {
        out += "<button type=\"button\" data-key=\"";
        out += key;
        out += "\" aria-label=\"";
        out += key;
        out += "\">";
        out += label;
        out += "</button>";
    }
    out += "<button type=\"button\" data-key=\"f\" data-entry=\"\">Find</button>"
           "<button type=\"button\" data-key=\"c\">Cont</button>";
    const auto bookmarks = findBookmarks(segment);
    // A document without bookmarks gets no menu at all, rather than an empty one.
    if (!bookmarks.empty()) {
        out += "<details class=\"menu\"><summary>Bookmarks</summary><div>";
        // The position in kBookmarkDigits decides the function key: index 0 gives F1, index 9
        // would give F10. The order of that constant is therefore part of the key assignment, and
        // the label shows the digit itself.
        for (std::size_t key = 0; key < fixed::kBookmarkDigits.size(); ++key) {
            const auto digit = static_cast<std::uint8_t>(fixed::kBookmarkDigits[key]);
            // Going through the digits and not the bookmarks keeps the buttons in key order and
            // gives one button for a digit, even if several bookmarks carry it.
            if (std::ranges::none_of(bookmarks, [digit](const Bookmark& mark) { return mark.digit == digit; }))
                continue;
            out += "<button type=\"button\" data-key=\"F" + std::to_string(key + 1) + "\">" +
                   std::string(1, fixed::kBookmarkDigits[key]) + "</button>";
        }
        out += "</div></details>";
    }
    // Writing a file goes through the viewer's own T key; the download has an id in place of a
    // data-key, because it is no key of the viewer.
    out += "<details class=\"menu\"><summary>Write</summary><div>"
           "<button type=\"button\" data-key=\"t\" data-entry=\"\">Write a file</button>"
           "<button type=\"button\" id=\"download-text\">Download the text (UTF-8)</button></div></details>"
           "<button type=\"button\" data-key=\"Esc\">Esc</button>"
           "<input class=\"entry-input\" id=\"entry\" autocomplete=\"off\" autocapitalize=\"off\" "
           "autocorrect=\"off\" spellcheck=\"false\" enterkeyhint=\"done\" aria-label=\"The viewer's entry\">"
           "</div>";
    return out;
}

// The viewer's page around `scripts`, which bring the engine and the glue; `engineData` is the
// element that holds the WebAssembly where the page carries it itself.
std::string viewerPage(std::span<const std::uint8_t> imageFile, const Segment& segment, const PageScripts& scripts,
                       std::string_view engineData)
{
    // `title` may be a view into `phrase`, so `phrase` has to live until the page is finished.
    const std::string phrase = titlePhrase(segment);
    const std::string_view title = phrase.empty() ? std::string_view("selfview document") : std::string_view(phrase);
    // The start screen as shot has it, so that the page shows it before, or without, its script.
    auto copy = std::make_unique<Segment>(segment);
    platform::RefusingFiles refusing;
    // The shot gets the copy because the caller's segment is const and is read again below, for
    // the bookmarks and the text. It is taken before the head is written, since the cursor's style
    // rule depends on the screen.
    const platform::TextScreen first = takeShot(*copy, {}, refusing);

    std::string style(kInteractiveStyle);
    style += cursorRule(first);
    std::string out = pageHead(title, style, scripts);
    // The notice stands in an HTML comment, so its text must not contain "-->", which would end
    // the comment early and spill the rest into the page.
    out += "<!--\n";
    out += kFontNotice;
    out += "\n-->\n<main class=\"viewer\" id=\"viewer\">";
    out += screenElement(first, title);
    // This failure message is in the page from the start, because a script that never runs could
    // not add it. The .starting rule keeps it invisible for three seconds, which gives a working
    // script time to take over.
    out += "</main>\n<div class=\"controls\" id=\"controls\"><p class=\"notice starting\" id=\"notice\">"
           "The viewer did not start: this browser blocked or lacks its script. The text is in the page's "
           "source.</p>";
    out += keyBar(segment);
    // Both buttons act only through the script and so start hidden, like the key bar.
    out += "<button type=\"button\" id=\"keys-toggle\" aria-controls=\"keybar\" aria-expanded=\"false\" "
           "hidden>Keys</button><button type=\"button\" id=\"scale-toggle\" hidden>Fit</button>";
    out += kKeysHelp;
    out += "</div>\n";
    // The live region exists, empty, from the beginning, since screen readers announce changes to
    // a region they already know. The printout is empty too, and the style shows it in print only.
    out += "<div class=\"sr-only\" id=\"live\" aria-live=\"polite\"></div>\n"
           "<pre class=\"printout\" id=\"printout\"></pre>\n<noscript><p class=\"notice\">The viewer needs "
           "scripts, which this browser does not run for this page. The document's text follows.</p><pre>";
    // The document's text may hold "<" or "&", so it is escaped before it stands in the markup. It
    // comes from the caller's segment, not from the copy the shot was taken of.
    appendHtmlEscaped(out, extractText(segment, TextFormat::Plain));
    out += "</pre></noscript>\n<script type=\"application/octet-stream\" id=\"image\">";
    // The page carries the image file's own bytes, not the segment, because the engine loads the
    // image from them afresh for each run. The element's type makes it data that the browser does
    // not execute, and base64 has no "<", so scriptText is not needed here.
    out += base64(deflated(imageFile));
    out += "</script>\n";
    // The data elements and the controls come before the scripts, so that even a script run as
    // soon as it is parsed finds them. For a site page `engineData` is empty.
    out += engineData;
    out += scriptElements(scripts);
    out += "</body>\n</html>\n";
    return out;
}

// The engine's WebAssembly, deflated, in base64: the same for every page, so made once.
const std::string& engineWasmText()
{
    // The static is filled at the first call and the reference stays good for the rest of the
    // program. If the compression throws, the next call tries again.
    static const std::string text = base64(deflated(embedded::pageEngineWasm()));
    return text;
}

}  // namespace

std::string interactivePage(std::span<const std::uint8_t> imageFile, const Segment& segment)
{
    // Inline scripts must pass through scriptText, as they stand inside a script element. The
    // engine comes before the glue.
    const PageScripts scripts{
        {scriptText(asText(embedded::pageEngineScript())), scriptText(asText(embedded::pageGlueScript()))}, {}, true};
    const std::string engine =
        "<script type=\"application/octet-stream\" id=\"engine\">" + engineWasmText() + "</script>\n";
    return viewerPage(imageFile, segment, scripts, engine);
}

// These are files of their own, so the scripts go in unchanged, without scriptText. The
// WebAssembly becomes a script that sets one global string; base64 has neither quotes nor
// backslashes, so it needs no escaping there. It stands before page.js, which looks for that
// global.
const std::vector<SiteFile>& interactivePageAssets()
{
    // The glue finds the WebAssembly under this name where the page holds no element of it.
    static const std::vector<SiteFile> assets{
        {std::string(kSiteAssetsFolder) + "/engine.js", std::string(asText(embedded::pageEngineScript()))},
        {std::string(kSiteAssetsFolder) + "/engine-wasm.js",
         "self.selfviewEngineWasm = \"" + engineWasmText() + "\";\n"},
        {std::string(kSiteAssetsFolder) + "/page.js", std::string(asText(embedded::pageGlueScript()))},
    };
    return assets;
}

// The site's counterpart of interactivePage: the same page, but with references to the shared
// files in place of inline scripts, so many pages need only one engine between them.
std::string interactiveSitePage(std::span<const std::uint8_t> imageFile, const Segment& segment,
                                std::string_view siteRoot)
{
    PageScripts scripts{{}, {}, true};
    // The assets' order is kept as the order of the scripts. `siteRoot` is put straight before the
    // name with no separator added: "../" gives "../" followed by the asset's name, while ".."
    // would run into it.
    for (const auto& asset : interactivePageAssets())
        scripts.files.push_back({std::string(siteRoot) + asset.name, asset.contents});
    // No engine element is passed, because engine-wasm.js brings the WebAssembly.
    return viewerPage(imageFile, segment, scripts, {});
}

}  // namespace selfview::app
