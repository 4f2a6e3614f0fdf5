#include "platform/whole_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace selfview::platform {
namespace {

Error cannotWrite(const std::string& path, int error)
{
    return Error{path + ": cannot write: " + std::strerror(error)};
}

// Where a write to `path` lands: the path itself, or the file a chain of symbolic links leads to,
// so that replacing it keeps the links. A link of /proc (/dev/stdout leads to one) names a file
// someone has open rather than a path.
struct FinalPath {
    std::string path;
    bool openFile = false;
};

bool inProc(const std::filesystem::path& link)
{
    std::error_code error;
    const auto folder = std::filesystem::canonical(link.parent_path().empty() ? "." : link.parent_path(), error);
    return !error && folder.string().starts_with("/proc/");
}

Result<FinalPath> finalPath(const std::string& path)
{
    // As many links as the system follows in a path before it gives up with ELOOP.
    constexpr int kMaxLinks = 40;
    std::filesystem::path current = path;
    for (int link = 0; link < kMaxLinks; ++link) {
        std::error_code error;
        const auto status = std::filesystem::symlink_status(current, error);
        if (error || !std::filesystem::is_symlink(status))
            return FinalPath{current.string()};
        if (inProc(current))
            return FinalPath{current.string(), true};
        const auto target = std::filesystem::read_symlink(current, error);
        if (error)
            return cannotWrite(path, error.value());
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return cannotWrite(path, ELOOP);
}

// A file that is there and is not a regular file (a device, a FIFO, a socket, the terminal
// behind /dev/stdout) is written into as it stands: nothing is created, truncated or replaced.
// `flags` may add O_APPEND.
Result<void> writeIntoExisting(const std::string& path, std::span<const std::uint8_t> bytes, int flags = 0)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | flags);
    if (descriptor < 0)
        return cannotWrite(path, errno);
    int error = writeAll(descriptor, bytes).error;
    if (::close(descriptor) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        return cannotWrite(path, error);
    return {};
}

// A regular file, or none yet, is written beside its final name and renamed over it, so a
// failure never leaves half a file behind; a file that was there keeps its permissions.
Result<void> replaceFile(const std::string& path, const std::string& shownPath, std::span<const std::uint8_t> bytes)
{
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        const int reason = errno;
        const auto folder = std::filesystem::path(path).parent_path();
        std::error_code ignored;
        if (reason == ENOENT && !folder.empty() && !std::filesystem::exists(folder, ignored))
            return Error{shownPath + ": cannot write: there is no folder " + folder.string() + "; create it first"};
        return cannotWrite(shownPath, reason);
    }
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? existing.st_mode & 07777 : newFilePermissions();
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
        return cannotWrite(shownPath, error);
    }
    return {};
}

Result<void> writeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode))
        return writeIntoExisting(path, bytes);
    const auto target = finalPath(path);
    if (!target)
        return target.error();
    // A regular file that someone has open is the shell's redirection: it is added to, after
    // whatever it holds by now ("> FILE" left it empty, ">> FILE" asks for the end).
    if (exists && target->openFile)
        return writeIntoExisting(path, bytes, O_APPEND);
    return replaceFile(target->path, path, bytes);
}

}  // namespace

unsigned newFilePermissions()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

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

Result<std::vector<std::uint8_t>> readFileBytes(const std::string& path, std::size_t limitBytes,
                                                std::string_view tooLarge)
{
    const bool standardInput = path == "-";
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return Error{shownName(path) + ": cannot open: " + std::strerror(errno)};
    // One byte past the limit tells a file of exactly the limit from a larger one, and no more is
    // read: /dev/zero ends here as quickly as a file that is too large.
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    while (bytes.size() <= limitBytes &&
           (got = std::fread(buffer, 1, std::min(sizeof buffer, limitBytes + 1 - bytes.size()), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    if (!standardInput)
        std::fclose(file);
    if (failed)
        return Error{shownName(path) + ": cannot read: " + std::strerror(readError)};
    if (bytes.size() > limitBytes) {
        if (tooLarge.empty())
            return Error{shownName(path) + ": cannot read: it holds more than " + std::to_string(limitBytes) +
                         " bytes"};
        return Error{shownName(path) + ": " + std::string(tooLarge)};
    }
    return bytes;
}

Result<void> writeOutput(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path != "-")
        return writeFile(path, bytes);
    if (const auto outcome = writeAll(STDOUT_FILENO, bytes); outcome.error != 0)
        return Error{"standard output: cannot write: " + std::string(std::strerror(outcome.error))};
    return {};
}

Result<void> writeOutput(const std::string& path, std::string_view text)
{
    return writeOutput(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace selfview::platform
