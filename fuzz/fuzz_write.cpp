// The write command over a file service that goes wrong on demand: short writes, failed creates,
// opens, writes, cuts and closes, a name that is already a file, a device or a folder. Whatever
// happens, every handle opened is closed, nothing that was there before is deleted, and when no
// message is shown the name holds the whole document.
//
// Byte 0: bits 0-1 what the name DOC.TXT is before (nothing, a file, a device, a folder), bit 7
// types DOC.TXT instead of the name in the input. Byte 1: the faults, one bit each (create, open,
// short write, write, close, cut). Byte 2: the DOS error of the faults; byte 3: how many bytes
// the short write takes. The rest is typed at the prompt, a character per byte, then Enter and
// the key that dismisses a message.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/embedded.h"
#include "commands/commands.h"
#include "faulty_files.h"
#include "image/image_file.h"
#include "image/layout.h"
#include "image/make_image.h"
#include "platform/memory_machine.h"

namespace {

using namespace selfview;
using platform::DosError;
using testing::FaultyFiles;
using testing::FileFaults;
using testing::MemoryFiles;

constexpr std::string_view kExistingName = "DOC.TXT";
constexpr DosError kErrors[] = {DosError::FileNotFound, DosError::PathNotFound,  DosError::TooManyOpenFiles,
                                DosError::AccessDenied, DosError::InvalidHandle, DosError::InvalidAccessCode,
                                DosError::WriteFault,   DosError::GeneralFailure};
constexpr platform::Key kEnter{0x1C, 0x0D};
constexpr platform::Key kAnyKey{0x39, ' '};

[[noreturn]] void fail(const char* what, const std::vector<std::string>& calls)
{
    std::fprintf(stderr, "%s; the file calls:\n", what);
    for (const auto& call : calls)
        std::fprintf(stderr, "  %s\n", call.c_str());
    std::abort();
}

const LoadedImage& document()
{
    static const LoadedImage image = [] {
        constexpr std::string_view text = "~1FTitle~07\nplain ~~ line\n~#1marked\n\tend\n";
        const auto made = makeImage(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                    MakeOptions{}, embedded::viewerCode());
        auto loaded = loadImage(made->fileBytes, "fuzz");
        return std::move(*loaded);
    }();
    return image;
}

std::string storedText(const Segment& segment)
{
    const auto bytes = segment.bytesAt(layout::kText, segment.word(layout::kTextLength));
    return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    MemoryFiles memory;
    const std::string existing(kExistingName);
    switch (data[0] & 0x03) {
    case 1: memory.files[existing] = "an old text, longer than nothing"; break;
    case 2: memory.devices[existing]; break;
    case 3: memory.folders.insert(existing); break;
    default: break;
    }
    const auto before = memory;

    FileFaults faults;
    const DosError error = kErrors[data[2] % std::size(kErrors)];
    if (data[1] & 0x01)
        faults.createError = error;
    if (data[1] & 0x02)
        faults.openError = error;
    if (data[1] & 0x04)
        faults.shortWriteBytes = data[3];
    if (data[1] & 0x08)
        faults.writeError = error;
    if (data[1] & 0x10)
        faults.closeError = error;
    if (data[1] & 0x20)
        faults.cutError = error;
    FaultyFiles files(memory, faults);

    std::vector<platform::Key> keys;
    if (data[0] & 0x80) {
        for (char c : kExistingName)
            keys.push_back({0, static_cast<std::uint8_t>(c)});
    } else {
        for (std::size_t at = 4; at < size; ++at)
            keys.push_back({0, data[at]});
    }
    keys.push_back(kEnter);
    keys.push_back(kAnyKey);

    auto segment = std::make_unique<Segment>(*document().segment);
    platform::MemoryMachine machine(*segment, keys, files);
    const auto resumed = commands::writeDocument(machine.machine);
    if (resumed != commands::ResumePoint::FullRedraw && resumed != commands::ResumePoint::Quit)
        fail("the write command resumes where it may not", files.calls);

    if (memory.openHandles() != 0)
        fail("a handle is left open", files.calls);
    for (const auto& [name, content] : before.files) {
        if (!memory.files.contains(name))
            fail("a file that was there is deleted", files.calls);
    }
    if (memory.devices.size() != before.devices.size() || memory.folders != before.folders)
        fail("a device or a folder is gone", files.calls);

    // No message: then the name the reader typed holds the document, whole.
    if (resumed == commands::ResumePoint::Quit)
        return 0;
    for (int row = layout::kWritePromptRow; row < layout::kScreenRows; ++row) {
        if (machine.screen.rowBytes(row).find("was not written") != std::string::npos)
            return 0;
    }
    const Address nameText = layout::kFileNameBuffer + layout::kLineInputTextOffset;
    if (segment->byte(layout::kFileNameBuffer + layout::kLineInputCountOffset) < 2)
        return 0;
    const std::string name = platform::nameAt(*segment, nameText);
    const std::string text = storedText(*segment);
    if (const auto device = memory.devices.find(name); device != memory.devices.end()) {
        if (device->second != text)
            fail("a device took less than the document without a message", files.calls);
        return 0;
    }
    if (!memory.files.contains(name) || memory.files[name] != text)
        fail("the file is not the document, and no message says so", files.calls);
    return 0;
}
