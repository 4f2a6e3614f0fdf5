// The DOS file services on the host: names relative to one folder, and the DOS devices a reader
// may type instead of a file name. LPT1, LPT2 and PRN print through a host command; NUL and CON
// swallow what is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace selfview::platform {

// The commands that print for LPT1 (also PRN) and LPT2, as argv: run directly, no shell, the
// printed bytes on their standard input.
struct PrinterCommands {
    std::vector<std::string> lpt1{"lp"};
    std::vector<std::string> lpt2{"lp"};
};

// A command line split on blanks, as SELFVIEW_LPT1 and SELFVIEW_LPT2 give it.
std::vector<std::string> splitCommand(std::string_view command);
// The printer commands from SELFVIEW_LPT1 and SELFVIEW_LPT2, `lp` where they are unset or blank.
PrinterCommands printerCommandsFromEnvironment();

class HostFiles : public DosFiles {
public:
    HostFiles(std::filesystem::path folder, PrinterCommands printers);
    ~HostFiles() override;
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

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
    enum class Device { None, Printer1, Printer2, Discard, Missing };

    struct OpenFile {
        int descriptor = -1;
        Device device = Device::None;
        std::vector<std::uint8_t> printed;
    };

    DosResult openPath(std::string_view name, int flags);
    DosResult openDevice(Device device);
    DosResult addHandle(OpenFile file);
    DosResult print(const std::vector<std::string>& command, const std::vector<std::uint8_t>& bytes) const;
    std::filesystem::path pathOf(std::string_view name) const;
    DosError errorFor(int error, std::string_view name) const;
    static Device deviceNamed(std::string_view name);

    std::filesystem::path folder_;
    PrinterCommands printers_;
    std::map<DosHandle, OpenFile> open_;
};

}  // namespace selfview::platform
