// Whole files as the tools read and write them: an input read with a bound, an output that
// replaces a regular file whole or not at all. Devices, FIFOs and links are tried by
// tests/files/output_test.sh, in a mount namespace of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/whole_files.h"
#include "temporary_folder.h"

namespace selfview {
namespace {

using testing::TemporaryFolder;

TEST(ReadFileBytes, ReadsAWholeFileAndNamesAMissingOne)
{
    TemporaryFolder folder;
    // The count of 5 is needed because the literal holds a NUL: without it the string would end
    // after "a". The 0x1A and 0xFF bytes show that neither a DOS end-of-file mark nor a high byte
    // cuts or changes what is read.
    const std::string bytes("a\0b\x1A\xFF", 5);
    testing::writeFileText(folder / "file.bin", bytes);
    auto read = platform::readFileBytes((folder / "file.bin").string());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(std::string(read->begin(), read->end()), bytes);

    const auto missing = (folder / "missing.bin").string();
    // Only the prefix is compared, since the reason that follows is left open.
    auto failed = platform::readFileBytes(missing);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().message.starts_with(missing + ": cannot open: ")) << failed.error().message;
}

TEST(ReadFileBytes, ReadsNoFurtherThanOneBytePastTheLimit)
{
    TemporaryFolder folder;
    testing::writeFileText(folder / "ten.bin", std::string(10, 'x'));
    const auto ten = (folder / "ten.bin").string();
    // The limit is inclusive: ten bytes pass at 10 and are refused at 9. A limit of 0 means no
    // bytes at all, not "unlimited", and an empty tooLarge selects the default wording, which
    // names the limit.
    const struct {
        std::string path;
        std::size_t limitBytes;
        std::string_view tooLarge;
        std::string refusal;  // empty: read
    } cases[] = {
        {ten, 10, "too long", ""},
        {ten, 9, "too long", ten + ": too long"},
        {ten, 0, {}, ten + ": cannot read: it holds more than 0 bytes"},
        // A device that never ends is refused as soon as the limit is passed.
        {"/dev/zero", 65344, "endless", "/dev/zero: endless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.limitBytes));
        const auto read = platform::readFileBytes(c.path, c.limitBytes, c.tooLarge);
        if (c.refusal.empty()) {
            ASSERT_TRUE(read.ok()) << read.error().message;
            EXPECT_EQ(read->size(), 10u);
        } else {
            ASSERT_FALSE(read.ok());
            EXPECT_EQ(read.error().message, c.refusal);
        }
    }
}

TEST(WriteOutput, ReplacesAFileWholeAndLeavesNothingElse)
{
    TemporaryFolder folder;
    const auto path = [&folder](std::string_view name) { return (folder / name).string(); };
    // The old text is much longer than the new, so any tail left by writing over it in place would
    // show in the comparison.
    testing::writeFileText(folder / "out.txt", std::string(10000, 'x'));
    ASSERT_TRUE(platform::writeOutput(path("out.txt"), std::string_view("short")).ok());
    EXPECT_EQ(testing::fileText(folder / "out.txt"), "short");

    const auto failed = platform::writeOutput(path("gone/out.txt"), std::string_view("x"));
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find("gone/out.txt: cannot write: there is no folder " + path("gone")),
              std::string::npos)
        << failed.error().message;

    // Checked after both the success and the failure, so it covers a leftover temporary file as
    // well as a "gone" folder made on the way.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"out.txt"}));
}

TEST(WriteOutput, AReplacedFileKeepsItsModeAndANewOneTakesTheUmask)
{
    TemporaryFolder folder;
    const auto path = [&folder](std::string_view name) { return (folder / name).string(); };
    // With this mask a new file gets 0666 & ~027 = 0640, which differs from both modes set
    // beforehand.
    const mode_t previousMask = ::umask(027);
    const struct {
        std::string name;
        // nullopt means that the file does not exist before the write.
        std::optional<std::filesystem::perms> before;
        std::filesystem::perms after;
    } cases[] = {
        {"private.txt", std::filesystem::perms(0600), std::filesystem::perms(0600)},
        {"script.sh", std::filesystem::perms(0755), std::filesystem::perms(0755)},
        {"new.txt", std::nullopt, std::filesystem::perms(0640)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) {
            testing::writeFileText(folder / c.name, "old");
            // Set explicitly because creating the file is subject to the umask, while changing its
            // mode is not.
            std::filesystem::permissions(folder / c.name, *c.before);
        }
        ASSERT_TRUE(platform::writeOutput(path(c.name), std::string_view("new")).ok());
        EXPECT_EQ(testing::fileText(folder / c.name), "new");
        EXPECT_EQ(std::filesystem::status(folder / c.name).permissions(), c.after);
    }
    ::umask(previousMask);
}

// Files written on several threads at once, as a site's are, all take the umask, and leave it.
TEST(WriteOutput, ThreadsAtOnceTakeTheUmaskAndLeaveIt)
{
    const mode_t previousMask = ::umask(022);
    std::vector<std::thread> threads;
    // One counter per thread, sized before any thread starts, so no two threads write the same
    // element and the references stay valid.
    std::vector<unsigned> wrong(8, 0);
    for (std::size_t thread = 0; thread < wrong.size(); ++thread) {
        threads.emplace_back([&wrong, thread] {
            // The umask belongs to the whole process, so if one call changed it even briefly,
            // another thread could compute something other than 0666 & ~022 = 0644. Many rounds
            // make such an overlap likely to show.
            for (int k = 0; k < 20000; ++k)
                wrong[thread] += platform::newFilePermissions() != 0644 ? 1 : 0;
        });
    }
    // The counters may be read only after every thread has been joined.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<unsigned>(wrong.size(), 0));
    // umask() returns the mask it replaces, so this one call restores the earlier mask and shows
    // that 022 was still in force.
    EXPECT_EQ(::umask(previousMask), 022u);
}

}  // namespace
}  // namespace selfview
