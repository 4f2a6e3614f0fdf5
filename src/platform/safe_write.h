// The one way a file is written over, for `-o FILE` and for the write command: what a name leads
// to is decided once (`planWrite`), and a regular file is then written so that its name holds the
// old contents or the whole new ones, never a mix (`SafeWriter`).
//
// The policy:
// - Symbolic links are followed, at most 40 in a row (more is a loop, refused with ELOOP); the
//   file at the end is the one written, and every link stays a link. A link of /proc (where
//   /dev/stdout and /dev/fd/N lead) names a file someone holds open: it is written into, never
//   replaced; a regular file through our own descriptor where it is one, else at its end.
// - A regular file (or none yet) is written under a temporary name in its own folder, flushed to
//   the disk and renamed over the name. The new file keeps the old one's permissions without the
//   set-user and set-group bits, and its owner and group where the process may give them.
// - A regular file that nobody may write (no write bit at all, as DOS's read-only attribute) or
//   that this process may not write is refused with EACCES, for root too.
// - Where no file can be made in the folder (it is not writable, the file is), the file is
//   written in place: the room for each write is reserved first, and the old bytes are kept and
//   put back should a write still fail.
// - A file with other names (hard links) is replaced all the same, so that a failure never
//   leaves a mix; the other names keep the old contents, and the caller says so.
// - A device, a FIFO, a socket or a terminal is written into as it stands.
// Every descriptor is opened close-on-exec, so no print command inherits one.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/whole_files.h"

namespace selfview::platform {

enum class WriteKind {
    Refused,           // `error` says why
    Replace,           // a regular file, or none yet, at `path`
    WriteInto,         // a device, FIFO, socket or terminal at `path`, written as it stands
    AppendToOpenFile,  // a regular file held open by a descriptor that `path` names in /proc
};

struct WritePlan {
    WriteKind kind = WriteKind::Refused;
    int error = 0;
    bool readOnly = false;  // refused as a file that may not be written
    std::string path{};
    // What stands at `path` now; for Replace, nothing when the file is new.
    std::optional<struct stat> existing{};
};

// As many symbolic links in a row as the system follows before it gives up with ELOOP.
inline constexpr int kMaxLinks = 40;

// Where writing to `name` lands, by the policy above.
WritePlan planWrite(const std::string& name);

// What a replacement does to other names of the file: one line for the caller to tell, or nothing.
std::optional<std::string> hardLinkNote(const WritePlan& plan);

// A regular file being written, by the policy above. Destroyed before `finish`, or after a write
// failed, it leaves the name as it was.
class SafeWriter {
public:
    ~SafeWriter();
    SafeWriter(const SafeWriter&) = delete;
    SafeWriter& operator=(const SafeWriter&) = delete;

    struct Started {
        std::unique_ptr<SafeWriter> writer;  // nothing when it could not start
        int error = 0;
    };
    // The file of a Replace plan: beside it under a temporary name, or in place (emptied at the
    // end, as a created file is) when its folder takes no new file.
    static Started replace(const WritePlan& plan);
    // The regular file of an AppendToOpenFile plan: through this process's own descriptor where
    // the name is one (so what is written later through it comes after, as with the shell's
    // redirection), else added to at its end.
    static Started intoHeldFile(const WritePlan& plan);
    // An open regular file written from its start, or at its end with O_APPEND; what lies beyond
    // the new bytes stays unless `cutHere` cuts it off. The writer owns `descriptor` from here,
    // whether it starts or not.
    static Started inPlace(int descriptor);

    // Every byte or the error that stopped them. After a failure nothing more is written and the
    // old contents are back (or were never touched).
    WriteOutcome write(std::span<const std::uint8_t> bytes);
    // Cuts the file off where the writes have reached (DOS's write of no bytes).
    int cutHere();
    // Flushes the new contents to the disk: 0, or why not (the name keeps the old contents).
    int flush();
    // Leaves the flush to the disk to the caller, who writes many files and flushes them all at
    // once at the end (syncfs): the name still holds the old file or the whole new one.
    void leaveDiskFlushToCaller() { syncToDisk_ = false; }
    // Flushes, where that is not done yet, and gives the new contents the name: 0, or why not.
    int finish();
    bool failed() const { return failedError_ != 0; }

private:
    SafeWriter() = default;
    void fail(int error);
    void saveOldBytes(off_t from, off_t end);
    int reserve(off_t at, std::size_t count);
    void putOldBytesBack();

    int descriptor_ = -1;
    int failedError_ = 0;
    bool flushed_ = false;
    bool finished_ = false;
    bool syncToDisk_ = true;
    // Replaced through a rename: the temporary name and the name it goes to.
    std::string temporary_{};
    std::string target_{};
    // Written in place: the old size, the old bytes the writes have covered so far (from where
    // the first one began), and whether they could be read (a write-only descriptor cannot); cut
    // off at the end for a replacement.
    off_t oldSize_ = 0;
    off_t oldBytesFrom_ = 0;
    std::vector<std::uint8_t> oldBytes_{};
    bool oldBytesReadable_ = true;
    bool touched_ = false;  // whether anything was reserved or written yet
    bool emptyAtFinish_ = false;
};

// A temporary name for `target` in its own folder that fits the folder's longest name: the
// target's name, shortened where it must be, and ".XXXXXX" for mkostemp.
std::string temporaryNameFor(const std::string& target);

}  // namespace selfview::platform
