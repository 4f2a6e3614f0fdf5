// A site's manifest against any text. Its checksum keeps out damage, not intent: anyone who can
// edit the file can sum it again, so the input is read both as it is and with a right checksum
// added. A manifest read names only files inside the site, and written again it reads back the
// same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "app/site_manifest.h"

namespace {

using selfview::app::contentHash;
using selfview::app::manifestText;
using selfview::app::parseManifest;

[[noreturn]] void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "%s: '%.*s'\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

bool isInsideTheSite(std::string_view name)
{
    if (name.empty() || name.front() == '/')
        return false;
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = slash + 1;
    }
    return true;
}

void check(std::string_view text)
{
    const auto manifest = parseManifest(text);
    if (!manifest)
        return;
    for (const auto& [source, entry] : manifest->sources)
        for (const auto& file : entry.files)
            if (!isInsideTheSite(file.name))
                fail("a manifest names a file outside the site", text);
    const auto again = parseManifest(manifestText(*manifest));
    if (!again || *again != *manifest)
        fail("a manifest written again reads otherwise", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    check(input);
    std::string summed(input);
    if (!summed.empty() && summed.back() != '\n')
        summed += '\n';
    summed +=
        "sum\t" + contentHash(std::span(reinterpret_cast<const std::uint8_t*>(summed.data()), summed.size())) + "\n";
    check(summed);
    return 0;
}
