/*
 * Joins the version text from a build-time macro and finds the documents folder from the program
 * file's own place; what cannot be found comes back as nullopt.
 */
#include "app/about.h"

#include <system_error>

namespace selfview::app {

std::string versionWithCommit(std::string_view commit)
{
    std::string version = SELFVIEW_VERSION;
    if (!commit.empty())
        version += " (commit " + std::string(commit) + ")";
    return version;
}

std::optional<std::filesystem::path> documentsFolder(const std::filesystem::path& programFile)
{
    const auto programFolder = programFile.parent_path();
    // Both relative paths come from the build: the install layout, then the build tree's.
    for (const char* relative : {SELFVIEW_INSTALLED_DOCUMENTS, SELFVIEW_BUILT_DOCUMENTS}) {
        const auto folder = (programFolder / relative).lexically_normal();
        // With an error code, a missing or unreadable path gives false instead of throwing, so the
        // next candidate is tried.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(folder / "MANUAL.EXE", ignored))
            return folder;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> runningProgramFile()
{
    std::error_code failed;
    // The link leads to the executable itself even when it was started through a symbolic link, so
    // documentsFolder can search beside it.
    auto file = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed)
        return std::nullopt;
    return file;
}

}  // namespace selfview::app
