/*
 * Turns the documents of a site into its index: a page of cards, a script holding the card data,
 * and the script that goes with them. indexCard draws one card's facts from a segment, and
 * indexFiles sorts the finished cards once by name, then makes the data and the page from that
 * same order. A card's place in that order is its number, which the data's other sort orders refer
 * to, so cards must not be moved between the two steps. compareForReaders decides the order of
 * names, titles and folders, and siteHead makes the head with its style and policy.
 */
#include "app/site_index.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "app/embedded.h"
#include "app/html_page.h"
#include "image/cp437.h"
#include "image/describe.h"
#include "image/extract.h"
#include "image/fixed_data.h"
#include "image/report_format.h"
#include "image/text_model.h"
#include "platform/pc_colours.h"

namespace selfview::app {
namespace {

// The longest start of a bookmarked line a card shows, in characters.
constexpr std::size_t kBookmarkLabelLength = 32;

// indexFiles uses these names both for the files and for the page's list of scripts, so the two
// cannot drift apart.
const std::string kCardsScript = std::string(kSiteAssetsFolder) + "/cards.js";
const std::string kIndexScript = std::string(kSiteAssetsFolder) + "/index.js";

// A card's picture is the first screen at half its 720x400: on a display of two device pixels to
// the CSS pixel one dot each, elsewhere dots repeated or left out evenly, never blended, as the
// viewer's own page scales its screen. The grid's column is the picture and the card's padding.
constexpr std::string_view kSiteStyle =
    "html { background: var(--pc-black); color: var(--pc-light-grey); }\n"
    "body { font: 16px/22px system-ui, sans-serif; margin: 0 auto; padding: 12px; max-width: 1720px; }\n"
    "a { color: var(--pc-light-cyan); }\n"
    "h1 { color: var(--pc-white); font-size: 24px; line-height: 30px; margin: 0 0 4px; }\n"
    ".summary, .shown { margin: 4px 0; }\n"
    ".controls, .pager { display: flex; flex-wrap: wrap; gap: 8px 16px; align-items: center; margin: 12px 0; }\n"
    ".controls[hidden], .pager[hidden] { display: none; }\n"
    "select, button { font: inherit; color: var(--pc-white); background: #222222; border: 1px solid #666666;\n"
    "  border-radius: 4px; min-height: 44px; padding: 4px 10px; max-width: 100%; }\n"
    "button[aria-pressed=\"true\"] { background: #005555; }\n"
    "button:disabled { opacity: 0.4; }\n"
    "select:focus-visible, button:focus-visible, a:focus-visible { outline: 2px solid var(--pc-light-cyan); "
    "outline-offset: 2px; }\n"
    ".cards { display: grid; grid-template-columns: repeat(auto-fill, min(100%, 382px)); gap: 16px;\n"
    "  padding: 0; margin: 0; list-style: none; }\n"
    ".card { background: #111111; border: 1px solid #333333; padding: 10px; min-width: 0; overflow-wrap: anywhere; }\n"
    ".picture { display: block; line-height: 0; }\n"
    ".picture img { width: 100%; max-width: 360px; height: auto; image-rendering: pixelated; background: "
    "var(--pc-black); }\n"
    ".title { font: 16px/20px \"DejaVu Sans Mono\", monospace; margin: 6px 0 2px; white-space: pre-wrap; }\n"
    ".title a { display: flex; align-items: center; min-height: 36px; color: var(--pc-yellow); text-decoration: none; "
    "}\n"
    ".title a:hover { text-decoration: underline; }\n"
    ".facts { display: grid; grid-template-columns: auto 1fr; gap: 0 12px; margin: 2px 0; font-size: 14px; "
    "line-height: 20px; }\n"
    ".facts dt { color: #777777; }\n"
    ".facts dd { margin: 0; }\n"
    ".bookmarks, .links { display: flex; flex-wrap: wrap; gap: 6px; list-style: none; padding: 0; margin: 8px 0 0; }\n"
    ".bookmarks li { max-width: 100%; }\n"
    ".bookmarks a, .links a { display: block; min-height: 36px; line-height: 36px; padding: 0 10px;\n"
    "  border: 1px solid #2a4a4a; border-radius: 4px; background: #0a1a1a; text-decoration: none;\n"
    "  white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }\n"
    ".bookmarks b { color: var(--pc-white); font-weight: normal; margin-right: 6px; }\n"
    // A finger needs 44 pixels.
    "@media (pointer: coarse) { .bookmarks a, .links a { min-height: 44px; line-height: 44px; }\n"
    "  .title a { min-height: 44px; } }\n"
    ".problems li { margin: 4px 0; }\n";

// Valid UTF-8: each sequence that is not as U+FFFD.
std::string validUtf8(std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        // A failed decoding moves on by one byte, so two stray bytes in a row give two U+FFFD, and
        // a good character after them is still found.
        const auto decoded = cp437::decodeUtf8(text, at);
        if (!decoded) {
            cp437::appendUtf8(out, U'\uFFFD');
            ++at;
            continue;
        }
        out.append(text.substr(at, decoded->length));
        at += decoded->length;
    }
    return out;
}

std::string folderOf(std::string_view relativePath)
{
    // "a/b/c.txt" gives "a/b", and "c.txt" gives "". Applied to its own result it climbs one
    // folder at a time, as foldersOf does.
    const auto slash = relativePath.find_last_of('/');
    return slash == std::string_view::npos ? std::string() : std::string(relativePath.substr(0, slash));
}

std::string fileNameOf(std::string_view relativePath)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    return std::string(relativePath.substr(relativePath.find_last_of('/') + 1));
}

