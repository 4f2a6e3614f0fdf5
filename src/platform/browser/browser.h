// The browser: keys from the page's keyboard events, the screen's changed rows to the page, and
// written files to a download or the print dialog. The only code that calls into JavaScript; the
// page's script (page.js) is glue around it and draws nothing on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/key.h"
#include "platform/text_screen.h"

namespace selfview::platform::browser {

// What a keyboard event carries: its `key` (the character, or a name such as "PageDown") and
// `code` (the physical key, "KeyA", "Digit1"), and the modifiers held.
struct KeyEvent {
    std::string_view key;
    std::string_view code;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The key a PC BIOS would return for the event, through the same scan code table as key scripts
// and the terminal; nothing for keys the PC has not got (a lone Shift, a media key).
std::optional<Key> keyForEvent(const KeyEvent& event);

// Shows `screen` before every wait: the rows that changed since the last wait as the page's text
// (which screen readers and copying read), the cursor, and the whole screen to `drawPicture`,
// which paints it. The wait itself gives the page back to the browser until a key comes.
class PageKeyboard : public Keyboard {
public:
    using PictureDrawer = std::function<void(const TextScreen&)>;
    PageKeyboard(const TextScreen& screen, PictureDrawer drawPicture)
        : screen_(screen), drawPicture_(std::move(drawPicture))
    {
    }
    std::optional<Key> readKey() override;
    KeyHabits habits() const override { return KeyHabits::Page; }
    void redrawAll() override { shown_.reset(); }
    void setWait(KeyWait wait) override { wait_ = wait; }
    // What the engine waits for now: a command key, or a key of an entry or a notice.
    KeyWait wait() const { return wait_; }
    // Shows the screen and waits for a key or a click that starts the document again.
    void waitForRestart();

private:
    void present();

    const TextScreen& screen_;
    PictureDrawer drawPicture_;
    std::optional<TextScreen> shown_;
    KeyWait wait_ = KeyWait::Other;
};

// Files become downloads under the typed name; LPT1, LPT2 and PRN print `printout` through the
// browser's print dialog; NUL and CON swallow what is written. A name with a folder or a drive
// cannot be a download and is refused as DOS refuses a path that is not there. No file is there
// before the page writes it, so every write makes a new one.
class PageFiles : public DosFiles {
public:
    explicit PageFiles(std::string printout) : printout_(std::move(printout)) {}

    DosResult attributes(std::string_view name) override;
    DosResult create(std::string_view name) override;
    DosResult open(std::string_view name, std::uint8_t accessMode) override;
    DosResult write(DosHandle handle, std::span<const std::uint8_t> bytes) override;
    DosResult close(DosHandle handle) override;
    DosResult remove(std::string_view name) override;

private:
    struct OpenFile {
        std::string name;
        DosDevice device = DosDevice::None;
        std::vector<std::uint8_t> bytes;
    };

    std::string printout_;
    std::map<DosHandle, OpenFile> open_;
};

}  // namespace selfview::platform::browser
