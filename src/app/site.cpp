#include "app/site.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string_view>

#include "app/html_page.h"
#include "app/shot.h"
#include "app/site_build.h"
#include "app/site_index.h"
#include "app/site_manifest.h"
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

// What the run keeps of a document once its files are made: its image is dropped by then, and
// what the index and the search take of it has gone to them.
struct Document {
    std::string relativePath;
    std::string page;  // the page name, without extension
    std::string hash;  // of the source file's content: the image, or the text it was made from
};

// A document's image while its files are made.
struct LoadedDocument {
    const std::string& relativePath;
    const std::string& page;
    const std::vector<std::uint8_t>& bytes;
    const Segment& segment;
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

std::string pagePath(const std::string& page, std::string_view ending)
{
    return std::string(kDocumentsFolder) + "/" + page + std::string(ending);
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
Result<std::string> writeSearchIndex(const SiteWriter& writer, const SearchIndex& index)
{
    if (const auto made = writer.makeFolder(kSearchFolder); !made)
        return made.error();
    for (const auto& [name, contents] : index.files()) {
        if (const auto written = writer.write(name, contents); !written)
            return written.error();
    }
    return index.version();
}

// A document's files are made from its source and its page name alone: the next run keeps them
// as they are while those stay the same. What is made from all documents is written after them.
Result<void> writeDocument(const SiteWriter& writer, const LoadedDocument& document)
{
    const Segment& segment = document.segment;
    const std::string picture = firstScreenPicture(document.bytes, document.relativePath);
    for (const auto& [ending, contents] : std::initializer_list<std::pair<std::string_view, std::string>>{
             {".html", interactiveSitePage(document.bytes, segment, "../")},
             {".static.html", staticPage(segment)},
             {".txt", extractText(segment, TextFormat::Plain)},
             {".png", picture},
             {kSearchLinesEnding, searchLinesScript(document.page, segment)}}) {
        if (const auto written = writer.write(pagePath(document.page, ending), contents); !written)
            return written;
    }
    return writer.write(pagePath(document.page, ".exe"), document.bytes);
}

// The image made of a text by an earlier run of the same build, read back from the site, where
// the text is as it was and the image as that run left it.
MadeBefore imagesMadeBefore(const std::optional<SiteManifest>& previous, const fs::path& site,
                            const std::string& relative)
{
    if (!previous || previous->build != siteBuild())
        return {};
    return [&previous, site, relative](const std::string& hash) -> std::optional<std::vector<std::uint8_t>> {
        const auto entry = previous->sources.find(relative);
        if (entry == previous->sources.end() || entry->second.hash != hash)
            return std::nullopt;
        const std::string image = pagePath(entry->second.page, ".exe");
        for (const auto& file : entry->second.files) {
            if (file.name != image || stampOf(site / image) != file.stamp)
                continue;
            auto bytes = platform::readFileBytes((site / image).string(), kMaxImageFileBytes);
            if (bytes)
                return std::move(*bytes);
        }
        return std::nullopt;
    };
}

// What this run made, for the next: each document's files as they stand now. A document whose
// files cannot all be found is left out, and the next run makes it anew.
SiteManifest manifestOf(const std::vector<Document>& documents, const SiteWriter& writer, const fs::path& site)
{
    SiteManifest manifest{siteBuild(), {}};
    for (const auto& document : documents) {
        ManifestEntry entry{document.hash, document.page, {}};
        for (const auto& name : writer.madeFrom(document.relativePath)) {
            const auto stamp = stampOf(site / name);
            if (!stamp) {
                entry.files.clear();
                break;
            }
            entry.files.push_back({name, *stamp});
        }
        if (!entry.files.empty())
            manifest.sources.emplace(document.relativePath, std::move(entry));
    }
    return manifest;
}

std::string counted(std::size_t count, std::string_view one, std::string_view many)
{
    return report::grouped(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

std::string PageNamer::nameFor(std::string_view relativePath)
{
    const std::string stem = safeStem(relativePath);
    std::string name = stem;
    for (int suffix = 2; taken_.contains(name); ++suffix)
        name = stem + "-" + std::to_string(suffix);
    taken_.insert(name);
    return name;
}

std::vector<std::string> sitePageNames(const std::vector<std::string>& relativePaths)
{
    std::vector<std::string> names;
    PageNamer namer;
    for (const auto& path : relativePaths)
        names.push_back(namer.nameFor(path));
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

    const unsigned jobs = commandLine.jobs > 0 ? static_cast<unsigned>(commandLine.jobs) : defaultSiteJobs();
    const auto previous = readManifest(site);

    std::vector<Problem> problems;
    const auto files = filesUnder(folder, site, problems);
    const std::size_t walkProblems = problems.size();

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

    // Each file on a thread of its own: read, named once every file before it is known to be a
    // document or not, its files kept where its source and page name are those of the last run
    // or made anew, its card and what the search takes of it read, and its image dropped, so
    // that no more images are held at once than there are jobs. The search's index takes the
    // documents in the files' order as they come, a few waiting at most. A failure is told for
    // the first document that failed, whatever the order the threads came to them.
    std::vector<SourceReading> readings(files.size());  // without their images
    std::vector<std::string> pages(files.size());
    std::vector<Result<void>> outcomes(files.size());
    std::vector<char> kept(files.size(), 0);
    std::vector<std::optional<IndexCard>> fileCards(files.size());
    PageNamer namer;
    InOrder<const std::string*> naming([&](std::size_t k, const std::string* document) {
        if (document != nullptr)
            pages[k] = namer.nameFor(*document);
    });
    SearchIndex index;
    InOrder<std::optional<SearchText>> searching(
        [&](std::size_t k, std::optional<SearchText> text) {
            if (text)
                index.addDocument(pages[k], std::move(*text));
        },
        std::size_t{jobs} * 2);
    forEachInParallel(files.size(), jobs, [&](std::size_t k) {
        SourceReading reading;
        try {
            reading = readSource(folder, files[k], commandLine.texts, imagesMadeBefore(previous, site, files[k]));
        } catch (...) {
            naming.put(k, nullptr);
            throw;
        }
        const bool isDocument = reading.kind == SourceReading::Kind::Document;
        naming.put(k, isDocument ? &files[k] : nullptr);
        const auto drop = [&] {
            reading.bytes = {};
            reading.image.reset();
            readings[k] = std::move(reading);
        };
        if (!isDocument) {
            searching.put(k, std::nullopt);
            drop();
            return;
        }
        naming.waitFor(k);
        const LoadedDocument document{files[k], pages[k], reading.bytes, *reading.image->segment};
        if (const auto files = previous
                                   ? unchangedFiles(*previous, site, document.relativePath, reading.hash, document.page)
                                   : std::nullopt) {
            std::vector<std::string> names;
            for (const auto& file : *files)
                names.push_back(file.name);
            writer.keep(document.relativePath, names);
            kept[k] = 1;
        } else {
            outcomes[k] = writeDocument(writer.forSource(document.relativePath), document);
        }
        fileCards[k] =
            indexCard(document.relativePath, pagePath(document.page, ""), document.bytes.size(), document.segment);
        auto text = searchTextOf(titlePhrase(document.segment), document.segment);
        drop();
        searching.put(k, std::move(text));
    });

    std::vector<Document> documents;
    std::vector<IndexCard> cards;
    std::size_t textsLeftOut = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const auto& reading = readings[k];
        if (!outcomes[k])
            return fail(outcomes[k].error());
        if (reading.kind == SourceReading::Kind::Document) {
            documents.push_back({files[k], pages[k], reading.hash});
            cards.push_back(std::move(*fileCards[k]));
        } else if (reading.kind == SourceReading::Kind::Problem) {
            problems.push_back({files[k], reading.reason});
        }
        textsLeftOut += reading.kind == SourceReading::Kind::TextLeftOut ? 1 : 0;
    }
    const auto searchVersion = writeSearchIndex(writer, index);
    if (!searchVersion)
        return fail(searchVersion.error());
    if (const auto written = writer.write("problems.html", problemsPage(problems)); !written)
        return fail(written.error());
    const IndexAdditions search{searchSection(*searchVersion), searchScripts().files, std::string(searchStyle())};
    for (const auto& file : indexFiles(std::move(cards), problems.size(), search)) {
        if (const auto written = writer.write(file.name, file.contents); !written)
            return fail(written.error());
    }
    // Only once every file is written does the site know which are left over.
    std::set<std::string> keptPages;
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (kept[k] != 0)
            keptPages.insert(pages[k]);
    }
    writer.removeLeftovers(kDocumentsFolder, keptPages);
    // The manifest vouches for files on the disk only.
    if (const auto flushed = writer.flushToDisk(); !flushed)
        return fail(flushed.error());
    if (const auto written = writer.write(kSiteManifest, manifestText(manifestOf(documents, writer, site))); !written)
        return fail(written.error());
    if (const auto flushed = writer.flushToDisk(); !flushed)
        return fail(flushed.error());

    // The folder's problems, then each file's notes and problem in the files' order.
    const auto tell = [&](const Problem& problem) {
        err << kProgram << " site: " << (folder / problem.relativePath).string() << ": " << problem.reason << '\n';
    };
    std::for_each(problems.begin(), problems.begin() + static_cast<std::ptrdiff_t>(walkProblems), tell);
    for (std::size_t k = 0, next = walkProblems; k < files.size(); ++k) {
        // What making a text told names the file as its title row does; here it is named as the
        // problems are.
        const std::string told = std::string(kProgram) + ": " + report::shownMessage(files[k]) + ": ";
        std::istringstream notes(readings[k].notes);
        for (std::string line; std::getline(notes, line);) {
            if (line.starts_with(told))
                line = report::shownMessage((folder / files[k]).string()) + ": " + line.substr(told.size());
            else
                line = line.substr(std::min(line.size(), std::string_view(kProgram).size() + 2));
            err << kProgram << " site: " << line << '\n';
        }
        if (readings[k].kind == SourceReading::Kind::Problem)
            tell(problems[next++]);
    }
    err << kProgram << " site: " << counted(documents.size(), "document", "documents") << " in "
        << (site / "index.html").string();
    if (!problems.empty())
        err << "; " << counted(problems.size(), "file", "files") << " not loaded, listed in "
            << (site / "problems.html").string();
    if (textsLeftOut > 0)
        err << "; " << counted(textsLeftOut, "text", "texts") << " left out (--texts takes texts)";
    if (const auto unchanged = static_cast<std::size_t>(std::ranges::count(kept, 1)); previous)
        err << "; " << report::grouped(documents.size() - unchanged) << " made anew, " << report::grouped(unchanged)
            << " unchanged";
    err << '\n';
    return kExitSuccess;
}

}  // namespace selfview::app
