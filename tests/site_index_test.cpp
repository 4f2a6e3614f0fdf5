// The site's index: the order a reader expects, a card's facts and bookmarks, the card data as
// JavaScript that any name survives, and pages of at most 200 cards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/site_index.h"
#include "fixtures.h"

namespace selfview {
namespace {

// The search resumes one character after each match, so overlapping matches are counted too.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Reduces a comparison result to -1, 0 or 1, so the table below fixes only the direction of the
// order, not the magnitude returned.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(SiteIndexOrder, LettersWithoutCaseAndNumbersByValue)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Leading zeros do not count: file007 equals file7, and file7a comes before file07b because
    // the numbers tie and the letter decides. The é pair puts a letter outside ASCII after z.
    const std::vector<Case> cases = {
        {"disk2", "disk10", -1}, {"DISK10", "disk9", 1},    {"Readme", "readme", 0}, {"a", "B", -1},
        {"file007", "file7", 0}, {"file7a", "file07b", -1}, {"", "a", -1},           {"a1", "a", 1},
        {"9", "10", -1},         {"x100y", "x99z", 1},      {"é", "z", 1},           {"a_b", "a-b", 1},
    };
    // Each pair is compared both ways round, since a sort needs swapped arguments to give the
    // opposite sign; equal pairs stay 0.
    for (const auto& [a, b, expected] : cases) {
        EXPECT_EQ(sign(app::compareForReaders(a, b)), expected) << a << " vs " << b;
        EXPECT_EQ(sign(app::compareForReaders(b, a)), -expected) << b << " vs " << a;
    }
}

TEST(SiteIndexCard, HoldsTheFactsAndWhereEachBookmarkLeads)
{
    std::string lines;
    for (int line = 1; line <= 60; ++line)
        lines += line == 5    ? "~#1   Chapter one: where it all begins, and more besides   \r\n"
                 : line == 40 ? "~#2Chapter two\r\n"
                 : line == 58 ? "~#0The end\r\n"
                              : "Line " + std::to_string(line) + "\r\n";
    // The 0x1A byte after the last line break must not count as a sixty-first line.
    const auto segment = testing::documentSegment(lines + "\x1a");
    const auto card = app::indexCard("games/GAME.EXE", "d/game", 12345, *segment);
    EXPECT_EQ(card.relativePath, "games/GAME.EXE");
    EXPECT_EQ(card.files, "d/game");
    EXPECT_EQ(card.size, 12345u);
    EXPECT_EQ(card.lines, 60u);
    // Fatal on a wrong count, because the checks below index into the list.
    ASSERT_EQ(card.bookmarks.size(), 3u);
    EXPECT_EQ(card.bookmarks[0].key, 0);
    EXPECT_EQ(card.bookmarks[0].line, 4);
    // The label loses its leading blanks and stops after 32 characters of text, just before the
    // comma.
    EXPECT_EQ(card.bookmarks[0].label, "Chapter one: where it all begins");
    EXPECT_EQ(card.bookmarks[1].key, 1);
    EXPECT_EQ(card.bookmarks[1].label, "Chapter two");
    EXPECT_EQ(card.bookmarks[2].key, 9);
    EXPECT_EQ(card.bookmarks[2].line, 57);
    EXPECT_EQ(card.bookmarks[2].label, "The end");

    // A file name that is no UTF-8 is shown with U+FFFD, in the page and the data alike.
    EXPECT_EQ(app::indexCard("x/\xff.exe", "d/x", 1, *segment).relativePath, "x/\xef\xbf\xbd.exe");
}

// The size also names the card's files, so size 30 gives d/30; cards within one test need distinct
// sizes to be told apart.
app::IndexCard card(std::string relativePath, std::string title, std::uint64_t size)
{
    app::IndexCard card;
    card.files = "d/" + std::to_string(size);
    card.relativePath = std::move(relativePath);
    card.title = std::move(title);
    card.size = size;
    return card;
}

std::string fileNamed(const std::vector<app::SiteFile>& files, const std::string& name)
{
    for (const auto& file : files) {
        if (file.name == name)
            return file.contents;
    }
    // A helper that returns a value cannot use a fatal assertion, so a missing file is recorded as
    // a failure and the caller goes on with an empty text.
    ADD_FAILURE() << "no " << name;
    return {};
}

TEST(SiteIndexFiles, AnyNameOrTitleIsAStringOfTheCardData)
{
    const auto files = app::indexFiles({card("say \"hi\"\\\t<script>\xff.exe", "caf\xc3\xa9 \xe2\x99\xa5", 1)}, 0);
    const std::string data = fileNamed(files, "assets/cards.js");
    EXPECT_NE(data.find("\"say \\\"hi\\\"\\\\\\u0009\\u003cscript>\xef\xbf\xbd.exe\",0,\"caf\xc3\xa9 \xe2\x99\xa5\""),
              std::string::npos)
        << data;
}

TEST(SiteIndexFiles, SortByNameTitleFolderAndSize)
{
    const auto files = app::indexFiles(
        {
            card("b/Disk10.exe", "Zebra", 5),
            card("disk2.exe", "", 30),
            card("a/deep/disk9.exe", "apple", 10),
            card("b/disk2.exe", "Mango", 20),
        },
        0);
    const std::string data = fileNamed(files, "assets/cards.js");
    // Name order (then folder): disk2 (top), disk2 (b), disk9, Disk10.
    EXPECT_NE(data.find("\"folders\":[\"\",\"a\",\"a/deep\",\"b\"]"), std::string::npos) << data;
    // The third value of a row is an index into the folder list, where "a" has a place although no
    // card lies directly in it, so b is 3. An empty title is replaced by the file name.
    EXPECT_NE(data.find("[\"d/30\",\"disk2.exe\",0,\"disk2.exe\",30,0,[]],\n[\"d/20\",\"disk2.exe\",3,\"Mango\""),
              std::string::npos)
        << data;
    // The orders list row positions in name order: 0 and 1 are the two disk2.exe, 2 is disk9.exe,
    // 3 is Disk10.exe. By title, apple, Mango, Zebra and the untitled card therefore give 2,1,3,0.
    EXPECT_NE(data.find("\"title\":[2,1,3,0]"), std::string::npos) << data;   // untitled last
    EXPECT_NE(data.find("\"folder\":[0,2,1,3]"), std::string::npos) << data;  // top, a/deep, b
    EXPECT_NE(data.find("\"size\":[3,2,1,0]"), std::string::npos) << data;

    // The HTML's cards are the same first view, in the same order.
    const std::string index = fileNamed(files, "index.html");
    const auto first = index.find("d/30.html");
    const auto second = index.find("d/20.html");
    // Both must be found before they are compared, as npos is the largest value and a missing
    // second card would otherwise pass.
    EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second);
    EXPECT_NE(index.find("<dd data-field=\"folder\">.</dd>"), std::string::npos);
}

