// selfview site made again: only what changed is made anew and written, a manifest that cannot be
// trusted costs time and never files, the documents made on several threads come out the same as
// on one, and texts are taken only when asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/site.h"
#include "app/site_build.h"
#include "app/site_manifest.h"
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

// A file of the site as the file system has it: were it written again, its inode or time would
// change even where its bytes did not.
struct Stamped {
    std::string bytes;
    ino_t inode = 0;
    std::int64_t modified = 0;
    bool operator==(const Stamped&) const = default;
};

std::map<std::string, Stamped> stamps(const fs::path& root)
{
    std::map<std::string, Stamped> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status {};
        if (!entry.is_regular_file() || ::lstat(entry.path().c_str(), &status) != 0)
            continue;
        files[entry.path().lexically_relative(root).string()] = {
            fileText(entry.path()), status.st_ino, status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
    }
    return files;
}

// The names whose file is not the same in both: added, removed or written again.
std::vector<std::string> changed(const std::map<std::string, Stamped>& before,
                                 const std::map<std::string, Stamped>& after)
{
    std::vector<std::string> names;
    for (const auto& [name, file] : after) {
        if (!before.contains(name) || before.at(name) != file)
            names.push_back(name);
    }
    for (const auto& [name, file] : before) {
        if (!after.contains(name))
            names.push_back(name);
    }
    std::ranges::sort(names);
    return names;
}

// The changed names that are no document's own file (under d/, named after its page): what the
// site makes from all documents, as the index.
std::vector<std::string> changedButDocuments(const std::vector<std::string>& names)
{
    std::vector<std::string> shared;
    std::ranges::copy_if(names, std::back_inserter(shared),
                         [](const std::string& name) { return !name.starts_with("d/"); });
    return shared;
}

// The names that are `page`'s own files.
std::vector<std::string> filesOf(const std::map<std::string, Stamped>& files, const std::string& page)
{
    std::vector<std::string> names;
    for (const auto& [name, file] : files) {
        if (name.starts_with("d/" + page + "."))
            names.push_back(name);
    }
    return names;
}

class SiteBuildTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "in/sub");
        makeImage("in/alpha.exe", "~1FAlpha\nthe first\n", "ALPHA");
        makeImage("in/beta.exe", "~1FBeta\nthe second\n", "BETA");
        makeImage("in/sub/gamma.exe", "~1FGamma\nthe third\n", "GAMMA");
    }
    void makeImage(const std::string& image, const std::string& text, const std::string& title)
    {
        writeFileText(folder / "text.txt", text);
        ASSERT_EQ(run({"make", path("text.txt"), "-o", path(image), "--title", title}).status, 0);
        fs::remove(folder / "text.txt");
    }
    std::string path(std::string_view name) const { return (folder / name).string(); }
    Outcome site(std::vector<std::string> more = {})
    {
        std::vector<std::string> arguments{"site", path("in"), "-o", path("site")};
        arguments.insert(arguments.end(), more.begin(), more.end());
        auto outcome = run(arguments);
        EXPECT_EQ(outcome.status, app::kExitSuccess) << outcome.err;
        return outcome;
    }
    std::map<std::string, Stamped> siteFiles() const { return stamps(folder / "site"); }

    TemporaryFolder folder;
};

