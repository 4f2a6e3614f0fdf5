// The index of a site: a card for each document (its first screen at half size, title row, file
// name, folder, size, lines and bookmarks), sorted by name, title, folder or size, filtered by
// folder, a page of cards at a time. index.html holds the first page of the default order, so it
// reads without script and paints at once; the script (assets/index.js) draws the other views from
// the card data (assets/cards.js), both loaded as the site's pages load their scripts, which works
// from file:// too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/html_page.h"
#include "image/segment.h"

namespace selfview::app {

// The most cards a page of the index shows: 200 pictures load quickly and keep the page short.
inline constexpr std::size_t kCardsPerIndexPage = 200;

struct IndexBookmark {
    int key = 0;             // 0..9 for F1..F10
    std::uint16_t line = 0;  // the 0-based line at the top of the window after the jump
    std::string label;       // the start of that line's text
};

struct IndexCard {
    std::string relativePath;  // under the folder read, '/' between folders; valid UTF-8
    std::string files;         // the document's files in the site without their endings: "d/name"
    std::string title;         // the title row's phrase
    std::uint64_t size = 0;    // bytes of the image file
    std::uint32_t lines = 0;
    std::vector<IndexBookmark> bookmarks;
};

// The card of the image `segment`, found at `relativePath`, whose files are `files` + ".html" and
// the others.
IndexCard indexCard(std::string_view relativePath, std::string files, std::uint64_t size, const Segment& segment);

// What another part of the site adds to the index: a section at the top of the page (HTML), the
// scripts it loads (after the index's own), which it writes itself, and its style rules.
struct IndexAdditions {
    std::string topSection;
    std::vector<SiteScript> scripts;
    std::string style;
};

// assets/cards.js, assets/index.js and index.html (last, so that it comes to a reader when its
// scripts are there) for `cards` in any order; `problemCount` files
// that did not load, listed in problems.html.
std::vector<SiteFile> indexFiles(std::vector<IndexCard> cards, std::size_t problemCount,
                                 const IndexAdditions& additions = {});

// The head of a page of the site that is not a document's: a Content-Security-Policy that lets
// it load nothing but the site's own pictures, its own style (the site's rules, then `moreStyle`)
// and `scripts`; the title, and that style.
std::string siteHead(std::string_view title, const PageScripts& scripts = {}, std::string_view moreStyle = {});

// Negative, zero or positive as `a` sorts before, with or after `b` for a reader: letters without
// their case, a run of digits by its value ("disk2" before "disk10").
int compareForReaders(std::string_view a, std::string_view b);

}  // namespace selfview::app
