// One document and one key script, run by the host viewer and by the DOS viewer under the
// emulator, with everything either can see recorded the same way: the state at every key wait,
// the DOS file calls made, and the files left behind.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/emulator.h"
#include "faulty_files.h"
#include "platform/dos.h"
#include "platform/key.h"
#include "platform/text_screen.h"

namespace selfview::testing {

// What the reader sees and what the view words say, at one moment.
struct ViewSnapshot {
    std::array<std::uint8_t, platform::kRawScreenBytes> screen{};
    std::uint8_t cursorRow = 0;
    std::uint8_t cursorColumn = 0;
    std::int16_t topLine = 0;
    std::int16_t columnOffset = 0;
    std::uint8_t currentAttribute = 0;
};

ViewSnapshot snapshotOf(const platform::TextScreen& screen, const Segment& segment);

// Files in the folder before the run, and faults laid over the host files, the same for both
// viewers.
struct FileSetup : FileFaults {
    std::map<std::string, std::string> files;  // name -> content
    std::vector<std::string> folders;          // names that are folders, so cannot be files
};

enum class Engine { Host, Dos };

struct EngineRun {
    std::vector<ViewSnapshot> snapshots;
    std::vector<std::string> fileCalls;             // "create NAME", "write 5 1234", ...
    std::map<std::string, std::string> filesAfter;  // the folder's files after the run, print jobs included
    std::vector<std::uint8_t> memoryAfter;          // the segment from 0100h to below the stack, after the run
    std::optional<std::string> failure;             // the emulator's, when it stopped the run
    EmulatorRun dosRun;                             // instruction and stack figures (DOS only)
};

EngineRun runEngine(Engine engine, std::string_view storedText, std::string_view keyScript,
                    const FileSetup& files = {});

// The first thing that differs between the two runs, in words; nothing when they agree.
std::optional<std::string> firstDifference(const EngineRun& host, const EngineRun& dos,
                                           const std::vector<platform::Key>& keys);

}  // namespace selfview::testing
