// What the index of a large site costs to write: the card data, the script and the first page of
// cards for 1,000 and 10,000 documents, from their cards. The files' sizes are reported as
// counters; the index's times in a browser are site_index_timing.mjs's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/site_index.h"

namespace {

using namespace selfview;

// Cards as a collection has them: a hundred folders, titles and names with numbers in them, two
// bookmarks each.
std::vector<app::IndexCard> cardsOfACollection(int count)
{
    std::vector<app::IndexCard> cards;
    for (int number = 0; number < count; ++number) {
        app::IndexCard card;
        card.relativePath = "folder " + std::to_string(number % 100) + "/DOC" + std::to_string(number) + ".EXE";
        card.files = "d/doc" + std::to_string(number);
        card.title = "DOCUMENT NUMBER " + std::to_string(count - number);
        card.size = 2000 + static_cast<std::uint64_t>(number * 7919 % 60000);
        card.lines = static_cast<std::uint32_t>(number % 1500);
        card.bookmarks = {{0, 3, "Introduction and contents"}, {1, 120, "The second part"}};
        cards.push_back(std::move(card));
    }
    return cards;
}

void BM_IndexFiles(benchmark::State& state)
{
    const auto cards = cardsOfACollection(static_cast<int>(state.range(0)));
    std::size_t index = 0;
    std::size_t data = 0;
    for (auto _ : state) {
        const auto files = app::indexFiles(cards, 3);
        for (const auto& file : files) {
            if (file.name == "index.html")
                index = file.contents.size();
            else if (file.name.ends_with("cards.js"))
                data = file.contents.size();
        }
        benchmark::DoNotOptimize(files);
    }
    state.counters["index_html_bytes"] = static_cast<double>(index);
    state.counters["cards_js_bytes"] = static_cast<double>(data);
}
BENCHMARK(BM_IndexFiles)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
