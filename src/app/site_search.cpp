/*
 * Builds a word index over the documents of a site and writes it as scripts that a browser can
 * load piece by piece. addDocument folds and cuts the shown lines into words, notes a document and
 * line for each, and runs a hash over the page names, titles and lines, which version() returns.
 * shards() groups the words by prefix; files() writes a script for each group and one with the
 * table of prefixes, documents and text rules. Documents are numbered in the order they are added,
 * and files() writes differences between neighbouring postings, so that rising order must hold.
 * Add the documents before asking for files() or version().
 */
#include "app/site_search.h"

#include <algorithm>

#include "app/embedded.h"
#include "app/html_page.h"
#include "commands/commands.h"
#include "commands/search.h"
#include "image/cp437.h"
#include "image/text_model.h"

namespace selfview::app {
namespace {

// Letters and digits: ASCII's, and code page 437's accented Latin and Greek letters.
bool isWordByte(std::uint8_t byte)
{
    // The gaps matter as much as the ranges: A6h to DFh hold the box-drawing characters, so a word
    // inside a drawn frame ends at the frame.
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5) || (byte >= 0xE0 && byte <= 0xEB);
}

std::string glyphText(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes)
        out += cp437::glyphUtf8(static_cast<std::uint8_t>(c));
    return out;
}

std::string hexOf(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += kHex[static_cast<std::uint8_t>(c) >> 4];
        out += kHex[static_cast<std::uint8_t>(c) & 15];
    }
    return out;
}

void appendBase36(std::string& out, std::uint32_t number)
{
    // Seven digits hold the largest 32-bit number in base 36. They come lowest first and are
    // written out backwards: 1000 leaves 28 ('s'), then 27 ('r'), and reads "rs".
    char digits[8];
    int count = 0;
    // The test comes last so that zero still writes one digit, "0".
    do {
        digits[count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[number % 36];
        number /= 36;
    } while (number != 0);
    while (count > 0)
        out += digits[--count];
}

// The script line that hands `data` (JSON) to the search under `key`.
std::string takeCall(std::string_view key, std::string_view data)
{
    // The key is quoted and escaped here, but `data` goes in as it stands and must already be
    // valid JSON.
    std::string out = "selfviewSearchTake(";
    appendJsonString(out, key);
    out += ',';
    out += data;
    out += ");\n";
    return out;
}

// What the browser needs to read a query as the index was made: each byte's glyph, the folding
// of Find for every byte, which bytes make words, and the shortest word Find takes.
std::string textRules()
{
    std::string glyphs;
    std::string fold = "[";
    std::string word;
    // Glyphs, fold and word are all built in byte order, so that an entry's place in each is the
    // byte it speaks for. The folding here and in searchWords is the same foldCase; if they
    // parted, a query would miss words that are in the index.
    for (int byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        glyphs += cp437::glyphUtf8(b);
        fold += (byte == 0 ? "" : ",") + std::to_string(commands::foldCase(b));
        word += isWordByte(b) ? '1' : '0';
    }
    std::string out = "\"glyphs\":";
    appendJsonString(out, glyphs);
    out += ",\"fold\":" + fold + "],\"word\":\"" + word + "\",\"shortest\":" + std::to_string(commands::kShortestEntry);
    return out;
}

}  // namespace

std::string shownLineBytes(const Segment& segment, std::uint16_t line)
{
    std::string out;
    // Markup of other kinds adds nothing, not even a space, so a word that such markup interrupts
    // is still found whole.
    forEachMarkup(LineReader(segment, LineTable(segment).lineStart(line), LineEnd::CarriageReturnOrLineFeed),
                  [&out](const Markup& markup) {
                      if (markup.kind == Markup::Kind::Shown)
                          out += static_cast<char>(markup.value);
                  });
    return out;
}

// Words come back folded, in the order of the line and with repeats; addDocument drops the
// repeats.
std::vector<std::string> searchWords(std::string_view shownBytes)
{
    std::vector<std::string> words;
    std::string word;
    const auto endWord = [&] {
        if (word.size() >= commands::kShortestEntry)
            words.push_back(word);
        // Cleared for words that are too short as well, or their letters would run into the next
        // word.
        word.clear();
    };
    for (const char c : shownBytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (isWordByte(byte))
            word += static_cast<char>(commands::foldCase(byte));
        else
            endWord();
    }
    // A word that reaches the end of the line has no byte after it to close it.
    endWord();
    return words;
}

// A prefix may hold bytes that no file name should, hence the hex: "ab" gives "w6162.js", and the
// empty prefix gives "w.js".
std::string shardFileName(std::string_view prefix) { return "w" + hexOf(prefix) + ".js"; }

SearchText searchTextOf(std::string title, const Segment& segment)
{
    SearchText text{std::move(title), {}};
    const std::uint16_t lineCount = LineTable(segment).textLineCount();
    text.lines.reserve(lineCount);
    // Blank lines are kept as empty strings, so a line's place in the list is its line number.
    for (std::uint16_t line = 0; line < lineCount; ++line)
        text.lines.push_back(shownLineBytes(segment, line));
    return text;
}

