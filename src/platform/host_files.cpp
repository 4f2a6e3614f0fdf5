#include "platform/host_files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/whole_files.h"

extern char** environ;

namespace selfview::platform {
namespace {

// What DOS gives a program for a device, a folder and any other file (the archive bit).
constexpr std::uint16_t kDeviceAttributes = 0x00;
constexpr std::uint16_t kFolderAttributes = 0x10;
constexpr std::uint16_t kFileAttributes = 0x20;

bool sameDeviceName(std::string_view typed, std::string_view device)
{
    if (typed.size() != device.size())
        return false;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        char c = typed[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != device[i])
            return false;
    }
    return true;
}

DosResult failure(DosError error) { return DosResult{0, error}; }

// More links than this in a row are a loop, as the kernel counts them.
constexpr int kMaxLinks = 40;

// Where a name's symbolic links lead: the file a replacement is renamed over, so that a link
// stays a link and its target gets the new text. A dangling link leads to the file to create.
std::filesystem::path linkTarget(std::filesystem::path path)
{
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error))
            return path;
        const auto next = std::filesystem::read_symlink(path, error);
        if (error)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

// The permissions a newly created file gets from the process's umask, which mkstemp ignores.
mode_t creationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::vector<std::string> splitCommand(std::string_view command)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : command) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(std::exchange(word, {}));
            continue;
        }
        word += c;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

PrinterCommands printerCommandsFromEnvironment()
{
    PrinterCommands commands;
    for (auto [variable, command] :
         {std::pair{"SELFVIEW_LPT1", &commands.lpt1}, std::pair{"SELFVIEW_LPT2", &commands.lpt2}}) {
        const char* value = std::getenv(variable);
        if (value == nullptr)
            continue;
        auto words = splitCommand(value);
        if (!words.empty())
            *command = std::move(words);
    }
    return commands;
}

HostFiles::HostFiles(std::filesystem::path folder, PrinterCommands printers)
    : folder_(std::move(folder)), printers_(std::move(printers))
{
}

