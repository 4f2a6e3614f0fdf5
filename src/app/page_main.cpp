// The viewer in a web page: the same start-up and command loop as in the terminal, on the
// browser's keyboard, screen and files. The page hands over the image's bytes before the engine
// starts; Esc leaves the last screen, and the next key or click starts the document again on the
// line the reader left.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/viewer.h"
#include "commands/search.h"
#include "image/cp437.h"
#include "image/extract.h"
#include "image/fixed_data.h"
#include "image/image_file.h"
#include "image/text_bytes.h"
#include "image/text_model.h"
#include "picture/picture.h"
#include "platform/browser/browser.h"
#include "platform/scan_codes.h"

namespace {

using namespace selfview;
using commands::ResumePoint;

EM_JS(int, pageImageBytes, (), { return Module.page.image.length; });
EM_JS(void, copyPageImage, (std::uint8_t * to), { HEAPU8.set(Module.page.image, to); });
EM_JS(void, reportPageFailure, (const char* message), { Module.page.fail(UTF8ToString(message)); });
EM_JS(void, offerPlainText, (const char* text), { Module.page.setText(UTF8ToString(text)); });
EM_JS(int, pageStartLine, (), { return Module.page.startLine; });
EM_JS(void, announce, (const char* message), { Module.page.announce(UTF8ToString(message)); });
EM_JS(void, setPagePalette, (const std::uint8_t* rgb), { Module.page.setPalette(HEAPU8.slice(rgb, rgb + 48)); });
EM_JS(void, paintPicture, (const std::uint8_t* shown, const std::uint8_t* hidden, int width, int height), {
    Module.page.paint(HEAPU8.slice(shown, shown + width * height), HEAPU8.slice(hidden, hidden + width * height), width,
                      height);
});

// The screen as shot's png draws it, in both phases of blink; the page lays the text of
// blinking cells over the rest and blinks that layer alone.
void drawPicture(const platform::TextScreen& screen)
{
    using namespace picture;
    const Picture shown = drawScreen(screen, {.blink = BlinkPhase::TextShown, .cursor = false});
    const Picture hidden = drawScreen(screen, {.blink = BlinkPhase::TextHidden, .cursor = false});
    paintPicture(shown.pixels.data(), hidden.pixels.data(), shown.width, shown.height);
}

// A find that finds nothing leaves the screen as it was, which a reader who cannot see it
// would never learn; the page says so. The search is run again, as it ran, to know.
std::string searchedText(const Segment& segment)
{
    const std::uint8_t count = segment.byte(layout::kSearchBuffer + layout::kLineInputCountOffset);
    std::string text;
    for (std::uint8_t at = 0; at < count; ++at)
        cp437::appendUtf8(text, cp437::glyphOf(segment.byte(
                                    static_cast<Address>(layout::kSearchBuffer + layout::kLineInputTextOffset + at))));
    return text;
}

void tellWhenNotFound(const Segment& segment, std::int16_t startLine, std::uint16_t startPosition)
{
    if (segment.byte(layout::kSearchBuffer + layout::kLineInputCountOffset) < commands::kShortestEntry)
        return;
    if (!commands::circularSearch(segment, commands::lineHasText, startLine, startPosition))
        announce(("Not found: " + searchedText(segment)).c_str());
}

template <ResumePoint (*handler)(platform::Machine&), bool continues>
ResumePoint searchAndTell(platform::Machine& machine, std::uint8_t)
{
    const ViewState view(machine.segment);
    const auto startLine = static_cast<std::int16_t>(continues ? view.topLine() + 1 : view.topLine());
    const auto startPosition = static_cast<std::uint16_t>(continues ? 0 : view.columnOffset() + 1);
    const ResumePoint resume = handler(machine);
    if (resume != ResumePoint::Quit)
        tellWhenNotFound(machine.segment, startLine, startPosition);
    return resume;
}

const app::CommandTable& pageCommandTable()
{
    static const app::CommandTable table = [] {
        app::CommandTable page = app::standardCommandTable();
        page[fixed::kFindCommand] = searchAndTell<commands::find, false>;
        page[fixed::kContinueCommand] = searchAndTell<commands::continueFind, true>;
        return page;
    }();
    return table;
}

// The running document, whose KeyTable says which keys the page takes from the browser at a
// command wait, and the keyboard that knows what the engine waits for.
const Segment* shownSegment = nullptr;
const platform::browser::PageKeyboard* shownKeyboard = nullptr;

}  // namespace

// Whether the page keeps `key` (scan code times 256 plus character code) from the browser: at a
// command wait the keys that do something there, in an entry or a notice those that type.
// `modifiers`: 1 Shift, 2 Ctrl, 4 Alt.
extern "C" EMSCRIPTEN_KEEPALIVE int selfview_takesKey(int key, int modifiers)
{
    if (shownSegment == nullptr || shownKeyboard == nullptr)
        return 0;
    const platform::Key pcKey{static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key & 0xFF)};
    if (shownKeyboard->wait() == platform::KeyWait::Command)
        return app::commandWaitTakes(*shownSegment, pcKey, platform::KeyHabits::Page) ? 1 : 0;
    const bool chord = (modifiers & 6) != 0;
    const bool types = pcKey.character >= ' ' || pcKey.character == kCarriageReturn || pcKey.character == kEscape ||
                       pcKey.character == kBackspace;
    return !chord && types ? 1 : 0;
}

int main()
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pageImageBytes()));
    copyPageImage(bytes.data());
    std::array<std::uint8_t, 48> palette{};
    for (std::size_t colour = 0; colour < picture::kPalette.size(); ++colour) {
        palette[3 * colour] = picture::kPalette[colour].red;
        palette[3 * colour + 1] = picture::kPalette[colour].green;
        palette[3 * colour + 2] = picture::kPalette[colour].blue;
    }
    setPagePalette(palette.data());
    // The first run may start where the page's address says; the viewer keeps it in the document.
    auto topLine = static_cast<std::int16_t>(std::min(pageStartLine(), 0x7FFF));
    // Each run starts from the file's bytes, as DOS loads the program afresh each time it is typed.
    for (bool first = true;; first = false) {
        auto image = loadImage(bytes, "the page's image");
        if (!image) {
            reportPageFailure(image.error().message.c_str());
            return 1;
        }
        shownSegment = image->segment.get();
        const std::string plain = extractText(*image->segment, TextFormat::Plain);
        if (first)
            offerPlainText(plain.c_str());
        platform::TextScreen screen;
        platform::browser::PageKeyboard keyboard(screen, drawPicture);
        shownKeyboard = &keyboard;
        platform::browser::PageFiles files(plain);
        platform::Machine machine{*image->segment, screen, keyboard, files};
        app::runViewer(machine, topLine, pageCommandTable());
        topLine = ViewState(*image->segment).topLine();
        keyboard.waitForRestart();
    }
}
