// The DOS file services on the host: names relative to one folder, and the DOS devices a reader
// may type instead of a file name. LPT1, LPT2 and PRN print through a host command; NUL and CON
// swallow what is written, and so does any name that opens a terminal. A created file is written
// beside its name and renamed over it at close, so the name holds the old file or the whole new
// one, never a part.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace selfview::platform {

inline constexpr std::chrono::milliseconds kDefaultPrintTimeout{30'000};

// The commands that print for LPT1 (also PRN) and LPT2, as argv: run directly, no shell, the
// printed bytes on their standard input. One that has not ended after `timeout` is ended, and
// the print has failed.
struct PrinterCommands {
    std::vector<std::string> lpt1{"lp"};
    std::vector<std::string> lpt2{"lp"};
    std::chrono::milliseconds timeout = kDefaultPrintTimeout;
    std::vector<std::string> problems{};  // settings that could not be used, in words
};

// A command line split on blanks, as SELFVIEW_LPT1 and SELFVIEW_LPT2 give it.
std::vector<std::string> splitCommand(std::string_view command);
// The printer commands from SELFVIEW_LPT1 and SELFVIEW_LPT2, `lp` where they are unset or blank,
// and the time limit from SELFVIEW_PRINT_TIMEOUT (seconds).
PrinterCommands printerCommandsFromEnvironment();

class HostFiles : public DosFiles {
public:
    HostFiles(std::filesystem::path folder, PrinterCommands printers);
    ~HostFiles() override;
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    // The image being viewed, by its file name ("-" for standard input, empty for the built-in
    // manual): writing onto it is refused, whatever name leads there, as it would replace the
    // image by its own text.
    void setViewedImage(const std::string& path);

    // Asked while a print command runs: whether the viewer has been told to stop (a signal),
    // which ends the command at once.
    void setStopCheck(std::function<bool()> stopRequested) { stopRequested_ = std::move(stopRequested); }

    // What became of print jobs and printer settings, one line each, for standard error once
    // the viewer has ended: the viewer itself only shows DOS's words.
    const std::vector<std::string>& diagnostics() const { return diagnostics_; }

    DosResult attributes(std::string_view name) override;
    DosResult create(std::string_view name) override;
    DosResult open(std::string_view name, std::uint8_t accessMode) override;
    DosResult write(DosHandle handle, std::span<const std::uint8_t> bytes) override;
    DosResult close(DosHandle handle) override;
    DosResult remove(std::string_view name) override;

    // What DOS would give a program: handles 0 to 4 are taken by the standard devices, and a
    // program has 20 in all.
    static constexpr DosHandle kFirstHandle = 5;
    static constexpr DosHandle kHandleLimit = 20;

private:
    using Device = DosDevice;

    struct OpenFile {
        int descriptor = -1;
        Device device = Device::None;
        std::vector<std::uint8_t> printed{};
        // A replacement is written under `temporary` and renamed to `target` at close, unless a
        // write came back short or failed.
        std::filesystem::path temporary{};
        std::filesystem::path target{};
        bool spoiled = false;
    };

    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
    };

    DosResult openPath(std::string_view name, int flags);
    DosResult openDevice(Device device);
    DosResult createReplacement(std::string_view name, const std::filesystem::path& target,
                                const struct stat* existing);
    DosResult addHandle(OpenFile file);
    static DosResult finishReplacement(OpenFile& file);
    bool isViewedImage(const struct stat& status) const;
    DosResult print(Device printer, const std::vector<std::uint8_t>& bytes);
    std::filesystem::path pathOf(std::string_view name) const;
    DosError errorFor(int error, std::string_view name) const;

    std::filesystem::path folder_;
    PrinterCommands printers_;
    std::optional<FileIdentity> viewedImage_;
    std::function<bool()> stopRequested_;
    std::vector<std::string> diagnostics_;
    std::map<DosHandle, OpenFile> open_;
};

}  // namespace selfview::platform