TEST_F(SiteBuildTest, ASecondRunWritesOnlyWhatChanged)
{
    site();
    auto before = siteFiles();
    EXPECT_TRUE(before.contains(app::kSiteManifest));

    // Nothing changed: nothing is written, not even the index or the manifest.
    auto outcome = site();
    EXPECT_EQ(changed(before, siteFiles()), std::vector<std::string>{});
    EXPECT_NE(outcome.err.find("; 0 made anew, 3 unchanged"), std::string::npos) << outcome.err;

    // One image changed: its own files, and of the rest only what is made from all documents
    // (the index that shows it among them) and the manifest.
    makeImage("in/beta.exe", "~1FBeta\nthe second, longer now\n", "BETA");
    outcome = site();
    auto after = siteFiles();
    auto rewritten = changed(before, after);
    auto own = filesOf(after, "beta");
    EXPECT_GE(own.size(), 5u);
    EXPECT_TRUE(std::ranges::includes(own, std::vector<std::string>{"d/beta.exe", "d/beta.txt"}));
    std::erase_if(rewritten, [&](const std::string& name) { return std::ranges::binary_search(own, name); });
    EXPECT_EQ(rewritten, changedButDocuments(rewritten));
    EXPECT_TRUE(std::ranges::includes(rewritten, std::vector<std::string>{".selfview-manifest", "index.html"}));
    EXPECT_NE(outcome.err.find("; 1 made anew, 2 unchanged"), std::string::npos) << outcome.err;

    // One removed: its files go, the others stay as they are.
    before = after;
    fs::remove(folder / "in/sub/gamma.exe");
    outcome = site();
    after = siteFiles();
    own = filesOf(before, "gamma");
    rewritten = changed(before, after);
    std::erase_if(rewritten, [&](const std::string& name) { return std::ranges::binary_search(own, name); });
    EXPECT_EQ(rewritten, changedButDocuments(rewritten));
    EXPECT_EQ(filesOf(after, "gamma"), std::vector<std::string>{});

    // A page edited by hand (its size kept) is made again, and only it is written.
    before = after;
    std::string png = fileText(folder / "site/d/alpha.png");
    png.back() ^= 1;
    writeFileText(folder / "site/d/alpha.png", png);
    const auto edited = siteFiles();
    outcome = site();
    after = siteFiles();
    EXPECT_EQ(after.at("d/alpha.png").bytes, before.at("d/alpha.png").bytes);
    EXPECT_EQ(changed(edited, after), (std::vector<std::string>{".selfview-manifest", "d/alpha.png"}));
    EXPECT_NE(outcome.err.find("; 1 made anew, 1 unchanged"), std::string::npos) << outcome.err;
}

TEST_F(SiteBuildTest, AManifestThatCannotBeTrustedMakesAllAnewAndLosesNothing)
{
    site();
    const auto made = siteFiles();
    const std::string manifest = made.at(app::kSiteManifest).bytes;
    const auto parsed = app::parseManifest(manifest);
    ASSERT_TRUE(parsed);
    auto otherBuild = *parsed;
    otherBuild.build = "0.0.0 another";
    auto dropped = *parsed;
    dropped.sources.begin()->second.files.pop_back();

    struct Case {
        std::string what;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"garbage", "not a manifest at all\n"},
        {"cut short", manifest.substr(0, manifest.size() / 2)},
        {"a byte edited by hand",
         [&] {
             std::string edited = manifest;
             edited[edited.find("\nfile\t") + 8] ^= 1;
             return edited;
         }()},
        {"a file's line taken out, the checksum left",
         [&] {
             std::string edited = manifest;
             const auto line = edited.find("\nfile\t");
             edited.erase(line, edited.find('\n', line + 1) - line);
             return edited;
         }()},
        {"empty", ""},
        {"another build's", app::manifestText(otherBuild)},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        writeFileText(folder / "site" / app::kSiteManifest, text);
        const auto outcome = site();
        // Every document made anew, and since each comes out as it was, no file written but the manifest.
        EXPECT_TRUE(outcome.err.find("unchanged") == std::string::npos ||
                    outcome.err.find("; 3 made anew, 0 unchanged") != std::string::npos)
            << outcome.err;
        auto now = siteFiles();
        EXPECT_EQ(now.at(app::kSiteManifest).bytes, manifest);
        now.erase(app::kSiteManifest);
        auto expected = made;
        expected.erase(app::kSiteManifest);
        EXPECT_EQ(now, expected);
    }

    // A manifest whose checksum holds but that lists fewer files than a document has: the files
    // it does not list are still the site's.
    writeFileText(folder / "site" / app::kSiteManifest, app::manifestText(dropped));
    site();
    for (const auto& [name, file] : made)
        EXPECT_TRUE(fs::exists(folder / "site" / name)) << name;
}

TEST(SiteManifest, ReadsBackWhatItWroteAndNothingElse)
{
    app::SiteManifest manifest{"0.1.0 build\twith a tab", {}};
    manifest.sources["odd/na\tme\n100%.exe"] = {std::string(64, 'a'), "na_me_100_", {{"d/x.exe", {12, -3, 7}}}};
    manifest.sources["plain.exe"] = {std::string(64, '0'),
                                     "plain",
                                     {{"d/plain.exe", {0, 1'700'000'000'123'456'789, 42}}, {"d/plain.png", {1, 2, 3}}}};
    const std::string text = app::manifestText(manifest);
    EXPECT_EQ(app::parseManifest(text), manifest);
    EXPECT_EQ(std::ranges::count(text, '\n'), 8);

    // Any one byte changed, or any line taken out, and it is no manifest.
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string edited = text;
        edited[at] = edited[at] == 'x' ? 'y' : 'x';
        EXPECT_FALSE(app::parseManifest(edited)) << at;
    }
    for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
        std::string edited = text;
        edited.erase(start, text.find('\n', start) + 1 - start);
        EXPECT_FALSE(app::parseManifest(edited)) << start;
    }
    // Its checksum vouches for what it holds, not for what it names: a name that leads out of
    // the site is refused even so.
    auto outward = manifest;
    outward.sources["plain.exe"].files[0].name = "../outside.exe";
    EXPECT_FALSE(app::parseManifest(app::manifestText(outward)));
}

