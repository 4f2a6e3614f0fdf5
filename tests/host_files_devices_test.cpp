// The write command on the host over what is not a plain file in a plain folder: devices, FIFOs,
// links, terminals, full and read-only file systems. All of it is made in an isolated /dev.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands_machine.h"
#include "image/fixed_data.h"
#include "isolated_dev.h"
#include "platform/host_files.h"

namespace selfview::platform {
namespace {

using testing::blanks;
using testing::documentSegment;
using testing::fileText;
using testing::inIsolatedDev;
using testing::makeDevice;
using testing::mountSmallFileSystem;
using testing::notWrittenRow;
using testing::writeFileText;

const std::string kDocument = "~1FTitle~07\r\nA ~~ tilde\r\n\x1A";

// Types `name` at the write command's prompt; row 6 as the command leaves it: the message, or
// blanks when the document was written.
std::string writeTo(DosFiles& files, const std::string& document, const std::string& name)
{
    testing::ViewerMachine vm(documentSegment(document), "\"" + name + "\" Enter x", files);
    EXPECT_EQ(commands::writeDocument(vm.machine), commands::ResumePoint::FullRedraw);
    return vm.row(6);
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isCharacterDevice(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

bool isFifo(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// A full disk and a device that is always full: the write fails, and whatever had the name keeps it.
TEST(HostFilesDevices, AFailedWriteLeavesWhatWasThere)
{
    inIsolatedDev([] {
        ASSERT_TRUE(mountSmallFileSystem("/dev/small", "16k"));
        writeFileText("/dev/small/old.txt", "the old text");
        ASSERT_TRUE(makeDevice("/dev/full", 1, 7));
        HostFiles files("/dev/small", {});
        const std::string larger = testing::numberedLines(3000);
        for (const char* name : {"old.txt", "new.txt", "/dev/full"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(writeTo(files, larger, name), notWrittenRow(fixed::kReasonDiskFull));
        }
        EXPECT_EQ(fileText("/dev/small/old.txt"), "the old text");
        EXPECT_EQ(entriesOf("/dev/small"), std::vector<std::string>{"old.txt"});
        EXPECT_TRUE(isCharacterDevice("/dev/full"));
    });
}

TEST(HostFilesDevices, ALinkLeadsToItsFileAndStaysALink)
{
    inIsolatedDev([] {
        ASSERT_EQ(::mkdir("/dev/work", 0755), 0);
        writeFileText("/dev/work/target.txt", "old");
        ::chmod("/dev/work/target.txt", 0640);
        writeFileText("/dev/work/image.exe", "MZ the image");
        ASSERT_EQ(::symlink("target.txt", "/dev/work/link.txt"), 0);
        ASSERT_EQ(::symlink("missing.txt", "/dev/work/dangling.txt"), 0);
        ASSERT_EQ(::symlink("/dev/work/image.exe", "/dev/work/image-link"), 0);
        ASSERT_EQ(::link("/dev/work/image.exe", "/dev/work/image-hard"), 0);
        HostFiles files("/dev/work", {});
        files.setViewedImage("/dev/work/image.exe");

        EXPECT_EQ(writeTo(files, kDocument, "link.txt"), blanks(80));
        EXPECT_EQ(writeTo(files, kDocument, "dangling.txt"), blanks(80));
        EXPECT_TRUE(std::filesystem::is_symlink("/dev/work/link.txt"));
        EXPECT_TRUE(std::filesystem::is_symlink("/dev/work/dangling.txt"));
        EXPECT_EQ(fileText("/dev/work/target.txt"), kDocument);
        EXPECT_EQ(fileText("/dev/work/missing.txt"), kDocument);
        EXPECT_EQ(std::filesystem::status("/dev/work/target.txt").permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read);

        for (const char* name : {"image-link", "image-hard", "../work/image.exe"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(writeTo(files, kDocument, name), notWrittenRow(fixed::kReasonAccessDenied));
        }
        EXPECT_EQ(fileText("/dev/work/image.exe"), "MZ the image");
    });
}

TEST(HostFilesDevices, DevicesAndFifosAreWrittenAsTheyStand)
{
    inIsolatedDev([] {
        ASSERT_EQ(::mkdir("/dev/work", 0755), 0);
        ASSERT_TRUE(makeDevice("/dev/null", 1, 3));
        ASSERT_EQ(::mkfifo("/dev/work/unread", 0644), 0);
        ASSERT_EQ(::mkfifo("/dev/work/read", 0644), 0);
        const int reader = ::open("/dev/work/read", O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        HostFiles files("/dev/work", {});

        EXPECT_EQ(writeTo(files, kDocument, "/dev/null"), blanks(80));
        EXPECT_EQ(writeTo(files, kDocument, "read"), blanks(80));
        std::string received(kDocument.size() + 1, '\0');
        EXPECT_EQ(::read(reader, received.data(), received.size()), static_cast<ssize_t>(kDocument.size()));
        EXPECT_EQ(received.substr(0, kDocument.size()), kDocument);
        // A pipe by its descriptor's name, as /dev/stdout is when the output is piped.
        int pipeEnds[2] = {-1, -1};
        ASSERT_EQ(::pipe(pipeEnds), 0);
        EXPECT_EQ(writeTo(files, kDocument, "/proc/self/fd/" + std::to_string(pipeEnds[1])), blanks(80));
        EXPECT_EQ(::read(pipeEnds[0], received.data(), received.size()), static_cast<ssize_t>(kDocument.size()));
        // Nobody reads this one: the write fails at once instead of waiting for a reader.
        EXPECT_EQ(writeTo(files, kDocument, "unread"), notWrittenRow(fixed::kReasonOther));

        EXPECT_TRUE(isCharacterDevice("/dev/null"));
        EXPECT_TRUE(isFifo("/dev/work/unread"));
        EXPECT_TRUE(isFifo("/dev/work/read"));
        EXPECT_EQ(entriesOf("/dev/work"), (std::vector<std::string>{"read", "unread"}));
        ::close(reader);
    });
}

// Whether the terminal's other end got anything within a short while.
// The kernel hands bytes from a terminal's one side to the other a little later, later still on a
// busy machine: a check that bytes came waits long, one that none came waits a moment.
bool terminalGotBytes(int master, int waitMs)
{
    pollfd ready{master, POLLIN, 0};
    return ::poll(&ready, 1, waitMs) > 0;
}

// A terminal, whatever name opens it, swallows the document as CON does: its escapes never reach
// the terminal.
TEST(HostFilesDevices, ATerminalSwallowsTheDocumentWhateverItsName)
{
    inIsolatedDev([] {
        ASSERT_EQ(::mkdir("/dev/pts", 0755), 0);
        ASSERT_EQ(::mount("devpts", "/dev/pts", "devpts", 0, "newinstance,ptmxmode=0666,mode=0620"), 0);
        const int master = ::open("/dev/pts/ptmx", O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::unlockpt(master), 0);
        const std::string slaveName = ::ptsname(master);
        const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        // The terminal becomes this process's own, so /dev/tty opens it.
        ASSERT_GE(::setsid(), 0);
        ASSERT_EQ(::ioctl(slave, TIOCSCTTY, 0), 0);
        ASSERT_TRUE(makeDevice("/dev/tty", 5, 0));
        const std::string byDescriptor = "/proc/self/fd/" + std::to_string(slave);
        ASSERT_EQ(::symlink(byDescriptor.c_str(), "/dev/stdout"), 0);
        HostFiles files("/dev", {});

        for (const std::string& name : {std::string("/dev/tty"), std::string("stdout"), byDescriptor, slaveName}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(writeTo(files, kDocument, name), blanks(80));
            EXPECT_FALSE(terminalGotBytes(master, 200));
        }
        // The check above would see bytes that did arrive.
        ASSERT_EQ(::write(slave, "x", 1), 1);
        EXPECT_TRUE(terminalGotBytes(master, 10000));
    });
}

TEST(HostFilesDevices, AReadOnlyFileSystemIsAccessDenied)
{
    inIsolatedDev([] {
        ASSERT_TRUE(mountSmallFileSystem("/dev/ro", "16k"));
        writeFileText("/dev/ro/old.txt", "old");
        ASSERT_EQ(::mount(nullptr, "/dev/ro", nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        HostFiles files("/dev/ro", {});
        for (const char* name : {"new.txt", "old.txt"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(writeTo(files, kDocument, name), notWrittenRow(fixed::kReasonAccessDenied));
        }
        EXPECT_EQ(fileText("/dev/ro/old.txt"), "old");
    });
}

}  // namespace
}  // namespace selfview::platform
