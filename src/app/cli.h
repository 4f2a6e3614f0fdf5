// The selfview command line: what the reader asked for, parsed with CLI11. Only the parser's own
// files (cli*.cpp, cli_parts.h) include CLI11, so that only the program and the command line's
// tests compile it.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <variant>

#include "app/command_line.h"

namespace selfview::app {

// What --version and --help tell of this copy of the program.
struct About {
    std::string version = SELFVIEW_VERSION;  // with the commit, in the program itself
    std::string documentsFolder;             // where MANUAL.EXE and DEMO.EXE are; empty if unknown
};

// Every line of --help fits a terminal this wide.
inline constexpr std::size_t kHelpColumns = 80;

// The parsed command line, or the exit status when there is nothing more to do: --help and
// --version were answered on `out`, a usage error reported on `err`.
std::variant<CommandLine, int> parseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                                                const About& about = {});

}  // namespace selfview::app
