#include "platform/browser/browser.h"

#include <emscripten.h>

#include <array>
#include <utility>

#include "image/cp437.h"
#include "platform/html_cells.h"
#include "platform/scan_codes.h"

namespace selfview::platform::browser {
namespace {

// The page's side of each call is in page.js, on the object it hands the engine as Module.page.
// A key crosses as one number, scan code times 256 plus character code.
EM_ASYNC_JS(int, nextPageKey, (), { return await Module.page.nextKey(); });
EM_ASYNC_JS(void, nextPageRestart, (), { await Module.page.nextRestart(); });
EM_JS(void, drawPageRow, (int row, const char* html), { Module.page.drawRow(row, UTF8ToString(html)); });
EM_JS(void, placePageCursor, (int row, int column, int foreground),
      { Module.page.placeCursor(row, column, foreground); });
EM_JS(void, offerDownload, (const char* name, const std::uint8_t* bytes, int length),
      { Module.page.download(UTF8ToString(name), HEAPU8.slice(bytes, bytes + length)); });
EM_JS(void, printOnPage, (const char* text), { Module.page.print(UTF8ToString(text)); });

// The browser's names for the keys that have no character, as key scripts name them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kNamedKeys{{
    {"ArrowUp", "Up"},
    {"ArrowDown", "Down"},
    {"ArrowLeft", "Left"},
    {"ArrowRight", "Right"},
    {"PageUp", "PgUp"},
    {"PageDown", "PgDn"},
    {"Home", "Home"},
    {"End", "End"},
    {"Escape", "Esc"},
    {"Enter", "Enter"},
    {"Backspace", "Backspace"},
    {"Tab", "Tab"},
    {"Insert", "Ins"},
    {"Delete", "Del"},
}};

scan::Modifier modifierOf(const KeyEvent& event)
{
    if (event.alt)
        return scan::Modifier::Alt;
    if (event.ctrl)
        return scan::Modifier::Ctrl;
    if (event.shift)
        return scan::Modifier::Shift;
    return scan::Modifier::None;
}

// The one character of `text` when it has exactly one.
std::optional<char32_t> onlyCharacter(std::string_view text)
{
    const auto decoded = cp437::decodeUtf8(text, 0);
    if (!decoded || decoded->length != text.size())
        return std::nullopt;
    return decoded->character;
}

// "KeyA" and "Digit1" name the key under the finger whatever the layout or Alt makes it type,
// which is what a chord is made of.
std::optional<char> letterOrDigitOfCode(std::string_view code)
{
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return code[5];
    return std::nullopt;
}

}  // namespace

std::optional<Key> keyForEvent(const KeyEvent& event)
{
    for (const auto& [domName, name] : kNamedKeys) {
        if (event.key == domName)
            return scan::keyForName(name, modifierOf(event));
    }
    if (event.key.size() >= 2 && event.key[0] == 'F' &&
        event.key.find_first_not_of("0123456789", 1) == std::string_view::npos)
        return scan::keyForName(event.key, modifierOf(event));
    const auto character = onlyCharacter(event.key);
    if (!character)
        return std::nullopt;
    if (event.alt || event.ctrl) {
        const auto letterOrDigit = letterOrDigitOfCode(event.code);
        if (!letterOrDigit)
            return std::nullopt;
        return scan::keyForName(std::string_view(&*letterOrDigit, 1),
                                event.alt ? scan::Modifier::Alt : scan::Modifier::Ctrl);
    }
    if (*character < 0x80)
        return scan::keyForCharacter(static_cast<std::uint8_t>(*character));
    // A character beyond ASCII comes as the PC gives one typed with Alt and the keypad.
    if (const auto byte = cp437::byteOf(*character))
        return Key{0, *byte};
    return std::nullopt;
}

void PageKeyboard::present()
{
    std::array<Cell, TextScreen::kColumns> cells{};
    std::string html;
    for (int row = 0; row < TextScreen::kRows; ++row) {
        bool changed = !shown_;
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            cells[column] = screen_.cell(row, column);
            changed = changed || cells[column] != shown_->cell(row, column);
        }
        if (!changed)
            continue;
        html.clear();
        appendCellSpans(html, cells);
        drawPageRow(row, html.c_str());
    }
    placePageCursor(screen_.cursorRow(), screen_.cursorColumn(), cursorForeground(screen_));
    if (!shown_ || shown_->raw() != screen_.raw())
        drawPicture_(screen_);
    shown_ = screen_;
}

