// A viewer machine for tests: a document segment and the in-memory machine around it, with the
// keys of a script. Files are refused unless the test hands in a store of its own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.h"
#include "platform/key_script.h"
#include "platform/memory_machine.h"

namespace selfview::testing {

inline std::vector<platform::Key> scriptKeys(std::string_view script)
{
    auto keys = platform::parseKeyScript(script);
    EXPECT_TRUE(keys.ok()) << keys.error().message;
    return keys.ok() ? *keys : std::vector<platform::Key>{};
}

struct ViewerMachine {
    explicit ViewerMachine(std::unique_ptr<Segment> document, std::string_view script = "")
        : segment(std::move(document)), memory(*segment, scriptKeys(script))
    {
    }
    ViewerMachine(std::unique_ptr<Segment> document, std::string_view script, platform::DosFiles& files)
        : segment(std::move(document)), memory(*segment, scriptKeys(script), files)
    {
    }

    std::unique_ptr<Segment> segment;
    platform::MemoryMachine memory;
    platform::TextScreen& screen = memory.screen;
    platform::MemoryKeyboard& keyboard = memory.keyboard;
    platform::Machine& machine = memory.machine;

    ViewState view() { return ViewState(*segment); }
    void setView(std::int16_t topLine, std::int16_t columnOffset)
    {
        view().setTopLine(topLine);
        view().setColumnOffset(columnOffset);
    }
    // The first `count` characters of a screen row.
    std::string row(int screenRow, std::size_t count = 80) const { return screen.rowBytes(screenRow).substr(0, count); }
};

inline std::string blanks(std::size_t count) { return std::string(count, ' '); }

}  // namespace selfview::testing
