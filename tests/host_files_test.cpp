#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "temporary_folder.h"

namespace selfview::platform {
namespace {

using testing::fileText;
using testing::TemporaryFolder;
using testing::writeFileText;

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A printer that records what it is given, as the configured command would.
std::vector<std::string> recordingPrinter(const std::filesystem::path& file)
{
    return {"sh", "-c", "cat > '" + file.string() + "'"};
}

TEST(HostFiles, CreateWritesAndHandlesStartAtFive)
{
    TemporaryFolder folder;
    HostFiles files(folder.path(), {});
    writeFileText(folder / "old.txt", "a much longer old content");
    const DosResult first = files.create("old.txt");
    const DosResult second = files.create("new.txt");
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first.value, 5);
    EXPECT_EQ(second.value, 6);
    EXPECT_EQ(files.write(first.value, bytesOf("short")).value, 5);
    EXPECT_TRUE(files.close(first.value).ok());
    EXPECT_EQ(fileText(folder / "old.txt"), "short");
    // A closed handle is given out again, the lowest free one first.
    EXPECT_EQ(files.create("third.txt").value, 5);
    EXPECT_TRUE(files.close(second.value).ok());
    EXPECT_EQ(files.close(second.value).error, DosError::InvalidHandle);
    EXPECT_EQ(files.write(42, bytesOf("x")).error, DosError::InvalidHandle);
}

TEST(HostFiles, OpenKeepsTheContentsUntilAnEmptyWriteCutsThem)
{
    TemporaryFolder folder;
    HostFiles files(folder.path(), {});
    writeFileText(folder / "doc.txt", "0123456789");
    const DosResult opened = files.open("doc.txt", 0x02);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(files.write(opened.value, bytesOf("abc")).ok());
    EXPECT_EQ(fileText(folder / "doc.txt"), "abc3456789");
    EXPECT_TRUE(files.write(opened.value, {}).ok());
    EXPECT_TRUE(files.close(opened.value).ok());
    EXPECT_EQ(fileText(folder / "doc.txt"), "abc");
    EXPECT_EQ(files.open("doc.txt", 0x07).error, DosError::InvalidAccessCode);
}

// An opened file written in place and never closed was never finished either: what it held comes
// back, and so does its size.
TEST(HostFiles, AnOpenedFileNeverClosedKeepsWhatItHeld)
{
    TemporaryFolder folder;
    writeFileText(folder / "doc.txt", "0123456789");
    writeFileText(folder / "short.txt", "01");
    {
        HostFiles files(folder.path(), {});
        for (const char* name : {"doc.txt", "short.txt"}) {
            const DosResult opened = files.open(name, 0x02);
            ASSERT_TRUE(opened.ok());
            EXPECT_TRUE(files.write(opened.value, bytesOf("abcdef")).ok());
        }
        EXPECT_EQ(fileText(folder / "doc.txt"), "abcdef6789");
    }
    EXPECT_EQ(fileText(folder / "doc.txt"), "0123456789");
    EXPECT_EQ(fileText(folder / "short.txt"), "01");
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Until it is closed, a created file is written beside its name: the name holds the old file (or
// none), then the whole new one, with the old one's permissions.
TEST(HostFiles, ACreatedFileTakesItsNameAtClose)
{
    TemporaryFolder folder;
    HostFiles files(folder.path(), {});
    writeFileText(folder / "old.txt", "the old text");
    ::chmod((folder / "old.txt").c_str(), 0640);
    const DosResult old = files.create("old.txt");
    const DosResult fresh = files.create("new.txt");
    ASSERT_TRUE(old.ok());
    ASSERT_TRUE(fresh.ok());
    EXPECT_TRUE(files.write(old.value, bytesOf("new")).ok());
    EXPECT_TRUE(files.write(fresh.value, bytesOf("fresh")).ok());
    EXPECT_EQ(fileText(folder / "old.txt"), "the old text");
    EXPECT_FALSE(std::filesystem::exists(folder / "new.txt"));

    EXPECT_TRUE(files.close(old.value).ok());
    EXPECT_TRUE(files.close(fresh.value).ok());
    EXPECT_EQ(fileText(folder / "old.txt"), "new");
    EXPECT_EQ(fileText(folder / "new.txt"), "fresh");
    EXPECT_EQ(std::filesystem::status(folder / "old.txt").permissions(), std::filesystem::perms::owner_read |
                                                                             std::filesystem::perms::owner_write |
                                                                             std::filesystem::perms::group_read);
    EXPECT_EQ(sorted(folder.entries()), (std::vector<std::string>{"new.txt", "old.txt"}));

    // One never closed leaves nothing of itself behind.
    {
        HostFiles abandoned(folder.path(), {});
        const DosResult created = abandoned.create("old.txt");
        ASSERT_TRUE(created.ok());
        EXPECT_TRUE(abandoned.write(created.value, bytesOf("half")).ok());
    }
    EXPECT_EQ(fileText(folder / "old.txt"), "new");
    EXPECT_EQ(sorted(folder.entries()), (std::vector<std::string>{"new.txt", "old.txt"}));
}

// The image being viewed is refused under any name that leads to it: replacing it by its own
// text would lose it.
TEST(HostFiles, TheViewedImageIsNeverWritten)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "sub");
    writeFileText(folder / "doc.exe", "MZ the image");
    HostFiles files(folder.path() / "sub", {});
    files.setViewedImage((folder / "doc.exe").string());
    const std::string absolute = (folder / "doc.exe").string();
    for (std::string_view name :
         {std::string_view("../doc.exe"), std::string_view("./../sub/../doc.exe"), std::string_view(absolute)}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.create(name).error, DosError::AccessDenied);
        EXPECT_EQ(files.open(name, 0x02).error, DosError::AccessDenied);
        EXPECT_EQ(files.remove(name).error, DosError::AccessDenied);
    }
    EXPECT_EQ(fileText(folder / "doc.exe"), "MZ the image");
    // Any other file is written as ever.
    const DosResult other = files.create("../other.exe");
    ASSERT_TRUE(other.ok());
    EXPECT_TRUE(files.close(other.value).ok());
}

