// One policy for writing over a file, whichever way the bytes come: `-o FILE` of the tools and
// the viewer's write command get the same answer for each kind of file that stands at the name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands_machine.h"
#include "faulty_files.h"
#include "image/fixed_data.h"
#include "isolated_dev.h"
#include "platform/host_files.h"
#include "platform/safe_write.h"
#include "platform/whole_files.h"
#include "temporary_folder.h"

namespace selfview::platform {
namespace {

using testing::blanks;
using testing::documentSegment;
using testing::fileText;
using testing::notWrittenRow;
using testing::TemporaryFolder;
using testing::writeFileText;

const std::string kDocument = "~1FTitle~07\r\nThe new text\r\n\x1A";

// Types `name` at the write command's prompt, with `document` stored; row 6 as the command leaves it: the message, or
// blanks when the document was written. A name longer than the entry takes goes through the
// DOS services the command calls, as a program would give it.
std::string writeCommandTo(DosFiles& files, const std::string& name, const std::string& document = kDocument)
{
    if (name.size() > 63) {
        const DosResult created = files.create(name);
        EXPECT_TRUE(created.ok());
        const auto text = std::span(reinterpret_cast<const std::uint8_t*>(kDocument.data()), kDocument.size());
        EXPECT_EQ(files.write(created.value, text).value, kDocument.size());
        EXPECT_TRUE(files.close(created.value).ok());
        return blanks(80);
    }
    testing::ViewerMachine vm(documentSegment(document), "\"" + name + "\" Enter x", files);
    EXPECT_EQ(commands::writeDocument(vm.machine), commands::ResumePoint::FullRedraw);
    return vm.row(6);
}

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

enum class Way { Output, WriteCommand };

// What stands at a name, the way it is written, and what must come of it.
struct PolicyCase {
    const char* what;
    std::function<std::string(const TemporaryFolder&)> setUp;  // the name to write to
    bool written;
    std::string refusal;  // -o's message after "NAME: cannot write: "; the write command says access denied
    std::function<void(const TemporaryFolder&)> check;
};

TEST(SafeWrite, OutputAndTheWriteCommandFollowOnePolicy)
{
    const std::string longName(255, 'n');
    const PolicyCase cases[] = {
        {"a read-only file, refused even to root",
         [](const TemporaryFolder& folder) {
             writeFileText(folder / "locked.txt", "old");
             ::chmod((folder / "locked.txt").c_str(), 0444);
             return "locked.txt";
         },
         false, "access denied, the file is read-only; make it writable (chmod u+w) or write to another name",
         [](const TemporaryFolder& folder) {
             EXPECT_EQ(fileText(folder / "locked.txt"), "old");
             EXPECT_EQ(modeOf(folder / "locked.txt"), 0444u);
         }},
        {"a set-user file loses the bit and keeps the rest",
         [](const TemporaryFolder& folder) {
             writeFileText(folder / "tool", "old");
             ::chmod((folder / "tool").c_str(), 06750);
             return "tool";
         },
         true, "", [](const TemporaryFolder& folder) { EXPECT_EQ(modeOf(folder / "tool"), 0750u); }},
        {"a name as long as the folder allows, new", [&longName](const TemporaryFolder&) { return longName; }, true, "",
         [&longName](const TemporaryFolder& folder) { EXPECT_EQ(fileText(folder / longName).size() > 0, true); }},
        {"a name as long as the folder allows, there before",
         [&longName](const TemporaryFolder& folder) {
             writeFileText(folder / longName, "old");
             return longName;
         },
         true, "", [](const TemporaryFolder&) {}},
        {"links that go round in a loop",
         [](const TemporaryFolder& folder) {
             std::filesystem::create_symlink("loop-b", folder / "loop-a");
             std::filesystem::create_symlink("loop-a", folder / "loop-b");
             return "loop-a";
         },
         false, "its symbolic links go round in a loop (or run more than 40 deep); point the link at a file",
         [](const TemporaryFolder& folder) {
             EXPECT_TRUE(std::filesystem::is_symlink(folder / "loop-a"));
             EXPECT_TRUE(std::filesystem::is_symlink(folder / "loop-b"));
         }},
    };
    for (const Way way : {Way::Output, Way::WriteCommand}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way == Way::Output ? "-o: " : "T: ") + c.what);
            TemporaryFolder folder;
            const std::string name = c.setUp(folder);
            const auto before = folder.entries().size();
            if (way == Way::Output) {
                const auto path = (folder / name).string();
                const auto written = writeOutput(path, std::string_view(kDocument));
                EXPECT_EQ(written.ok(), c.written);
                if (!written.ok()) {
                    EXPECT_EQ(written.error().message, path + ": cannot write: " + c.refusal);
                }
            } else {
                HostFiles files(folder.path(), {});
                const std::string row = writeCommandTo(files, name);
                // A loop cannot be followed to a file: DOS's words for a path that leads nowhere.
                const auto reason =
                    c.refusal.starts_with("its symbolic") ? fixed::kReasonPathNotFound : fixed::kReasonAccessDenied;
                EXPECT_EQ(row, c.written ? blanks(80) : notWrittenRow(reason));
            }
            if (c.written) {
                EXPECT_EQ(fileText(folder / name), kDocument);
            }
            c.check(folder);
            // No temporary file stays behind, written or not.
            EXPECT_EQ(folder.entries().size(), before == 0 ? 1u : before) << "entries: " << folder.entries().size();
        }
    }
}

