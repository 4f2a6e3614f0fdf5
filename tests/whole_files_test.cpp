// Whole files as the tools read and write them: an output replaces a file whole or not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/whole_files.h"
#include "temporary_folder.h"

namespace selfview {
namespace {

using testing::TemporaryFolder;

TEST(ReadFileBytes, ReadsAWholeFileAndNamesAMissingOne)
{
    TemporaryFolder folder;
    const std::string bytes("a\0b\x1A\xFF", 5);
    testing::writeFileText(folder / "file.bin", bytes);
    auto read = platform::readFileBytes((folder / "file.bin").string());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(std::string(read->begin(), read->end()), bytes);

    const auto missing = (folder / "missing.bin").string();
    auto failed = platform::readFileBytes(missing);
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error().message.starts_with(missing + ": cannot open: ")) << failed.error().message;
}

TEST(WriteOutput, ReplacesAFileWholeAndLeavesNothingElse)
{
    TemporaryFolder folder;
    const auto path = [&folder](std::string_view name) { return (folder / name).string(); };
    testing::writeFileText(folder / "out.txt", std::string(10000, 'x'));
    ASSERT_TRUE(platform::writeOutput(path("out.txt"), std::string_view("short")).ok());
    EXPECT_EQ(testing::fileText(folder / "out.txt"), "short");

    const auto failed = platform::writeOutput(path("gone/out.txt"), std::string_view("x"));
    ASSERT_FALSE(failed.ok());
    EXPECT_NE(failed.error().message.find("gone/out.txt: cannot write: there is no folder " + path("gone")),
              std::string::npos)
        << failed.error().message;

    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"out.txt"}));
}

}  // namespace
}  // namespace selfview
