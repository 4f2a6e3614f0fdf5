// The DOS printers on the host: LPT1 (also PRN) and LPT2 print through a command that gets the
// job on its standard input, ended when it hangs, its complaint kept short and made harmless.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// How much of a print command's error output is kept (its last bytes), for the one line that is
// told; the rest is read and dropped as it comes, so a command cannot fill the memory with it.
inline constexpr std::size_t kPrintErrorBytes = 4096;

// Prints `job` on the second printer or the first: nothing when it printed, or one line saying
// why not ("LPT1: the print command 'lp' ended with exit status 1: ..."). `stopRequested`, asked
// while the command runs, ends it at once.
std::optional<std::string> printJob(const PrinterCommands& printers, bool secondPrinter,
                                    std::span<const std::uint8_t> job, const std::function<bool()>& stopRequested);

}  // namespace selfview::platform
