// What a key costs the host viewer: one full redraw, and start-up (load and check the image,
// then the first frame). Two document sizes show that drawing does not depend on the length.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/embedded.h"
#include "app/viewer.h"
#include "display/display.h"
#include "image/fixed_data.h"
#include "image/image_file.h"
#include "image/image_layout.h"
#include "platform/memory_machine.h"

namespace {

using namespace selfview;

// About `textBytes` of text: 76-byte lines with colour escapes, a literal tilde and a marker,
// some of them wider than the screen.
std::string storedText(std::size_t textBytes)
{
    std::string text;
    for (int line = 0; text.size() + 100 < textBytes; ++line) {
        std::string row = "~1F" + std::to_string(line) + " ~07The quick brown fox ~~ jumps ~#1over the lazy dog";
        if (line % 5 == 0)
            row += " and keeps running past the eightieth column of the screen";
        row.resize(74, '.');
        text += row + "\r\n";
    }
    return text + '\x1A';
}

std::vector<std::uint8_t> imageFile(std::size_t textBytes)
{
    Segment segment;
    const std::string text = storedText(textBytes);
    const ImageParts parts{embedded::viewerCode(), *titleRowFor(fixed::kDefaultTitlePhrase)};
    if (!layOutImage(segment, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), parts))
        return {};
    return imageFileBytes(segment);
}

void fullRedraw(benchmark::State& state)
{
    const auto file = imageFile(static_cast<std::size_t>(state.range(0)));
    auto loaded = loadImage(file, "bench");
    if (!loaded) {
        state.SkipWithError(loaded.error().message.c_str());
        return;
    }
    Segment& segment = *loaded->segment;
    platform::MemoryMachine memory(segment);
    platform::Machine& machine = memory.machine;
    // The last full page, as far from the text's start as a page of 23 lines can be.
    ViewState header(segment);
    header.setTopLine(static_cast<std::int16_t>(header.lineCount() - 1 - layout::kWindowRows));
    for (auto _ : state) {
        display::drawFrame(machine);
        display::drawPage(machine);
        display::drawStatus(machine);
        benchmark::DoNotOptimize(memory.screen.changes());
    }
    state.counters["lines"] = header.lineCount() - 1;
    state.counters["fileBytes"] = static_cast<double>(file.size());
}

void startUp(benchmark::State& state)
{
    const auto file = imageFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto loaded = loadImage(file, "bench");
        if (!loaded) {
            state.SkipWithError(loaded.error().message.c_str());
            return;
        }
        platform::MemoryMachine memory(*loaded->segment);  // no keys: the loop takes that as Esc
        platform::Machine& machine = memory.machine;
        app::runViewer(machine);
        benchmark::DoNotOptimize(memory.screen.changes());
    }
    state.counters["fileBytes"] = static_cast<double>(file.size());
}

BENCHMARK(fullRedraw)->Arg(2 * 1024)->Arg(60 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(startUp)->Arg(2 * 1024)->Arg(60 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
