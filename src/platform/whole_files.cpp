#include "platform/whole_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "image/report_format.h"
#include "platform/safe_write.h"

namespace selfview::platform {
namespace {

Error cannotWrite(const std::string& path, int error)
{
    switch (error) {
    case ELOOP:
        return Error{path + ": cannot write: its symbolic links go round in a loop (or run more than " +
                     std::to_string(kMaxLinks) + " deep); point the link at a file"};
    default: return Error{path + ": cannot write: " + std::strerror(error)};
    }
}

// A file that is there and is not a regular file (a device, a FIFO, a socket, the terminal
// behind /dev/stdout) is written into as it stands: nothing is created, truncated or replaced.
Result<void> writeIntoExisting(const std::string& path, const std::string& shownPath,
                               std::span<const std::uint8_t> bytes)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return cannotWrite(shownPath, errno);
    int error = writeAll(descriptor, bytes).error;
    if (::close(descriptor) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0)
        return cannotWrite(shownPath, error);
    return {};
}

Error refusal(const WritePlan& plan, const std::string& path)
{
    if (plan.readOnly)
        return Error{path + ": cannot write: access denied, the file is read-only; make it writable (chmod u+w) or " +
                     "write to another name"};
    return cannotWrite(path, plan.error);
}

Error cannotStart(const WritePlan& plan, const std::string& shownPath, int error)
{
    const auto folder = std::filesystem::path(plan.path).parent_path();
    std::error_code ignored;
    if (error == ENOENT && !folder.empty() && !std::filesystem::exists(folder, ignored))
        return Error{shownPath + ": cannot write: there is no folder " + folder.string() + "; create it first"};
    return cannotWrite(shownPath, error);
}

Result<WriteNotes> writeFile(const std::string& path, std::span<const std::uint8_t> bytes, bool flushNow)
{
    const WritePlan plan = planWrite(path);
    SafeWriter::Started started;
    switch (plan.kind) {
    case WriteKind::Refused: return refusal(plan, path);
    case WriteKind::WriteInto: {
        if (auto written = writeIntoExisting(plan.path, path, bytes); !written)
            return written.error();
        return WriteNotes{};
    }
    case WriteKind::AppendToOpenFile: {
        // A regular file that someone has open is the shell's redirection: written through it,
        // after whatever went through it before (">> FILE" adds at the end).
        started = SafeWriter::intoHeldFile(plan);
        break;
    }
    case WriteKind::Replace: started = SafeWriter::replace(plan); break;
    }
    if (!started.writer)
        return cannotStart(plan, path, started.error);
    if (!flushNow)
        started.writer->leaveDiskFlushToCaller();
    int error = started.writer->write(bytes).error;
    if (error == 0)
        error = started.writer->finish();
    if (error != 0)
        return cannotWrite(path, error);
    WriteNotes notes;
    if (auto note = hardLinkNote(plan))
        notes.push_back(path + ": " + *note);
    return notes;
}

}  // namespace

Result<WriteNotes> writeOutputs(std::span<const OutputFile> files)
{
    std::vector<WritePlan> plans;
    for (const auto& file : files) {
        WritePlan plan = planWrite(file.path);
        if (plan.kind == WriteKind::Refused)
            return refusal(plan, file.path);
        if (plan.kind != WriteKind::Replace)
            return Error{file.path + ": cannot write: it is a device, a FIFO or a file held open, and several " +
                         "files are written only as files of their own; name a file"};
        plans.push_back(std::move(plan));
    }
    // Each is whole on the disk under its temporary name before any takes its own name.
    std::vector<std::unique_ptr<SafeWriter>> writers;
    for (std::size_t at = 0; at < files.size(); ++at) {
        auto started = SafeWriter::replace(plans[at]);
        if (!started.writer)
            return cannotStart(plans[at], files[at].path, started.error);
        int error = started.writer->write(files[at].bytes).error;
        if (error == 0)
            error = started.writer->flush();
        if (error != 0)
            return cannotWrite(files[at].path, error);
        writers.push_back(std::move(started.writer));
    }
    WriteNotes notes;
    for (std::size_t at = 0; at < files.size(); ++at) {
        if (const int error = writers[at]->finish(); error != 0)
            return cannotWrite(files[at].path, error);
        if (auto note = hardLinkNote(plans[at]))
            notes.push_back(files[at].path + ": " + *note);
    }
    return notes;
}

unsigned newFilePermissions()
{
    // The umask is read only by setting it; two threads at once could each read the other's 0
    // and leave it there, and every file after would be writable by all.
    static std::mutex reading;
    const std::lock_guard guard(reading);
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

std::string shownName(const std::string& path)
{
    return path == "-" ? std::string(kStandardInputName) : report::shownText(path);
}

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
    std::FILE* file = standardInput ? stdin : std::fopen(path.c_str(), "rbe");
    if (file == nullptr)
        return Error{shownName(path) + ": cannot open: " + std::strerror(errno)};
    // One byte past the limit tells a file of exactly the limit from a larger one, and no more is
    // read: /dev/zero ends here as quickly as a file that is too large.
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    // At a terminal, one Ctrl-D ends the input: reading on after it would wait for another.
    while (bytes.size() <= limitBytes && std::feof(file) == 0 &&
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

Result<WriteNotes> writeOutput(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path != "-")
        return writeFile(path, bytes, true);
    if (const auto outcome = writeAll(STDOUT_FILENO, bytes); outcome.error != 0)
        return Error{"standard output: cannot write: " + std::string(std::strerror(outcome.error))};
    return WriteNotes{};
}

Result<WriteNotes> writeOutput(const std::string& path, std::string_view text)
{
    return writeOutput(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<WriteNotes> writeOutputFlushedLater(const std::string& path, std::span<const std::uint8_t> bytes)
{
    return writeFile(path, bytes, false);
}

}  // namespace selfview::platform
