// The DOS file services on the host: names relative to one folder, and the DOS devices a reader
// may type instead of a file name. LPT1, LPT2 and PRN print through a host command
// (platform/host_printer.h); NUL and CON swallow what is written, and so does any name that opens
// a terminal. A file is written by the one policy of platform/safe_write.h: its name holds the old
// file or the whole new one, never a part.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/host_printer.h"
#include "platform/safe_write.h"

namespace selfview::platform {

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

private:
    using Device = DosDevice;

    struct OpenFile {
        Device device = Device::None;
        std::vector<std::uint8_t> printed{};
        // A regular file; or `descriptor`, a device, FIFO or socket written as it stands.
        std::unique_ptr<SafeWriter> writer{};
        int descriptor = -1;
        // Told once the file is closed whole: what became of its other names.
        std::optional<std::string> note{};
    };

    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
    };

    DosResult openPath(std::string_view name, int flags);
    DosResult openToWrite(std::string_view name, int flags, bool create);
    DosResult openDevice(Device device);
    DosResult addHandle(OpenFile file);
    DosResult addWriter(SafeWriter::Started started, std::string_view name, std::optional<std::string> note = {});
    bool isViewedImage(const struct stat& status) const;
    std::filesystem::path pathOf(std::string_view name) const;
    DosError errorFor(int error, std::string_view name) const;
    // What DOS says of a write of `count` bytes that came to `outcome`.
    DosResult writeResult(std::uint16_t count, WriteOutcome outcome) const;
    DosError refusal(const WritePlan& plan, std::string_view name);

    std::filesystem::path folder_;
    PrinterCommands printers_;
    std::optional<FileIdentity> viewedImage_;
    std::function<bool()> stopRequested_;
    std::vector<std::string> diagnostics_;
    std::map<DosHandle, OpenFile> open_;
};

}  // namespace selfview::platform
