// The bytes the terminal's frame writer sends per key, against the changed-cells minimum: one
// cursor address per run of changed cells, each changed cell's glyph, and the colour part
// (foreground or background) that changes between two written cells. Counters, not timings, are
// the point here; the time per frame is shown as well.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/embedded.h"
#include "app/viewer.h"
#include "image/cp437.h"
#include "image/fixed_data.h"
#include "image/image_layout.h"
#include "platform/key_script.h"
#include "platform/memory_machine.h"
#include "platform/pc_colours.h"
#include "platform/terminal/frame_writer.h"

namespace {

using namespace selfview;
using platform::Cell;
using platform::TextScreen;
using platform::terminal::Capabilities;
using platform::terminal::FrameWriter;
using platform::terminal::Placement;

std::string colouredText()
{
    std::string text;
    const char* colours[] = {"~07", "~0F", "~0A", "~0C", "~1F", "~4E", "~03", "~70"};
    for (int line = 1; text.size() < 50000; ++line) {
        std::string row;
        for (int word = 0; word < 8; ++word)
            row += std::string(colours[(line + word) % 8]) + "word" + std::to_string(word) + " ";
        text += row + "~07line " + std::to_string(line) + "\r\n";
    }
    return text + '\x1A';
}

std::unique_ptr<Segment> document()
{
    auto segment = std::make_unique<Segment>();
    const std::string text = colouredText();
    const ImageParts parts{embedded::viewerCode(), *titleRowFor(fixed::kDefaultTitlePhrase)};
    (void)layOutImage(*segment, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), parts);
    return segment;
}

using Cells = std::array<std::array<Cell, TextScreen::kColumns>, TextScreen::kRows>;

Cells cellsOf(const TextScreen& screen)
{
    Cells cells{};
    for (int row = 0; row < TextScreen::kRows; ++row)
        for (int column = 0; column < TextScreen::kColumns; ++column)
            cells[row][column] = screen.cell(row, column);
    return cells;
}

std::size_t cellsMinimum(const Cells& before, const Cells& after)
{
    const std::string addressing = "\x1b[24;80H";  // the longest cup of an 80x25 screen
    const std::size_t foregroundBytes = std::string("\x1b[97m").size();
    const std::size_t backgroundBytes = std::string("\x1b[47m").size();
    std::size_t bytes = 0;
    for (int row = 0; row < TextScreen::kRows; ++row) {
        bool inRun = false;
        int foreground = -1;
        int background = -1;
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const Cell cell = after[row][column];
            if (platform::terminal::looksAlike(before[row][column], cell)) {
                inRun = false;
                continue;
            }
            if (!inRun)
                bytes += addressing.size() - (row < 9 ? 1 : 0) - (column < 9 ? 1 : 0);
            inRun = true;
            const auto parts = platform::colours::split(cell.attribute);
            if (parts.foreground != foreground && cell.character != ' ')
                bytes += foregroundBytes, foreground = parts.foreground;
            if (parts.background != background)
                bytes += backgroundBytes, background = parts.background;
            std::string glyph;
            cp437::appendUtf8(glyph, cp437::glyphOf(cell.character));
            bytes += glyph.size();
        }
    }
    return bytes;
}

// Where the window moved by one row, a scroll (the cursor to the window's edge and one line feed
// or reverse index) and the row that came free may cost less than the cells.
std::size_t changedCellsMinimum(const Cells& before, const Cells& after)
{
    std::size_t best = cellsMinimum(before, after);
    constexpr int first = layout::kWindowFirstRow;
    constexpr int last = layout::kWindowLastRow;
    const std::size_t scrollBytes = std::string("\x1b[24;1H\n").size();
    for (int shift : {1, -1}) {
        Cells shifted = before;
        for (int row = first; row <= last; ++row) {
            const int from = row + shift;
            if (from < first || from > last)
                shifted[row].fill(Cell{0xFF, 0xFF});  // comes free: unlike anything
            else
                shifted[row] = before[from];
        }
        best = std::min(best, scrollBytes + cellsMinimum(shifted, after));
    }
    return best;
}

// Runs the viewer to the screen before the measured key, then measures that key's frame.
void bytesPerKey(benchmark::State& state, const char* before, const char* key)
{
    const auto capabilities = Capabilities::forTerminalType("xterm-256color");
    if (!capabilities) {
        state.SkipWithError("no terminfo entry for xterm-256color");
        return;
    }
    std::size_t sent = 0;
    std::size_t minimum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto segment = document();
        FrameWriter writer(*capabilities);
        platform::MemoryMachine memory(*segment, *platform::parseKeyScript(std::string(before) + " " + key));
        // Everything up to the key of interest, then that key; each wait presents a frame.
        std::size_t lastBytes = 0;
        std::size_t lastMinimum = 0;
        std::optional<Cells> previous;
        memory.keyboard.watch([&](std::size_t) {
            const Cells now = cellsOf(memory.screen);
            lastBytes = writer.frame(memory.screen, Placement{}).size();
            lastMinimum = previous ? changedCellsMinimum(*previous, now) : 0;
            previous = now;
        });
        state.ResumeTiming();
        app::runViewer(memory.machine);
        sent = lastBytes;
        minimum = lastMinimum;
    }
    state.counters["bytes"] = static_cast<double>(sent);
    state.counters["minimum"] = static_cast<double>(minimum);
    state.counters["ratio"] = minimum ? static_cast<double>(sent) / static_cast<double>(minimum) : 0.0;
}

BENCHMARK_CAPTURE(bytesPerKey, PgDn, "PgDn", "PgDn")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bytesPerKey, Down, "PgDn", "Down")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bytesPerKey, Up, "PgDn Down", "Up")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(bytesPerKey, Right, "PgDn", "Right")->Unit(benchmark::kMicrosecond);

}  // namespace
