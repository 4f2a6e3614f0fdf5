// A viewer machine for the command tests: the test machine with host files in a fresh temporary
// folder that goes away with it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fixtures.h"
#include "platform/host_files.h"
#include "temporary_folder.h"
#include "viewer_machine.h"

namespace selfview::testing {

// The stored text zone of a segment, as the write command must reproduce it.
inline std::string textZone(const Segment& segment)
{
    const auto length = segment.word(layout::kTextLength);
    const auto bytes = segment.bytesAt(layout::kText, length);
    return {bytes.begin(), bytes.end()};
}

// The folder and its files, made before the machine that uses them.
struct HostFolder {
    explicit HostFolder(platform::PrinterCommands printers) : hostFiles(folder.path(), std::move(printers)) {}
    TemporaryFolder folder;
    platform::HostFiles hostFiles;
};

struct CommandsMachine : HostFolder, ViewerMachine {
    explicit CommandsMachine(std::unique_ptr<Segment> document, std::string_view script = "",
                             platform::PrinterCommands printers = {})
        : HostFolder(std::move(printers)), ViewerMachine(std::move(document), script, hostFiles)
    {
    }
};

// Row 6 while the write command's message waits for its key.
inline std::string notWrittenRow(std::string_view reason)
{
    const std::string message = "  The document was not written: " + std::string(reason) + ". Press a key.";
    return message + std::string(80 - message.size(), ' ');
}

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
