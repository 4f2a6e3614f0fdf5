// A viewer machine for the command tests: a document segment, the text screen, a key script and
// host files in a fresh temporary folder that goes away with the machine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.h"
#include "platform/host_files.h"
#include "platform/key_script.h"
#include "platform/machine.h"

namespace selfview::testing {

class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "selfview-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / std::string(name); }

    // The names of what the folder holds.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFileText(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<platform::Key> scriptKeys(std::string_view script)
{
    auto keys = platform::parseKeyScript(script);
    EXPECT_TRUE(keys.ok()) << keys.error().message;
    return keys.ok() ? *keys : std::vector<platform::Key>{};
}

// The stored text zone of a segment, as the write command must reproduce it.
inline std::string textZone(const Segment& segment)
{
    const auto length = segment.word(layout::kTextLength);
    const auto bytes = segment.bytesAt(layout::kText, length);
    return {bytes.begin(), bytes.end()};
}

struct CommandsMachine {
    explicit CommandsMachine(std::unique_ptr<Segment> document, std::string_view script = "",
                             platform::PrinterCommands printers = {})
        : segment(std::move(document)), keyboard(scriptKeys(script)), hostFiles(folder.path(), std::move(printers))
    {
    }

    TemporaryFolder folder;
    std::unique_ptr<Segment> segment;
    platform::TextScreen screen;
    platform::ScriptedKeyboard keyboard;
    platform::HostFiles hostFiles;
    platform::Machine machine{*segment, screen, keyboard, hostFiles};

    DocumentHeader header() { return DocumentHeader(*segment); }
    void setView(std::int16_t topLine, std::int16_t columnOffset)
    {
        header().setTopLine(topLine);
        header().setColumnOffset(columnOffset);
    }
    std::string row(int screenRow) const { return screen.rowBytes(screenRow); }
};

// A document of `count` lines of `width` bytes, each dots and then `Line n`.
inline std::string paddedLines(int count, std::size_t width)
{
    std::string text;
    for (int line = 1; line <= count; ++line) {
        const std::string label = "Line " + std::to_string(line);
        text += std::string(width > label.size() ? width - label.size() : 0, '.') + label + "\r\n";
    }
    return text + '\x1A';
}

}  // namespace selfview::testing
