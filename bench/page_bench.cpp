// What a web page costs: the interactive page of the manual and of a 60 KB document, the manual's
// page as a site holds it (its engine in the site's shared files) and its static page, each from
// the image file's bytes to the page's text. The engine's WebAssembly is deflated once in a
// process, so the times are those of every page after the first. The pages' sizes are reported
// as counters; the page's times in a browser are page_timing.mjs's.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/embedded.h"
#include "app/html_page.h"
#include "image/image_file.h"
#include "image/make_image.h"

namespace {

using namespace selfview;

std::vector<std::uint8_t> manualImage()
{
    std::ifstream file(SELFVIEW_MANUAL_EXE, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// About 60 KB of coloured lines, nearly as much as one image holds.
std::vector<std::uint8_t> sixtyKilobyteImage()
{
    std::string text;
    for (int line = 0; text.size() + 4 * static_cast<std::size_t>(line) < 59 * 1024; ++line)
        text += "~0" + std::to_string(line % 7 + 1) + "line " + std::to_string(line) +
                ": the quick brown fox jumps over the lazy dog~07\r\n";
    const auto made = makeImage(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                MakeOptions{}, embedded::viewerCode());
    return made ? made->fileBytes : std::vector<std::uint8_t>{};
}

enum class PageKind { Interactive, OfASite, Static };

std::string pageOf(PageKind kind, const std::vector<std::uint8_t>& file, const Segment& segment)
{
    switch (kind) {
    case PageKind::Interactive: return app::interactivePage(file, segment);
    case PageKind::OfASite: return app::interactiveSitePage(file, segment, "../");
    case PageKind::Static: return app::staticPage(segment);
    }
    return {};
}

void page(benchmark::State& state, const std::vector<std::uint8_t>& file, PageKind kind)
{
    (void)app::interactivePageAssets();
    std::size_t sizeBytes = 0;
    for (auto _ : state) {
        const auto image = loadImage(file, "the image");
        if (!image) {
            state.SkipWithError(image.error().message.c_str());
            return;
        }
        const auto text = pageOf(kind, file, *image->segment);
        sizeBytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["imageBytes"] = static_cast<double>(file.size());
    state.counters["pageBytes"] = static_cast<double>(sizeBytes);
}

void manualPage(benchmark::State& state) { page(state, manualImage(), PageKind::Interactive); }
void sixtyKilobytePage(benchmark::State& state) { page(state, sixtyKilobyteImage(), PageKind::Interactive); }
void manualSitePage(benchmark::State& state) { page(state, manualImage(), PageKind::OfASite); }
void manualStaticPage(benchmark::State& state) { page(state, manualImage(), PageKind::Static); }
BENCHMARK(manualPage)->Unit(benchmark::kMillisecond);
BENCHMARK(sixtyKilobytePage)->Unit(benchmark::kMillisecond);
BENCHMARK(manualSitePage)->Unit(benchmark::kMillisecond);
BENCHMARK(manualStaticPage)->Unit(benchmark::kMillisecond);

}  // namespace
