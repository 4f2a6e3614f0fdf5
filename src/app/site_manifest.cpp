/*
 * Writes the record of a site's run as tab-separated text, reads it back, and decides from it
 * whether a source's files may stay as they are. manifestText escapes the names and closes with a
 * SHA-256 over all the text before it; readManifest loads that file and passes it to
 * parseManifest, which checks the sum before it looks at a field. unchangedFiles then holds the
 * parsed record against the running program's build, the source's hash and page name, and a fresh
 * lstat of the files. Failure comes back as nullopt or, from hashOfFile, as an empty string.
 */
#include "app/site_manifest.h"

#include <nettle/sha2.h>
#include <sys/stat.h>

#include <array>
#include <charconv>
#include <chrono>
#include <fstream>

#include "app/about.h"
#include "platform/whole_files.h"

namespace selfview::app {
namespace {

// parseManifest compares this line whole, number included, so a change of format needs a new
// number here for older manifests to be refused.
constexpr std::string_view kFirstLine = "selfview site manifest 1";
constexpr std::string_view kHexDigits = "0123456789abcdef";
// More than any manifest of a site of documents holds: a larger file is no manifest.
constexpr std::size_t kMaxManifestBytes = 256 * 1024 * 1024;

// One running hash: text added in pieces gives the same digest as the pieces joined. Call hex()
// once, at the end, because nettle starts the context afresh when it writes the digest.
class Sha256 {
public:
    Sha256() { sha256_init(&context_); }
    void add(std::span<const std::uint8_t> bytes) { sha256_update(&context_, bytes.size(), bytes.data()); }
    void add(std::string_view text) { add(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())); }
    std::string hex()
    {
        std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
        sha256_digest(&context_, digest.size(), digest.data());
        std::string out;
        for (const std::uint8_t byte : digest) {
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 0xF]);
        }
        return out;
    }

private:
    sha256_ctx context_{};
};

// An empty result means the file could not be read; it can't be mistaken for a hash, which has 64
// digits.
std::string hashOfFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    Sha256 hash;
    std::vector<char> chunk(1 << 20);
    // The last, short read makes the stream test false although bytes arrived, so gcount decides.
    // A file of 2.5 MiB gives two full chunks, then half a chunk accepted by gcount alone, then a
    // read of nothing that ends the loop.
    while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0)
        hash.add(std::string_view(chunk.data(), static_cast<std::size_t>(file.gcount())));
    // The end of the file also ends the loop, but only a read error sets bad(); without this test
    // the hash of a part would pass for that of the whole.
    if (file.bad())
        return {};
    return hash.hex();
}