TEST(HostFiles, NamesAreRelativeToTheFolderOrAsTyped)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "sub");
    HostFiles files(folder.path() / "sub", {});
    const std::string absolute = (folder / "absolute.txt").string();
    for (std::string_view name : {std::string_view("../up.txt"), std::string_view(absolute)}) {
        SCOPED_TRACE(name);
        const DosResult created = files.create(name);
        ASSERT_TRUE(created.ok());
        EXPECT_TRUE(files.close(created.value).ok());
    }
    EXPECT_TRUE(std::filesystem::exists(folder / "up.txt"));
    EXPECT_TRUE(std::filesystem::exists(folder / "absolute.txt"));
}

TEST(HostFiles, ReportsDosErrorNumbers)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "folder");
    writeFileText(folder / "plain", "a file, not a folder");
    HostFiles files(folder.path(), {});
    struct ErrorCase {
        const char* what;
        DosResult result;
        DosError expected;
    };
    const ErrorCase cases[] = {
        {"open a missing file", files.open("missing.txt", 0x02), DosError::FileNotFound},
        {"open in a missing folder", files.open("nowhere/missing.txt", 0x02), DosError::PathNotFound},
        {"create in a missing folder", files.create("nowhere/new.txt"), DosError::PathNotFound},
        {"create below a file", files.create("plain/new.txt"), DosError::PathNotFound},
        {"create over a folder", files.create("folder"), DosError::AccessDenied},
        {"open a folder to write", files.open("folder", 0x02), DosError::AccessDenied},
        {"remove a missing file", files.remove("missing.txt"), DosError::FileNotFound},
        {"an empty name", files.create(""), DosError::PathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.error, c.expected);
    }
}

TEST(HostFiles, RunsOutOfHandlesAsDosDoes)
{
    TemporaryFolder folder;
    HostFiles files(folder.path(), {});
    for (DosHandle expected = platform::kFirstFileHandle; expected < platform::kFileHandleLimit; ++expected)
        EXPECT_EQ(files.create("f" + std::to_string(expected)).value, expected);
    EXPECT_EQ(files.create("one-too-many").error, DosError::TooManyOpenFiles);
}

TEST(HostFiles, PrinterNamesSendTheBytesToTheirCommand)
{
    TemporaryFolder folder;
    PrinterCommands printers{recordingPrinter(folder / "printed1"), recordingPrinter(folder / "printed2")};
    HostFiles files(folder.path(), printers);
    struct PrinterCase {
        const char* name;
        const char* recordedIn;
    };
    for (const auto& c : {PrinterCase{"LPT1", "printed1"}, PrinterCase{"lpt1:", "printed1"},
                          PrinterCase{"Prn", "printed1"}, PrinterCase{"LPT2", "printed2"}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder / c.recordedIn);
        const DosResult opened = files.create(c.name);
        ASSERT_TRUE(opened.ok());
        const std::string job = std::string("job for ") + c.name + "\r\n~1F\x1A";
        EXPECT_EQ(files.write(opened.value, bytesOf(job.substr(0, 4))).value, 4);
        EXPECT_EQ(files.write(opened.value, bytesOf(job.substr(4))).value, job.size() - 4);
        // Nothing is printed until the handle is closed.
        EXPECT_FALSE(std::filesystem::exists(folder / c.recordedIn));
        EXPECT_TRUE(files.close(opened.value).ok());
        EXPECT_EQ(fileText(folder / c.recordedIn), job);
    }
    // Opened rather than created, a printer prints all the same.
    const DosResult opened = files.open("LPT2", 0x02);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(files.write(opened.value, bytesOf("again")).ok());
    EXPECT_TRUE(files.close(opened.value).ok());
    EXPECT_EQ(fileText(folder / "printed2"), "again");
}