HostFiles::~HostFiles()
{
    // A print job that was never closed is dropped, as a program that ends without closing its
    // printer handle prints nothing more.
    for (auto& [handle, file] : open_) {
        if (file.descriptor >= 0)
            ::close(file.descriptor);
        // A file never closed was never finished: its name keeps what it held.
        if (!file.temporary.empty())
            ::unlink(file.temporary.c_str());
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

HostFiles::Device HostFiles::deviceNamed(std::string_view name)
{
    if (!name.empty() && name.back() == ':')
        name.remove_suffix(1);
    if (sameDeviceName(name, "LPT1") || sameDeviceName(name, "PRN"))
        return Device::Printer1;
    if (sameDeviceName(name, "LPT2"))
        return Device::Printer2;
    // CON would be the viewer's own screen, which the next redraw covers at once: nothing is lost
    // by swallowing the bytes, and the terminal is spared a document's control codes.
    if (sameDeviceName(name, "NUL") || sameDeviceName(name, "CON"))
        return Device::Discard;
    // The other DOS devices have nothing behind them here. Refusing them beats leaving a host
    // file called COM1 that the reader never meant to make.
    for (std::string_view missing : {"AUX", "LPT3", "COM1", "COM2", "COM3", "COM4", "CLOCK$"}) {
        if (sameDeviceName(name, missing))
            return Device::Missing;
    }
    return Device::None;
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
    for (DosHandle handle = kFirstHandle; handle < kHandleLimit; ++handle) {
        if (open_.contains(handle))
            continue;
        open_.emplace(handle, std::move(file));
        return DosResult{handle, DosError::None};
    }
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    if (!file.temporary.empty())
        ::unlink(file.temporary.c_str());
    return failure(DosError::TooManyOpenFiles);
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

DosResult HostFiles::createReplacement(std::string_view name, const std::filesystem::path& target,
                                       const struct stat* existing)
{
    std::string temporary = target.string() + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return failure(errorFor(errno, name));
    // The new file takes the old one's place as it was: its owner, when we may give it, and its
    // permissions (set-user and set-group bits aside, which the new owner may not be meant to get).
    if (existing != nullptr)
        (void)::fchown(descriptor, existing->st_uid, existing->st_gid);
    (void)::fchmod(descriptor, existing != nullptr ? existing->st_mode & 0777 : creationMode());
    return addHandle(OpenFile{.descriptor = descriptor, .temporary = temporary, .target = target});
}

DosResult HostFiles::attributes(std::string_view name)
{
    if (deviceNamed(name) != Device::None)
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
    if (auto device = deviceNamed(name); device != Device::None)
        return openDevice(device);
    if (name.empty())
        return failure(DosError::PathNotFound);
    const auto path = pathOf(name);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            return failure(errorFor(errno, name));
        return createReplacement(name, linkTarget(path), nullptr);
    }
    if (isViewedImage(status) || S_ISDIR(status.st_mode))
        return failure(DosError::AccessDenied);
    // A device, a FIFO or a socket is written into as it stands: there is no file to replace.
    if (!S_ISREG(status.st_mode))
        return openPath(name, O_WRONLY);
    // DOS refuses to empty a read-only file; the rename would not ask.
    if (::access(path.c_str(), W_OK) != 0)
        return failure(errorFor(errno, name));
    return createReplacement(name, linkTarget(path), &status);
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
    if (auto device = deviceNamed(name); device != Device::None)
        return openDevice(device);
    return openPath(name, flags);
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

    if (bytes.empty()) {
        // DOS cuts a file off where a write of no bytes happens; a device or pipe has no end to cut.
        struct stat status {};
        if (::fstat(file.descriptor, &status) != 0 || !S_ISREG(status.st_mode))
            return DosResult{0, DosError::None};
        const off_t position = ::lseek(file.descriptor, 0, SEEK_CUR);
        if (position < 0 || ::ftruncate(file.descriptor, position) != 0)
            return failure(errorFor(errno, {}));
        return DosResult{0, DosError::None};
    }

    auto [written, error] = writeAll(file.descriptor, bytes);
    if (error == 0)
        return DosResult{count, DosError::None};
    file.spoiled = true;
    // A full disk is no error to DOS: the write just comes back short.
    if (error == ENOSPC || error == EDQUOT)
        return DosResult{static_cast<std::uint16_t>(written), DosError::None};
    return failure(errorFor(error, {}));
}

DosResult HostFiles::print(const std::vector<std::string>& command, const std::vector<std::uint8_t>& bytes) const
{
    if (command.empty())
        return failure(DosError::GeneralFailure);

    // The job goes through an anonymous file rather than a pipe, so a command that exits without
    // reading cannot stall us or kill us with SIGPIPE.
    const int job = ::memfd_create("selfview-print", MFD_CLOEXEC);
    if (job < 0)
        return failure(DosError::GeneralFailure);
    if (writeAll(job, bytes).error != 0 || ::lseek(job, 0, SEEK_SET) != 0) {
        ::close(job);
        return failure(DosError::GeneralFailure);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, job, STDIN_FILENO);
    // What the command says (lp reports its request id) would land in the middle of the screen.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // The viewer blocks or ignores signals for the terminal's sake; the printer gets the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(job);
    if (spawned != 0)
        return failure(DosError::GeneralFailure);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return failure(DosError::GeneralFailure);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return failure(DosError::GeneralFailure);
    return DosResult{0, DosError::None};
}

DosResult HostFiles::close(DosHandle handle)
{
    auto found = open_.find(handle);
    if (found == open_.end())
        return failure(DosError::InvalidHandle);
    OpenFile file = std::move(found->second);
    open_.erase(found);
    switch (file.device) {
    case Device::Printer1: return print(printers_.lpt1, file.printed);
    case Device::Printer2: return print(printers_.lpt2, file.printed);
    case Device::Discard:
    case Device::Missing: return DosResult{0, DosError::None};
    case Device::None: break;
    }
    if (!file.temporary.empty())
        return finishReplacement(file);
    if (::close(file.descriptor) != 0 && errno != EINTR)
        return failure(errorFor(errno, {}));
    return DosResult{0, DosError::None};
}

DosResult HostFiles::finishReplacement(OpenFile& file)
{
    // A write that came back short leaves the old file (or no file) under the name, not a part
    // of the new one; the close says so, as the write already did.
    int error = file.spoiled ? ENOSPC : 0;
    if (error == 0 && ::fsync(file.descriptor) != 0)
        error = errno;
    if (::close(file.descriptor) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(file.temporary.c_str(), file.target.c_str()) != 0)
        error = errno;
    if (error == 0)
        return DosResult{0, DosError::None};
    ::unlink(file.temporary.c_str());
    return failure(DosError::WriteFault);
}

DosResult HostFiles::remove(std::string_view name)
{
    // A device is never a file to delete, even when the folder holds a file of that name.
    if (deviceNamed(name) != Device::None)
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
