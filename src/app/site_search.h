// The site's search, which runs in the reader's browser with no server: made at site time, the
// words of every document mapped to the lines they stand on, in shards by the words' first
// bytes so that a query loads only the shards its words lead to. Every file is a script that
// hands its data to selfviewSearchTake(key, data), since a page opened from disk may load
// scripts by <script src> but may not fetch files.
//
// Words are runs of letters and digits (code page 437's letters too) of at least the length the
// viewer's find takes, folded as that find folds. A query finds the lines that hold all of its
// words, each as the start of a word on the line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/html_page.h"
#include "image/segment.h"

namespace selfview::app {

// Where the search's files go in the site, and the names of the files in it.
inline constexpr std::string_view kSearchFolder = "search";
inline constexpr std::string_view kSearchScriptName = "search/search.js";
inline constexpr std::string_view kSearchDocumentsName = "search/documents.js";
// What a document's page file is followed by for its lines, beside its other files in d/.
inline constexpr std::string_view kSearchLinesEnding = ".lines.js";

// One text line as the viewer shows it: its code page 437 bytes with the markup taken out.
std::string shownLineBytes(const Segment& segment, std::uint16_t line);

// The words of shown bytes, each folded as Find folds, in the order they stand, repeats kept.
std::vector<std::string> searchWords(std::string_view shownBytes);

// The file name (within the search folder) of the shard that holds words starting with `prefix`.
std::string shardFileName(std::string_view prefix);

// A shard holds at most this many postings (a word on a line): one that would hold more has its
// words split by their next byte, unless it is one word alone.
inline constexpr std::size_t kShardPostings = 16384;

// What the index takes of a document: its title row's phrase and each text line as shown, read
// while its image is at hand, so that the image need not be kept until the index is made.
struct SearchText {
    std::string title;
    std::vector<std::string> lines;  // shownLineBytes of each
};

SearchText searchTextOf(std::string title, const Segment& segment);

class SearchIndex {
public:
    // The documents in the order added are the numbers the shards use.
    void addDocument(std::string page, SearchText text);
    void addDocument(std::string page, std::string title, const Segment& segment);

    // Every file of the search folder, the script included: name within the site, and contents.
    std::map<std::string, std::string> files() const;

    // A name for the index as made, different wherever a document's text, title or page name
    // differs: what the script asks its files by, so that a browser's cache gives no old shard.
    std::string version() const;

    // The prefixes of the shards, the empty one when every word fits in one.
    std::vector<std::string> shardPrefixes() const;

private:
    struct Posting {
        std::uint32_t document;
        std::uint32_t line;
    };
    struct DocumentEntry {
        std::string page;
        std::string title;
        std::uint32_t lines;
    };
    struct Shard {
        std::string prefix;
        std::vector<const std::pair<const std::string, std::vector<Posting>>*> words;
    };

    std::vector<Shard> shards() const;

    std::vector<DocumentEntry> documents_;
    std::unordered_map<std::string, std::vector<Posting>> postings_;
    std::uint64_t version_ = 0xcbf29ce484222325;  // FNV-1a's offset basis
};

// The script a document's lines are in, d/PAGE.lines.js: each line as UTF-8 text, as shown.
std::string searchLinesScript(std::string_view page, const Segment& segment);

// The index page's search: its field and results list, for the index of `version`.
std::string searchSection(std::string_view version);
// The script the index page runs for it, a file of the site.
PageScripts searchScripts();
// The index page's style rules for it.
std::string_view searchStyle();

}  // namespace selfview::app