// A megabyte of complaint without a line end, then the line that matters.
constexpr const char* kLongComplaint =
    "ulimit -f 64; head -c 1000000 /dev/zero | tr '\\0' x >&2; echo >&2; echo 'the last words' >&2; exit 3";

constexpr const char* kLongLine =
    "ulimit -f 64; head -c 1000000 /dev/zero | tr '\\0' x >&2; echo ': the real reason' >&2; exit 4";

// A print that fails shows DOS's words in the viewer; what really happened is told afterwards.
TEST(HostFiles, APrinterCommandThatFailsMakesCloseFailAndSaysWhy)
{
    TemporaryFolder folder;
    struct PrintCase {
        std::vector<std::string> command;
        std::string diagnostic;
    };
    const PrintCase cases[] = {
        {{"false"}, "LPT1: the print command 'false' ended with exit status 1"},
        {{"selfview-no-such-printer-command"},
         "LPT1: the print command 'selfview-no-such-printer-command' was not found; SELFVIEW_LPT1 names the "
         "command that prints (it gets the document on its standard input)"},
        {{}, "LPT1: there is no print command; SELFVIEW_LPT1 names one"},
        {{"sh", "-c", "echo 'lp: no default destination\033]0;title\a' >&2; echo more >&2; exit 3"},
         "LPT1: the print command 'sh -c echo 'lp: no default destination\033]0;title\a' >&2; echo more >&2; exit "
         "3' ended with exit status 3: lp: no default destination?]0;title?"},
        {{"sh", "-c", "kill -9 $$"}, "LPT1: the print command 'sh -c kill -9 $$' was ended by signal 9"},
        // Only the last few kilobytes of what it says are kept, as it says them: the command is not
        // writing into a file that grows without bound (its file size limit would stop it).
        {{"sh", "-c", kLongComplaint},
         "LPT1: the print command 'sh -c " + std::string(kLongComplaint) +
             "' ended with exit status 3: the last words"},
        // Where the start was dropped the last line is told, and of a long one its end.
        {{"sh", "-c", kLongLine},
         "LPT1: the print command 'sh -c " + std::string(kLongLine) +
             "' ended with exit status 4: " + std::string(183, 'x') + ": the real reason"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diagnostic);
        HostFiles files(folder.path(), PrinterCommands{c.command, c.command});
        const DosResult opened = files.create("LPT1");
        ASSERT_TRUE(opened.ok());
        EXPECT_TRUE(files.write(opened.value, bytesOf(std::string(100000, 'x'))).ok());
        EXPECT_EQ(files.close(opened.value).error, DosError::GeneralFailure);
        EXPECT_EQ(files.diagnostics(), std::vector<std::string>{c.diagnostic});
    }
    HostFiles printed(folder.path(), PrinterCommands{{"true"}, {"true"}});
    const DosResult opened = printed.create("LPT2");
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(printed.close(opened.value).ok());
    EXPECT_TRUE(printed.diagnostics().empty());
}

// A print command inherits no descriptor of the viewer's: every file is opened close-on-exec.
TEST(HostFiles, APrintCommandInheritsNoOpenFile)
{
    TemporaryFolder folder;
    writeFileText(folder / "old.txt", "old");
    const auto listed = folder / "descriptors";
    // The shell lists its own descriptors (and where they lead), and stays to do more, so it is the
    // one listed.
    const std::vector<std::string> listing = {"sh", "-c", "ls -l /proc/$$/fd > '" + listed.string() + "'; true"};
    HostFiles files(folder.path(), PrinterCommands{listing, listing});
    const DosResult created = files.create("new.txt");
    const DosResult opened = files.open("old.txt", 0x02);
    const DosResult printer = files.create("LPT1");
    ASSERT_TRUE(created.ok() && opened.ok() && printer.ok());
    EXPECT_TRUE(files.close(printer.value).ok());
    const std::string descriptors = fileText(listed);
    EXPECT_NE(descriptors.find("descriptors"), std::string::npos) << descriptors;
    for (const char* name : {"old.txt", "new.txt"})
        EXPECT_EQ(descriptors.find(name), std::string::npos) << descriptors;
}

