// What the program says about itself: its version with the commit, and where it finds its
// documents, installed or in the build tree.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/about.h"
#include "app/cli.h"
#include "commands_machine.h"

namespace selfview {
namespace {

using testing::TemporaryFolder;

TEST(About, VersionNamesTheCommitWhenThereIsOne)
{
    // Without a commit the version stands alone, with no empty brackets after it.
    EXPECT_EQ(app::versionWithCommit(""), SELFVIEW_VERSION);
    EXPECT_EQ(app::versionWithCommit("1a2b3c4d5e6f"), std::string(SELFVIEW_VERSION) + " (commit 1a2b3c4d5e6f)");
}

// Builds each layout in a folder of its own and asks for the documents from the path the program
// would have there. The program file itself is never created, so the answer has to come from its
// path and the files around it.
TEST(About, FindsTheDocumentsInstalledOrInTheBuildTree)
{
    struct Case {
        const char* name;
        std::vector<std::string> manuals;  // where MANUAL.EXE is, relative to the folder
        std::string found;                 // the documents folder found; empty for none
    };
    const std::vector<Case> cases = {
        {"installed", {"share/doc/selfview/MANUAL.EXE"}, "share/doc/selfview"},
        {"in the build tree", {"bin/docs/MANUAL.EXE"}, "bin/docs"},
        {"installed wins over a docs folder",
         {"share/doc/selfview/MANUAL.EXE", "bin/docs/MANUAL.EXE"},
         "share/doc/selfview"},
        {"a documents folder without the manual", {"share/doc/selfview/README.md"}, ""},
        {"nowhere", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one layout's manual from being found by the next.
        TemporaryFolder folder;
        for (const auto& manual : c.manuals) {
            std::filesystem::create_directories((folder / manual).parent_path());
            // The README case is written the same way, which shows that the folder alone is not
            // enough without MANUAL.EXE.
            std::ofstream(folder / manual) << "MZ";
        }
        const auto found = app::documentsFolder(folder / "bin/selfview");
        if (c.found.empty()) {
            EXPECT_FALSE(found.has_value()) << *found;
            continue;
        }
        // Stops the test before an empty result would be dereferenced below.
        ASSERT_TRUE(found.has_value());
        // The expected path is normalised, so the result must match it without leftover "." or
        // ".." parts.
        EXPECT_EQ(*found, (folder / c.found).lexically_normal());
    }
}

TEST(About, VersionAndHelpNameTheDocumentsFolder)
{
    const app::About about{"1.2.3 (commit 1a2b3c4d5e6f)", "/opt/sv/share/doc/selfview"};
    // Runs one option through the parser and returns what it printed to the output stream; the
    // error text appears only if the check fails.
    auto answer = [&](const char* option) {
        const char* argv[] = {"selfview", option};
        std::ostringstream out;
        std::ostringstream err;
        const auto parsed = app::parseCommandLine(2, argv, out, err, about);
        // The type is checked first, so std::get cannot throw when parsing gave something other
        // than an exit code.
        EXPECT_TRUE(std::holds_alternative<int>(parsed) && std::get<int>(parsed) == app::kExitSuccess) << err.str();
        return out.str();
    };
    const std::string version = answer("--version");
    // Only the first line must match exactly; the documents folder may stand anywhere in the
    // output.
    EXPECT_EQ(version.substr(0, version.find('\n')), "selfview 1.2.3 (commit 1a2b3c4d5e6f)");
    EXPECT_NE(version.find(about.documentsFolder), std::string::npos) << version;
    const std::string help = answer("--help");
    EXPECT_NE(help.find(about.documentsFolder), std::string::npos) << help;
}

}  // namespace
}  // namespace selfview