// The first `count` characters of a line, its blanks at both ends left out.
std::string lineStart(std::string_view line, std::size_t count)
{
    const auto first = line.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    line.remove_prefix(first);
    // Cut in characters, not bytes, so that no UTF-8 sequence is split. Blanks dropped from the
    // front do not count towards `count`.
    std::u32string characters = cp437::charactersOf(line);
    if (characters.size() > count)
        characters.resize(count);
    // After the cut, since the cut itself can leave a blank at the end: "Chapter one" cut to 8 is
    // "Chapter ", shown as "Chapter".
    while (!characters.empty() && characters.back() == U' ')
        characters.pop_back();
    return cp437::utf8Of(characters);
}

std::vector<std::string_view> linesOf(std::string_view text)
{
    // The views point into `text`, which must outlive them. A newline at the very end starts no
    // further line: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const auto end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A string of the card data: valid UTF-8, so that the script reads what the page shows.
void appendJsString(std::string& out, std::string_view text) { out += jsString(validUtf8(text)); }

// ASCII alone, whatever the locale, so that the order is the same on each machine.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Folds A to Z and leaves other bytes as they are, the bytes of a UTF-8 sequence among them.
char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The folder "" is the top; what the card shows for it.
std::string shownFolder(const std::string& folder) { return folder.empty() ? "." : folder; }

// A document without a title goes by its file name, so the card's heading link is not left without
// words.
std::string shownTitle(const IndexCard& card)
{
    return card.title.empty() ? fileNameOf(card.relativePath) : card.title;
}

void appendFact(std::string& out, std::string_view term, std::string_view field, std::string_view value)
{
    // Just the value is escaped: `term` and `field` go in as they are, so they must be plain
    // literals, as the callers give.
    out += "<dt>";
    out += term;
    out += "</dt><dd data-field=\"";
    out += field;
    out += "\">";
    appendHtmlEscaped(out, value);
    out += "</dd>";
}

std::string bookmarkHref(const IndexCard& card, const IndexBookmark& bookmark)
{
    return card.files + ".html#line=" + std::to_string(bookmark.line + 1);
}

// One card. The script fills a copy of the template card (the same with empty facts and one
// bookmark) field by field, so the two must keep the same elements in the same order.
void appendCard(std::string& out, const IndexCard& card)
{
    // `card.files` goes into the attributes unescaped, so it must hold nothing that HTML or a URL
    // would need escaped. The picture's link is kept from the keyboard and screen readers, as the
    // title leads to the same page.
    const std::string name = fileNameOf(card.relativePath);
    out += "<li class=\"card\"><a class=\"picture\" href=\"" + card.files +
           ".html\" tabindex=\"-1\" "
           "aria-hidden=\"true\"><img src=\"" +
           card.files +
           ".png\" width=\"360\" height=\"200\" loading=\"lazy\" "
           "alt=\"\"></a><h2 class=\"title\"><a href=\"" +
           card.files + ".html\">";
    appendHtmlEscaped(out, shownTitle(card));
    out += "</a></h2><dl class=\"facts\">";
    appendFact(out, "File", "name", name);
    appendFact(out, "Folder", "folder", shownFolder(folderOf(card.relativePath)));
    appendFact(out, "Size", "size", report::grouped(card.size) + " bytes");
    appendFact(out, "Lines", "lines", report::grouped(card.lines));
    out += "</dl>";
    if (!card.bookmarks.empty()) {
        out += "<ul class=\"bookmarks\" aria-label=\"Bookmarks\">";
        for (const auto& bookmark : card.bookmarks) {
            // The key is counted from 0, so key 0 is shown as F1.
            out +=
                "<li><a href=\"" + bookmarkHref(card, bookmark) + "\"><b>F" + std::to_string(bookmark.key + 1) + "</b>";
            appendHtmlEscaped(out, bookmark.label);
            out += "</a></li>";
        }
        out += "</ul>";
    }
    out += "<p class=\"links\"><a data-link=\"page\" href=\"" + card.files +
           ".html\">View</a><a data-link=\"static\" href=\"" + card.files +
           ".static.html\">Static page</a><a data-link=\"text\" href=\"" + card.files +
           ".txt\">Text</a><a data-link=\"image\" href=\"" + card.files + ".exe\" download=\"";
    // The image lies in the site under the page's name with ".exe"; `download` offers it under the
    // name of the source file.
    appendHtmlEscaped(out, name);
    out += "\">Image</a></p></li>";
}

bool comesBefore(int comparison, const IndexCard& a, const IndexCard& b)
{
    // compareForReaders finds "a1" and "A01" equal, so the plain path breaks the tie and different
    // paths never compare equal.
    return comparison != 0 ? comparison < 0 : a.relativePath < b.relativePath;
}

bool byName(const IndexCard& a, const IndexCard& b)
{
    // The file name leads and the folder comes second, so files of one name in several folders
    // stand side by side.
    int comparison = compareForReaders(fileNameOf(a.relativePath), fileNameOf(b.relativePath));
    if (comparison == 0)
        comparison = compareForReaders(folderOf(a.relativePath), folderOf(b.relativePath));
    return comesBefore(comparison, a, b);
}

// Every folder that holds a document, and every folder above one, the top ("") first.
std::vector<std::string> foldersOf(const std::vector<IndexCard>& cards)
{
    std::set<std::string> folders;
    for (const auto& card : cards) {
        // "a/b/c.txt" adds "a/b", "a" and then "". The empty folder must end the loop, as folderOf
        // of it is "" again.
        for (std::string folder = folderOf(card.relativePath);; folder = folderOf(folder)) {
            folders.insert(folder);
            if (folder.empty())
                break;
        }
    }
    std::vector<std::string> sorted(folders.begin(), folders.end());
    // The set gave byte order, which the stable sort keeps for folders that readers' order finds
    // equal, such as "Notes" and "notes".
    std::ranges::stable_sort(sorted, [](const std::string& a, const std::string& b) {
        return a.empty() != b.empty() ? a.empty() : compareForReaders(a, b) < 0;
    });
    return sorted;
}

// The cards' indexes (in name order) in the order `before` gives, the name order among equals.
template <class Before> std::vector<std::size_t> orderOf(const std::vector<IndexCard>& cards, Before before)
{
    // Starting from 0, 1, 2, ... and sorting stably is what keeps the name order among equals:
    // sizes 30, 10, 30 give 1, 0, 2.
    std::vector<std::size_t> order(cards.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return before(cards[a], cards[b]); });
    return order;
}

