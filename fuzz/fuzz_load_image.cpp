// The image loader against arbitrary files. Whatever it accepts must then be safe to extract,
// describe and view: every read stays inside the segment, and the viewer ends when its keys do.
//
// The first input byte picks the shape: odd means "a sound image with some bytes changed", so the
// fuzzer reaches the checks of the DocumentHeader and the LineTable without first having to
// discover a 2,300-byte MZ file; even means the raw bytes are the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/embedded.h"
#include "app/viewer.h"
#include "image/describe.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "image/make_image.h"
#include "platform/memory_machine.h"

namespace {

using namespace selfview;

const std::vector<std::uint8_t>& soundImage()
{
    static const std::vector<std::uint8_t> image = [] {
        constexpr std::string_view text = "~1FTitle~07\nplain ~~ line\n~#1marked~#2\n\tend~4E\n";
        const auto made = makeImage(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                    MakeOptions{}, embedded::viewerCode());
        return made ? made->fileBytes : std::vector<std::uint8_t>{};
    }();
    return image;
}

// Records of three bytes: a 16-bit position (taken modulo the file size) and the byte to put
// there. A last short record cuts the file to its position instead.
std::vector<std::uint8_t> patchedImage(std::span<const std::uint8_t> patches)
{
    std::vector<std::uint8_t> file = soundImage();
    std::size_t at = 0;
    for (; at + 3 <= patches.size() && !file.empty(); at += 3) {
        const std::size_t position = (patches[at] | patches[at + 1] << 8) % file.size();
        file[position] = patches[at + 2];
    }
    if (patches.size() - at == 2 && !file.empty())
        file.resize((patches[at] | patches[at + 1] << 8) % file.size());
    return file;
}

// Writes get as far as DOS would let them and no further: every name is refused.
// A few keys after the image: every command key, a letter and Enter for the prompts.
std::vector<platform::Key> keysFrom(std::span<const std::uint8_t> file)
{
    constexpr platform::Key kKeys[] = {
        {0x4B, 0},   {0x4D, 0},   {0x47, 0},   {0x4F, 0}, {0x49, 0}, {0x51, 0}, {0x50, 0},   {0x48, 0},
        {0x14, 't'}, {0x21, 'f'}, {0x2E, 'c'}, {0x3B, 0}, {0x3C, 0}, {0x44, 0}, {0x1E, 'a'}, {0x1C, 0x0D},
    };
    std::vector<platform::Key> keys;
    for (std::size_t at = file.size() >= 16 ? file.size() - 16 : 0; at < file.size(); ++at)
        keys.push_back(kKeys[file[at] % std::size(kKeys)]);
    return keys;
}

void view(Segment& segment, std::span<const std::uint8_t> file)
{
    platform::MemoryMachine memory(segment, keysFrom(file));
    app::runViewer(memory.machine);
}

void exercise(std::span<const std::uint8_t> file)
{
    auto loaded = loadImage(file, "fuzz");
    (void)describeImage(file, "fuzz");
    if (!loaded)
        return;
    for (auto format : {TextFormat::Stored, TextFormat::Source, TextFormat::Plain})
        (void)extractText(*loaded->segment, format);
    (void)findBookmarks(*loaded->segment);
    view(*loaded->segment, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    if (data[0] & 1) {
        exercise(patchedImage(input));
        return 0;
    }
    exercise(input);
    return 0;
}