void SearchIndex::addDocument(std::string page, std::string title, const Segment& segment)
{
    addDocument(std::move(page), searchTextOf(std::move(title), segment));
}

void SearchIndex::addDocument(std::string page, SearchText text)
{
    // The number is the document's coming place in documents_, so it has to be taken before the
    // push_back below.
    const auto document = static_cast<std::uint32_t>(documents_.size());
    const auto hash = [this](std::string_view text) {
        for (const char c : text)
            version_ = (version_ ^ static_cast<std::uint8_t>(c)) * 0x100000001b3;  // FNV-1a's prime
        version_ = (version_ ^ 0xFF) * 0x100000001b3;  // where one text ends: no byte of UTF-8 is FFh
    };
    // Page and title are hashed before the push_back moves them away. The order of documents
    // counts too: the same ones added in another order give another version.
    hash(page);
    hash(text.title);
    documents_.push_back({std::move(page), std::move(text.title), static_cast<std::uint32_t>(text.lines.size())});
    for (std::uint32_t line = 0; line < text.lines.size(); ++line) {
        const std::string& shown = text.lines[line];
        hash(shown);
        for (auto& word : searchWords(shown)) {
            // The first use of a word makes an empty list. Documents and lines only rise, so a
            // repeat can only equal the last posting, and looking at back() is enough.
            auto& list = postings_[std::move(word)];
            // A word twice on a line is one posting.
            if (list.empty() || list.back().document != document || list.back().line != line)
                list.push_back({document, line});
        }
    }
}

// The words in byte order, cut into runs that share a prefix: a run with more postings than a
// shard holds is split by the byte after its prefix, the words that are the prefix itself kept
// in a shard of their own.
std::vector<SearchIndex::Shard> SearchIndex::shards() const
{
    using Entry = const std::pair<const std::string, std::vector<Posting>>*;
    // These point at the entries of postings_, as do the shards returned, so use the shards before
    // another document is added.
    std::vector<Entry> words;
    for (const auto& entry : postings_)
        words.push_back(&entry);
    std::ranges::sort(words, [](Entry a, Entry b) { return a->first < b->first; });
    std::vector<Shard> out;
    // Handles words[begin, end), which must share their first `depth` bytes. The lambda takes
    // itself as `self` because it can't call itself by name.
    const auto split = [&](auto& self, std::size_t begin, std::size_t end, std::size_t depth) -> void {
        if (begin == end)
            return;
        std::size_t total = 0;
        for (std::size_t k = begin; k < end; ++k)
            total += words[k]->second.size();
        const std::string prefix = words[begin]->first.substr(0, depth);
        // A single word can't be divided, so it gets a shard however many postings it has; this
        // also ends the recursion.
        if (total <= kShardPostings || end - begin == 1) {
            out.push_back({prefix,
                           {words.begin() + static_cast<std::ptrdiff_t>(begin),
                            words.begin() + static_cast<std::ptrdiff_t>(end)}});
            return;
        }
        // In byte order the word that is the prefix itself comes first.
        if (words[begin]->first.size() == depth) {
            out.push_back({prefix, {words[begin]}});
            // Words are unique, so the others in the run are longer than `depth`, and reading the
            // byte at `depth` below stays inside them. With too many postings, "ab", "aba", "abb"
            // and "abba" at depth 2 become "ab" alone, then runs for "aba" and for "abb" with
            // "abba".
            ++begin;
        }
        while (begin < end) {
            const char next = words[begin]->first[depth];
            std::size_t stop = begin;
            while (stop < end && words[stop]->first[depth] == next)
                ++stop;
            self(self, begin, stop, depth + 1);
            begin = stop;
        }
    };
    // Starts with all words under the empty prefix: a small index stays one shard, and an empty
    // one gives none.
    split(split, 0, words.size(), 0);
    return out;
}

std::vector<std::string> SearchIndex::shardPrefixes() const
{
    std::vector<std::string> prefixes;
    for (const auto& shard : shards())
        prefixes.push_back(shard.prefix);
    return prefixes;
}

