#include "app/site.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string_view>

#include "app/html_page.h"
#include "app/shot.h"
#include "app/site_index.h"
#include "app/site_search.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/report_format.h"
#include "platform/refusing_files.h"
#include "platform/whole_files.h"

namespace selfview::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarkerText = "This folder is a site made by selfview site; it writes over it.\n";
constexpr std::string_view kDocumentsFolder = "d";
constexpr std::size_t kMaxPageNameLength = 64;

bool isDosDeviceName(std::string_view name)
{
    static const std::set<std::string_view> kDevices{"con", "prn", "aux", "nul", "clock$"};
    if (kDevices.contains(name))
        return true;
    return name.size() == 4 && (name.starts_with("com") || name.starts_with("lpt")) && name[3] >= '1' && name[3] <= '9';
}

// The file's name without its extension, folded to what a URL and every file system take.
std::string safeStem(std::string_view relativePath)
{
    std::string_view name = relativePath.substr(relativePath.find_last_of('/') + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0)
        name = name.substr(0, dot);
    std::string stem;
    for (const char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (c >= 'A' && c <= 'Z')
            stem.push_back(static_cast<char>(c - 'A' + 'a'));
        else if (keep)
            stem.push_back(c);
        else if (stem.empty() || stem.back() != '_')
            stem.push_back('_');
        if (stem.size() == kMaxPageNameLength)
            break;
    }
    if (stem.empty() || stem == "_")
        stem = "document";
    if (isDosDeviceName(stem))
        stem += '_';
    return stem;
}

struct Document {
    std::string relativePath;
    std::string page;  // the page name, without extension
    std::vector<std::uint8_t> bytes;
    LoadedImage image;
};

struct Problem {
    std::string relativePath;
    std::string reason;
};

std::string relativeName(const fs::path& path, const fs::path& folder)
{
    return path.lexically_relative(folder).generic_string();
}

// Every regular file under `folder`, its links to folders not followed; the site being written
// and any other site made by this program left out, since their files are copies.
std::vector<std::string> filesUnder(const fs::path& folder, const fs::path& site, std::vector<Problem>& problems)
{
    std::vector<std::string> files;
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        std::error_code ignored;
        if (walk->is_directory(ignored) &&
            (fs::equivalent(walk->path(), site, ignored) || fs::exists(walk->path() / kSiteMarker, ignored))) {
            walk.disable_recursion_pending();
            continue;
        }
        if (walk->is_regular_file(ignored))
            files.push_back(relativeName(walk->path(), folder));
    }
    if (error)
        problems.push_back({relativeName(walk == fs::recursive_directory_iterator() ? folder : walk->path(), folder),
                            "cannot read the folder (" + error.message() + ")"});
    std::ranges::sort(files);
    return files;
}

// Whether `site` may be written: a new folder, an empty one, one this program made, or any with
// --force. Made when it does not exist yet.
Result<void> claimSite(const fs::path& site, bool force)
{
    std::error_code error;
    const auto status = fs::status(site, error);
    if (!fs::exists(status)) {
        fs::create_directories(site, error);
        if (error)
            return Error{site.string() + ": cannot make the folder (" + error.message() + ")"};
        return {};
    }
    if (!fs::is_directory(status))
        return Error{site.string() + ": not a folder; name a new folder for the site"};
    const bool empty = fs::is_empty(site, error);
    if (empty || force || fs::is_regular_file(fs::symlink_status(site / kSiteMarker, error)))
        return {};
    return Error{site.string() + ": a folder that is not a site made by selfview site (it has no " +
                 std::string(kSiteMarker) + "); name a new folder, or add --force to write into it"};
}

// What stands at `path` before a file is written there: nothing, or a regular file. A link or a
// special file is taken away, so that nothing is written outside the site.
Result<void> clearFor(const fs::path& path)
{
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    if (!fs::exists(status) || fs::is_regular_file(status))
        return {};
    if (fs::is_directory(status))
        return Error{path.string() + ": a folder stands where the site puts a file; move it away"};
    fs::remove(path, error);
    if (error)
        return Error{path.string() + ": cannot remove it to write the site's file (" + error.message() + ")"};
    return {};
}