std::optional<Key> PageKeyboard::readKey()
{
    present();
    const int key = nextPageKey();
    return Key{static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key & 0xFF)};
}

void PageKeyboard::waitForRestart()
{
    present();
    nextPageRestart();
}

namespace {
bool namesFolder(std::string_view name) { return name.empty() || name.find_first_of("\\/:") != std::string_view::npos; }
}  // namespace

DosResult PageFiles::attributes(std::string_view name)
{
    if (dosDeviceNamed(name) != DosDevice::None)
        return DosResult{0, DosError::None};
    return DosResult{0, namesFolder(name) ? DosError::PathNotFound : DosError::FileNotFound};
}

DosResult PageFiles::create(std::string_view name) { return open(name, 0x01); }

DosResult PageFiles::open(std::string_view name, std::uint8_t)
{
    const DosDevice device = dosDeviceNamed(name);
    if (device == DosDevice::Missing)
        return DosResult{0, DosError::AccessDenied};
    if (device == DosDevice::None && namesFolder(name))
        return DosResult{0, DosError::PathNotFound};
    for (DosHandle handle = kFirstFileHandle; handle < kFileHandleLimit; ++handle) {
        if (open_.contains(handle))
            continue;
        std::string shownName;
        for (char c : name)
            cp437::appendUtf8(shownName, cp437::glyphOf(static_cast<std::uint8_t>(c)));
        open_.emplace(handle, OpenFile{std::move(shownName), device, {}});
        return DosResult{handle, DosError::None};
    }
    return DosResult{0, DosError::TooManyOpenFiles};
}

DosResult PageFiles::write(DosHandle handle, std::span<const std::uint8_t> bytes)
{
    auto found = open_.find(handle);
    if (found == open_.end())
        return DosResult{0, DosError::InvalidHandle};
    if (found->second.device != DosDevice::Discard)
        found->second.bytes.insert(found->second.bytes.end(), bytes.begin(), bytes.end());
    return DosResult{static_cast<std::uint16_t>(bytes.size()), DosError::None};
}

DosResult PageFiles::close(DosHandle handle)
{
    auto found = open_.find(handle);
    if (found == open_.end())
        return DosResult{0, DosError::InvalidHandle};
    const OpenFile file = std::move(found->second);
    open_.erase(found);
    switch (file.device) {
    case DosDevice::None:
        offerDownload(file.name.c_str(), file.bytes.data(), static_cast<int>(file.bytes.size()));
        break;
    case DosDevice::Printer1:
    case DosDevice::Printer2: printOnPage(printout_.c_str()); break;
    case DosDevice::Discard:
    case DosDevice::Missing: break;
    }
    return DosResult{0, DosError::None};
}

// Nothing is kept before close hands it over, so there is nothing to take back.
DosResult PageFiles::remove(std::string_view) { return DosResult{0, DosError::None}; }

}  // namespace selfview::platform::browser

namespace {
// The keydown handler writes the event's key and code here, each ended by a NUL.
constexpr std::size_t kEventTextBytes = 32;
std::array<char, 2 * kEventTextBytes> eventText{};
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* selfview_eventText() { return eventText.data(); }

// Called from the page's keydown handler, so that it can leave alone the keys the PC has not got:
// the key as nextKey hands it over, or -1. Modifiers: 1 Shift, 2 Ctrl, 4 Alt.
extern "C" EMSCRIPTEN_KEEPALIVE int selfview_keyOfEvent(int modifiers)
{
    using selfview::platform::browser::KeyEvent;
    eventText[kEventTextBytes - 1] = eventText[2 * kEventTextBytes - 1] = 0;
    const KeyEvent event{eventText.data(), eventText.data() + kEventTextBytes, (modifiers & 1) != 0,
                         (modifiers & 2) != 0, (modifiers & 4) != 0};
    const auto found = selfview::platform::browser::keyForEvent(event);
    if (!found)
        return -1;
    return found->scanCode << 8 | found->character;
}

// The key a key-script name ("PgDn", "F1", "f") in the event text stands for, as keyOfEvent
// gives it, or -1: the page's key bar names its keys so.
extern "C" EMSCRIPTEN_KEEPALIVE int selfview_keyOfName()
{
    eventText[kEventTextBytes - 1] = 0;
    const auto found = selfview::platform::scan::keyForName(std::string_view(eventText.data()));
    if (!found)
        return -1;
    return found->scanCode << 8 | found->character;
}