std::map<std::string, std::string> SearchIndex::files() const
{
    std::map<std::string, std::string> out;
    const std::string folder = std::string(kSearchFolder) + "/";
    const auto allShards = shards();
    std::string table = "{" + textRules() + ",\"shards\":[";
    for (std::size_t k = 0; k < allShards.size(); ++k) {
        const auto& shard = allShards[k];
        table += (k == 0 ? "\"" : ",\"") + hexOf(shard.prefix) + "\"";
        // Each word's lines as "document:line,line;document:line", in base 36, each document
        // counted on from the one before and each line from the line before in its document.
        std::string data = "{";
        for (const auto* word : shard.words) {
            // `data` begins as "{", so a size above 1 means that a word is already written.
            if (data.size() > 1)
                data += ',';
            // The key is the word's glyphs in UTF-8, not its code page bytes, since the script is
            // text.
            appendJsonString(data, glyphText(word->first));
            data += ":\"";
            std::uint32_t document = 0;
            std::uint32_t line = 0;
            bool first = true;
            for (const auto& posting : word->second) {
                if (first || posting.document != document) {
                    if (!first)
                        data += ';';
                    appendBase36(data, posting.document - (first ? 0 : document));
                    data += ':';
                    // Written in full, because lines are counted afresh in each document.
                    appendBase36(data, posting.line);
                } else {
                    data += ',';
                    appendBase36(data, posting.line - line);
                }
                first = false;
                document = posting.document;
                line = posting.line;
            }
            data += '"';
        }
        data += '}';
        const std::string name = shardFileName(shard.prefix);
        // Cuts off ".js", so the data arrives under its file's name: "w6162.js" hands over
        // "w6162".
        out[folder + name] = takeCall(name.substr(0, name.size() - 3), data);
    }
    table += "],\"documents\":[";
    // A document's place in this array is the number the postings use, so the order of documents_
    // must be kept.
    for (std::size_t k = 0; k < documents_.size(); ++k) {
        table += k == 0 ? "[" : ",[";
        appendJsonString(table, documents_[k].page);
        table += ',';
        appendJsonString(table, documents_[k].title);
        table += ',' + std::to_string(documents_[k].lines) + ']';
    }
    table += "]}";
    out[std::string(kSearchDocumentsName)] = takeCall("documents", table);
    // A copy, not a reference: the PageScripts it comes from is gone at the end of this statement.
    const auto script = searchScripts().files.front();
    out[script.url] = std::string(script.text);
    return out;
}

std::string SearchIndex::version() const
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    // Goes from the top four bits down to the lowest, which gives 16 digits with leading zeros
    // kept.
    for (int shift = 60; shift >= 0; shift -= 4)
        out += kHex[version_ >> shift & 15];
    return out;
}

std::string searchLinesScript(std::string_view page, const Segment& segment)
{
    std::string data = "[";
    const std::uint16_t lineCount = LineTable(segment).textLineCount();
    // Blank lines are written as "" so that an element's place in the array stays its line number.
    for (std::uint16_t line = 0; line < lineCount; ++line) {
        if (line > 0)
            data += ",\n";
        appendJsonString(data, glyphText(shownLineBytes(segment, line)));
    }
    data += "]";
    return takeCall("lines:" + std::string(page), data);
}

std::string searchSection(std::string_view version)
{
    // The section starts hidden, so without script no dead search field shows. `version` goes into
    // the attribute unescaped, which suits the hex digits that version() gives.
    return "<section id=\"search\" role=\"search\" data-version=\"" + std::string(version) +
           "\" hidden>\n"
           "<label for=\"search-field\">Search every document</label>\n"
           "<input id=\"search-field\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
           "placeholder=\"words that stand on one line\">\n"
           "<p id=\"search-status\" aria-live=\"polite\"></p>\n"
           "<ol id=\"search-results\"></ol>\n"
           "<button id=\"search-more\" type=\"button\" hidden>More results</button>\n"
           "</section>\n";
}

PageScripts searchScripts()
{
    const auto script = embedded::siteSearchScript();
    return {
        {}, {{std::string(kSearchScriptName), {reinterpret_cast<const char*>(script.data()), script.size()}}}, false};
}

std::string_view searchStyle()
{
    // The selectors use the ids that searchSection writes, so a change of an id there needs one
    // here.
    return "#search { margin: 12px 0; }\n"
           "#search label { display: block; color: var(--pc-white); margin-bottom: 4px; }\n"
           "#search-field { font: inherit; width: min(100%, 480px); box-sizing: border-box; min-height: 44px; "
           "padding: 4px 10px; color: var(--pc-white); background: #222222; border: 1px solid #666666; border-radius: "
           "4px; }\n"
           "#search-results { list-style: none; padding: 0; margin: 8px 0; }\n"
           "#search-results li { background: #111111; border: 1px solid #333333; padding: 4px 10px; margin: 6px 0; "
           "overflow-wrap: anywhere; }\n"
           ".result-title { color: var(--pc-yellow); font-family: \"DejaVu Sans Mono\", monospace; text-decoration: "
           "none; }\n"
           ".result-title, .result-where a { display: inline-block; min-height: 36px; line-height: 36px; }\n"
           ".result-where { color: #777777; font-size: 14px; }\n"
           ".result-line { display: block; font: 16px/20px \"DejaVu Sans Mono\", monospace; white-space: pre-wrap; "
           "color: var(--pc-light-grey); background: var(--pc-black); padding: 2px 6px; margin-bottom: 4px; }\n"
           "#search-results mark { background: var(--pc-brown); color: var(--pc-white); }\n"
           // A finger needs 44 pixels.
           "@media (pointer: coarse) { .result-title, .result-where a { min-height: 44px; line-height: 44px; } }\n";
}

}  // namespace selfview::app
