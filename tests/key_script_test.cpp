#include <gtest/gtest.h>

#include "platform/key_script.h"

namespace selfview::platform {
namespace {

struct ScriptCase {
    const char* script;
    std::vector<Key> keys;
};

TEST(KeyScript, ParsesNamesLettersChordsTextAndRepeats)
{
    const ScriptCase cases[] = {
        {"Esc", {{0x01, 0x1B}}},
        {"PgDn Down*3", {{0x51, 0}, {0x50, 0}, {0x50, 0}, {0x50, 0}}},
        {"f F", {{0x21, 'f'}, {0x21, 'F'}}},
        {"Alt+F Ctrl+F Ctrl+C", {{0x21, 0}, {0x21, 0x06}, {0x2E, 0x03}}},
        {"F1 F10 Shift+F1 Alt+1 Alt+0", {{0x3B, 0}, {0x44, 0}, {0x54, 0}, {0x78, 0}, {0x81, 0}}},
        {"\"a B\" Enter", {{0x1E, 'a'}, {0x39, ' '}, {0x30, 'B'}, {0x1C, 0x0D}}},
        {"\"\\\"\"", {{0x28, '"'}}},
        {"\"\xC3\xA9\"", {{0x00, 0x82}}},  // é has no key of its own: Alt+keypad gives 82h
        {"  ", {}},
        {"Down\r\nUp\r", {{0x50, 0}, {0x48, 0}}},  // a script saved with CR LF line ends
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto keys = parseKeyScript(c.script);
        ASSERT_TRUE(keys.ok()) << keys.error().message;
        EXPECT_EQ(*keys, c.keys);
    }
}

TEST(KeyScript, RefusesWhatItCannotType)
{
    // The last two: a character with no code page 437 form, and "/" written as an overlong pair.
    for (const char* script : {"Hyper", "Down*0", "Down*x", "\"open", "Ctrl+F1x", "\"\xE2\x82\xAC\"", "\"\xC0\xAF\""}) {
        SCOPED_TRACE(script);
        auto keys = parseKeyScript(script);
        ASSERT_FALSE(keys.ok());
        EXPECT_NE(keys.error().message.find("key script, at character"), std::string::npos);
    }
}

TEST(KeyScript, RefusesMoreThanAMillionKeys)
{
    std::string script;
    for (int k = 0; k < 10; ++k)
        script += "Down*100000 ";
    ASSERT_TRUE(parseKeyScript(script).ok());
    // The error names the key that would be one too many.
    for (const auto& [tooLong, at] : {std::pair{script + "Up", "121"}, std::pair{script + "\"x\"", "122"}}) {
        auto keys = parseKeyScript(tooLong);
        ASSERT_FALSE(keys.ok());
        EXPECT_EQ(keys.error().message, std::string("key script, at character ") + at +
                                            ": the script holds more than 1000000 keys; split it into shorter runs");
    }
}

}  // namespace
}  // namespace selfview::platform
