// What the DOS viewer's own 8086 code costs, counted in instructions under the emulator: one full
// redraw of a busy page, and searches that walk the whole of a document near the size limit
// without finding anything. The time per iteration is the emulator's, not a PC's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "dos/emulator.h"
#include "dos/large_document.h"
#include "fixtures.h"
#include "platform/key_script.h"
#include "platform/memory_machine.h"

namespace selfview::testing {
namespace {

// Instructions between key wait `from` and the wait after it, for a run of `script`.
std::uint64_t instructionsAfterWait(benchmark::State& state, const Segment& document, std::string_view script,
                                    std::size_t from)
{
    auto segment = std::make_unique<Segment>(document);
    platform::MemoryMachine memory(*segment, *platform::parseKeyScript(script));
    Emulator emulator(memory.machine);
    // The instructions executed up to each key wait.
    std::vector<std::uint64_t> waits;
    memory.keyboard.watch([&waits, &emulator](std::size_t) { waits.push_back(emulator.instructions()); });
    if (auto run = emulator.run(); !run) {
        state.SkipWithError(run.error().message.c_str());
        return 0;
    }
    if (waits.size() <= from + 1) {
        state.SkipWithError("the viewer waited for fewer keys than the script has");
        return 0;
    }
    return waits[from + 1] - waits[from];
}

const Segment& largeSegment()
{
    static const auto segment = documentSegment(largeDocument());
    return *segment;
}

// PgDn from the first page: the handler, then title row, 23 full lines and the status row.
void BM_DosFullRedraw(benchmark::State& state)
{
    std::uint64_t instructions = 0;
    for (auto _ : state)
        instructions = instructionsAfterWait(state, largeSegment(), "PgDn", 0);
    state.counters["instructions"] = static_cast<double>(instructions);
}
BENCHMARK(BM_DosFullRedraw)->Unit(benchmark::kMillisecond);

// Find "ee!" from the top: every line of the document, each "e" a partial match, then the
// redraw of the unchanged page. The search alone is the total less one full redraw.
void BM_DosWorstCaseSearch(benchmark::State& state)
{
    std::uint64_t total = 0;
    std::uint64_t redraw = 0;
    for (auto _ : state) {
        // Key waits: 0 the command key, 1 to 3 the entry, 4 its Enter.
        total = instructionsAfterWait(state, largeSegment(), "f \"ee!\" Enter", 4);
        redraw = instructionsAfterWait(state, largeSegment(), "Left", 0);
    }
    state.counters["instructions"] = static_cast<double>(total);
    state.counters["search"] = static_cast<double>(total - redraw);
    state.counters["lines"] = static_cast<double>(largeSegment().word(layout::kLineCount) - 1);
}
BENCHMARK(BM_DosWorstCaseSearch)->Unit(benchmark::kMillisecond);

// Find "xyzzy" from the top: every line of the document once more, but as an ordinary failing
// search meets it, with its first letter in a single word of each line ("fox").
void BM_DosFailingSearch(benchmark::State& state)
{
    std::uint64_t total = 0;
    std::uint64_t redraw = 0;
    for (auto _ : state) {
        // Key waits: 0 the command key, 1 to 5 the entry, 6 its Enter.
        total = instructionsAfterWait(state, largeSegment(), "f \"xyzzy\" Enter", 6);
        redraw = instructionsAfterWait(state, largeSegment(), "Left", 0);
    }
    state.counters["instructions"] = static_cast<double>(total);
    state.counters["search"] = static_cast<double>(total - redraw);
}
BENCHMARK(BM_DosFailingSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace selfview::testing
