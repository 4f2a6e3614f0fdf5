// selfview site: a folder of images as one site, its bad input listed, its page names safe, and
// nothing written outside the site's own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/site.h"
#include "app/tools.h"
#include "command_line_run.h"
#include "temporary_folder.h"

namespace selfview {
namespace {

namespace fs = std::filesystem;
using testing::fileText;
using testing::TemporaryFolder;
using testing::writeFileText;

using testing::Outcome;

Outcome run(std::vector<std::string> arguments) { return testing::runCommandLine(std::move(arguments)); }

std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The cards of the index, not counting the template the script fills.
std::size_t cardCount(const std::string& index)
{
    return occurrences(index.substr(0, index.find("<template")), "<li class=\"card\">");
}

// Every file under `root` but those under `leftOut`, with its contents (a link as its target).
std::map<std::string, std::string> snapshot(const fs::path& root, const fs::path& leftOut)
{
    std::map<std::string, std::string> files;
    for (auto walk = fs::recursive_directory_iterator(root); walk != fs::recursive_directory_iterator(); ++walk) {
        if (walk->path() == leftOut) {
            walk.disable_recursion_pending();
            continue;
        }
        const std::string name = walk->path().lexically_relative(root).string();
        if (walk->is_symlink())
            files[name] = "-> " + fs::read_symlink(walk->path()).string();
        else if (walk->is_regular_file())
            files[name] = fileText(walk->path());
        else
            files[name] = "(folder)";
    }
    return files;
}

class SiteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "in/sub dir");
        writeFileText(folder / "first.txt", "~1FThe first document\nit holds a needle\n");
        writeFileText(folder / "second.txt", "~1FThe second one\nnothing here\n");
        ASSERT_EQ(make("first.txt", "in/Same.exe", "FIRST"), 0);
        ASSERT_EQ(make("second.txt", "in/same.EXE", "SECOND"), 0);
        ASSERT_EQ(make("first.txt", "in/sub dir/Notes & <more>!.bin", "THIRD"), 0);
        const std::string image = fileText(folder / "in/Same.exe");
        writeFileText(folder / "in/sub dir/cut.exe", image.substr(0, 600));
        writeFileText(folder / "in/archive.zip", std::string("PK\x03\x04\0\0\0\0", 8));
    }
    int make(const std::string& text, const std::string& image, const std::string& title)
    {
        return run({"make", path(text), "-o", path(image), "--title", title}).status;
    }
    std::string path(std::string_view name) const { return (folder / name).string(); }
    Outcome site(std::vector<std::string> more = {})
    {
        std::vector<std::string> arguments{"site", path("in"), "-o", path("site")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments);
    }

    TemporaryFolder folder;
};

