// What a search costs the host viewer over a document of about 60 KB: Find of a string that is
// nowhere (the whole circle of lines, every byte read), the same for a string that starts to
// match at every byte, and a bookmark jump that walks every escape of the text.
#include <benchmark/benchmark.h>

#include <string>

#include "app/embedded.h"
#include "commands/commands.h"
#include "commands/search.h"
#include "image/fixed_data.h"
#include "image/image_layout.h"
#include "platform/memory_machine.h"

namespace {

using namespace selfview;

constexpr std::size_t kTextBytes = 60 * 1024;

// Lines of `line` repeated after `first`, to about kTextBytes in all.
std::string storedText(const std::string& line, std::string text = {})
{
    while (text.size() + line.size() + 3 < kTextBytes)
        text += line + "\r\n";
    return text + '\x1A';
}

bool layOut(Segment& segment, const std::string& text)
{
    const ImageParts parts{embedded::viewerCode(), *titleRowFor(fixed::kDefaultTitlePhrase)};
    return layOutImage(segment, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), parts).ok();
}

// Puts an accepted entry into searchBuffer, as Find leaves it.
void setSearch(Segment& segment, std::string_view folded)
{
    segment.setByte(layout::kSearchBuffer + layout::kLineInputCountOffset, static_cast<std::uint8_t>(folded.size()));
    for (std::size_t i = 0; i < folded.size(); ++i)
        segment.setByte(static_cast<Address>(layout::kSearchBuffer + layout::kLineInputTextOffset + i),
                        static_cast<std::uint8_t>(folded[i]));
}

void runContinue(benchmark::State& state, const std::string& line, std::string_view search)
{
    Segment segment;
    if (!layOut(segment, storedText(line))) {
        state.SkipWithError("cannot lay out the document");
        return;
    }
    setSearch(segment, search);
    platform::MemoryMachine memory(segment);
    platform::Machine& machine = memory.machine;
    for (auto _ : state)
        benchmark::DoNotOptimize(commands::continueFind(machine));
    if (DocumentHeader(segment).topLine() != 0)
        state.SkipWithError("the string was found");
    state.counters["lines"] = DocumentHeader(segment).lineCount() - 1;
    state.counters["textBytes"] = DocumentHeader(segment).textLength();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * DocumentHeader(segment).textLength());
}

// A string that is nowhere and whose first letter is rare: one read of every byte.
void searchNotFound(benchmark::State& state)
{
    runContinue(state, "The quick brown fox ~1Fjumps~07 over the lazy dog, ~~ and ~#1 runs on, far away....", "QQQQ");
}

// The worst a naive search can meet: every byte starts a match of 62 letters that fails at the
// 63rd, and no match runs past a line end.
void searchNotFoundEveryByteMatchesLong(benchmark::State& state)
{
    runContinue(state, std::string(150, 'a'), std::string(62, 'A') + "B");
}

// F9 where every line holds markers with other digits: the circle of lines with escapes read.
void bookmarkNotFound(benchmark::State& state)
{
    Segment segment;
    if (!layOut(segment,
                storedText("~#1 marker ~1F colour ~~ tilde ~#2 ~#3 ~#~#4 text text text text text text text"))) {
        state.SkipWithError("cannot lay out the document");
        return;
    }
    platform::MemoryMachine memory(segment);
    platform::Machine& machine = memory.machine;
    for (auto _ : state)
        benchmark::DoNotOptimize(commands::jumpToBookmark(machine, '9'));
    state.counters["lines"] = DocumentHeader(segment).lineCount() - 1;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * DocumentHeader(segment).textLength());
}

// F5 with its one marker on the line just above the top: the whole circle before it is found.
void bookmarkFoundLast(benchmark::State& state)
{
    const std::string text = storedText("plain text with a ~1F colour and a ~~ tilde ~#1 here, and more plain text....",
                                        "~#5 the only marker\r\n");
    Segment segment;
    if (!layOut(segment, text)) {
        state.SkipWithError("cannot lay out the document");
        return;
    }
    platform::MemoryMachine memory(segment);
    platform::Machine& machine = memory.machine;
    ViewState header(segment);
    for (auto _ : state) {
        header.setTopLine(1);
        header.setColumnOffset(0);
        benchmark::DoNotOptimize(commands::jumpToBookmark(machine, '5'));
    }
    if (header.topLine() != 0)
        state.SkipWithError("the marker was not found");
    state.counters["lines"] = header.lineCount() - 1;
}

BENCHMARK(searchNotFound)->Unit(benchmark::kMicrosecond);
BENCHMARK(searchNotFoundEveryByteMatchesLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(bookmarkNotFound)->Unit(benchmark::kMicrosecond);
BENCHMARK(bookmarkFoundLast)->Unit(benchmark::kMicrosecond);

}  // namespace