void appendNumbers(std::string& out, const std::vector<std::size_t>& numbers)
{
    out += '[';
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        if (k > 0)
            out += ',';
        out += std::to_string(numbers[k]);
    }
    out += ']';
}

// The card data: the folders, every card (files, name, folder number, title as shown, size,
// lines, bookmarks as [key, line, label]) in name order, and the other orders as card numbers.
std::string cardsScript(const std::vector<IndexCard>& cards)
{
    // The cards must come sorted by name already, as a card's number is its place in this vector.
    const auto folders = foldersOf(cards);
    std::map<std::string, std::size_t> folderNumbers;
    for (std::size_t k = 0; k < folders.size(); ++k)
        folderNumbers[folders[k]] = k;

    std::string out = "self.selfviewIndex = {\"pageSize\":" + std::to_string(kCardsPerIndexPage) + ",\n\"folders\":[";
    for (std::size_t k = 0; k < folders.size(); ++k) {
        if (k > 0)
            out += ',';
        appendJsString(out, folders[k]);
    }
    out += "],\n\"cards\":[\n";
    for (std::size_t k = 0; k < cards.size(); ++k) {
        const auto& card = cards[k];
        out += '[';
        appendJsString(out, card.files);
        out += ',';
        appendJsString(out, fileNameOf(card.relativePath));
        // The lookup cannot fail, since foldersOf took in the folder of each card.
        out += ',' + std::to_string(folderNumbers.at(folderOf(card.relativePath))) + ',';
        appendJsString(out, shownTitle(card));
        out += ',' + std::to_string(card.size) + ',' + std::to_string(card.lines) + ",[";
        for (std::size_t b = 0; b < card.bookmarks.size(); ++b) {
            const auto& bookmark = card.bookmarks[b];
            out += (b > 0 ? ",[" : "[") + std::to_string(bookmark.key) + ',' + std::to_string(bookmark.line) + ',';
            appendJsString(out, bookmark.label);
            out += ']';
        }
        // The first bracket closes the bookmarks and the second the card; the last card has no
        // comma after it.
        out += k + 1 < cards.size() ? "]],\n" : "]]\n";
    }

    out += "],\n\"orders\":{\"title\":";
    appendNumbers(out, orderOf(cards, [](const IndexCard& a, const IndexCard& b) {
                      // Cards without a title after those with one.
                      if (a.title.empty() != b.title.empty())
                          return b.title.empty();
                      // Two cards without a title compare equal here and so stay in name order.
                      return compareForReaders(a.title, b.title) < 0;
                  }));
    out += ",\n\"folder\":";
    appendNumbers(out, orderOf(cards, [&](const IndexCard& a, const IndexCard& b) {
                      // Comparing numbers rather than names keeps this order in step with the
                      // folder list, the top folder's cards first.
                      return folderNumbers.at(folderOf(a.relativePath)) < folderNumbers.at(folderOf(b.relativePath));
                  }));
    out += ",\n\"size\":";
    appendNumbers(out, orderOf(cards, [](const IndexCard& a, const IndexCard& b) { return a.size < b.size; }));
    out += "}};\n";
    return out;
}