TEST_F(SiteTest, EveryDocumentHasItsCardAndFilesAndTheBrokenOnesAreListed)
{
    const auto outcome = site();
    ASSERT_EQ(outcome.status, app::kExitSuccess) << outcome.err;
    const std::string index = fileText(folder / "site/index.html");
    EXPECT_EQ(cardCount(index), 3u) << index;
    for (const char* shown : {"FIRST", "SECOND", "THIRD", "Same.exe", "same.EXE", "Notes &amp; &lt;more&gt;!.bin",
                              "sub dir", "Lines", "2,3"})
        EXPECT_NE(index.find(shown), std::string::npos) << shown;
    // One script, the loader of the site's files: the card data, the index's script and the search's.
    EXPECT_EQ(occurrences(index, "<script"), 1u);
    EXPECT_NE(index.find("\"assets/cards.js?v="), std::string::npos);
    EXPECT_NE(index.find("\"search/search.js?v="), std::string::npos);
    EXPECT_NE(fileText(folder / "site/assets/cards.js").find("\"Notes & \\u003cmore>!.bin\",1,\"THIRD\""),
              std::string::npos);
    EXPECT_TRUE(fs::exists(folder / "site/assets/index.js"));

    // Each document: the page with the image that html's holds but the engine the site's pages
    // share, the static page as html writes it, the plain text as text writes it, the picture,
    // the image byte for byte.
    const std::string page = "site/d/notes_more_";
    ASSERT_EQ(run({"html", path("in/sub dir/Notes & <more>!.bin"), "-o", path("expected.html")}).status, 0);
    ASSERT_EQ(run({"html", path("in/sub dir/Notes & <more>!.bin"), "--static", "-o", path("static.html")}).status, 0);
    ASSERT_EQ(
        run({"text", path("in/sub dir/Notes & <more>!.bin"), "--format", "plain", "-o", path("plain.txt")}).status, 0);
    const auto imageElement = [](const std::string& html) {
        const auto start = html.find("<script type=\"application/octet-stream\" id=\"image\">");
        return start == std::string::npos ? std::string() : html.substr(start, html.find("</script>", start) - start);
    };
    const std::string interactive = fileText(folder / (page + ".html"));
    EXPECT_EQ(imageElement(interactive), imageElement(fileText(folder / "expected.html")));
    EXPECT_FALSE(imageElement(interactive).empty());
    EXPECT_EQ(interactive.find("id=\"engine\""), std::string::npos);
    EXPECT_NE(interactive.find("\"../assets/engine-wasm.js?v="), std::string::npos);
    for (const char* asset : {"engine.js", "engine-wasm.js", "page.js"})
        EXPECT_TRUE(fs::is_regular_file(folder / "site/assets" / asset)) << asset;
    EXPECT_EQ(fileText(folder / (page + ".static.html")), fileText(folder / "static.html"));
    EXPECT_EQ(fileText(folder / (page + ".txt")), fileText(folder / "plain.txt"));
    EXPECT_EQ(fileText(folder / (page + ".exe")), fileText(folder / "in/sub dir/Notes & <more>!.bin"));
    EXPECT_TRUE(fileText(folder / (page + ".png")).starts_with("\x89PNG\r\n\x1a\n"));
    EXPECT_NE(index.find("src=\"d/notes_more_.png\""), std::string::npos);

    // The two that do not load, each with its reason, on standard error and in the list; the
    // site is made all the same.
    const std::string problems = fileText(folder / "site/problems.html");
    EXPECT_NE(problems.find("<code>sub dir/cut.exe</code>: not a viewable document image: the file holds 600 bytes"),
              std::string::npos)
        << problems;
    EXPECT_NE(problems.find("<code>archive.zip</code>: not a viewable document image"), std::string::npos);
    EXPECT_NE(outcome.err.find("selfview site: " + path("in/sub dir/cut.exe") + ": not a viewable"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("3 documents in " + path("site/index.html") + "; 2 files not loaded"), std::string::npos)
        << outcome.err;
    EXPECT_NE(index.find("<a href=\"problems.html\">2 files not loaded</a>"), std::string::npos);
}

TEST(SitePageNames, AreSafeInUrlsAndUniqueAfterCaseFolding)
{
    const std::vector<std::string> paths = {
        "A.EXE",    "a.exe",   "x/a-2.exe", "sub dir/Hello World!.exe", "deep/con.bin",
        "LPT1.EXE", ".hidden", "%%%.exe",   "\xc3\xa9t\xc3\xa9.exe",    "../up.exe",
        "plain"};
    const std::vector<std::string> expected = {"a",       "a-2",      "a-2-2", "hello_world_", "con_", "lpt1_",
                                               "_hidden", "document", "_t_",   "up",           "plain"};
    const auto names = app::sitePageNames(paths);
    EXPECT_EQ(names, expected);
    // A name as long as the file system takes is shortened, and stays unique.
    const auto longNames = app::sitePageNames({std::string(300, 'x') + "1", std::string(300, 'x') + "2"});
    ASSERT_EQ(longNames.size(), 2u);
    EXPECT_LE(longNames[0].size(), 64u);
    EXPECT_NE(longNames[0], longNames[1]);
}

TEST_F(SiteTest, NothingOutsideTheSiteIsWrittenAndASecondRunTidiesUp)
{
    writeFileText(folder / "victim.html", "keep me\n");
    ASSERT_EQ(site().status, app::kExitSuccess);
    // Links planted in the site lead out of it: the next run replaces them, not what they lead to.
    fs::remove(folder / "site/d/same.html");
    fs::create_symlink(folder / "victim.html", folder / "site/d/same.html");
    fs::remove(folder / "site/index.html");
    fs::create_symlink("../victim.html", folder / "site/index.html");
    // A document gone from the folder takes its files with it.
    fs::remove(folder / "in/same.EXE");
    const auto before = snapshot(folder.path(), folder / "site");

    const auto outcome = site();
    ASSERT_EQ(outcome.status, app::kExitSuccess) << outcome.err;
    EXPECT_EQ(snapshot(folder.path(), folder / "site"), before);
    EXPECT_EQ(fileText(folder / "victim.html"), "keep me\n");
    EXPECT_FALSE(fs::is_symlink(folder / "site/d/same.html"));
    EXPECT_FALSE(fs::is_symlink(folder / "site/index.html"));
    EXPECT_EQ(cardCount(fileText(folder / "site/index.html")), 2u);
    EXPECT_FALSE(fs::exists(folder / "site/d/same-2.html"));
    EXPECT_FALSE(fs::exists(folder / "site/d/same-2.exe"));
    EXPECT_TRUE(fs::exists(folder / "site/d/same.png"));

    // A site inside the folder read is no source of documents, on the first run or any later.
    for (int pass = 0; pass < 2; ++pass) {
        const auto inside = run({"site", path("in"), "-o", path("in/site")});
        ASSERT_EQ(inside.status, app::kExitSuccess) << inside.err;
        EXPECT_NE(inside.err.find("2 documents in"), std::string::npos) << inside.err;
        EXPECT_NE(inside.err.find("; 2 files not loaded"), std::string::npos) << inside.err;
    }
}

// A run writes only the files whose bytes change, so that servers, caches and copies of the site
// see the rest as they were.
TEST_F(SiteTest, ASecondRunRewritesOnlyWhatChanged)
{
    ASSERT_EQ(site().status, app::kExitSuccess);
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder / "site")) {
        if (entry.is_regular_file()) {
            fs::last_write_time(entry.path(), longAgo);
            files.push_back(entry.path());
        }
    }
    ASSERT_GT(files.size(), 10u);
    // One shared file spoilt in place, its size kept; one document's image changed.
    const fs::path glue = folder / "site/assets/page.js";
    std::string spoilt = fileText(glue);
    spoilt[0] = spoilt[0] == ' ' ? '\t' : ' ';
    writeFileText(glue, spoilt);
    fs::last_write_time(glue, longAgo);
    ASSERT_EQ(make("second.txt", "in/Same.exe", "CHANGED"), 0);

    ASSERT_EQ(site().status, app::kExitSuccess);
    std::vector<std::string> rewritten;
    for (const auto& file : files) {
        if (fs::last_write_time(file) != longAgo)
            rewritten.push_back(file.lexically_relative(folder / "site").string());
    }
    std::ranges::sort(rewritten);
    // The search's index names the changed document's words, the card data its title, and the
    // index page their versions; the manifest keeps the files' times.
    EXPECT_EQ(rewritten,
              (std::vector<std::string>{".selfview-manifest", "assets/cards.js", "assets/page.js", "d/same.exe",
                                        "d/same.html", "d/same.lines.js", "d/same.png", "d/same.static.html",
                                        "d/same.txt", "index.html", "search/documents.js", "search/w.js"}));
    EXPECT_NE(fileText(glue), spoilt);
}