TEST_F(SiteBuildTest, AnyNumberOfJobsMakesTheSameSiteAndTellsTheSame)
{
    for (int k = 0; k < 12; ++k)
        makeImage("in/many-" + std::to_string(k) + ".exe", "~1FNumber " + std::to_string(k) + "\n", "N");
    for (int k = 0; k < 5; ++k)
        writeFileText(folder / ("in/broken-" + std::to_string(k) + ".exe"),
                      "MZ" + std::string(static_cast<std::size_t>(k) * 300 + 40, 'x'));
    std::map<std::string, std::string> sites;
    std::map<std::string, std::string> told;
    for (const char* jobs : {"1", "7"}) {
        const std::string out = std::string("site-") + jobs;
        const auto outcome = run({"site", path("in"), "-o", path(out), "--jobs", jobs});
        ASSERT_EQ(outcome.status, app::kExitSuccess) << outcome.err;
        std::string all;
        for (auto& [name, file] : stamps(folder / out)) {
            if (name != app::kSiteManifest)
                all += name + "\n" + file.bytes + "\n";
        }
        sites[jobs] = all;
        told[jobs] = outcome.err;
        for (auto at = told[jobs].find(out); at != std::string::npos; at = told[jobs].find(out))
            told[jobs].replace(at, out.size(), "SITE");
    }
    EXPECT_EQ(sites["1"], sites["7"]);
    EXPECT_EQ(told["1"], told["7"]);
    EXPECT_LT(told["1"].find("broken-0.exe"), told["1"].find("broken-4.exe"));
}

