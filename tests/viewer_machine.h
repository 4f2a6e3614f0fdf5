// A whole viewer machine in memory for tests: a document segment, the text screen, a key script
// and a file store that refuses everything (the tests here never write).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "fixtures.h"
#include "platform/key_script.h"
#include "platform/machine.h"
#include "platform/refusing_files.h"

namespace selfview::testing {

inline std::vector<platform::Key> keysOf(std::string_view script)
{
    auto keys = platform::parseKeyScript(script);
    EXPECT_TRUE(keys.ok()) << keys.error().message;
    return keys.ok() ? *keys : std::vector<platform::Key>{};
}

struct ViewerMachine {
    explicit ViewerMachine(std::unique_ptr<Segment> document, std::string_view script = "")
        : segment(std::move(document)), keyboard(keysOf(script))
    {
    }

    std::unique_ptr<Segment> segment;
    platform::TextScreen screen;
    platform::ScriptedKeyboard keyboard;
    platform::RefusingFiles files;
    platform::Machine machine{*segment, screen, keyboard, files};

    DocumentHeader header() { return DocumentHeader(*segment); }
    // The first `count` characters of a screen row.
    std::string row(int screenRow, std::size_t count = 80) const { return screen.rowBytes(screenRow).substr(0, count); }
};

inline std::string blanks(std::size_t count) { return std::string(count, ' '); }

}  // namespace selfview::testing