TEST_F(SiteTest, AFolderThatIsNoSiteIsRefusedUnlessForced)
{
    fs::create_directory(folder / "site");
    writeFileText(folder / "site/thesis.txt", "years of work\n");
    writeFileText(folder / "plain-file", "a file\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"site", path("in"), "-o", path("site")},
         "selfview: " + path("site") +
             ": a folder that is not a site made by selfview site (it has no .selfview-site); name a new folder, or "
             "add --force to write into it\n"},
        {{"site", path("in"), "-o", path("plain-file")},
         "selfview: " + path("plain-file") + ": not a folder; name a new folder for the site\n"},
        {{"site", path("in"), "-o", "-"},
         "selfview: a site is a folder of files, not one output; name its folder with -o SITE\n"},
        {{"site", path("no-such-folder"), "-o", path("new")},
         "selfview: " + path("no-such-folder") + ": not a folder; name the folder of document images\n"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments[3]);
        const auto before = snapshot(folder.path(), {});
        const auto outcome = run(arguments);
        EXPECT_EQ(outcome.status, app::kExitFailure);
        EXPECT_EQ(outcome.err, message);
        EXPECT_EQ(snapshot(folder.path(), {}), before);
    }
    EXPECT_EQ(run({"site", path("in")}).status, app::kExitUsage);

    // With --force the folder becomes a site and keeps what else it holds; an empty folder needs none.
    ASSERT_EQ(site({"--force"}).status, app::kExitSuccess);
    EXPECT_TRUE(fs::exists(folder / "site" / app::kSiteMarker));
    EXPECT_EQ(fileText(folder / "site/thesis.txt"), "years of work\n");
    ASSERT_EQ(site().status, app::kExitSuccess);
    fs::create_directory(folder / "empty");
    EXPECT_EQ(run({"site", path("in"), "-o", path("empty")}).status, app::kExitSuccess);
}

}  // namespace
}  // namespace selfview