// A print command that hangs is ended after the time limit, or at once when a signal asks the
// viewer to stop, together with what it started; the print has failed.
TEST(HostFiles, AHangingPrinterCommandIsEnded)
{
    TemporaryFolder folder;
    const auto marker = folder / "still-running";
    // The command ignores SIGTERM, so only SIGKILL ends it; the sleep it started must end too.
    const std::vector<std::string> hanging = {"sh", "-c",
                                              "trap '' TERM; sleep 1000 & wait; touch '" + marker.string() + "'"};
    struct HangCase {
        bool stop;
        std::string diagnostic;
    };
    const HangCase cases[] = {
        {false, "LPT1: the print command '" + hanging[0] + " -c " + hanging[2] +
                    "' did not finish within 0.2 s and was ended; SELFVIEW_PRINT_TIMEOUT sets the limit in seconds"},
        {true,
         "LPT1: the print command '" + hanging[0] + " -c " + hanging[2] + "' was ended, as selfview was asked to stop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diagnostic);
        PrinterCommands printers{hanging, hanging};
        printers.timeout = c.stop ? std::chrono::milliseconds(1'000'000) : std::chrono::milliseconds(200);
        HostFiles files(folder.path(), printers);
        files.setStopCheck([&c] { return c.stop; });
        const DosResult opened = files.create("PRN");
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(files.close(opened.value).error, DosError::GeneralFailure);
        EXPECT_EQ(files.diagnostics(), std::vector<std::string>{c.diagnostic});
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST(HostFiles, ThePrintTimeLimitComesFromTheEnvironment)
{
    struct TimeoutCase {
        const char* value;
        std::chrono::milliseconds timeout;
        bool problem;
    };
    const TimeoutCase cases[] = {
        {"5", std::chrono::milliseconds(5000), false},
        {"0.25", std::chrono::milliseconds(250), false},
        {"86400", std::chrono::milliseconds(86'400'000), false},
        {"0", kDefaultPrintTimeout, true},
        {"-3", kDefaultPrintTimeout, true},
        {"ten", kDefaultPrintTimeout, true},
        {"5s", kDefaultPrintTimeout, true},
        {"", kDefaultPrintTimeout, true},
        {"inf", kDefaultPrintTimeout, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ::setenv("SELFVIEW_PRINT_TIMEOUT", c.value, 1);
        const PrinterCommands printers = printerCommandsFromEnvironment();
        EXPECT_EQ(printers.timeout, c.timeout);
        EXPECT_EQ(printers.problems.size(), c.problem ? 1u : 0u);
        // A setting that cannot be used is told with the print diagnostics.
        EXPECT_EQ(HostFiles(".", printers).diagnostics(), printers.problems);
    }
    EXPECT_EQ(printerCommandsFromEnvironment().problems.front(),
              "SELFVIEW_PRINT_TIMEOUT: 'inf' is not a number of seconds from 0 to 86400; waited 30 s for each print "
              "instead");
    ::unsetenv("SELFVIEW_PRINT_TIMEOUT");
    EXPECT_EQ(printerCommandsFromEnvironment().timeout, kDefaultPrintTimeout);
}

TEST(HostFiles, OtherDevicesAreNeverFilesInTheFolder)
{
    TemporaryFolder folder;
    HostFiles files(folder.path(), PrinterCommands{{"false"}, {"false"}});
    for (std::string_view name : {"NUL", "con", "Con:"}) {
        SCOPED_TRACE(name);
        const DosResult opened = files.create(name);
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(files.write(opened.value, bytesOf("swallowed")).value, 9);
        EXPECT_TRUE(files.close(opened.value).ok());
    }
    for (std::string_view name : {"AUX", "com1", "LPT3"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files.create(name).error, DosError::AccessDenied);
        EXPECT_EQ(files.open(name, 0x02).error, DosError::AccessDenied);
    }
    EXPECT_TRUE(folder.entries().empty());

    // Removing a printer never deletes a host file that happens to have its name.
    writeFileText(folder / "PRN", "keep");
    EXPECT_EQ(files.remove("PRN").error, DosError::AccessDenied);
    EXPECT_EQ(fileText(folder / "PRN"), "keep");
}

TEST(HostFiles, PrinterCommandsSplitOnBlanks)
{
    EXPECT_EQ(splitCommand("  lp -d\toffice  "), (std::vector<std::string>{"lp", "-d", "office"}));
    EXPECT_TRUE(splitCommand("   ").empty());
}

}  // namespace
}  // namespace selfview::platform
