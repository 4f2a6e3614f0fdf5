// The site's search index: words read and folded as the viewer's find reads them, each word's
// lines found in the shard its bytes lead to, and lines kept as the viewer shows them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/site_search.h"
#include "fixtures.h"

namespace selfview {
namespace {

using Postings = std::set<std::pair<std::uint32_t, std::uint32_t>>;  // document, line

// A shard's "document:line,line;document:line" back as postings: base 36, each document counted
// on from the one before, each line from the one before in its document.
Postings decodePostings(const std::string& encoded)
{
    Postings out;
    std::uint32_t document = 0;
    std::size_t at = 0;
    const auto number = [&] {
        std::size_t end = at;
        while (end < encoded.size() && std::isalnum(static_cast<unsigned char>(encoded[end])))
            ++end;
        const auto value = static_cast<std::uint32_t>(std::stoul(encoded.substr(at, end - at), nullptr, 36));
        at = end;
        return value;
    };
    while (at < encoded.size()) {
        document += number();
        ++at;  // ':'
        std::uint32_t line = 0;
        for (;;) {
            line += number();
            out.insert({document, line});
            if (at >= encoded.size() || encoded[at] == ';')
                break;
            ++at;  // ','
        }
        ++at;
    }
    return out;
}

// The words of every shard file, each with its shard's prefix (hex) and its postings.
struct ShardWord {
    std::string shardHex;
    Postings postings;
};
std::map<std::string, ShardWord> shardWords(const std::map<std::string, std::string>& files)
{
    std::map<std::string, ShardWord> words;
    const std::regex shardName("search/w([0-9a-f]*)\\.js");
    for (const auto& [name, contents] : files) {
        std::smatch match;
        if (!std::regex_match(name, match, shardName))
            continue;
        const std::string hex = match[1];
        EXPECT_TRUE(contents.starts_with("selfviewSearchTake(\"w" + hex + "\",{")) << name;
        // "WORD":"postings" pairs; no word holds a quote and no postings do either. (std::regex
        // would recurse once a character on a shard this long.)
        for (std::size_t at = contents.find('{') + 1; contents[at] == '"';) {
            const std::size_t keyEnd = contents.find('"', at + 1);
            const std::size_t valueEnd = contents.find('"', keyEnd + 3);
            const std::string word = contents.substr(at + 1, keyEnd - at - 1);
            EXPECT_FALSE(words.contains(word)) << word << " in two shards";
            words[word] = {hex, decodePostings(contents.substr(keyEnd + 3, valueEnd - keyEnd - 3))};
            at = valueEnd + 1;
            if (contents[at] == ',')
                ++at;
        }
    }
    return words;
}

std::vector<std::string> listedShards(const std::map<std::string, std::string>& files)
{
    const std::string& table = files.at("search/documents.js");
    std::smatch match;
    EXPECT_TRUE(std::regex_search(table, match, std::regex("\"shards\":\\[([^\\]]*)\\]")));
    std::vector<std::string> shards;
    const std::string list = match[1];
    const std::regex item("\"([0-9a-f]*)\"");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it)
        shards.push_back((*it)[1]);
    return shards;
}

std::string hexOf(const std::string& bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[static_cast<unsigned char>(c) & 15];
    }
    return out;
}

TEST(SiteSearchWords, AreFoldedAsFindFoldsAndSplitWhereNoLetterStands)
{
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"Needle, needles-NEEDLE", {"NEEDLE", "NEEDLES", "NEEDLE"}},
        // Words shorter than Find takes are left out.
        {"a I x go", {"GO"}},
        {"80x25 mode_3", {"80X25", "MODE"}},
        // Code page 437's letters are letters, and fold to nothing but themselves, as in Find.
        {"caf\x82 CAF\x90", {"CAF\x82", "CAF\x90"}},
        {"\xE0\xE1 \xCD\xCD\xCD x\xFAy", {"\xE0\xE1"}},
        {"", {}},
    };
    for (const auto& [shown, words] : cases)
        EXPECT_EQ(app::searchWords(shown), words) << shown;
}

