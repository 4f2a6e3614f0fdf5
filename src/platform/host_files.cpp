#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/whole_files.h"

namespace selfview::platform {
namespace {

// What DOS gives a program for a device, a folder and any other file (the archive bit).
constexpr std::uint16_t kDeviceAttributes = 0x00;
constexpr std::uint16_t kFolderAttributes = 0x10;
constexpr std::uint16_t kFileAttributes = 0x20;

DosResult failure(DosError error) { return DosResult{0, error}; }

}  // namespace

HostFiles::HostFiles(std::filesystem::path folder, PrinterCommands printers)
    : folder_(std::move(folder)), printers_(std::move(printers)), diagnostics_(printers_.problems)
{
}

HostFiles::~HostFiles()
{
    // A print job that was never closed is dropped, as a program that ends without closing its
    // printer handle prints nothing more.
    // A file never closed was never finished: its writer leaves the name as it was.
    for (auto& [handle, file] : open_) {
        if (file.descriptor >= 0)
            ::close(file.descriptor);
    }
}

void HostFiles::setViewedImage(const std::string& path)
{
    struct stat status {};
    const int found = path == "-" ? ::fstat(STDIN_FILENO, &status) : ::stat(path.c_str(), &status);
    if (found == 0 && S_ISREG(status.st_mode))
        viewedImage_ = FileIdentity{status.st_dev, status.st_ino};
}

bool HostFiles::isViewedImage(const struct stat& status) const
{
    return viewedImage_ && viewedImage_->device == status.st_dev && viewedImage_->inode == status.st_ino;
}

std::filesystem::path HostFiles::pathOf(std::string_view name) const { return folder_ / std::string(name); }

DosError HostFiles::errorFor(int error, std::string_view name) const
{
    switch (error) {
    case ENOENT: {
        // DOS tells a missing file from a missing folder; the host only says ENOENT.
        auto parent = pathOf(name).parent_path();
        std::error_code ignored;
        if (!parent.empty() && !std::filesystem::is_directory(parent, ignored))
            return DosError::PathNotFound;
        return DosError::FileNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG: return DosError::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return DosError::AccessDenied;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EIO: return DosError::WriteFault;
    default: return DosError::GeneralFailure;
    }
}

DosResult HostFiles::addHandle(OpenFile file)
{
    for (DosHandle handle = kFirstFileHandle; handle < kFileHandleLimit; ++handle) {
        if (open_.contains(handle))
            continue;
        open_.emplace(handle, std::move(file));
        return DosResult{handle, DosError::None};
    }
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    return failure(DosError::TooManyOpenFiles);
}

DosResult HostFiles::addWriter(SafeWriter::Started started, std::string_view name, std::optional<std::string> note)
{
    if (!started.writer)
        return failure(errorFor(started.error, name));
    if (note)
        note = std::string(name) + ": " + *note;
    return addHandle(OpenFile{.writer = std::move(started.writer), .note = std::move(note)});
}

DosError HostFiles::refusal(const WritePlan& plan, std::string_view name)
{
    if (plan.error != ELOOP)
        return errorFor(plan.error, name);
    // The viewer only has DOS's words; what went wrong is told when it has ended.
    const std::string told = std::string(name) + ": not written: its symbolic links go round in a loop (or run more " +
                             "than " + std::to_string(kMaxLinks) + " deep)";
    if (diagnostics_.empty() || diagnostics_.back() != told)
        diagnostics_.push_back(told);
    return DosError::PathNotFound;
}

// Where a write to `name` goes, by the one policy: a regular file is replaced (`create`) or
// written in place (opened), a file held open by a descriptor is added to, and anything else is
// written as it stands.
DosResult HostFiles::openToWrite(std::string_view name, int flags, bool create)
{
    const WritePlan plan = planWrite(pathOf(name).string());
    if (plan.existing && isViewedImage(*plan.existing))
        return failure(DosError::AccessDenied);
    switch (plan.kind) {
    case WriteKind::Refused: return failure(refusal(plan, name));
    case WriteKind::WriteInto: return openPath(name, flags);
    case WriteKind::AppendToOpenFile: return addWriter(SafeWriter::intoHeldFile(plan), name);
    case WriteKind::Replace: break;
    }
    if (create)
        return addWriter(SafeWriter::replace(plan), name, hardLinkNote(plan));
    const int descriptor = ::open(plan.path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return failure(errorFor(errno, name));
    return addWriter(SafeWriter::inPlace(descriptor), name);
}

DosResult HostFiles::openDevice(Device device)
{
    if (device == Device::Missing)
        return failure(DosError::AccessDenied);
    return addHandle(OpenFile{.device = device});
}

DosResult HostFiles::openPath(std::string_view name, int flags)
{
    if (name.empty())
        return failure(DosError::PathNotFound);
    // Not blocking: a FIFO nobody reads would otherwise hold the viewer in the open. Not taking a
    // terminal as the controlling one, should the viewer have none.
    const int descriptor = ::open(pathOf(name).c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0)
        return failure(errorFor(errno, name));
    // Opened for reading too, a FIFO would be its own reader: it would swallow the bytes unseen,
    // or hang the viewer once its buffer is full.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || isViewedImage(status) ||
        (S_ISFIFO(status.st_mode) && (flags & O_ACCMODE) == O_RDWR)) {
        ::close(descriptor);
        return failure(DosError::AccessDenied);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // A terminal is a screen, as CON is: whatever it is called, the stored bytes sent there raw
    // would reach the terminal's own commands (titles, the clipboard) through a document's escapes.
    if (::isatty(descriptor) != 0) {
        ::close(descriptor);
        return openDevice(Device::Discard);
    }
    return addHandle(OpenFile{.descriptor = descriptor});
}

DosResult HostFiles::attributes(std::string_view name)
{
    if (dosDeviceNamed(name) != Device::None)
        return DosResult{kDeviceAttributes, DosError::None};
    if (name.empty())
        return failure(DosError::PathNotFound);
    struct stat status {};
    if (::stat(pathOf(name).c_str(), &status) != 0)
        return failure(errorFor(errno, name));
    return DosResult{S_ISDIR(status.st_mode) ? kFolderAttributes : kFileAttributes, DosError::None};
}

DosResult HostFiles::create(std::string_view name)
{
    if (auto device = dosDeviceNamed(name); device != Device::None)
        return openDevice(device);
    if (name.empty())
        return failure(DosError::PathNotFound);
    return openToWrite(name, O_WRONLY, true);
}

DosResult HostFiles::open(std::string_view name, std::uint8_t accessMode)
{
    int flags = 0;
    switch (accessMode & 0x07) {
    case kOpenRead: flags = O_RDONLY; break;
    case kOpenWrite: flags = O_WRONLY; break;
    case kOpenReadWrite: flags = O_RDWR; break;
    default: return failure(DosError::InvalidAccessCode);
    }
    if (auto device = dosDeviceNamed(name); device != Device::None)
        return openDevice(device);
    if (name.empty())
        return failure(DosError::PathNotFound);
    if (flags == O_RDONLY)
        return openPath(name, flags);
    return openToWrite(name, flags, false);
}

DosResult HostFiles::write(DosHandle handle, std::span<const std::uint8_t> bytes)
{
    auto found = open_.find(handle);
    if (found == open_.end())
        return failure(DosError::InvalidHandle);
    OpenFile& file = found->second;
    const auto count = static_cast<std::uint16_t>(bytes.size());
    switch (file.device) {
    case Device::Printer1:
    case Device::Printer2:
        file.printed.insert(file.printed.end(), bytes.begin(), bytes.end());
        return DosResult{count, DosError::None};
    case Device::Discard:
    case Device::Missing: return DosResult{count, DosError::None};
    case Device::None: break;
    }

    if (file.writer) {
        // DOS cuts a file off where a write of no bytes happens.
        if (bytes.empty()) {
            if (const int error = file.writer->cutHere(); error != 0)
                return failure(errorFor(error, {}));
            return DosResult{0, DosError::None};
        }
        return writeResult(count, file.writer->write(bytes));
    }

    // A device or pipe has no end to cut.
    if (bytes.empty())
        return DosResult{0, DosError::None};
    return writeResult(count, writeAll(file.descriptor, bytes));
}

DosResult HostFiles::writeResult(std::uint16_t count, WriteOutcome outcome) const
{
    if (outcome.error == 0)
        return DosResult{count, DosError::None};
    // A full disk is no error to DOS: the write just comes back short.
    if (outcome.error == ENOSPC || outcome.error == EDQUOT)
        return DosResult{static_cast<std::uint16_t>(outcome.written), DosError::None};
    return failure(errorFor(outcome.error, {}));
}

DosResult HostFiles::close(DosHandle handle)
{
    auto found = open_.find(handle);
    if (found == open_.end())
        return failure(DosError::InvalidHandle);
    OpenFile file = std::move(found->second);
    open_.erase(found);
    switch (file.device) {
    case Device::Printer1:
    case Device::Printer2: {
        const auto problem = printJob(printers_, file.device == Device::Printer2, file.printed, stopRequested_);
        if (!problem)
            return DosResult{0, DosError::None};
        diagnostics_.push_back(*problem);
        return failure(DosError::GeneralFailure);
    }
    case Device::Discard:
    case Device::Missing: return DosResult{0, DosError::None};
    case Device::None: break;
    }
    if (file.writer) {
        // A write that came back short left the old file (or no file) under the name, not a
        // part of the new one; the close says so, as the write already did.
        if (file.writer->finish() != 0)
            return failure(DosError::WriteFault);
        if (file.note)
            diagnostics_.push_back(*file.note);
        return DosResult{0, DosError::None};
    }
    if (::close(file.descriptor) != 0 && errno != EINTR)
        return failure(errorFor(errno, {}));
    return DosResult{0, DosError::None};
}

DosResult HostFiles::remove(std::string_view name)
{
    // A device is never a file to delete, even when the folder holds a file of that name.
    if (dosDeviceNamed(name) != Device::None)
        return failure(DosError::AccessDenied);
    if (name.empty())
        return failure(DosError::PathNotFound);
    const auto path = pathOf(name);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return failure(errorFor(errno, name));
    // Only a plain file is ever deleted: never a device, a FIFO, a link or the image being viewed.
    if (!S_ISREG(status.st_mode) || isViewedImage(status))
        return failure(DosError::AccessDenied);
    if (::unlink(path.c_str()) != 0)
        return failure(errorFor(errno, name));
    return DosResult{0, DosError::None};
}

}  // namespace selfview::platform
