// The viewer in a web page: the same start-up and command loop as in the terminal, on the
// browser's keyboard, screen and files. The page hands over the image's bytes before the engine
// starts; Esc leaves the last screen, and the next key or click starts the document again.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "app/viewer.h"
#include "image/extract.h"
#include "image/image_file.h"
#include "platform/browser/browser.h"

namespace {

EM_JS(int, pageImageBytes, (), { return Module.page.image.length; });
EM_JS(void, copyPageImage, (std::uint8_t * to), { HEAPU8.set(Module.page.image, to); });
EM_JS(void, reportPageFailure, (const char* message), { Module.page.fail(UTF8ToString(message)); });

}  // namespace

int main()
{
    using namespace selfview;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pageImageBytes()));
    copyPageImage(bytes.data());
    // Each run starts from the file's bytes, as DOS loads the program afresh each time it is typed.
    for (;;) {
        auto image = loadImage(bytes, "the page's image");
        if (!image) {
            reportPageFailure(image.error().message.c_str());
            return 1;
        }
        platform::TextScreen screen;
        platform::browser::PageKeyboard keyboard(screen);
        platform::browser::PageFiles files(extractText(*image->segment, TextFormat::Plain));
        platform::Machine machine{*image->segment, screen, keyboard, files};
        app::runViewer(machine);
        keyboard.waitForRestart();
    }
}
