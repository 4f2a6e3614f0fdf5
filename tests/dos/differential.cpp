/*
 * Plays a key script against one of two viewers in a temporary folder and puts the first
 * disagreement between two such runs into words. runEngine sets up the folder, the document
 * segment, the file layer and the machine the same way for both engines, so only the viewer code
 * differs. A keyboard watcher collects snapshots while the viewer runs; file calls, memory and
 * folder contents are added once it has stopped. firstDifference then works on the two finished
 * records alone.
 */
#include "dos/differential.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "app/viewer.h"
#include "fixtures.h"
#include "image/layout.h"
#include "image/report_format.h"
#include "platform/host_files.h"
#include "platform/key_script.h"
#include "platform/memory_machine.h"
#include "temporary_folder.h"

namespace selfview::testing {
namespace {

using platform::DosError;
using platform::DosFiles;
using platform::DosHandle;
using platform::DosResult;

constexpr std::string_view kPrintedPrefix = "printed-by-";
// A length counted from kLoadAddress, not an end address.
constexpr std::uint32_t kComparedMemoryBytes = layout::kStackTop - layout::kStackReserveBytes - layout::kLoadAddress;

// Names in setup.files must lie directly in the folder or in one that exists: they are written
// before setup.folders is created, and an ofstream makes no folders. Binary mode keeps CR LF pairs
// as given.
void prepare(const std::filesystem::path& folder, const FileSetup& setup)
{
    for (const auto& [name, content] : setup.files)
        std::ofstream(folder / name, std::ios::binary) << content;
    for (const auto& name : setup.folders)
        std::filesystem::create_directories(folder / name);
}

std::map<std::string, std::string> filesIn(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Relative names let runs made in different folders be compared.
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        if (entry.is_directory()) {
            // The trailing slash makes an empty folder count in the comparison and keeps it
            // distinct from an empty file of the same name.
            files[name + "/"] = "";
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// Snapshot indexes start at 0 but the message counts from 1, so index 0 reads "before key 1". An
// index equal to keys.size() belongs to a snapshot taken once every key was used up.
std::string keyText(const std::vector<platform::Key>& keys, std::size_t index)
{
    if (index >= keys.size())
        return "after the last key (the input has ended)";
    return "before key " + std::to_string(index + 1) + " (scan code " + report::hexByte(keys[index].scanCode) +
           ", character " + report::hexByte(keys[index].character) + ")";
}

// A cell is two bytes, character then attribute: cell 82 is bytes 164 and 165.
std::string cellText(const ViewSnapshot& snapshot, std::size_t cell)
{
    return report::hexByte(snapshot.screen[2 * cell]) + "/" + report::hexByte(snapshot.screen[2 * cell + 1]);
}

}  // namespace

// The view words are read from the segment, so the same code serves both engines. The casts make
// them signed: FFFFh becomes -1.
ViewSnapshot snapshotOf(const platform::TextScreen& screen, const Segment& segment)
{
    ViewSnapshot snapshot;
    snapshot.screen = screen.raw();
    snapshot.cursorRow = screen.cursorRow();
    snapshot.cursorColumn = screen.cursorColumn();
    snapshot.topLine = static_cast<std::int16_t>(segment.word(layout::kTopLine));
    snapshot.columnOffset = static_cast<std::int16_t>(segment.word(layout::kColumnOffset));
    snapshot.currentAttribute = segment.byte(layout::kCurrentAttribute);
    return snapshot;
}

EngineRun runEngine(Engine engine, std::string_view storedText, std::string_view keyScript, const FileSetup& setup)
{
    EngineRun result;
    auto keys = platform::parseKeyScript(keyScript);
    if (!keys) {
        // A script that does not parse returns with failure set and no snapshots at all.
        result.failure = "key script: " + keys.error().message;
        return result;
    }
    // The folder must outlive the inner block, which destroys the machine and the file layers
    // before filesIn reads what they left.
    TemporaryFolder folder;
    prepare(folder.path(), setup);
    {
        auto segment = documentSegment(storedText);
        // Each printer's jobs land in a file of the folder, so what was printed is compared too.
        const auto printedBy = [&folder](std::string_view device) {
            // With -a, a second job on the same device is added after the first instead of
            // replacing it.
            return std::vector<std::string>{"tee", "-a",
                                            (folder.path() / kPrintedPrefix).string() + std::string(device)};
        };
        platform::HostFiles hostFiles(folder.path(), platform::PrinterCommands{printedBy("lpt1"), printedBy("lpt2")});
        FaultyFiles files(hostFiles, setup);
        // Snapshot k is taken when key k is asked for, whether by the command loop, a line entry or
        // the write command's "press a key"; the last one, when the program has ended.
        platform::MemoryMachine pc(*segment, std::move(*keys), files);
        // Must be set before the viewer starts, or the first key waits would go unrecorded.
        pc.keyboard.watch([&](std::size_t) { result.snapshots.push_back(snapshotOf(pc.screen, *segment)); });
        platform::Machine& machine = pc.machine;
        if (engine == Engine::Host) {
            app::runViewer(machine);
        } else {
            Emulator emulator(machine);
            auto run = emulator.run();
            // After a failure the recording below still takes place, so the snapshots up to the
            // stop are kept.
            if (run)
                result.dosRun = *run;
            else
                result.failure = run.error().message;
        }
        result.snapshots.push_back(snapshotOf(pc.screen, *segment));
        result.fileCalls = files.calls;
        // A stray write that nothing draws would otherwise pass unseen. The program segment
        // prefix and the stack are the emulator's own, so they are left out.
        const auto memory = std::as_const(*segment).bytesAt(layout::kLoadAddress, kComparedMemoryBytes);
        // Copied, because the segment is gone when the block ends.
        result.memoryAfter.assign(memory.begin(), memory.end());
    }
    result.filesAfter = filesIn(folder.path());
    return result;
}

// Only dos.failure is looked at, so the caller must check host.failure first. Snapshots come
// before the totals because they can name the key at which the runs parted.
std::optional<std::string> firstDifference(const EngineRun& host, const EngineRun& dos,
                                           const std::vector<platform::Key>& keys)
{
    if (dos.failure)
        return *dos.failure;
    // Comparing the shared part first reports a visible difference ahead of the unequal key count
    // it may have led to.
    const std::size_t common = std::min(host.snapshots.size(), dos.snapshots.size());
    for (std::size_t k = 0; k < common; ++k) {
        const ViewSnapshot& h = host.snapshots[k];
        const ViewSnapshot& d = dos.snapshots[k];
        const std::string when = keyText(keys, k) + ": ";
        for (std::size_t cell = 0; cell < platform::kRawScreenBytes / 2; ++cell) {
            if (h.screen[2 * cell] == d.screen[2 * cell] && h.screen[2 * cell + 1] == d.screen[2 * cell + 1])
                continue;
            // Rows and columns count from 0: with 80 columns, cell 82 is row 1, column 2.
            return when + "first differing cell row " + std::to_string(cell / layout::kScreenColumns) + ", column " +
                   std::to_string(cell % layout::kScreenColumns) + " (character/attribute): host " + cellText(h, cell) +
                   ", DOS " + cellText(d, cell);
        }
        if (h.cursorRow != d.cursorRow || h.cursorColumn != d.cursorColumn)
            return when + "cursor: host " + std::to_string(h.cursorRow) + "," + std::to_string(h.cursorColumn) +
                   ", DOS " + std::to_string(d.cursorRow) + "," + std::to_string(d.cursorColumn);
        if (h.topLine != d.topLine)
            return when + "topLine: host " + std::to_string(h.topLine) + ", DOS " + std::to_string(d.topLine);
        if (h.columnOffset != d.columnOffset)
            return when + "columnOffset: host " + std::to_string(h.columnOffset) + ", DOS " +
                   std::to_string(d.columnOffset);
        if (h.currentAttribute != d.currentAttribute)
            return when + "currentAttribute: host " + report::hexByte(h.currentAttribute) + ", DOS " +
                   report::hexByte(d.currentAttribute);
    }
    // The closing snapshot belongs to no key, hence the minus 1.
    if (host.snapshots.size() != dos.snapshots.size())
        return "the host viewer asked for " + std::to_string(host.snapshots.size() - 1) + " keys, the DOS viewer for " +
               std::to_string(dos.snapshots.size() - 1);
    if (host.fileCalls != dos.fileCalls) {
        std::ostringstream text;
        text << "DOS file calls differ:\n  host:";
        for (const auto& call : host.fileCalls)
            text << "\n    " << call;
        text << "\n  DOS:";
        for (const auto& call : dos.fileCalls)
            text << "\n    " << call;
        return text.str();
    }
    if (host.filesAfter != dos.filesAfter)
        return "the files left behind differ";
    // Given both ends, mismatch stops at the shorter run's end, so either iterator may be at its
    // end and is shown as "none" instead of being read.
    const auto [hostByte, dosByte] =
        std::mismatch(host.memoryAfter.begin(), host.memoryAfter.end(), dos.memoryAfter.begin(), dos.memoryAfter.end());
    if (hostByte != host.memoryAfter.end() || dosByte != dos.memoryAfter.end()) {
        // Turns the index back into a segment offset: loaded at 0100h, index 82Ah is reported as
        // 092Ah.
        const auto at = static_cast<unsigned>(layout::kLoadAddress + (hostByte - host.memoryAfter.begin()));
        return "the segment differs after the run, first at " + report::hexWord(at) + " (host " +
               (hostByte != host.memoryAfter.end() ? report::hexByte(*hostByte) : "none") + ", DOS " +
               (dosByte != dos.memoryAfter.end() ? report::hexByte(*dosByte) : "none") + ")";
    }
    return std::nullopt;
}

}  // namespace selfview::testing