std::string countOf(std::size_t count, std::string_view one, std::string_view many)
{
    // A count of 1 takes the singular and 0 the plural: "0 documents".
    return report::grouped(count) + " " + std::string(count == 1 ? one : many);
}

// One of the two bars that turn the pages: before the cards and after them.
constexpr std::string_view kPager =
    "<nav class=\"pager\" aria-label=\"Pages\" hidden><button type=\"button\" data-step=\"-1\">Previous</button>"
    "<label>Page <select data-page></select> of <span data-pages>1</span></label>"
    "<button type=\"button\" data-step=\"1\">Next</button></nav>\n";

std::string indexPage(const std::vector<IndexCard>& cards, std::size_t problemCount, const IndexAdditions& additions,
                      const PageScripts& scripts)
{
    std::string out = siteHead("Documents", scripts, additions.style);
    out += "<header><h1>Documents</h1><p class=\"summary\">" + countOf(cards.size(), "document", "documents");
    if (problemCount > 0)
        out += "; <a href=\"problems.html\">" + countOf(problemCount, "file", "files") + " not loaded</a>";
    out += "</p></header>\n";
    // Put in as it stands, so whoever fills the additions must give finished HTML.
    out += additions.topSection;
    // The controls start hidden, as they do nothing without script. The style has a rule for
    // [hidden], because its own display: flex would otherwise show them all the same.
    out += "<div class=\"controls\" id=\"controls\" hidden><label>Sort by <select id=\"sort\">"
           "<option value=\"name\">Name</option><option value=\"title\">Title</option>"
           "<option value=\"folder\">Folder</option><option value=\"size\">Size</option></select></label>"
           "<button type=\"button\" id=\"reverse\" aria-pressed=\"false\">Reverse</button>"
           "<label>Folder <select id=\"folder\"><option value=\"*\">All folders</option></select></label></div>\n";
    // The page itself holds just the first cards in name order. If a page took 50, then 120 cards
    // would read "1–50 of 120, by name", while 30 would read "30 documents, by name".
    const std::size_t shown = std::min(cards.size(), kCardsPerIndexPage);
    out += "<p class=\"shown\" id=\"shown\" aria-live=\"polite\">";
    if (cards.empty())
        out += "No document loaded.";
    else if (shown == cards.size())
        out += countOf(cards.size(), "document", "documents") + ", by name";
    else
        out += "1\xE2\x80\x93" + report::grouped(shown) + " of " + report::grouped(cards.size()) + ", by name";
    out += "</p>\n";
    // Said only where cards are missing from the page; with one page of them a reader without
    // script sees the whole list.
    if (shown < cards.size())
        out += "<noscript><p>The other pages, the sorting and the folders need script, which this browser does not run "
               "here.</p></noscript>\n";
    out += kPager;
    out += "<ul class=\"cards\" id=\"cards\">\n";
    for (std::size_t k = 0; k < shown; ++k) {
        appendCard(out, cards[k]);
        out += '\n';
    }
    out += "</ul>\n";
    out += kPager;
    IndexCard blank;
    // One empty bookmark makes appendCard write the bookmark list, which it leaves out for a card
    // that has none.
    blank.bookmarks.emplace_back();
    out += "<template id=\"card-template\">";
    // The blank card's links and picture lead nowhere, but the contents of a template are inert,
    // so the browser fetches nothing for them.
    appendCard(out, blank);
    out += "</template>\n";
    // Placed after the controls, the cards and the template, so that these stand in the page
    // before the scripts are named.
    out += scriptElements(scripts);
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace

IndexCard indexCard(std::string_view relativePath, std::string files, std::uint64_t size, const Segment& segment)
{
    IndexCard card;
    // Made valid at the start, so that sorting, the page and the card data work from the same
    // text.
    card.relativePath = validUtf8(relativePath);
    card.files = std::move(files);
    card.title = titlePhrase(segment);
    card.size = size;
    card.lines = LineTable(segment).textLineCount();
    const auto lines = bookmarkLines(segment);
    // Without a bookmark the card is complete, and the extraction of the whole text is saved.
    if (std::ranges::none_of(lines, [](const auto& line) { return line.has_value(); }))
        return card;
    // The label is the line of the digit's first marker, which the jump from the top finds.
    const std::string text = extractText(segment, TextFormat::Plain);
    // These are views into `text`, so `text` must stay alive and unchanged to the end of the loop.
    const auto textLines = linesOf(text);
    const auto markers = findBookmarks(segment);
    // `key` numbers both `lines` and the table of digits. A key without a line is passed over, so
    // a card's bookmarks may run F1, F3.
    for (int key = 0; key < static_cast<int>(lines.size()); ++key) {
        if (!lines[key])
            continue;
        const auto digit = static_cast<std::uint8_t>(fixed::kBookmarkDigits[static_cast<std::size_t>(key)]);
        // Finds the first marker with this digit. If there is none, the bookmark's own line gives
        // the label; a line past the end of the text gives an empty one, and the bookmark stays.
        const auto marker = std::ranges::find(markers, digit, &Bookmark::digit);
        const std::size_t markerLine = marker == markers.end() ? *lines[key] : marker->line;
        const std::string_view line = markerLine < textLines.size() ? textLines[markerLine] : std::string_view();
        // The link goes to the bookmark's line, while the label can come from another line, that
        // of the marker.
        card.bookmarks.push_back({key, *lines[key], lineStart(line, kBookmarkLabelLength)});
    }
    return card;
}

std::vector<SiteFile> indexFiles(std::vector<IndexCard> cards, std::size_t problemCount,
                                 const IndexAdditions& additions)
{
    // Sorted once, in this function's own copy, before anything is made from the cards: the card
    // numbers in the data and the cards on the page both rest on this order.
    std::ranges::sort(cards, byName);
    std::vector<SiteFile> files;
    files.push_back({kCardsScript, cardsScript(cards)});
    const auto script = embedded::siteIndexScript();
    files.push_back({kIndexScript, std::string(reinterpret_cast<const char*>(script.data()), script.size())});
    PageScripts scripts;
    // The page is given the same names and contents that are returned as files. The card data
    // comes first, then the index script, then the additions' scripts.
    for (const auto& file : files)
        scripts.files.push_back({file.name, file.contents});
    scripts.files.insert(scripts.files.end(), additions.scripts.begin(), additions.scripts.end());
    // Made last, since its head and its script elements need the complete list of scripts.
    files.push_back({"index.html", indexPage(cards, problemCount, additions, scripts)});
    return files;
}

std::string siteHead(std::string_view title, const PageScripts& scripts, std::string_view moreStyle)
{
    // The policy and the head must get this very same text, so anything added to the style has to
    // be joined in here. `moreStyle` comes last, so that its rules win over equal ones before it.
    const std::string style = platform::colours::cssPaletteRule() + std::string(kSiteStyle) + std::string(moreStyle);
    return headWithPolicy(title, contentSecurityPolicy(style, scripts, true), style);
}

int compareForReaders(std::string_view a, std::string_view b)
{
    // Gives a number below, equal to or above 0, of which only the sign counts. Two different
    // texts can give 0, so a caller that needs a fixed order must break ties itself.
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Two runs of digits are compared as numbers. Leading zeros are skipped, so "a007" equals
        // "a7", and a run of zeros alone becomes empty, so "0" equals "00".
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // Without leading zeros the longer run is the larger number: in "file10" and "file9"
            // the runs are 2 and 1 digits long, so "file9" comes first. Nothing is converted, so a
            // run of any length cannot overflow.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            // At equal length the order of the digits as text is that of the numbers: "12" comes
            // before "15".
            if (const int digits = a.substr(i, endA - i).compare(b.substr(j, endB - j)); digits != 0)
                return digits;
            i = endA;
            j = endB;
            continue;
        }
        // Compared as unsigned, so bytes from 0x80 up come after ASCII, also where char is signed.
        // A digit against a letter is compared here too.
        const auto x = static_cast<unsigned char>(folded(a[i]));
        const auto y = static_cast<unsigned char>(folded(b[j]));
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One text has run out with all before it equal, and the shorter comes first: "note" before
    // "note2".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

}  // namespace selfview::app
