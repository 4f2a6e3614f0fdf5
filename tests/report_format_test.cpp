/*
 * Checks how warnings that share a message are folded into one line with a count and their places,
 * and how characters and large numbers are spelled in messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/report_format.h"

namespace selfview::report {
namespace {

TEST(ReportFormat, WarningsOfOneKindAreToldOnceWithTheirPlaces)
{
    struct Case {
        const char* what;
        std::vector<std::string> warnings;
        std::vector<std::string> told;
    };
    // A group takes the position of its first warning: the four tildes come before the long line,
    // though three of them follow it. Only the first three places are listed, then an ellipsis.
    const Case cases[] = {
        {"one of each stays",
         {"a.txt:3:1: tilde", "a.txt:4: long", "a.txt: replaced"},
         {"a.txt:3:1: tilde", "a.txt:4: long", "a.txt: replaced"}},
        {"the same at many places",
         {"a.txt:3:1: tilde", "a.txt:9: long", "a.txt:5:2: tilde", "a.txt:7:7: tilde", "a.txt:8:1: tilde"},
         {"a.txt: tilde (4 places: first at 3:1, 5:2, 7:7, ...)", "a.txt:9: long"}},
        {"two places", {"a:b.txt:1:2: x", "a:b.txt:3: x"}, {"a:b.txt: x (2 places: first at 1:2, 3)"}},
        {"one without a place, twice", {"a.txt: replaced", "a.txt: replaced"}, {"a.txt: replaced (2 times)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The source name may itself hold a colon, so the place in "a:b.txt:1:2: x" starts after
        // the whole name, not after the first colon.
        const std::string source = c.warnings.front().starts_with("a:b.txt") ? "a:b.txt" : "a.txt";
        EXPECT_EQ(groupedByMessage(c.warnings, source), c.told);
    }
}

TEST(ReportFormat, OneFormOfACharacter)
{
    EXPECT_EQ(quotedCharacter(U'\u00A9', true), "'\u00A9' U+00A9");
    EXPECT_EQ(quotedCharacter(U'\u0007', false), "U+0007");
    EXPECT_EQ(grouped(1234567), "1,234,567");
}

}  // namespace
}  // namespace selfview::report