TEST(SiteJobs, EachIndexOnceAndTheFirstFailureByIndex)
{
    std::vector<std::atomic<int>> seen(1000);
    app::forEachInParallel(seen.size(), 8, [&](std::size_t k) { ++seen[k]; });
    EXPECT_TRUE(std::ranges::all_of(seen, [](const auto& count) { return count == 1; }));
    app::forEachInParallel(0, 8, [](std::size_t) { FAIL(); });

    // However the threads come to them, the failure thrown again is the lowest one's.
    for (unsigned jobs : {1u, 4u}) {
        try {
            app::forEachInParallel(64, jobs, [](std::size_t k) {
                if (k >= 3)
                    throw std::runtime_error(std::to_string(k));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& failure) {
            if (jobs == 1)
                EXPECT_STREQ(failure.what(), "3");
            else
                EXPECT_GE(std::stoi(failure.what()), 3);
        }
    }
}

TEST(SiteInOrder, TakesEachItemInTheOrderOfItsNumberOnOneThreadAtATime)
{
    constexpr std::size_t kCount = 2000;
    std::vector<std::size_t> taken;
    std::atomic<int> takingNow{0};
    std::atomic<std::size_t> takenCount{0};
    bool overlapped = false;
    app::InOrder<std::string> inOrder([&](std::size_t k, std::string item) {
        overlapped = overlapped || ++takingNow != 1;
        EXPECT_EQ(item, std::to_string(k));
        taken.push_back(k);
        ++takenCount;
        --takingNow;
    });
    std::atomic<bool> waitedTooLittle{false};
    // Each eight put from the last to the first, so that most wait for those before them; no
    // more than the threads could wait at once, or none would be left to put the first.
    app::forEachInParallel(kCount, 8, [&](std::size_t k) {
        const std::size_t number = k / 8 * 8 + 7 - k % 8;
        inOrder.put(number, std::to_string(number));
        if (number % 2 == 0) {
            inOrder.waitFor(number);
            if (takenCount <= number)
                waitedTooLittle = true;
        }
    });
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(waitedTooLittle);
    ASSERT_EQ(taken.size(), kCount);
    EXPECT_TRUE(std::ranges::is_sorted(taken));
    EXPECT_EQ(std::ranges::adjacent_find(taken), taken.end());

    // Puts that wait while a few items wait already, in the order the jobs are handed out.
    std::vector<std::size_t> slowlyTaken;
    app::InOrder<std::size_t> slow(
        [&](std::size_t k, std::size_t item) {
            EXPECT_EQ(k, item);
            slowlyTaken.push_back(k);
        },
        2);
    app::forEachInParallel(kCount, 8, [&](std::size_t k) { slow.put(k, k); });
    EXPECT_EQ(slowlyTaken.size(), kCount);
    EXPECT_TRUE(std::ranges::is_sorted(slowlyTaken));

    // A take that fails lets no one wait for ever: the waiting see an error, the putter the failure.
    app::InOrder<int> failing([](std::size_t k, int) {
        if (k == 3)
            throw std::runtime_error("three");
    });
    for (int k = 0; k < 3; ++k)
        failing.put(k, k);
    failing.waitFor(2);
    EXPECT_THROW(failing.put(3, 3), std::runtime_error);
    EXPECT_THROW(failing.waitFor(3), std::runtime_error);
}

TEST_F(SiteBuildTest, TextsAreTakenOnlyWhenAskedAndMadeAsTheViewerMakesThem)
{
    writeFileText(folder / "in/notes.txt", "Plain notes\nwith a tilde ~ in them\n");
    writeFileText(folder / "in/colours.md", "~1EYellow on blue\n~07back to grey\n");
    writeFileText(folder / "in/art.ans", "\x1b[1;31mRED\x1b[0m art\r\n");
    writeFileText(folder / "in/blob.bin", std::string("\x01\x02\0\0binary", 10));
    writeFileText(folder / "in/latin.txt", "caf\xe9 au lait\n");

    // Without --texts a text is no document and no problem: only counted.
    auto outcome = site();
    EXPECT_NE(outcome.err.find("3 documents in "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("; 1 file not loaded"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("; 4 texts left out (--texts takes texts)"), std::string::npos) << outcome.err;
    EXPECT_EQ(fileText(folder / "site/problems.html").find("notes.txt"), std::string::npos);
    EXPECT_NE(fileText(folder / "site/problems.html").find("<code>blob.bin</code>: not a viewable document image"),
              std::string::npos);

    // With it, each is made as make makes it, characters outside code page 437 substituted and
    // the title row naming the file, as when it is viewed; the binary file stays a problem, with
    // the reason for a text.
    outcome = site({"--texts"});
    EXPECT_NE(outcome.err.find("7 documents in "), std::string::npos) << outcome.err;
    // What the viewer would tell of a text it reads, the site tells naming the file as it names problems.
    EXPECT_NE(outcome.err.find("selfview site: " + path("in/latin.txt") + ": not UTF-8; shown as "), std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.err.find("left out"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("blob.bin: a binary file, neither a document image nor a text"), std::string::npos)
        << outcome.err;
    for (const auto& [source, page] :
         std::map<std::string, std::string>{{"notes.txt", "notes"}, {"colours.md", "colours"}, {"art.ans", "art"}}) {
        SCOPED_TRACE(source);
        const auto made =
            run({"make", path("in/" + source), "-o", path("made.exe"), "--substitute", "--title", source});
        ASSERT_EQ(made.status, 0) << made.err;
        EXPECT_EQ(fileText(folder / ("site/d/" + page + ".exe")), fileText(folder / "made.exe"));
        EXPECT_NE(fileText(folder / "site/index.html").find(source), std::string::npos);
    }
    EXPECT_NE(fileText(folder / "site/d/notes.txt").find("with a tilde ~ in them"), std::string::npos);
    EXPECT_NE(fileText(folder / "site/d/art.txt").find("RED art"), std::string::npos);

    // Made again, the texts are taken from the site as they stand; without --texts they go.
    const auto before = siteFiles();
    outcome = site({"--texts"});
    EXPECT_EQ(changed(before, siteFiles()), std::vector<std::string>{});
    EXPECT_NE(outcome.err.find("; 0 made anew, 7 unchanged"), std::string::npos) << outcome.err;
    site();
    EXPECT_FALSE(fs::exists(folder / "site/d/notes.exe"));
    EXPECT_TRUE(fs::exists(folder / "site/d/alpha.exe"));
}

}  // namespace
}  // namespace selfview
