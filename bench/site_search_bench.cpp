// What the site's search index costs at site time: 2,000 documents of 200 lines each (words drawn
// from 20,000, the common ones far more often, as in real text), each document's words read and
// added, then every shard and the documents table written out. The counters give the bytes of the
// shards and of the lines files, for a site's size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/site_search.h"
#include "fixtures.h"

namespace {

using namespace selfview;

constexpr int kDocuments = 2'000;
constexpr int kLines = 200;
constexpr int kDistinct = 20;  // documents with texts of their own; the rest repeat them
constexpr std::uint32_t kWords = 20'000;

// A made-up word for each rank: letters from the rank's digits in base 20.
std::string wordOf(std::uint32_t rank)
{
    std::string word;
    for (std::uint32_t n = rank + 40; n > 0; n /= 20)
        word += "bcdfghklmnprstvaeiou"[n % 20];
    return word;
}

std::vector<std::unique_ptr<Segment>> documents()
{
    std::vector<std::unique_ptr<Segment>> out;
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1'103'515'245 + 12'345;
        return state >> 8;
    };
    for (int k = 0; k < kDistinct; ++k) {
        std::string text;
        for (int line = 0; line < kLines; ++line) {
            text += "~07";
            for (int word = 0; word < 7; ++word) {
                // Squaring a uniform pick makes small ranks far more likely.
                const double pick = static_cast<double>(next() % 10'000) / 10'000.0;
                text += wordOf(static_cast<std::uint32_t>(pick * pick * kWords)) + ' ';
            }
            text += "\r\n";
        }
        text += '\x1A';
        out.push_back(testing::documentSegment(text));
    }
    return out;
}

void searchIndexOfASite(benchmark::State& state)
{
    const auto segments = documents();
    std::size_t shardBytes = 0;
    std::size_t files = 0;
    for (auto _ : state) {
        app::SearchIndex index;
        for (int k = 0; k < kDocuments; ++k)
            index.addDocument("doc" + std::to_string(k), "TITLE " + std::to_string(k), *segments[k % kDistinct]);
        const auto written = index.files();
        shardBytes = 0;
        for (const auto& [name, contents] : written)
            shardBytes += contents.size();
        files = written.size();
        benchmark::DoNotOptimize(written.size());
    }
    std::size_t lineBytes = 0;
    for (const auto& segment : segments)
        lineBytes += app::searchLinesScript("doc0", *segment).size();
    state.counters["index_bytes"] = static_cast<double>(shardBytes);
    state.counters["index_files"] = static_cast<double>(files);
    state.counters["lines_bytes"] = static_cast<double>(lineBytes * (kDocuments / kDistinct));
    state.counters["documents"] = kDocuments;
}
BENCHMARK(searchIndexOfASite)->Unit(benchmark::kMillisecond);

}  // namespace
