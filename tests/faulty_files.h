// File services for tests and the fuzzer: faults laid over another file service, each used once,
// with every call written down; and a folder kept in memory, for runs that must not touch the
// disk. Together they show how the write command takes what DOS tells it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace selfview::testing {

// What goes wrong; each fault affects the first call of its kind only.
struct FileFaults {
    std::optional<platform::DosError> createError{};
    std::optional<platform::DosError> openError{};
    std::optional<std::uint16_t> shortWriteBytes{};  // the first data write stops after this many
    std::optional<platform::DosError> writeError{};
    std::optional<platform::DosError> closeError{};  // after the handle was really closed
    std::optional<platform::DosError> cutError{};    // the write of 0 bytes that cuts a file off
};

// Passes every call on to `files` unless a fault takes it, and writes each one down with its
// answer: "create NAME -> 5", "write 5 1234 -> 1234", "close 5 -> error 05".
class FaultyFiles : public platform::DosFiles {
public:
    FaultyFiles(platform::DosFiles& files, FileFaults faults) : files_(files), faults_(faults) {}

    std::vector<std::string> calls;

    platform::DosResult attributes(std::string_view name) override;
    platform::DosResult create(std::string_view name) override;
    platform::DosResult open(std::string_view name, std::uint8_t accessMode) override;
    platform::DosResult write(platform::DosHandle handle, std::span<const std::uint8_t> bytes) override;
    platform::DosResult close(platform::DosHandle handle) override;
    platform::DosResult remove(std::string_view name) override;

private:
    platform::DosResult record(std::string call, const platform::DosResult& result);

    platform::DosFiles& files_;
    FileFaults faults_;
};

// One folder in memory, names taken as typed. Folders cannot be written; a device takes what is
// written to it and keeps it, and is never created, emptied or deleted.
class MemoryFiles : public platform::DosFiles {
public:
    std::map<std::string, std::string> files;    // name -> content
    std::set<std::string> folders;               // names that are folders
    std::map<std::string, std::string> devices;  // name -> everything sent to it

    // Handles given out and not yet closed.
    std::size_t openHandles() const { return open_.size(); }

    platform::DosResult attributes(std::string_view name) override;
    platform::DosResult create(std::string_view name) override;
    platform::DosResult open(std::string_view name, std::uint8_t accessMode) override;
    platform::DosResult write(platform::DosHandle handle, std::span<const std::uint8_t> bytes) override;
    platform::DosResult close(platform::DosHandle handle) override;
    platform::DosResult remove(std::string_view name) override;

private:
    struct OpenFile {
        std::string name;
        bool device = false;
        std::size_t position = 0;
    };
    platform::DosResult addHandle(OpenFile file);

    std::map<platform::DosHandle, OpenFile> open_;
};

}  // namespace selfview::testing
