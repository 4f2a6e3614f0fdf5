// What this copy of selfview says about itself in --version and --help: its version, the commit it
// was built from, and the folder that holds its documents (MANUAL.EXE, DEMO.EXE).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace selfview::app {

// The commit the program was built from ("1a2b3c4d5e6f", with "-modified" when the checkout had
// changes), or empty outside a git checkout. The build writes it into the program alone, so that
// a new commit rebuilds one small file and relinks no test.
std::string_view buildCommit();

// "0.1.0", or "0.1.0 (commit 1a2b3c4d5e6f)".
std::string versionWithCommit(std::string_view commit);

// Where the documents of the program in `programFile` are: installed, the documents folder
// beside its bin folder (../share/doc/selfview); in the build tree, the build's docs folder.
// Nothing when neither holds MANUAL.EXE.
std::optional<std::filesystem::path> documentsFolder(const std::filesystem::path& programFile);

// The running program's own file, as the kernel names it; nothing where it cannot tell.
std::optional<std::filesystem::path> runningProgramFile();

}  // namespace selfview::app
