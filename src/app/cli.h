// The selfview command line: what the reader asked for, and the tools that need no terminal
// (make, text, info, shot). Viewing itself is left to main, which picks the backend.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <variant>

#include "image/fixed_data.h"
#include "image/image_file.h"
#include "image/result.h"

namespace selfview::app {

enum class Verb { View, Make, Text, Info, Shot };

struct CommandLine {
    Verb verb = Verb::View;
    std::string image;   // View, Text, Info, Shot; empty for the built-in manual
    std::string source;  // Make: the text file
    std::string output = "-";
    std::string title{fixed::kDefaultTitlePhrase};  // an empty one is a title row without a phrase
    std::string encoding = "utf8";
    int tabStop = 8;
    std::string format;  // Text: stored|source|plain; Shot: txt|ansi|html|raw
    std::string keys;    // Shot
};

// Exit statuses: success, a failure, a usage error.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The parsed command line, or the exit status when there is nothing more to do: --help and
// --version were answered on `out`, a usage error reported on `err`.
std::variant<CommandLine, int> parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                                std::ostream& err);

// Runs make, text, info or shot; the exit status.
int runTool(const CommandLine& commandLine, std::ostream& err);

// The image to view: the named file ("-" for standard input) or, without a name, the built-in
// manual (empty in the build stage that makes it). Warnings about the file go to `err`.
Result<LoadedImage> loadImageToView(const CommandLine& commandLine, std::span<const std::uint8_t> builtInManual,
                                    std::ostream& err);

// Where viewing is no use, because standard output is a file or a pipe: the document's text as
// the viewer would show it, whole lines, as a pager would pass it on.
int writePlainText(const LoadedImage& image, std::ostream& err);

// `bytes` to `path`, or to standard output for "-". A file is written beside its final name and
// then renamed over it, so a failure never leaves half a file behind.
Result<void> writeOutput(const std::string& path, std::span<const std::uint8_t> bytes);
Result<void> writeOutput(const std::string& path, std::string_view text);

// One line on `err`, "selfview: " and the message; the failure status.
int reportFailure(const Error& error, std::ostream& err);

}  // namespace selfview::app
