// What the DOS viewer's own 8086 code costs, counted in instructions under the emulator: one full
// redraw of a busy page, and a search that walks the whole of a document near the size limit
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
#include "platform/machine.h"
#include "platform/refusing_files.h"

namespace selfview::testing {
namespace {

// Counts the instructions executed up to each key wait.
class CountingKeyboard : public platform::Keyboard {
public:
    explicit CountingKeyboard(std::vector<platform::Key> keys) : keys_(std::move(keys)) {}
    void attach(const Emulator& emulator) { emulator_ = &emulator; }
    std::optional<platform::Key> readKey() override
    {
        waits_.push_back(emulator_ != nullptr ? emulator_->instructions() : 0);
        if (next_ >= keys_.size())
            return std::nullopt;
        return keys_[next_++];
    }
    const std::vector<std::uint64_t>& waits() const { return waits_; }

private:
    std::vector<platform::Key> keys_;
    std::size_t next_ = 0;
    const Emulator* emulator_ = nullptr;
    std::vector<std::uint64_t> waits_;
};

// Instructions between key wait `from` and the wait after it, for a run of `script`.
std::uint64_t instructionsAfterWait(benchmark::State& state, const Segment& document, std::string_view script,
                                    std::size_t from)
{
    auto segment = std::make_unique<Segment>(document);
    platform::TextScreen screen;
    CountingKeyboard keyboard(*platform::parseKeyScript(script));
    platform::RefusingFiles files;
    platform::Machine machine{*segment, screen, keyboard, files};
    Emulator emulator(machine);
    keyboard.attach(emulator);
    if (auto run = emulator.run(); !run) {
        state.SkipWithError(run.error().message.c_str());
        return 0;
    }
    const auto& waits = keyboard.waits();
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

}  // namespace
}  // namespace selfview::testing