// Whether the regular file at `path` holds `bytes` already, so that writing them changes nothing.
bool holdsAlready(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error)) || fs::file_size(path, error) != bytes.size())
        return false;
    const auto old = platform::readFileBytes(path.string(), bytes.size());
    return old && std::ranges::equal(*old, bytes);
}

std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::span<const std::uint8_t> bytesOf(std::span<const std::uint8_t> bytes) { return bytes; }

class SiteWriter {
public:
    explicit SiteWriter(fs::path site) : site_(std::move(site)) {}

    Result<void> makeFolder(std::string_view name)
    {
        const fs::path folder = site_ / name;
        std::error_code error;
        const auto status = fs::symlink_status(folder, error);
        if (fs::exists(status) && !fs::is_directory(status)) {
            if (const auto cleared = clearFor(folder); !cleared)
                return cleared.error();
        }
        fs::create_directory(folder, error);
        if (error)
            return Error{folder.string() + ": cannot make the folder (" + error.message() + ")"};
        return {};
    }

    // A file that holds these bytes already is left as it is, with its time, for servers and
    // tools that go by it.
    template <class Bytes> Result<void> write(const std::string& name, const Bytes& contents)
    {
        const fs::path path = site_ / name;
        if (const auto cleared = clearFor(path); !cleared)
            return cleared.error();
        const auto bytes = bytesOf(contents);
        written_.insert(name);
        if (holdsAlready(path, bytes))
            return {};
        const auto written = platform::writeOutput(path.string(), bytes);
        if (!written)
            return written.error();
        return {};
    }

    // The files in `folder` that this run did not write: of documents no longer in the folder
    // read, left from an earlier run.
    void removeLeftovers(std::string_view folder)
    {
        std::error_code error;
        for (fs::directory_iterator entry(site_ / folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = std::string(folder) + "/" + entry->path().filename().string();
            std::error_code ignored;
            if (!written_.contains(name) && !entry->is_directory(ignored))
                fs::remove(entry->path(), ignored);
        }
    }

private:
    fs::path site_;
    std::set<std::string> written_;
};

std::string pagePath(const Document& document, std::string_view ending)
{
    return std::string(kDocumentsFolder) + "/" + document.page + std::string(ending);
}

std::string problemsPage(const std::vector<Problem>& problems)
{
    std::string out = siteHead("Files not loaded");
    out += "<h1>Files not loaded</h1>\n<p><a href=\"index.html\">The documents</a></p>\n";
    if (problems.empty())
        out += "<p>Every file loaded.</p>\n";
    out += "<ul class=\"problems\">\n";
    for (const auto& problem : problems) {
        out += "<li><code>";
        appendHtmlEscaped(out, problem.relativePath);
        out += "</code>: ";
        appendHtmlEscaped(out, problem.reason);
        out += "</li>\n";
    }
    out += "</ul>\n</body>\n</html>\n";
    return out;
}

// The picture of the first screen, from an image of its own, since the viewer moves the segment.
std::string firstScreenPicture(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    auto image = loadImage(bytes, name);
    if (!image)
        return {};
    platform::RefusingFiles files;
    const auto screen = takeShot(*image->segment, {}, files);
    return renderScreen(screen, ShotFormat::Png);
}

// The search's files; the version of the index, which the index page names.
Result<std::string> writeSearchIndex(SiteWriter& writer, const std::vector<Document>& documents)
{
    SearchIndex index;
    for (const auto& document : documents)
        index.addDocument(document.page, titlePhrase(*document.image.segment), *document.image.segment);
    if (const auto made = writer.makeFolder(kSearchFolder); !made)
        return made.error();
    for (const auto& [name, contents] : index.files()) {
        if (const auto written = writer.write(name, contents); !written)
            return written.error();
    }
    writer.removeLeftovers(kSearchFolder);
    return index.version();
}

Result<void> writeDocument(SiteWriter& writer, const Document& document)
{
    const Segment& segment = *document.image.segment;
    const std::string picture = firstScreenPicture(document.bytes, document.relativePath);
    for (const auto& [ending, contents] : std::initializer_list<std::pair<std::string_view, std::string>>{
             {".html", interactiveSitePage(document.bytes, segment, "../")},
             {".static.html", staticPage(segment)},
             {".txt", extractText(segment, TextFormat::Plain)},
             {".png", picture},
             {kSearchLinesEnding, searchLinesScript(document.page, segment)}}) {
        if (const auto written = writer.write(pagePath(document, ending), contents); !written)
            return written;
    }
    return writer.write(pagePath(document, ".exe"), document.bytes);
}

// Where the reason names the file, it says so once: the list names it already.
std::string reasonOf(const Error& error, const std::string& shown)
{
    std::string reason = error.message;
    if (reason.starts_with(shown + ": "))
        reason.erase(0, shown.size() + 2);
    return reason;
}

}  // namespace

