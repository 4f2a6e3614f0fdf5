#include "platform/host_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/whole_files.h"

extern char** environ;

namespace selfview::platform {
namespace {

// What DOS gives a program for a device, a folder and any other file (the archive bit).
constexpr std::uint16_t kDeviceAttributes = 0x00;
constexpr std::uint16_t kFolderAttributes = 0x10;
constexpr std::uint16_t kFileAttributes = 0x20;

DosResult failure(DosError error) { return DosResult{0, error}; }

// The longest time limit SELFVIEW_PRINT_TIMEOUT may set: a day.
constexpr double kLongestPrintSeconds = 86400;
// How often the wait for a print command looks up to see whether a signal asked us to stop.
constexpr std::chrono::milliseconds kPrintPollInterval{20};
// How long an ended print command has after SIGTERM before SIGKILL.
constexpr std::chrono::milliseconds kPrintGrace{1000};
// How much of a print command's error output is read, for the one line that is told.
constexpr std::size_t kPrintErrorBytes = 4096;
constexpr std::size_t kPrintErrorLineLimit = 200;

std::string secondsText(std::chrono::milliseconds duration)
{
    const auto count = duration.count();
    std::string text = std::to_string(count / 1000);
    if (count % 1000 != 0) {
        std::string fraction = std::to_string(1000 + count % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

std::string commandText(const std::vector<std::string>& command)
{
    std::string text;
    for (const auto& word : command)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The first line a print command wrote to its error output, with every control character (C1
// ones in UTF-8 too) made a '?', so nothing it says can steer the terminal.
std::string firstErrorLine(int errors)
{
    std::string bytes(kPrintErrorBytes, '\0');
    const ssize_t got = ::pread(errors, bytes.data(), bytes.size(), 0);
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::string line;
    for (std::size_t at = 0; at < bytes.size() && line.size() < kPrintErrorLineLimit; ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (byte == '\n') {
            if (!line.empty())
                break;
            continue;
        }
        if (byte == 0xC2 && at + 1 < bytes.size() && (static_cast<unsigned char>(bytes[at + 1]) & 0xE0) == 0x80) {
            line += '?';
            ++at;
            continue;
        }
        line += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
    }
    return line;
}

// The wait status of a child that can no longer be waited for.
constexpr int kLostChild = -1;

// Waits for `child` until it ends or `deadline` passes or `stop` says so; its wait status, or
// nothing when it is still running.
std::optional<int> waitForChild(pid_t child, std::chrono::steady_clock::time_point deadline,
                                const std::function<bool()>& stop)
{
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return status;
        if (ended < 0 && errno != EINTR)
            return kLostChild;
        if (std::chrono::steady_clock::now() >= deadline || (stop && stop()))
            return std::nullopt;
        // Interrupted by a signal or not, the next pass looks at the stop check again.
        ::poll(nullptr, 0, static_cast<int>(kPrintPollInterval.count()));
    }
}

// Ends a print command and everything it started: SIGTERM to its process group, and SIGKILL to
// whatever is left after the grace time.
void endChild(pid_t child)
{
    ::kill(-child, SIGTERM);
    if (waitForChild(child, std::chrono::steady_clock::now() + kPrintGrace, {}))
        return;
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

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
    if (const char* value = std::getenv("SELFVIEW_PRINT_TIMEOUT"); value != nullptr) {
        char* end = nullptr;
        const double seconds = std::strtod(value, &end);
        if (end != value && *end == '\0' && std::isfinite(seconds) && seconds > 0 && seconds <= kLongestPrintSeconds)
            commands.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
        else
            commands.problems.push_back("SELFVIEW_PRINT_TIMEOUT: '" + std::string(value) +
                                        "' is not a number of seconds from 0 to 86400; waited " +
                                        secondsText(commands.timeout) + " for each print instead");
    }
    return commands;
}

HostFiles::HostFiles(std::filesystem::path folder, PrinterCommands printers)
    : folder_(std::move(folder)), printers_(std::move(printers)), diagnostics_(printers_.problems)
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
    // Either may be refused (the owner to anyone but root); the file is then the writer's own.
    if (existing != nullptr && ::fchown(descriptor, existing->st_uid, existing->st_gid) != 0)
        errno = 0;
    if (::fchmod(descriptor, existing != nullptr ? existing->st_mode & 0777 : newFilePermissions()) != 0)
        errno = 0;
    return addHandle(OpenFile{.descriptor = descriptor, .temporary = temporary, .target = target});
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
    if (auto device = dosDeviceNamed(name); device != Device::None)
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

DosResult HostFiles::print(Device printer, const std::vector<std::uint8_t>& bytes)
{
    const bool second = printer == Device::Printer2;
    const std::vector<std::string>& command = second ? printers_.lpt2 : printers_.lpt1;
    const std::string device = second ? "LPT2" : "LPT1";
    const std::string variable = second ? "SELFVIEW_LPT2" : "SELFVIEW_LPT1";
    const auto failed = [this, &device](const std::string& what) {
        diagnostics_.push_back(device + ": " + what);
        return failure(DosError::GeneralFailure);
    };
    if (command.empty())
        return failed("there is no print command; " + variable + " names one");
    const std::string shown = "the print command '" + commandText(command) + "'";

    // The job goes through an anonymous file rather than a pipe, so a command that exits without
    // reading cannot stall us or kill us with SIGPIPE; its error output goes to another one.
    const int job = ::memfd_create("selfview-print", MFD_CLOEXEC);
    const int errors = ::memfd_create("selfview-print-errors", MFD_CLOEXEC);
    const auto closeFiles = [job, errors] {
        if (job >= 0)
            ::close(job);
        if (errors >= 0)
            ::close(errors);
    };
    if (job < 0 || errors < 0 || writeAll(job, bytes).error != 0 || ::lseek(job, 0, SEEK_SET) != 0) {
        const std::string reason = std::strerror(errno);
        closeFiles();
        return failed("cannot hand the document to the print command: " + reason);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, job, STDIN_FILENO);
    // What the command says (lp reports its request id) would land in the middle of the screen.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);

    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // The viewer blocks or ignores signals for the terminal's sake; the printer gets the defaults,
    // and a process group of its own, so that ending it ends whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        closeFiles();
        if (spawned == ENOENT)
            return failed(shown + " was not found; " + variable + " names the command that prints (it gets the " +
                          "document on its standard input)");
        return failed("cannot run " + shown + ": " + std::strerror(spawned));
    }

    const auto status = waitForChild(child, std::chrono::steady_clock::now() + printers_.timeout, stopRequested_);
    if (!status) {
        endChild(child);
        closeFiles();
        if (stopRequested_ && stopRequested_())
            return failed(shown + " was ended, as selfview was asked to stop");
        return failed(shown + " did not finish within " + secondsText(printers_.timeout) +
                      " and was ended; SELFVIEW_PRINT_TIMEOUT sets the limit in seconds");
    }
    const std::string said = firstErrorLine(errors);
    closeFiles();
    if (*status == kLostChild)
        return failed("cannot wait for " + shown + " to end: " + std::strerror(ECHILD));
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        return DosResult{0, DosError::None};
    std::string what = WIFEXITED(*status) ? shown + " ended with exit status " + std::to_string(WEXITSTATUS(*status))
                                          : shown + " was ended by signal " + std::to_string(WTERMSIG(*status));
    return failed(said.empty() ? what : what + ": " + said);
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
    case Device::Printer2: return print(file.device, file.printed);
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
