#include "platform/safe_write.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace selfview::platform {
namespace {

// Whether `link` lies in /proc, where a link names a file someone holds open rather than a path
// ("/path/gone.txt (deleted)" for one that is gone).
bool inProc(const std::filesystem::path& link)
{
    std::error_code error;
    const auto folder = std::filesystem::canonical(link.parent_path().empty() ? "." : link.parent_path(), error);
    return !error && folder.string().starts_with("/proc/");
}

// The descriptor of this process that `path` names (/proc/self/fd/N, or /proc/PID/fd/N with our
// own PID), or nothing.
std::optional<int> ownDescriptorNamed(const std::string& path)
{
    const std::filesystem::path link(path);
    const std::string number = link.filename().string();
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::error_code error;
    const auto folder = std::filesystem::canonical(link.parent_path(), error);
    if (error || folder != std::filesystem::path("/proc/" + std::to_string(::getpid()) + "/fd"))
        return std::nullopt;
    return std::stoi(number);
}

WritePlan refused(int error) { return WritePlan{.kind = WriteKind::Refused, .error = error}; }

// A regular file is written over only where it may be: not by a process the system would refuse,
// and not at all when it has no write bit, which root would otherwise pass.
int readOnlyError(const std::string& path, const struct stat& status)
{
    if ((status.st_mode & 0222) == 0)
        return EACCES;
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

std::string folderOf(const std::string& path)
{
    const auto folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

}  // namespace

WritePlan planWrite(const std::string& name)
{
    std::filesystem::path current = name;
    for (int hop = 0;; ++hop) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno == ENOENT)
                return WritePlan{.kind = WriteKind::Replace, .path = current.string()};
            return refused(errno);
        }
        if (S_ISLNK(status.st_mode)) {
            if (hop == kMaxLinks)
                return refused(ELOOP);
            if (inProc(current)) {
                if (::stat(current.c_str(), &status) != 0)
                    return refused(errno);
                const WriteKind kind = S_ISREG(status.st_mode) ? WriteKind::AppendToOpenFile : WriteKind::WriteInto;
                return WritePlan{.kind = kind, .path = current.string(), .existing = status};
            }
            std::error_code error;
            const auto next = std::filesystem::read_symlink(current, error);
            if (error)
                return refused(error.value());
            current = next.is_absolute() ? next : current.parent_path() / next;
            continue;
        }
        if (S_ISDIR(status.st_mode))
            return refused(EISDIR);
        if (!S_ISREG(status.st_mode))
            return WritePlan{.kind = WriteKind::WriteInto, .path = current.string(), .existing = status};
        if (const int error = readOnlyError(current.string(), status); error != 0)
            return WritePlan{.kind = WriteKind::Refused, .error = error, .readOnly = error == EACCES || error == EPERM};
        return WritePlan{.kind = WriteKind::Replace, .path = current.string(), .existing = status};
    }
}

std::optional<std::string> hardLinkNote(const WritePlan& plan)
{
    if (plan.kind != WriteKind::Replace || !plan.existing || plan.existing->st_nlink < 2)
        return std::nullopt;
    const auto others = plan.existing->st_nlink - 1;
    if (others == 1)
        return "written as a new file; its other name (a hard link) keeps the old contents";
    return "written as a new file; its " + std::to_string(others) + " other names (hard links) keep the old contents";
}

std::string temporaryNameFor(const std::string& target)
{
    constexpr std::string_view kSuffix = ".XXXXXX";
    const std::filesystem::path path(target);
    const long folderLimit = ::pathconf(folderOf(target).c_str(), _PC_NAME_MAX);
    const std::size_t longest = folderLimit > 0 ? static_cast<std::size_t>(folderLimit) : NAME_MAX;
    std::string name = path.filename().string();
    if (name.size() + kSuffix.size() > longest) {
        name.resize(longest > kSuffix.size() ? longest - kSuffix.size() : 0);
        // Not half a UTF-8 character, so the name still reads as text in a listing.
        while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.pop_back();
        if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0)
            name.pop_back();
    }
    return (path.parent_path() / (name + std::string(kSuffix))).string();
}

SafeWriter::Started SafeWriter::replace(const WritePlan& plan)
{
    std::unique_ptr<SafeWriter> writer(new SafeWriter());
    std::string temporary = temporaryNameFor(plan.path);
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        const int reason = errno;
        // A folder that takes no new file (not ours to write, or no inode left) may still let
        // its file be written.
        const bool noNewFile = reason == EACCES || reason == EPERM || reason == ENOSPC || reason == EDQUOT;
        if (!noNewFile || !plan.existing)
            return Started{nullptr, reason};
        const int file = ::open(plan.path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (file < 0)
            return Started{nullptr, reason};
        Started started = inPlace(file);
        if (started.writer)
            started.writer->emptyAtFinish_ = true;
        return started;
    }
    writer->descriptor_ = descriptor;
    writer->temporary_ = temporary;
    writer->target_ = plan.path;
    // The new file takes the old one's place as it was: its owner and group where we may give
    // them (only root may give a file away; a member of the group may give it that group), and its
    // permissions without the set-user and set-group bits, as the new contents were never vetted.
    if (plan.existing) {
        if (::fchown(descriptor, plan.existing->st_uid, plan.existing->st_gid) != 0)
            (void)::fchown(descriptor, static_cast<uid_t>(-1), plan.existing->st_gid);
    }
    const mode_t mode = plan.existing ? plan.existing->st_mode & 01777 : newFilePermissions();
    if (::fchmod(descriptor, mode) != 0)
        return Started{nullptr, errno};
    return Started{std::move(writer), 0};
}