TEST(SiteSearchWords, AreReadFromTheLineAsShownWithoutItsMarkup)
{
    const auto segment = testing::documentFromLines({"~1Fneed~~le~#1s ~0Bhere", "second"});
    EXPECT_EQ(app::shownLineBytes(*segment, 0), "need~les here");
    EXPECT_EQ(app::shownLineBytes(*segment, 1), "second");
    // The line file holds the text as the viewer shows it: code page 437 glyphs in UTF-8.
    const auto accented = testing::documentFromLines({"~1Fcaf\x82 \x01"});
    EXPECT_EQ(app::searchLinesScript("page", *accented), "selfviewSearchTake(\"lines:page\",[\"café ☺\"]);\n");
}

TEST(SiteSearchIndex, AWordInThreeDocumentsListsTheThreeWithTheirLines)
{
    const auto first = testing::documentFromLines({"nothing here", "a Needle in the hay"});
    const auto second = testing::documentFromLines({"no such word", "needless to say"});
    const auto third = testing::documentFromLines({"NEEDLE first", "then", "needle and ~0Enee~07dle twice"});
    const auto fourth = testing::documentFromLines({"the last needle"});
    app::SearchIndex index;
    index.addDocument("first", "The \"first\" one", *first);
    index.addDocument("second", "Second", *second);
    index.addDocument("third", "Third", *third);
    index.addDocument("fourth", "Fourth", *fourth);
    const auto files = index.files();

    const auto words = shardWords(files);
    EXPECT_EQ(words.at("NEEDLE").postings, (Postings{{0, 1}, {2, 0}, {2, 2}, {3, 0}}));
    EXPECT_EQ(words.at("NEEDLESS").postings, (Postings{{1, 1}}));
    EXPECT_FALSE(words.contains("A"));

    const std::string& table = files.at("search/documents.js");
    EXPECT_NE(table.find(R"(["first","The \"first\" one",2],["second","Second",2],["third","Third",3])"),
              std::string::npos);
    EXPECT_TRUE(files.contains("search/search.js"));
}

TEST(SiteSearchIndex, SplitsLargeShardsByPrefixAndEveryWordStaysWhereItsBytesLead)
{
    // Every line holds COMMON, W0..W49 in turn, X0..X6 in turn; every fifth line COMMONS too.
    constexpr int kLines = 2000;
    constexpr int kDocuments = 10;
    std::string text;
    for (int line = 0; line < kLines; ++line) {
        text += "common w" + std::to_string(line % 50) + " x" + std::to_string(line % 7);
        text += line % 5 == 0 ? " commons\r\n" : "\r\n";
    }
    text += '\x1A';
    const auto segment = testing::documentSegment(text);
    app::SearchIndex index;
    for (int document = 0; document < kDocuments; ++document)
        index.addDocument("page" + std::to_string(document), "", *segment);
    const auto files = index.files();
    const auto words = shardWords(files);

    const auto shards = listedShards(files);
    EXPECT_GT(shards.size(), 3u);
    std::map<std::string, std::size_t> shardPostings;
    std::map<std::string, std::size_t> shardWordCount;
    for (const auto& [word, found] : words) {
        EXPECT_TRUE(hexOf(word).starts_with(found.shardHex)) << word;
        shardPostings[found.shardHex] += found.postings.size();
        ++shardWordCount[found.shardHex];
    }
    for (const auto& hex : shards) {
        EXPECT_TRUE(files.contains("search/w" + hex + ".js")) << hex;
        EXPECT_TRUE(shardPostings[hex] <= app::kShardPostings || shardWordCount[hex] == 1) << hex;
    }
    EXPECT_EQ(words.size(), 2u + 50u + 7u);
    EXPECT_EQ(words.at("COMMON").postings.size(), std::size_t{kDocuments * kLines});
    EXPECT_EQ(words.at("COMMONS").postings.size(), std::size_t{kDocuments * kLines / 5});
    // COMMON alone is more than a shard holds, so COMMONS has a shard of its own.
    EXPECT_NE(words.at("COMMON").shardHex, words.at("COMMONS").shardHex);

    // A query reads the shards whose prefix leads to its word or goes on from it: for every
    // beginning of a word that a query may be, those include the word's own.
    for (const auto& [word, where] : words) {
        for (std::size_t length = 2; length <= word.size(); ++length) {
            const std::string query = hexOf(word.substr(0, length));
            EXPECT_TRUE(query.starts_with(where.shardHex) || where.shardHex.starts_with(query))
                << word << " for " << word.substr(0, length);
        }
    }
}

}  // namespace
}  // namespace selfview
