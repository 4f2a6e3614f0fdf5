/*
 * Reads source files into document images, spreads such work over threads, and writes results into
 * the site so that unchanged files are left alone. readSource turns one file into a reading;
 * forEachInParallel runs numbered work on several threads. Copies of a SiteWriter share one
 * account behind a mutex: a write or a keep enters its name there, flushToDisk takes the names not
 * yet flushed, and removeLeftovers deletes files the account does not hold. So removeLeftovers
 * must come after the run's last write and keep, or it takes away files still wanted.
 */
#include "app/site_build.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "app/image_to_view.h"
#include "app/site_manifest.h"
#include "convert/binary_input.h"
#include "image/report_format.h"
#include "platform/whole_files.h"

namespace selfview::app {
namespace {

namespace fs = std::filesystem;

// The most files flushed to the disk one by one rather than with the whole file system.
constexpr std::size_t kMostFlushedOneByOne = 256;

// What stands at `path` before a file is written there: nothing, or a regular file. A link or a
// special file is taken away, so that nothing is written outside the site.
Result<void> clearFor(const fs::path& path)
{
    // symlink_status looks at the link itself, where status would follow it and take a link to a
    // regular file for that file. A status that cannot be read counts as nothing there.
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

// Whether the regular file at `path` holds `bytes` and nothing else.
bool holdsAlready(const fs::path& path, std::span<const std::uint8_t> bytes)
{
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting for a writer
    // on a pipe. A failed open counts as different, so the caller goes on to write.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat status {};
    // The size is compared first, so a file of another length is not read. For empty `bytes` it
    // settles the matter, as the loop does not run.
    bool same = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                static_cast<std::uint64_t>(status.st_size) == bytes.size();
    std::vector<std::uint8_t> chunk(same ? std::min<std::size_t>(bytes.size(), 1 << 16) : 0);
    for (std::size_t at = 0; same && at < bytes.size();) {
        const ssize_t got = ::read(descriptor, chunk.data(), std::min(chunk.size(), bytes.size() - at));
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file ended before its stated size and counts as different, as does
        // a failed read. A short read is fine: `at` moves on by the bytes that came.
        same =
            got > 0 && std::equal(chunk.begin(), chunk.begin() + got, bytes.begin() + static_cast<std::ptrdiff_t>(at));
        at += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    ::close(descriptor);
    return same;
}

// Where the reason names the file, it says so once: the site's list names it already.
std::string reasonOf(const Error& error, const std::string& shown)
{
    std::string reason = error.message;
    // With `shown` "a.txt", the message "a.txt: too long" becomes "too long"; the 2 is the colon
    // and the blank.
    if (reason.starts_with(shown + ": "))
        reason.erase(0, shown.size() + 2);
    return reason;
}

SourceReading problem(std::string reason)
{
    // `kind` stays at its default, Problem. The reading is a new one, so a hash or notes gathered
    // before the failure do not go with it.
    SourceReading reading;
    reading.reason = std::move(reason);
    return reading;
}

}  // namespace

SourceReading readSource(const fs::path& folder, const std::string& relative, bool texts, const MadeBefore& madeBefore)
{
    const fs::path path = folder / relative;
    auto bytes = platform::readFileBytes(path.string(), platform::kMaxTextFileBytes,
                                         "more than " + report::grouped(platform::kMaxTextFileBytes) +
                                             " bytes, more than any document image or text holds");
    if (!bytes)
        return problem(reasonOf(bytes.error(), platform::shownName(path.string())));
    SourceReading reading;
    // Taken before `bytes` can be replaced by an image made of a text, so it stays the hash of the
    // source file.
    reading.hash = contentHash(*bytes);
    // Ends a successful reading by moving `reading` out, with the hash and notes set by then; it
    // must not be used after the call.
    const auto taken = [&](std::vector<std::uint8_t> imageBytes, LoadedImage image) {
        reading.kind = SourceReading::Kind::Document;
        reading.bytes = std::move(imageBytes);
        reading.image = std::move(image);
        return std::move(reading);
    };
    // An image is a file that means to be one, sound or not, whatever its name, as the viewer
    // decides; anything else may be a text.
    Error notAnImage{"not a viewable document image: it holds more than " + report::grouped(kMaxImageFileBytes) +
                     " bytes, more than any image"};
    // A file over the image limit but within the text limit skips the loader and can still be
    // taken as a text.
    if (bytes->size() <= kMaxImageFileBytes) {
        auto image = loadImage(*bytes, relative);
        if (image)
            return taken(std::move(*bytes), std::move(*image));
        // A broken image is reported with the loader's reason; a file that is no image at all goes
        // on to be tried as a text.
        if (meansAnImage(bytes->size(), image))
            return problem(reasonOf(image.error(), relative));
        notAnImage = image.error();
    }
    if (!texts) {
        if (!convert::binaryEvidence(*bytes)) {
            reading.kind = SourceReading::Kind::TextLeftOut;
            return reading;
        }
        return problem(reasonOf(notAnImage, relative));
    }
    // An empty `madeBefore` is allowed and means nothing to reuse. A reused image skips the
    // making, so its notes stay empty.
    if (auto made = madeBefore ? madeBefore(reading.hash) : std::nullopt) {
        bytes = std::move(*made);
    } else {
        CommandLine making;
        making.image = relative;
        std::ostringstream told;
        auto text = imageFileOfText(making, *bytes, told);
        reading.notes = told.str();
        if (!text)
            return problem(reasonOf(text.error(), platform::shownName(relative)));
        bytes = std::move(*text);
    }
    // Made now or reused, the image passes through the same loader as one read from a file, so one
    // that does not load becomes a problem.
    auto image = loadImage(*bytes, relative);
    if (!image)
        return problem(reasonOf(image.error(), relative));
    return taken(std::move(*bytes), std::move(*image));
}

unsigned defaultSiteJobs()
{
    // hardware_concurrency may give 0 where the count is unknown; the clamp makes that 1, and 300
    // cores 256.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp<unsigned>(cores, 1, kMaxSiteJobs);
}

void forEachInParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    std::mutex failureLock;
    std::optional<std::size_t> failedAt;
    std::exception_ptr failure;
    const auto worker = [&] {
        // The flag is looked at before an index is taken, so an index handed out is still worked
        // on. Indexes go out in rising order, so those below a failing one are already out and get
        // to finish, which is how the lowest failure is found.
        while (!stopped) {
            const std::size_t index = next++;
            if (index >= count)
                return;
            try {
                work(index);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // here for the caller's thread.
                const std::lock_guard lock(failureLock);
                if (!failedAt || index < *failedAt) {
                    failedAt = index;
                    failure = std::current_exception();
                }
                stopped = true;
            }
        }
    };
    // Declared after the state the workers refer to, so that if starting a thread throws, those
    // running are joined before that state goes.
    std::vector<std::jthread> threads;
    // The caller works too, hence the -1: 8 jobs for 3 items give 2 helpers. No items give none,
    // and 0 jobs count as 1.
    const std::size_t helpers = std::min<std::size_t>(std::max(jobs, 1u), count == 0 ? 1 : count) - 1;
    for (std::size_t k = 0; k < helpers; ++k)
        threads.emplace_back(worker);
    worker();
    // Destroying a jthread joins it, and after that `failure` can be read without the lock.
    threads.clear();
    if (failure)
        std::rethrow_exception(failure);
}

struct SiteWriter::Shared {
    fs::path site;
    std::mutex lock;
    std::set<std::string> taken;  // written or kept in this run
    std::map<std::string, std::vector<std::string>> made;
    std::size_t written = 0;
    std::vector<std::string> unflushed;  // written and not on the disk yet