SafeWriter::Started SafeWriter::intoHeldFile(const WritePlan& plan)
{
    int descriptor = -1;
    if (const auto own = ownDescriptorNamed(plan.path)) {
        const int flags = ::fcntl(*own, F_GETFL);
        if (flags < 0)
            return Started{nullptr, errno};
        // A descriptor open only for reading (standard input from a file) is not written through.
        if ((flags & O_ACCMODE) == O_RDONLY)
            return Started{nullptr, EACCES};
        descriptor = ::fcntl(*own, F_DUPFD_CLOEXEC, 0);
    } else {
        descriptor = ::open(plan.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    }
    if (descriptor < 0)
        return Started{nullptr, errno};
    return inPlace(descriptor);
}

SafeWriter::Started SafeWriter::inPlace(int descriptor)
{
    // The descriptor is the writer's from here, closed with it however this ends.
    std::unique_ptr<SafeWriter> writer(new SafeWriter());
    writer->descriptor_ = descriptor;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        return Started{nullptr, error};
    }
    writer->oldSize_ = status.st_size;
    return Started{std::move(writer), 0};
}

SafeWriter::~SafeWriter()
{
    if (!finished_ && !failed())
        fail(ECANCELED);
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void SafeWriter::fail(int error)
{
    failedError_ = error;
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
        return;
    }
    putOldBytesBack();
}

void SafeWriter::saveOldBytes(off_t from, off_t end)
{
    if (oldBytes_.empty())
        oldBytesFrom_ = from;
    const off_t wanted = std::min(end, oldSize_);
    const off_t saved = oldBytesFrom_ + static_cast<off_t>(oldBytes_.size());
    if (!oldBytesReadable_ || wanted <= saved)
        return;
    off_t at = saved;
    oldBytes_.resize(static_cast<std::size_t>(wanted - oldBytesFrom_));
    while (at < wanted) {
        const ssize_t got =
            ::pread(descriptor_, oldBytes_.data() + (at - oldBytesFrom_), static_cast<std::size_t>(wanted - at), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            oldBytesReadable_ = false;
            return;
        }
        at += got;
    }
}

// The room for `count` bytes at `at`, taken before any of them is written, without changing the
// size a reader sees. A file system that cannot reserve leaves it to the old bytes put back.
int SafeWriter::reserve(off_t at, std::size_t count)
{
#ifdef FALLOC_FL_KEEP_SIZE
    if (::fallocate(descriptor_, FALLOC_FL_KEEP_SIZE, at, static_cast<off_t>(count)) == 0)
        return 0;
    if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)
        return errno;
#else
    (void)at;
    (void)count;
#endif
    return 0;
}

void SafeWriter::putOldBytesBack()
{
    if (descriptor_ < 0 || !touched_ || !oldBytesReadable_)
        return;
    std::size_t at = 0;
    while (at < oldBytes_.size()) {
        const ssize_t put =
            ::pwrite(descriptor_, oldBytes_.data() + at, oldBytes_.size() - at, oldBytesFrom_ + static_cast<off_t>(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        at += static_cast<std::size_t>(put);
    }
    // Growing by a byte and back drops whatever a reservation took past the old end.
    if (::ftruncate(descriptor_, oldSize_ + 1) == 0)
        (void)::ftruncate(descriptor_, oldSize_);
}

WriteOutcome SafeWriter::write(std::span<const std::uint8_t> bytes)
{
    if (failed())
        return WriteOutcome{0, failedError_};
    if (temporary_.empty() && !bytes.empty()) {
        const bool appending = (::fcntl(descriptor_, F_GETFL) & O_APPEND) != 0;
        struct stat status {};
        const off_t at = appending ? (::fstat(descriptor_, &status) == 0 ? status.st_size : oldSize_)
                                   : ::lseek(descriptor_, 0, SEEK_CUR);
        if (at < 0) {
            fail(errno);
            return WriteOutcome{0, failedError_};
        }
        touched_ = true;
        // Added at the end, a write covers none of the old bytes.
        if (!appending)
            saveOldBytes(at, at + static_cast<off_t>(bytes.size()));
        if (const int error = reserve(at, bytes.size()); error != 0) {
            fail(error);
            return WriteOutcome{0, error};
        }
    }
    const WriteOutcome outcome = writeAll(descriptor_, bytes);
    if (outcome.error != 0)
        fail(outcome.error);
    return outcome;
}

int SafeWriter::cutHere()
{
    if (failed())
        return failedError_;
    const off_t position = ::lseek(descriptor_, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(descriptor_, position) != 0) {
        const int error = errno;
        fail(error);
        return error;
    }
    // What was cut off cannot be put back; the name holds the new contents from here on.
    oldBytesReadable_ = false;
    return 0;
}

int SafeWriter::flush()
{
    if (failed())
        return failedError_;
    if (flushed_)
        return 0;
    if (emptyAtFinish_ && cutHere() != 0)
        return failedError_;
    if (syncToDisk_ && ::fsync(descriptor_) != 0 && errno != EINVAL && errno != EROFS) {
        fail(errno);
        return failedError_;
    }
    flushed_ = true;
    return 0;
}

int SafeWriter::finish()
{
    if (const int error = flush(); error != 0)
        return error;
    const int descriptor = std::exchange(descriptor_, -1);
    if (::close(descriptor) != 0 && errno != EINTR) {
        fail(errno);
        return failedError_;
    }
    if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail(errno);
        return failedError_;
    }
    temporary_.clear();
    finished_ = true;
    return 0;
}

}  // namespace selfview::platform
