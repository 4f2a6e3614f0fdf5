// What a picture costs: one PNG of the demo's first screen, and a tour of 20 keys through the
// demo (paging, a search typed letter by letter, a bookmark, sideways and back), each from the
// loaded image to the file's bytes. The files' sizes are reported as counters.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shot.h"
#include "image/image_file.h"
#include "picture/gif.h"
#include "picture/png.h"
#include "platform/key_script.h"
#include "platform/refusing_files.h"

namespace {

using namespace selfview;

// PgDn, F and the six letters of "colour", Enter, C, Down*3, F2, Right*2, Home, End, PgDn, PgUp:
// 20 keys.
constexpr const char* kTwentyKeys = "PgDn F \"colour\" Enter C Down*3 F2 Right*2 Home End PgDn PgUp";

std::vector<std::uint8_t> demoImage()
{
    std::ifstream file(SELFVIEW_DEMO_EXE, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void demoPng(benchmark::State& state)
{
    const auto file = demoImage();
    std::size_t sizeBytes = 0;
    for (auto _ : state) {
        auto image = loadImage(file, "DEMO.EXE");
        if (!image) {
            state.SkipWithError(image.error().message.c_str());
            return;
        }
        platform::RefusingFiles files;
        const auto png = picture::encodePng(picture::drawScreen(app::takeShot(*image->segment, {}, files)));
        sizeBytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(sizeBytes);
}
BENCHMARK(demoPng)->Unit(benchmark::kMillisecond);

void demoTour(benchmark::State& state)
{
    const auto file = demoImage();
    const auto keys = platform::parseKeyScript(kTwentyKeys);
    if (!keys || keys->size() != 20) {
        state.SkipWithError("the script is not 20 keys");
        return;
    }
    std::size_t sizeBytes = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        auto image = loadImage(file, "DEMO.EXE");
        if (!image) {
            state.SkipWithError(image.error().message.c_str());
            return;
        }
        platform::RefusingFiles files;
        const auto screens = app::takeTour(*image->segment, *keys, files);
        const auto gif = picture::animateScreens(screens, {}, {});
        sizeBytes = gif.size();
        frames = screens.size();
        benchmark::DoNotOptimize(gif.data());
    }
    state.counters["bytes"] = static_cast<double>(sizeBytes);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(demoTour)->Unit(benchmark::kMillisecond);

}  // namespace