std::vector<std::string> sitePageNames(const std::vector<std::string>& relativePaths)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const auto& path : relativePaths) {
        const std::string stem = safeStem(path);
        std::string name = stem;
        for (int suffix = 2; taken.contains(name); ++suffix)
            name = stem + "-" + std::to_string(suffix);
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

int runSite(const CommandLine& commandLine, std::ostream& err)
{
    const fs::path folder = commandLine.image;
    const fs::path site = commandLine.output;
    if (commandLine.output == "-")
        return reportFailure(Error{"a site is a folder of files, not one output; name its folder with -o SITE"}, err);
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return reportFailure(Error{folder.string() + ": not a folder; name the folder of document images"}, err);
    if (const auto claimed = claimSite(site, commandLine.force); !claimed)
        return reportFailure(claimed.error(), err);

    std::vector<Problem> problems;
    const auto files = filesUnder(folder, site, problems);
    std::vector<Document> documents;
    for (const auto& relative : files) {
        const fs::path path = folder / relative;
        auto bytes = platform::readFileBytes(path.string(), kMaxImageFileBytes,
                                             "more than " + report::grouped(kMaxImageFileBytes) +
                                                 " bytes, more than any document image holds");
        if (!bytes) {
            problems.push_back({relative, reasonOf(bytes.error(), path.string())});
            continue;
        }
        auto image = loadImage(*bytes, relative);
        if (!image) {
            problems.push_back({relative, reasonOf(image.error(), relative)});
            continue;
        }
        documents.push_back({relative, "", std::move(*bytes), std::move(*image)});
    }
    std::vector<std::string> paths;
    for (const auto& document : documents)
        paths.push_back(document.relativePath);
    const auto names = sitePageNames(paths);
    for (std::size_t k = 0; k < documents.size(); ++k)
        documents[k].page = names[k];

    SiteWriter writer(site);
    const auto fail = [&](const Error& failure) { return reportFailure(failure, err); };
    if (const auto marked = writer.write(kSiteMarker, kMarkerText); !marked)
        return fail(marked.error());
    for (const auto folder : {kDocumentsFolder, kSiteAssetsFolder}) {
        if (const auto made = writer.makeFolder(folder); !made)
            return fail(made.error());
    }
    for (const auto& asset : interactivePageAssets()) {
        if (const auto written = writer.write(asset.name, asset.contents); !written)
            return fail(written.error());
    }
    for (const auto& document : documents) {
        if (const auto written = writeDocument(writer, document); !written)
            return fail(written.error());
    }
    writer.removeLeftovers(kDocumentsFolder);
    const auto searchVersion = writeSearchIndex(writer, documents);
    if (!searchVersion)
        return fail(searchVersion.error());
    if (const auto written = writer.write("problems.html", problemsPage(problems)); !written)
        return fail(written.error());
    std::vector<IndexCard> cards;
    for (const auto& document : documents)
        cards.push_back(
            indexCard(document.relativePath, pagePath(document, ""), document.bytes.size(), *document.image.segment));
    const IndexAdditions search{searchSection(*searchVersion), searchScripts().files, std::string(searchStyle())};
    for (const auto& file : indexFiles(std::move(cards), problems.size(), search)) {
        if (const auto written = writer.write(file.name, file.contents); !written)
            return fail(written.error());
    }

    for (const auto& problem : problems)
        err << kProgram << " site: " << (folder / problem.relativePath).string() << ": " << problem.reason << '\n';
    err << kProgram << " site: " << report::grouped(documents.size())
        << (documents.size() == 1 ? " document" : " documents") << " in " << (site / "index.html").string();
    if (!problems.empty())
        err << "; " << report::grouped(problems.size()) << (problems.size() == 1 ? " file" : " files")
            << " not loaded, listed in " << (site / "problems.html").string();
    err << '\n';
    return kExitSuccess;
}

}  // namespace selfview::app
