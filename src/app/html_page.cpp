/*
 * Builds web pages as strings: the head with its policy and stylesheet, the script elements, and
 * the text screen as markup. The policy names styles and scripts by hash, so the text that is
 * hashed and the text that is written must agree byte for byte. pageHead therefore makes the style
 * once and uses it for both, and contentSecurityPolicy and scriptElements must be given the same
 * PageScripts. The escaping helpers guard the places where outside text enters HTML or a script.
 */
#include "app/html_page.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <vector>

#include "image/cp437.h"
#include "image/fixed_data.h"
#include "image/layout.h"
#include "platform/html_cells.h"
#include "platform/pc_colours.h"

namespace selfview::app {
std::string base64(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each group of three bytes begun: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[at]) << 16;
        if (count > 1)
            group |= static_cast<std::uint32_t>(bytes[at + 1]) << 8;
        if (count > 2)
            group |= bytes[at + 2];
        out += kDigits[group >> 18 & 63];
        out += kDigits[group >> 12 & 63];
        // Missing bytes count as zero bits and their digits become '='. The single byte 0x4D gives
        // the group 0x4D0000, whose first two digits are 19 and 16, so the result is "TQ==".
        out += count > 1 ? kDigits[group >> 6 & 63] : '=';
        out += count > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

namespace {

std::array<std::uint8_t, SHA256_DIGEST_SIZE> sha256(std::string_view text)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

// A script file's address with its contents' digest in the query, so that no browser or proxy
// that kept an older file serves it to a page made after it changed.
std::string versionedUrl(const SiteScript& file)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string url = file.url + "?v=";
    const auto digest = sha256(file.text);
    // Eight bytes, 16 hex digits, are enough to tell one version from another; the integrity check
    // in fileLoader uses the whole digest.
    for (std::size_t at = 0; at < 8; ++at) {
        url += kHex[digest[at] >> 4];
        url += kHex[digest[at] & 15];
    }
    return url;
}

// The inline script that loads the site's files in their order. Chromium refuses to check the
// integrity of a file:// script (it asks for CORS, which file:// has not), so from disk the
// files are taken as they are; from a server a file that is not the one the page was made with
// does not run.
std::string fileLoader(std::span<const SiteScript> files)
{
    // This text is made twice, once to be hashed for the policy and once for the page, so it must
    // depend on nothing but `files`.
    std::string out = "for (const [url, integrity] of [";
    for (std::size_t k = 0; k < files.size(); ++k) {
        out += k == 0 ? "[" : ", [";
        out += jsString(versionedUrl(files[k])) + ", " + jsString("sha256-" + base64(sha256(files[k].text))) + "]";
    }
    // Scripts inserted by code run as they arrive unless async is set to false, which is what
    // keeps the files running in list order.
    out += "]) {\n"
           "  const script = document.createElement(\"script\");\n"
           "  script.src = url;\n"
           "  script.async = false;\n"
           "  if (location.protocol !== \"file:\") script.integrity = integrity;\n"
           "  document.body.append(script);\n"
           "}\n";
    return out;
}

}  // namespace

std::string cspSource(std::string_view text) { return "'sha256-" + base64(sha256(text)) + "'"; }

void appendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";       // U+2028
    constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";  // U+2029
    out += '"';
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '<' || byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else if (const auto three = text.substr(at, 3);
                   byte == 0xE2 && (three == kLineSeparator || three == kParagraphSeparator)) {
            out += three == kLineSeparator ? "\\u2028" : "\\u2029";
            // Steps over two of the three bytes, and the loop's own increment over the third. A
            // sequence cut short by the end of the text equals neither separator and is copied as
            // it stands.
            at += three.size() - 1;
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string jsString(std::string_view text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

void appendHtmlEscaped(std::string& out, std::string_view text)
{
    // The apostrophe is not escaped, so an attribute filled from here must stand in double quotes.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
}

std::string pageStylesheet()
{
    // A cell is 9x16 pixels; a font of the system's stands in for the VGA's where HTML draws the
    // cells, the interactive page paints them itself.
    std::string out = platform::colours::cssPaletteRule();
    out +=
        ".screen, .text { font-family: \"Px437 IBM VGA9\", \"DejaVu Sans Mono\", monospace; font-size: 16px;\n"
        "  line-height: 16px; font-kerning: none; font-variant-ligatures: none; white-space: pre; margin: 0; }\n"
        ".screen { position: relative; width: 80ch; height: 400px; overflow: hidden; background: var(--pc-black); }\n"
        ".screen .row { display: block; height: 16px; }\n"
        ".screen span, .text span { color: var(--fg); background: var(--bg); }\n";
    // The classes set the variables --fg and --bg instead of colours, so that the blink animation
    // can turn a run's text to that run's own background. Backgrounds stop at 7 because the PC's
    // attribute byte gives them three bits and uses the fourth for blinking.
    for (std::size_t colour = 0; colour < platform::colours::kPcCss.size(); ++colour) {
        out += ".f" + std::to_string(colour) + " { --fg: " + platform::colours::kPcCss[colour] + "; }\n";
        if (colour < 8)
            out += ".b" + std::to_string(colour) + " { --bg: " + platform::colours::kPcCss[colour] + "; }\n";
    }
    // Blink as on a PC: the text turns to the background and back. Only the blinking runs and the
    // cursor are animated, so a page with nothing blinking has no animation but the cursor's.
    out += ".blink { animation: blink 0.457s step-end infinite; }\n"
           "@keyframes blink { 50% { color: var(--bg); } }\n"
           ".cursor { position: absolute; left: calc(var(--cursor-column) * 1ch);\n"
           "  top: calc(var(--cursor-row) * 16px + 14px); width: 1ch; height: 2px; background: var(--fg);\n"
           "  animation: cursor 0.229s step-end infinite; }\n"
           "@keyframes cursor { 50% { opacity: 0; } }\n"
           "@media (prefers-reduced-motion: reduce) { .blink, .cursor { animation: none; } }\n";
    return out;
}

std::string contentSecurityPolicy(std::string_view style, const PageScripts& scripts, bool siteImages)
{
    // Whatever no later directive allows falls back to default-src 'none'. base-uri and
    // form-action have no such fallback and must be named themselves.
    std::string policy = "default-src 'none'; base-uri 'none'; form-action 'none'";
    if (siteImages)
        policy += "; img-src 'self'";
    policy += "; style-src " + cspSource(style);
    // Without a script-src the fallback blocks all scripts, so a page without any needs no more;
    // webAssembly has no effect then.
    if (scripts.inlineTexts.empty() && scripts.files.empty())
        return policy;
    policy += "; script-src";
    // Only the loader's hash is listed, not the files' own: they run because the loader inserts
    // them.
    if (!scripts.files.empty())
        policy += " 'strict-dynamic' " + cspSource(fileLoader(scripts.files));
    for (const auto& script : scripts.inlineTexts)
        policy += " " + cspSource(script);
    if (scripts.webAssembly)
        policy += " 'wasm-unsafe-eval'";
    return policy;
}

std::string scriptElements(const PageScripts& scripts)
{
    std::string out;
    // The text goes in unescaped and with nothing added, since the hash covers exactly what stands
    // between the tags. It must not contain "</script>".
    for (const auto& script : scripts.inlineTexts)
        out += "<script>" + script + "</script>\n";
    if (!scripts.files.empty())
        out += "<script>" + fileLoader(scripts.files) + "</script>\n";
    return out;
}

std::string pageHead(std::string_view title, std::string_view pageStyle, const PageScripts& scripts)
{
    // The hash must cover the shared rules and the page's own together, so they are joined before
    // the policy is made.
    std::string style = pageStylesheet();
    style += pageStyle;
    return headWithPolicy(title, contentSecurityPolicy(style, scripts), style);
}

std::string headWithPolicy(std::string_view title, std::string_view policy, std::string_view style)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    // The policy is written unescaped into a double-quoted attribute, so it must hold no double
    // quote; cspSource uses single ones. The style is written as it is too, and only the title is
    // escaped.
    out += policy;
    out += "\">\n<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    appendHtmlEscaped(out, title);
    out += "</title>\n<style>";
    out += style;
    out += "</style>\n</head>\n<body>\n";
    return out;
}

std::string cursorRule(const platform::TextScreen& screen)
{
    // The stylesheet works out the place from these: row 3, column 10 puts the cursor 3 * 16 + 14
    // = 62 pixels down and 10ch across, on the last two pixel lines of its cell.
    return "#cursor { --cursor-row: " + std::to_string(screen.cursorRow()) +
           "; --cursor-column: " + std::to_string(screen.cursorColumn()) + "; }\n";
}

std::string screenElement(const platform::TextScreen& screen, std::string_view label)
{
    std::string out = "<div class=\"screen\" id=\"screen\" tabindex=\"0\"";
    if (!label.empty()) {
        out += " role=\"region\" aria-label=\"";
        appendHtmlEscaped(out, label);
        out += "\"";
    }
    out += "><div class=\"rows\" id=\"rows\">";
    // One buffer serves all rows; each pass overwrites every column, so nothing is left from the
    // row before.
    std::array<platform::Cell, platform::TextScreen::kColumns> cells{};
    for (int row = 0; row < platform::TextScreen::kRows; ++row) {
        for (int column = 0; column < platform::TextScreen::kColumns; ++column)
            cells[column] = screen.cell(row, column);
        out += "<div class=\"row\">";
        platform::appendCellSpans(out, cells);
        out += "</div>";
    }
    // The cursor is a sibling of the rows, placed absolutely within the screen element. It takes a
    // foreground class because its bar is painted with --fg.
    out += "</div><div class=\"cursor f" + std::to_string(platform::cursorForeground(screen)) +
           "\" id=\"cursor\" data-row=\"" + std::to_string(screen.cursorRow()) + "\" data-column=\"" +
           std::to_string(screen.cursorColumn()) + "\"></div></div>\n";
    return out;
}

std::string titlePhrase(const Segment& segment)
{
    const auto row = segment.bytesAt(layout::kTitleRow, layout::kScreenColumns);
    // Stops before the second phrase and the NULs that end the row, so that only the first phrase
    // is read.
    const std::size_t end = layout::kScreenColumns - fixed::kTitleTrailingNuls - fixed::kTitleSecondPhrase.size();
    std::string phrase;
    std::string blanks;
    for (std::size_t at = fixed::kTitleLeadingNuls; at < end; ++at) {
        const std::uint8_t byte = row[at];
        // Blanks are held back until another character follows. Those before the phrase are
        // dropped, those after it are never written, and those inside keep their number: NUL, A,
        // two spaces, B, space gives A and B with two spaces between.
        if (byte == ' ' || byte == 0) {
            blanks += ' ';
            continue;
        }
        if (!phrase.empty())
            phrase += blanks;
        blanks.clear();
        cp437::appendUtf8(phrase, cp437::glyphOf(byte));
    }
    return phrase;
}

}  // namespace selfview::app