// As root, writing over another user's file keeps its owner and group, drops a set-user bit, and
// says that the file's other names keep the old contents.
TEST(SafeWrite, AnotherUsersFileKeepsItsOwnerAndItsOtherNamesAreTold)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    constexpr uid_t kOwner = 4321;
    constexpr gid_t kGroup = 4322;
    for (const Way way : {Way::Output, Way::WriteCommand}) {
        SCOPED_TRACE(way == Way::Output ? "-o" : "T");
        TemporaryFolder folder;
        writeFileText(folder / "theirs.exe", "old");
        ASSERT_EQ(::chown((folder / "theirs.exe").c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod((folder / "theirs.exe").c_str(), 04755), 0);
        std::filesystem::create_hard_link(folder / "theirs.exe", folder / "other-name.exe");

        std::vector<std::string> told;
        if (way == Way::Output) {
            const auto written = writeOutput((folder / "theirs.exe").string(), std::string_view(kDocument));
            ASSERT_TRUE(written.ok()) << written.error().message;
            told = *written;
        } else {
            HostFiles files(folder.path(), {});
            EXPECT_EQ(writeCommandTo(files, "theirs.exe"), blanks(80));
            told = files.diagnostics();
        }
        struct stat status {};
        ASSERT_EQ(::stat((folder / "theirs.exe").c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, kOwner);
        EXPECT_EQ(status.st_gid, kGroup);
        EXPECT_EQ(status.st_mode & 07777, 0755u);
        EXPECT_EQ(fileText(folder / "theirs.exe"), kDocument);
        EXPECT_EQ(fileText(folder / "other-name.exe"), "old");
        const std::string shown = way == Way::Output ? (folder / "theirs.exe").string() : "theirs.exe";
        EXPECT_EQ(told, std::vector<std::string>{shown + ": written as a new file; its other name (a hard link) keeps "
                                                         "the old contents"});
    }
}

// A user who is not root may not write over a file that is not theirs to write, even in a folder
// where a rename would let them: -o refuses as the write command does.
TEST(SafeWrite, AUserMayNotReplaceAFileTheyMayNotWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    TemporaryFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    writeFileText(folder / "roots.txt", "old");
    ::chmod((folder / "roots.txt").c_str(), 0644);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(2);
        const auto path = (folder / "roots.txt").string();
        const auto written = writeOutput(path, std::string_view(kDocument));
        HostFiles files(folder.path(), {});
        const std::string row = writeCommandTo(files, "roots.txt");
        const bool refused = !written.ok() &&
                             written.error().message.starts_with(path + ": cannot write: access denied") &&
                             row == notWrittenRow(fixed::kReasonAccessDenied);
        ::_exit(refused && !::testing::Test::HasFailure() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(fileText(folder / "roots.txt"), "old");
}

// Takes what is left of a small file system: its room with one file, then its inodes with empty ones.
void fillFileSystem(const std::string& folder, bool room, bool inodes)
{
    if (room) {
        const int filler = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(filler, 0);
        const std::string chunk(4096, 'f');
        while (::write(filler, chunk.data(), chunk.size()) > 0) {
        }
        ::close(filler);
    }
    for (int made = 0; inodes; ++made) {
        const int file = ::open((folder + "/i" + std::to_string(made)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file < 0)
            break;
        ::close(file);
    }
}

// Where no temporary file can be made beside the file, it is written in place: whole, or, when
// the room runs out, not at all.
TEST(SafeWrite, AFileWrittenInPlaceIsWholeOrAsItWas)
{
    testing::inIsolatedDev([] {
        const std::string old(101, 'o');
        const std::string document = testing::numberedLines(3000);
        const struct {
            const char* what;
            bool noRoom;
            bool noInodes;
            bool createRefused;  // the folder takes no new file (only the write command can be told so)
            bool written;
        } cases[] = {
            {"no inode left for a temporary file", false, true, false, true},
            {"no inode left, and the disk full", true, true, false, false},
            {"the folder takes no new file, and the disk full", true, false, true, false},
        };
        int mounted = 0;
        for (const Way way : {Way::Output, Way::WriteCommand}) {
            for (const auto& c : cases) {
                if (way == Way::Output && c.createRefused)
                    continue;
                SCOPED_TRACE(std::string(way == Way::Output ? "-o: " : "T: ") + c.what);
                const std::string folder = "/dev/small" + std::to_string(++mounted);
                ASSERT_TRUE(testing::mountSmallFileSystem(folder, "128k,nr_inodes=64"));
                writeFileText(folder + "/old.txt", old);
                fillFileSystem(folder, c.noRoom, c.noInodes);
                if (way == Way::Output) {
                    const auto written = writeOutput(folder + "/old.txt", std::string_view(document));
                    EXPECT_EQ(written.ok(), c.written) << (written.ok() ? "" : written.error().message);
                } else {
                    HostFiles host(folder, {});
                    testing::FaultyFiles files(
                        host, {.createError = c.createRefused ? std::optional(DosError::AccessDenied) : std::nullopt});
                    EXPECT_EQ(writeCommandTo(files, "old.txt", document),
                              c.written ? blanks(80) : notWrittenRow(fixed::kReasonDiskFull));
                }
                EXPECT_EQ(fileText(folder + "/old.txt"), c.written ? document : old);
                for (const auto& entry : std::filesystem::directory_iterator(folder))
                    EXPECT_FALSE(entry.path().filename().string().starts_with("old.txt.")) << entry.path();
            }
        }
    });
}

TEST(SafeWrite, TemporaryNamesFitTheFolder)
{
    const struct {
        std::string target;
        std::string temporary;
    } cases[] = {
        {"/tmp/doc.exe", "/tmp/doc.exe.XXXXXX"},
        {"doc.exe", "doc.exe.XXXXXX"},
        {"/tmp/" + std::string(248, 'a'), "/tmp/" + std::string(248, 'a') + ".XXXXXX"},
        {"/tmp/" + std::string(249, 'a'), "/tmp/" + std::string(248, 'a') + ".XXXXXX"},
        {"/tmp/" + std::string(255, 'a'), "/tmp/" + std::string(248, 'a') + ".XXXXXX"},
        // Shortened where a character ends, never in the middle of one.
        {"/tmp/" + std::string(247, 'a') + "\xC3\xA9\xC3\xA9", "/tmp/" + std::string(247, 'a') + ".XXXXXX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.size());
        EXPECT_EQ(temporaryNameFor(c.target), c.temporary);
    }
}

}  // namespace
}  // namespace selfview::platform
