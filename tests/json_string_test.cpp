// A string quoted for a page's script or a site's data file: what JSON needs, and what a
// <script> element and older JavaScript need besides.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/html_page.h"

namespace selfview {
namespace {

TEST(JsonString, EscapesWhatJsonAndAScriptElementNeed)
{
    struct Case {
        const char* name;
        std::string_view text;
        std::string_view quoted;
    };
    const Case cases[] = {
        {"empty", "", R"("")"},
        {"plain text and UTF-8 as they are", "caf\xc3\xa9 \xe2\x99\xa5 >", "\"caf\xc3\xa9 \xe2\x99\xa5 >\""},
        {"quote and backslash", R"(say "hi" \o/)", R"("say \"hi\" \\o/")"},
        {"control characters, NUL too", std::string_view("\x00\t\n\x1f", 4), R"("\u0000\u0009\u000a\u001f")"},
        {"no </script> can end the element", "</script>", R"("\u003c/script>")"},
        {"line and paragraph separators", "a\xe2\x80\xa8z\xe2\x80\xa9", R"("a\u2028z\u2029")"},
        {"other characters of the same lead bytes", "\xe2\x80\xa7\xe2\x80\xaa\xe2\x80",
         "\"\xe2\x80\xa7\xe2\x80\xaa\xe2\x80\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::jsString(c.text), c.quoted);
        std::string appended = "x=";
        app::appendJsonString(appended, c.text);
        EXPECT_EQ(appended, "x=" + std::string(c.quoted));
    }
}

}  // namespace
}  // namespace selfview
