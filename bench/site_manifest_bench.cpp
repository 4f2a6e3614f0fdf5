// What a site of 10,000 documents costs its manifest on a run that changes nothing: the hash of
// every source (images of about 9 KB), and the manifest written out and read back (each document
// with its seven files and their stamps).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/site_manifest.h"

namespace {

using namespace selfview;

constexpr std::size_t kDocuments = 10'000;
constexpr std::size_t kSourceBytes = 9 * 1024;

app::SiteManifest manifestOfMany()
{
    app::SiteManifest manifest{"0.1.0 " + std::string(64, 'b'), {}};
    for (std::size_t k = 0; k < kDocuments; ++k) {
        const std::string page = "doc" + std::to_string(k);
        // Dividing by 100 puts a hundred documents in each folder: document 250 is f2/DOC250.EXE
        // and the last is f99/DOC9999.EXE. No two keys are alike, so each document gets an entry
        // of its own.
        auto& entry = manifest.sources["f" + std::to_string(k / 100) + "/DOC" + std::to_string(k) + ".EXE"];
        entry.hash = std::string(64, 'a');
        entry.page = page;
        for (const char* ending : {".html", ".static.html", ".txt", ".png", ".lines.js", ".thumb.png", ".exe"})
            entry.files.push_back(
                {"d/" + page + ending,
                 {9'000 + k, 1'766'300'000'000'000'000 + static_cast<std::int64_t>(k), 4'000'000 + k}});
    }
    return manifest;
}

void hashEverySource(benchmark::State& state)
{
    std::vector<std::uint8_t> source(kSourceBytes);
    // 131 is odd, so the bytes run through all 256 values before the pattern repeats: 0, 131, 6
    // (262 less 256) and so on.
    for (std::size_t k = 0; k < source.size(); ++k)
        source[k] = static_cast<std::uint8_t>(k * 131);
    for (auto _ : state) {
        // One iteration hashes the whole site, 10,000 times 9,216 bytes, so the time shown is per
        // run, not per source.
        for (std::size_t k = 0; k < kDocuments; ++k) {
            // Changing one byte makes each source differ from the one before without refilling the
            // buffer in the timed loop. The cast keeps the low eight bits, so source 256 equals
            // source 0.
            source[0] = static_cast<std::uint8_t>(k);
            benchmark::DoNotOptimize(app::contentHash(source));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDocuments * kSourceBytes));
}
BENCHMARK(hashEverySource)->Unit(benchmark::kMillisecond);

void writeTheManifest(benchmark::State& state)
{
    // Built before the loop, so that only the writing is timed.
    const auto manifest = manifestOfMany();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = app::manifestText(manifest);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(writeTheManifest)->Unit(benchmark::kMillisecond);

void readTheManifest(benchmark::State& state)
{
    // Written once, outside the timing; each iteration parses this same text afresh.
    const std::string text = app::manifestText(manifestOfMany());
    for (auto _ : state) {
        auto manifest = app::parseManifest(text);
        if (!manifest)
            state.SkipWithError("the manifest did not read back");
        benchmark::DoNotOptimize(manifest);
    }
}
BENCHMARK(readTheManifest)->Unit(benchmark::kMillisecond);

}  // namespace