    // A name enters `taken` whether written or merely kept, which saves it from removeLeftovers. A
    // writer without a source leaves `made` alone.
    void record(const std::string& source, const std::vector<std::string>& names, bool wroteThem)
    {
        const std::lock_guard guard(lock);
        for (const auto& name : names) {
            taken.insert(name);
            if (!source.empty())
                made[source].push_back(name);
            if (wroteThem) {
                ++written;
                unflushed.push_back(name);
            }
        }
    }
};

SiteWriter::SiteWriter(fs::path site) : shared_(std::make_shared<Shared>()) { shared_->site = std::move(site); }

SiteWriter::SiteWriter(std::shared_ptr<Shared> shared, std::string source)
    : shared_(std::move(shared)), source_(std::move(source))
{
}

SiteWriter SiteWriter::forSource(const std::string& source) const { return SiteWriter(shared_, source); }

Result<void> SiteWriter::makeFolder(std::string_view name) const
{
    const fs::path folder = shared_->site / name;
    std::error_code error;
    const auto status = fs::symlink_status(folder, error);
    if (fs::exists(status) && !fs::is_directory(status)) {
        if (const auto cleared = clearFor(folder); !cleared)
            return cleared.error();
    }
    // Missing folders above it are made too, and a folder that stands already is no error.
    fs::create_directories(folder, error);
    if (error)
        return Error{folder.string() + ": cannot make the folder (" + error.message() + ")"};
    return {};
}

Result<void> SiteWriter::write(const std::string& name, std::span<const std::uint8_t> bytes) const
{
    const fs::path path = shared_->site / name;
    if (const auto cleared = clearFor(path); !cleared)
        return cleared.error();
    const bool same = holdsAlready(path, bytes);
    if (!same) {
        if (const auto written = platform::writeOutputFlushedLater(path.string(), bytes); !written)
            return written.error();
    }
    // An unchanged file is recorded too, or removeLeftovers could delete it. A failed write has
    // returned before this.
    shared_->record(source_, {name}, !same);
    return {};
}

Result<void> SiteWriter::write(const std::string& name, std::string_view text) const
{
    return write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Result<void> SiteWriter::flushToDisk() const
{
    std::vector<std::string> names;
    {
        // The list is taken out under the lock and flushed without it, so other threads can go on
        // writing; their names wait for the next flush.
        const std::lock_guard guard(shared_->lock);
        names = std::exchange(shared_->unflushed, {});
    }
    // A few files each on their own; many at once for the whole file system, which costs what
    // others have left unwritten too.
    if (names.size() <= kMostFlushedOneByOne) {
        for (const auto& name : names) {
            const int file = ::open((shared_->site / name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (file < 0 || (::fsync(file) != 0 && errno != EINVAL && errno != EROFS)) {
                // Saved at once, as close may change errno before the message is made.
                const int error = errno;
                if (file >= 0)
                    ::close(file);
                return Error{(shared_->site / name).string() + ": cannot flush it to the disk (" +
                             std::strerror(error) + ")"};
            }
            ::close(file);
        }
        return {};
    }
    // syncfs flushes the file system that holds the open descriptor, so the site's folder serves
    // for its files. This way is taken from 257 names up.
    const int folder = ::open(shared_->site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::syncfs(folder) != 0) {
        const int error = errno;
        if (folder >= 0)
            ::close(folder);
        return Error{shared_->site.string() + ": cannot flush the site to the disk (" + std::strerror(error) + ")"};
    }
    ::close(folder);
    return {};
}

void SiteWriter::keep(const std::string& source, const std::vector<std::string>& names) const
{
    // Nothing looks at the disk here: the caller must know that the files stand.
    shared_->record(source, names, false);
}

std::vector<std::string> SiteWriter::madeFrom(const std::string& source) const
{
    // The list is copied under the lock, as another thread may be adding to it.
    const std::lock_guard guard(shared_->lock);
    const auto found = shared_->made.find(source);
    return found == shared_->made.end() ? std::vector<std::string>{} : found->second;
}

std::size_t SiteWriter::filesWritten() const
{
    const std::lock_guard guard(shared_->lock);
    return shared_->written;
}

void SiteWriter::removeLeftovers(std::string_view documentsFolder, const std::set<std::string>& keptPages) const
{
    const std::lock_guard guard(shared_->lock);
    std::set<std::string> folders{std::string(documentsFolder)};
    // A name such as "a/b/c.txt" adds the folder "a/b"; a name without a slash adds none.
    for (const auto& name : shared_->taken) {
        if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
            folders.insert(name.substr(0, slash));
    }
    for (const auto& folder : folders) {
        std::error_code error;
        for (fs::directory_iterator entry(shared_->site / folder, error), end; !error && entry != end;
             entry.increment(error)) {
            const std::string file = entry->path().filename().string();
            const std::string name = folder + "/" + file;
            // "notes-2.static.html" is cut to "notes-2". Page names hold no dot, so the first one
            // ends the page's name.
            if (folder == documentsFolder && keptPages.contains(file.substr(0, file.find('.'))))
                continue;
            std::error_code ignored;
            // A folder found inside stays, and a file that cannot be removed is passed over.
            if (!shared_->taken.contains(name) && !entry->is_directory(ignored))
                fs::remove(entry->path(), ignored);
        }
    }
}

}  // namespace selfview::app
