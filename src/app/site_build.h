// How `selfview site` writes: the one writer of the site's files, which writes a file only where
// its bytes differ from what stands there (so a run that changes nothing leaves every file, its
// time and inode too, as it was), keeps account of which document each file was made from, and
// takes away what no document made any more; and the few threads the documents are made on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/image_file.h"
#include "image/result.h"

namespace selfview::app {

// The most documents made at once that --jobs takes.
inline constexpr int kMaxSiteJobs = 256;

// The jobs of a run that names none: one for each core, as the work is the processor's alone
// and the files come out the same for any number; one where the machine does not tell.
unsigned defaultSiteJobs();

// work(0) .. work(count - 1), each once, on at most `jobs` threads (the caller's among them). An
// exception from `work` stops the handing out of more and is thrown again here: of those thrown,
// the one of the lowest index.
void forEachInParallel(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work);

// Items made on several threads, numbered 0, 1, 2, ..., handed to `take` one at a time in the
// order of their numbers, each as soon as every one before it has come: what must see the
// documents in the files' order (their page names, the search's index) keeps only those that
// came early rather than all. Every number must come once, or those after it are never taken.
// Where `take` is slower than what makes the items, a put waits while `mostWaiting` items wait
// already, so that they do not pile up: the items must then be put by threads that take their
// numbers in order (as forEachInParallel hands them out), so that the next is always on its way.
template <typename Item> class InOrder {
public:
    explicit InOrder(std::function<void(std::size_t, Item)> take,
                     std::size_t mostWaiting = std::numeric_limits<std::size_t>::max())
        : take_(std::move(take)), mostWaiting_(mostWaiting)
    {
    }

    // Item `index`, and then every item waiting that follows on from the ones taken, on this
    // thread, unless another is taking them already.
    void put(std::size_t index, Item item)
    {
        std::unique_lock guard(lock_);
        taken_.wait(guard, [&] { return index == next_ || waiting_.size() < mostWaiting_ || failed_; });
        waiting_.emplace(index, std::move(item));
        if (taking_)
            return;
        taking_ = true;
        for (auto found = waiting_.find(next_); found != waiting_.end() && !failed_; found = waiting_.find(next_)) {
            Item taken = std::move(found->second);
            waiting_.erase(found);
            const std::size_t at = next_;
            guard.unlock();
            try {
                take_(at, std::move(taken));
            } catch (...) {
                guard.lock();
                failed_ = true;
                taking_ = false;
                taken_.notify_all();
                throw;
            }
            guard.lock();
            ++next_;
            taken_.notify_all();
        }
        taking_ = false;
    }

    // Once item `index` has been taken; an error where taking an item failed first.
    void waitFor(std::size_t index)
    {
        std::unique_lock guard(lock_);
        taken_.wait(guard, [&] { return next_ > index || failed_; });
        if (next_ <= index)
            throw std::runtime_error("an item before it could not be taken");
    }

private:
    std::function<void(std::size_t, Item)> take_;
    std::size_t mostWaiting_;
    std::mutex lock_;
    std::condition_variable taken_;
    std::map<std::size_t, Item> waiting_;
    std::size_t next_ = 0;
    bool taking_ = false;
    bool failed_ = false;
};

// What a file under the folder read came to: a document, or the reason it is none, or a text
// left out since the run takes images only.
struct SourceReading {
    enum class Kind { Document, Problem, TextLeftOut } kind = Kind::Problem;
    std::vector<std::uint8_t> bytes;  // the image: the file, or the one made of the text
    std::optional<LoadedImage> image;
    std::string hash;    // of the file's content
    std::string reason;  // why it is no document, without the file's name
    std::string notes;   // what making a text told, as the viewer tells it
};

// The image an earlier run made of a text with this content hash, where it can stand.
using MadeBefore = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& hash)>;

// The file `relative` under `folder`: an image, however it is named; with `texts`, also a plain,
// markup or ANSI text, made into an image as the viewer makes one (or taken from `madeBefore`).
SourceReading readSource(const std::filesystem::path& folder, const std::string& relative, bool texts,
                         const MadeBefore& madeBefore);

class SiteWriter {
public:
    explicit SiteWriter(std::filesystem::path site);

    // A writer into the same site whose files are counted as made from `source` (its path under
    // the folder read). Copies may write at once from several threads.
    SiteWriter forSource(const std::string& source) const;

    // The folder `name` under the site, made where it is not one yet (a file or link in its
    // place is taken away first).
    Result<void> makeFolder(std::string_view name) const;

    // `bytes` as the site's file `name` (relative to the site's folder), written only where they
    // differ from what the file holds; a link or a special file at the name is taken away first,
    // so that nothing is written outside the site. On the disk with the next flushToDisk.
    Result<void> write(const std::string& name, std::span<const std::uint8_t> bytes) const;
    Result<void> write(const std::string& name, std::string_view text) const;

    // Every file written so far on the disk. A write does not wait for the disk on its own, as a
    // site has thousands; a file stands whole or not at all under its name all the same.
    Result<void> flushToDisk() const;

    // Files that an earlier run made from `source` and that stand as they are.
    void keep(const std::string& source, const std::vector<std::string>& names) const;

    // The files written or kept for `source` in this run, in the order they came.
    std::vector<std::string> madeFrom(const std::string& source) const;

    // How many files this run wrote anew (a file whose bytes stood there already is not counted).
    std::size_t filesWritten() const;

    // Every file in a folder the site writes into (the documents' folder and any other below the
    // site's own) that this run neither wrote nor kept: what documents gone from the folder read
    // left behind. The site's own folder keeps what else it holds, and the documents' folder every
    // file named after a page in `keptPages` (up to its first dot), whatever the manifest listed.
    void removeLeftovers(std::string_view documentsFolder, const std::set<std::string>& keptPages) const;

private:
    struct Shared;
    SiteWriter(std::shared_ptr<Shared> shared, std::string source);

    std::shared_ptr<Shared> shared_;
    std::string source_;
};

}  // namespace selfview::app
