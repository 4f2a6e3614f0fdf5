// What a site keeps of the run that made it, so that the next run makes anew only what changed:
// for each source file its content's hash, its page name and the files made from it (each as
// stat found it once written), and the build of the program that made them. A manifest that is
// damaged or edited by hand reads as none, and the run then makes every document anew.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace selfview::app {

// The manifest's file in the site's folder, beside its marker.
inline constexpr const char* kSiteManifest = ".selfview-manifest";

// The SHA-256 of `bytes`, in 64 lower-case hex digits.
std::string contentHash(std::span<const std::uint8_t> bytes);

// What makes the site's files: this program's version and the hash of its own file, so that a
// new build of it makes every file anew. Where the program's file cannot be read, a value no
// other run has, which makes everything anew every time.
const std::string& siteBuild();

// A regular file as lstat finds it: were any of these to change, it is no longer the file written.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// Nothing where `path` is not a regular file.
std::optional<FileStamp> stampOf(const std::filesystem::path& path);

struct MadeFile {
    std::string name;  // relative to the site's folder
    FileStamp stamp;
    bool operator==(const MadeFile&) const = default;
};

struct ManifestEntry {
    std::string hash;
    std::string page;
    std::vector<MadeFile> files;
    bool operator==(const ManifestEntry&) const = default;
};

struct SiteManifest {
    std::string build;
    std::map<std::string, ManifestEntry> sources;  // by the source's path under the folder read
    bool operator==(const SiteManifest&) const = default;
};

// The manifest as its file holds it, with a checksum of its own at the end.
std::string manifestText(const SiteManifest& manifest);

// Nothing where `text` is not what manifestText wrote, whole and unchanged.
std::optional<SiteManifest> parseManifest(std::string_view text);

// The manifest of the site in `site`; nothing where there is none or it cannot be trusted.
std::optional<SiteManifest> readManifest(const std::filesystem::path& site);

// The files an earlier run made from a source, where they can stand as they are: the same build,
// the same content and page name, and every file still as that run left it.
std::optional<std::vector<MadeFile>> unchangedFiles(const SiteManifest& previous, const std::filesystem::path& site,
                                                    const std::string& source, const std::string& hash,
                                                    const std::string& page);

}  // namespace selfview::app
