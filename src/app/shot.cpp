#include "app/shot.h"

#include "app/html_page.h"
#include "app/viewer.h"
#include "image/cp437.h"
#include "picture/png.h"
#include "platform/memory_machine.h"
#include "platform/pc_colours.h"

namespace selfview::app {
namespace {

using platform::TextScreen;

void appendGlyph(std::string& out, std::uint8_t byte) { cp437::appendUtf8(out, cp437::glyphOf(byte)); }

std::string renderText(const TextScreen& screen)
{
    std::string out;
    for (int row = 0; row < TextScreen::kRows; ++row) {
        std::string line;
        for (int column = 0; column < TextScreen::kColumns; ++column)
            appendGlyph(line, screen.cell(row, column).character);
        // Trailing blanks carry nothing in plain text; the colours that might make them visible
        // are what the ansi and html formats are for.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

std::string renderAnsi(const TextScreen& screen)
{
    std::string out;
    for (int row = 0; row < TextScreen::kRows; ++row) {
        int attribute = -1;
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const auto cell = screen.cell(row, column);
            if (cell.attribute != attribute) {
                attribute = cell.attribute;
                out += platform::colours::sgrFor(cell.attribute);
            }
            appendGlyph(out, cell.character);
        }
        out += "\x1b[0m\n";
    }
    return out;
}

std::string renderHtml(const TextScreen& screen, std::string_view title)
{
    std::string out = pageHead(title.empty() ? std::string_view("selfview screen") : title,
                               "body { background: #202020; margin: 1em; }\n" + cursorRule(screen));
    out += screenElement(screen);
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace

TextScreen takeShot(Segment& segment, std::vector<platform::Key> keys, platform::DosFiles& files)
{
    platform::MemoryMachine memory(segment, std::move(keys), files);
    // The first time the viewer asks for one more key than the script has, the screen is kept.
    std::optional<TextScreen> shot;
    memory.keyboard.watch([&shot, &memory](std::size_t keysLeft) {
        if (keysLeft == 0 && !shot)
            shot = memory.screen;
    });
    runViewer(memory.machine);
    return shot ? *shot : memory.screen;
}

void takeTour(Segment& segment, std::vector<platform::Key> keys, platform::DosFiles& files,
              const std::function<void(const TextScreen&)>& take)
{
    platform::MemoryMachine memory(segment, std::move(keys), files);
    // Every wait up to the one the script cannot answer, where takeShot takes its screen.
    bool ranOut = false;
    memory.keyboard.watch([&take, &ranOut, &memory](std::size_t keysLeft) {
        if (ranOut)
            return;
        take(memory.screen);
        ranOut = keysLeft == 0;
    });
    runViewer(memory.machine);
    // A script that ended the viewer itself: its last key's screen is the one the viewer left.
    if (!ranOut)
        take(memory.screen);
}

std::vector<TextScreen> takeTour(Segment& segment, std::vector<platform::Key> keys, platform::DosFiles& files)
{
    std::vector<TextScreen> screens;
    takeTour(segment, std::move(keys), files, [&screens](const TextScreen& screen) { screens.push_back(screen); });
    return screens;
}

std::string renderScreen(const TextScreen& screen, ShotFormat format, std::string_view title,
                         picture::PictureOptions pictureOptions)
{
    switch (format) {
    case ShotFormat::Txt: return renderText(screen);
    case ShotFormat::Ansi: return renderAnsi(screen);
    case ShotFormat::Html: return renderHtml(screen, title);
    case ShotFormat::Raw: {
        const auto raw = screen.raw();
        return std::string(raw.begin(), raw.end());
    }
    case ShotFormat::Png: {
        const auto png = picture::encodePng(picture::drawScreen(screen, pictureOptions));
        return std::string(png.begin(), png.end());
    }
    }
    return {};
}

}  // namespace selfview::app
