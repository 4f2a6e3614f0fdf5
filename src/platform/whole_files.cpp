#include "platform/whole_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace selfview::platform {
namespace {

// The permissions a newly created file gets from the process's umask, which mkstemp ignores.
mode_t creationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

Result<void> writeFileSafely(const std::string& path, std::span<const std::uint8_t> bytes)
{
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        const int reason = errno;
        const auto folder = std::filesystem::path(path).parent_path();
        std::error_code ignored;
        if (reason == ENOENT && !folder.empty() && !std::filesystem::exists(folder, ignored))
            return Error{path + ": cannot write: there is no folder " + folder.string() + "; create it first"};
        return Error{path + ": cannot write: " + std::strerror(reason)};
    }
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : creationMode();
    int error = writeAll(descriptor, bytes).error;
    if (error == 0 && ::fchmod(descriptor, mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return Error{path + ": cannot write: " + std::strerror(error)};
    }
    return {};
}

}  // namespace

std::string shownName(const std::string& path) { return path == "-" ? std::string(kStandardInputName) : path; }

WriteOutcome writeAll(int descriptor, std::span<const std::uint8_t> bytes)
{
    WriteOutcome outcome;
    while (outcome.written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + outcome.written, bytes.size() - outcome.written);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            outcome.error = errno;
            return outcome;
        }
        outcome.written += static_cast<std::size_t>(result);
    }
    return outcome;
}

Result<std::vector<std::uint8_t>> readFileBytes(const std::string& path)
{
    const bool standardInput = path == "-";
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return Error{shownName(path) + ": cannot open: " + std::strerror(errno)};
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    if (!standardInput)
        std::fclose(file);
    if (failed)
        return Error{shownName(path) + ": cannot read: " + std::strerror(readError)};
    return bytes;
}

Result<void> writeOutput(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path != "-")
        return writeFileSafely(path, bytes);
    if (const auto outcome = writeAll(STDOUT_FILENO, bytes); outcome.error != 0)
        return Error{"standard output: cannot write: " + std::string(std::strerror(outcome.error))};
    return {};
}

Result<void> writeOutput(const std::string& path, std::string_view text)
{
    return writeOutput(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace selfview::platform