TEST(SiteIndexFiles, TheHtmlHoldsOnePageOfCardsAndTheDataAll)
{
    std::vector<app::IndexCard> cards;
    // With k as the size, document k links to d/k.html. Numbers sort by value, so the first page
    // ends at 200; in plain text order doc1000-style neighbours such as doc100 would come before
    // doc2.
    for (int k = 1; k <= 450; ++k)
        cards.push_back(card("f/doc" + std::to_string(k) + ".exe", "DOC " + std::to_string(k), k));
    const auto files = app::indexFiles(cards, 3);
    const std::string index = fileNamed(files, "index.html");
    EXPECT_EQ(occurrences(index, "<li class=\"card\">"), app::kCardsPerIndexPage + 1) << "and the template";
    EXPECT_NE(index.find("d/200.html"), std::string::npos);
    EXPECT_EQ(index.find("d/201.html"), std::string::npos);
    // The literal is split because the digits of 200 would otherwise be read as part of the hex
    // escape before them.
    EXPECT_NE(index.find("1\xE2\x80\x93"
                         "200 of 450, by name"),
              std::string::npos);
    EXPECT_NE(index.find("<a href=\"problems.html\">3 files not loaded</a>"), std::string::npos);
    // Each card's row opens with its d/ path, so counting that opening counts the cards.
    EXPECT_EQ(occurrences(fileNamed(files, "assets/cards.js"), "[\"d/"), 450u);
    EXPECT_FALSE(fileNamed(files, "assets/index.js").empty());
}

}  // namespace
}  // namespace selfview