// Names and paths may hold any byte but '/' and NUL: the separators, controls and '%' go as %XX.
std::string escaped(std::string_view field)
{
    std::string out;
    for (const char c : field) {
        // As a signed char, a byte from 80h up would be negative and fall under the 20h test;
        // unsigned, UTF-8 goes through unescaped. A tab becomes "%09" and "a%b" becomes "a%25b".
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%') {
            out.push_back('%');
            out.push_back(kHexDigits[byte >> 4]);
            out.push_back(kHexDigits[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Takes lower-case digits only, the form escaped() writes: 'A' gives nothing.
std::optional<int> hexValue(char c)
{
    const auto at = kHexDigits.find(c);
    return at == std::string_view::npos ? std::nullopt : std::optional<int>(static_cast<int>(at));
}

std::optional<std::string> unescaped(std::string_view field)
{
    std::string out;
    for (std::size_t at = 0; at < field.size(); ++at) {
        if (field[at] != '%') {
            out.push_back(field[at]);
            continue;
        }
        // Both digits must lie within the field: in "ab%4" the '%' is at 2 and the size is 4, so
        // it is refused, while "%41" just fits.
        if (at + 2 >= field.size())
            return std::nullopt;
        const auto high = hexValue(field[at + 1]);
        const auto low = hexValue(field[at + 2]);
        if (!high || !low)
            return std::nullopt;
        out.push_back(static_cast<char>(*high * 16 + *low));
        at += 2;
    }
    return out;
}

// Gives one field more than there are tabs, empty ones included, so the result has at least one
// element and fields[0] can be read even for an empty line. The views point into `line`.
std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

template <class Number> std::optional<Number> numberOf(std::string_view text)
{
    Number number{};
    const auto [stop, problem] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The number must fill the whole text: "12x" stops early, a value too large for the type
    // reports an error, and a minus sign fails for the unsigned types.
    if (text.empty() || problem != std::errc() || stop != text.data() + text.size())
        return std::nullopt;
    return number;
}

bool isHash(std::string_view text)
{
    return text.size() == 2 * SHA256_DIGEST_SIZE && text.find_first_not_of(kHexDigits) == std::string_view::npos;
}

// A file's name as the site writes them: relative, inside the site, no part of it "." or "..".
bool isSiteFileName(std::string_view name)
{
    // unchangedFiles joins these names to the site's folder; there a leading '/' would replace the
    // folder and ".." would climb out of it.
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    for (std::size_t start = 0; start <= name.size();) {
        const auto slash = name.find('/', start);
        const auto part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

std::string contentHash(std::span<const std::uint8_t> bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.hex();
}

const std::string& siteBuild()
{
    // Worked out once, on the first call, so the program's file is hashed once and the "unknown-"
    // value, taken from a clock, stays equal to itself for the whole run.
    static const std::string build = [] {
        const auto program = runningProgramFile();
        std::string hash = program ? hashOfFile(*program) : std::string();
        if (hash.empty())
            hash = "unknown-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        return std::string(SELFVIEW_VERSION) + " " + hash;
    }();
    return build;
}

std::optional<FileStamp> stampOf(const std::filesystem::path& path)
{
    struct stat status {};
    // lstat does not follow a symbolic link, so a link fails the regular-file test even when it
    // points to a regular file.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return FileStamp{static_cast<std::uint64_t>(status.st_size),
                     static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                     static_cast<std::uint64_t>(status.st_ino)};
}

std::string manifestText(const SiteManifest& manifest)
{
    std::string out(kFirstLine);
    out += "\nbuild\t" + escaped(manifest.build) + "\n";
    // The file lines carry no source name: they belong to the source line above them, so this
    // order must stay. entry.hash goes out unescaped and has to be 64 hex digits, or parseManifest
    // refuses the result.
    for (const auto& [source, entry] : manifest.sources) {
        out += "source\t" + escaped(source) + "\t" + entry.hash + "\t" + escaped(entry.page) + "\n";
        for (const auto& file : entry.files)
            out += "file\t" + escaped(file.name) + "\t" + std::to_string(file.stamp.size) + "\t" +
                   std::to_string(file.stamp.modifiedNanoseconds) + "\t" + std::to_string(file.stamp.inode) + "\n";
    }
    Sha256 sum;
    sum.add(out);
    out += "sum\t" + sum.hex() + "\n";
    return out;
}

std::optional<SiteManifest> parseManifest(std::string_view text)
{
    // The checksum first: what it does not vouch for is not read at all.
    const auto lineBeforeSum = text.rfind("\nsum\t");
    if (lineBeforeSum == std::string_view::npos)
        return std::nullopt;
    // Steps past the newline, which thereby stays in the hashed part, just as manifestText hashed
    // it. Escaped fields hold no newline, so the match can't lie inside a name.
    const std::size_t sumAt = lineBeforeSum + 1;
    Sha256 sum;
    sum.add(text.substr(0, sumAt));
    // Compares everything to the end of the text, so bytes added after the sum are refused too.
    if (text.substr(sumAt) != "sum\t" + sum.hex() + "\n")
        return std::nullopt;

    SiteManifest manifest;
    ManifestEntry* entry = nullptr;
    bool first = true;
    bool built = false;
    const std::string_view body = text.substr(0, sumAt);
    for (std::size_t start = 0; start < body.size();) {
        // The body ends with a newline, so one is found for each line and `end` needs no test for
        // npos.
        const auto end = body.find('\n', start);
        const std::string_view line = body.substr(start, end - start);
        start = end + 1;
        if (first) {
            if (line != kFirstLine)
                return std::nullopt;
            first = false;
            continue;
        }
        const auto fields = fieldsOf(line);
        // The build line must come once and before any source; `built` enforces both here and in
        // the next branch.
        if (fields[0] == "build" && fields.size() == 2 && !built) {
            const auto build = unescaped(fields[1]);
            if (!build)
                return std::nullopt;
            manifest.build = *build;
            built = true;
        } else if (fields[0] == "source" && fields.size() == 4 && built) {
            const auto source = unescaped(fields[1]);
            const auto page = unescaped(fields[3]);
            // A source listed twice is refused, since the second line would otherwise wipe the
            // files of the first.
            if (!source || !page || source->empty() || !isHash(fields[2]) || manifest.sources.contains(*source))
                return std::nullopt;
            // Elements of a std::map stay where they are as others are added, so this pointer
            // holds while the file lines that follow fill the entry.
            entry = &manifest.sources[*source];
            *entry = {std::string(fields[2]), *page, {}};
        } else if (fields[0] == "file" && fields.size() == 5 && entry != nullptr) {
            const auto name = unescaped(fields[1]);
            const auto size = numberOf<std::uint64_t>(fields[2]);
            const auto modified = numberOf<std::int64_t>(fields[3]);
            const auto inode = numberOf<std::uint64_t>(fields[4]);
            if (!name || !isSiteFileName(*name) || !size || !modified || !inode)
                return std::nullopt;
            entry->files.push_back({*name, {*size, *modified, *inode}});
        } else {
            // An unknown kind of line, a wrong number of fields or a line out of order spoils the
            // whole manifest, not just that line.
            return std::nullopt;
        }
    }
    if (!built)
        return std::nullopt;
    return manifest;
}

std::optional<SiteManifest> readManifest(const std::filesystem::path& site)
{
    const auto path = site / kSiteManifest;
    if (!stampOf(path))
        return std::nullopt;
    const auto bytes = platform::readFileBytes(path.string(), kMaxManifestBytes);
    if (!bytes)
        return std::nullopt;
    return parseManifest(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<std::vector<MadeFile>> unchangedFiles(const SiteManifest& previous, const std::filesystem::path& site,
                                                    const std::string& source, const std::string& hash,
                                                    const std::string& page)
{
    if (previous.build != siteBuild())
        return std::nullopt;
    const auto found = previous.sources.find(source);
    // An entry without files must fail here: the loop below would find nothing changed and report
    // success with nothing made.
    if (found == previous.sources.end() || found->second.hash != hash || found->second.page != page ||
        found->second.files.empty())
        return std::nullopt;
    for (const auto& file : found->second.files) {
        // A missing file gives nullopt, which differs from any stamp and so counts as changed. The
        // contents are not read; size, time and inode stand for them.
        if (stampOf(site / file.name) != file.stamp)
            return std::nullopt;
    }
    return found->second.files;
}

}  // namespace selfview::app
