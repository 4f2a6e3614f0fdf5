#include "convert/ansi_screen.h"

#include <vterm.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "image/cp437.h"
#include "image/layout.h"
#include "image/report_format.h"
#include "image/text_bytes.h"
#include "platform/pc_colours.h"

namespace selfview::convert {
namespace {

namespace colours = platform::colours;
using report::grouped;

// The PC's own screen height: art drawn for it places the cursor within 25 rows.
constexpr int kScreenRows = 25;
constexpr std::uint8_t kDefaultAttribute = layout::kStoredAttribute;
// The cell after a double-width character holds this instead of a character.
constexpr std::uint32_t kWideCharacterTail = 0xFFFFFFFF;

// What the terminal was told that no document can hold, by kind.
struct DroppedSequences {
    std::uint64_t titles = 0;
    std::uint64_t mouseModes = 0;
    std::uint64_t otherModes = 0;
    std::uint64_t unknown = 0;  // OSC, DCS and CSI sequences the emulator itself does not know
    std::uint64_t total() const { return titles + mouseModes + otherModes + unknown; }
};

class AnsiScreen {
public:
    explicit AnsiScreen(int columns)
        : columns_(columns), terminal_(vterm_new(kScreenRows, columns), &vterm_free),
          screen_(vterm_obtain_screen(terminal_.get()))
    {
        vterm_set_utf8(terminal_.get(), 1);
        // Answers to the text's queries (device attributes, cursor position) go nowhere.
        vterm_output_set_callback(
            terminal_.get(), [](const char*, std::size_t, void*) {}, nullptr);
        callbacks_.sb_pushline = [](int columns, const VTermScreenCell* cells, void* self) {
            static_cast<AnsiScreen*>(self)->keepRow(columns, cells);
            return 1;
        };
        callbacks_.settermprop = [](VTermProp property, VTermValue*, void* self) {
            static_cast<AnsiScreen*>(self)->noteProperty(property);
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        fallbacks_.csi = [](const char*, const long[], int, const char*, char, void* self) {
            return static_cast<AnsiScreen*>(self)->noteUnknown();
        };
        fallbacks_.osc = [](const char*, std::size_t, void* self) {
            return static_cast<AnsiScreen*>(self)->noteUnknown();
        };
        fallbacks_.dcs = [](const char*, std::size_t, void* self) {
            return static_cast<AnsiScreen*>(self)->noteUnknown();
        };
        vterm_screen_set_unrecognised_fallbacks(screen_, &fallbacks_, this);
        vterm_screen_reset(screen_, 1);
        counting_ = true;  // the reset sets the modes itself
    }

    void write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const std::size_t taken = vterm_input_write(terminal_.get(), bytes.data(), bytes.size());
            if (taken == 0)
                break;
            bytes.remove_prefix(taken);
        }
    }

    // The markup of every row: those scrolled off, then the screen's down to its last written
    // row or the cursor's.
    std::string finish()
    {
        vterm_screen_flush_damage(screen_);
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(terminal_.get()), &cursor);
        int lastRow = cursor.col > 0 ? cursor.row : cursor.row - 1;
        std::vector<std::vector<PcCell>> screenRows;
        for (int row = 0; row < kScreenRows; ++row) {
            std::vector<PcCell> cells;
            for (int column = 0; column < columns_; ++column) {
                VTermScreenCell cell;
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
                if (cell.chars[0] != kWideCharacterTail)
                    cells.push_back(pcCellOf(cell));
            }
            trimBlankEnd(cells);
            if (!cells.empty())
                lastRow = std::max(lastRow, row);
            screenRows.push_back(std::move(cells));
        }
        for (int row = 0; row <= lastRow; ++row)
            appendRow(screenRows[static_cast<std::size_t>(row)]);
        return std::move(markup_);
    }

    const DroppedSequences& dropped() const { return dropped_; }

private:
    // A row that scrolls off the top is final: its markup is written at once, so that a long
    // text never holds more than a screen of cells.
    void keepRow(int columns, const VTermScreenCell* cells)
    {
        std::vector<PcCell> row;
        for (int column = 0; column < columns; ++column) {
            if (cells[column].chars[0] != kWideCharacterTail)
                row.push_back(pcCellOf(cells[column]));
        }
        trimBlankEnd(row);
        appendRow(row);
    }

    void appendRow(const std::vector<PcCell>& row)
    {
        markup_ += markupOfRow(row, entering_);
        markup_.push_back('\n');
    }

    void noteProperty(VTermProp property)
    {
        if (!counting_)
            return;
        // OSC 0 sets the icon name and the title, one after the other: one title to the writer.
        const bool isTitle = property == VTERM_PROP_TITLE || property == VTERM_PROP_ICONNAME;
        const bool secondHalf = isTitle && lastTitleHalf_ && *lastTitleHalf_ != property;
        lastTitleHalf_.reset();
        if (isTitle && !secondHalf) {
            ++dropped_.titles;
            lastTitleHalf_ = property;
        } else if (property == VTERM_PROP_MOUSE) {
            ++dropped_.mouseModes;
        } else if (!isTitle) {
            ++dropped_.otherModes;
        }
    }

    int noteUnknown()
    {
        ++dropped_.unknown;
        return 1;
    }

    std::uint8_t pcColour(VTermColor colour, colours::ColourRange range) const
    {
        if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
            const std::uint8_t pc = colours::pcColourOfAnsi(colour.indexed.idx);
            return range == colours::ColourRange::All ? pc : static_cast<std::uint8_t>(pc & 7);
        }
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return colours::nearestPcColour(colour.rgb.red, colour.rgb.green, colour.rgb.blue, range);
    }

    PcCell pcCellOf(const VTermScreenCell& cell) const
    {
        std::uint8_t foreground =
            VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : pcColour(cell.fg, colours::ColourRange::All);
        std::uint8_t background =
            VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : pcColour(cell.bg, colours::ColourRange::Background);
        if (cell.attrs.bold)
            foreground |= 8;
        if (cell.attrs.reverse) {
            const std::uint8_t swapped = foreground;
            foreground = background;
            background = swapped & 7;  // a background has no bright half
        }
        PcCell pc;
        pc.attribute = static_cast<std::uint8_t>(background << 4 | foreground | (cell.attrs.blink ? 0x80 : 0));
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k)
            pc.characters.push_back(static_cast<char32_t>(cell.chars[k]));
        return pc;
    }

    // A blank on a black background shows nothing the viewer's own blanking would not.
    static bool isBlank(const PcCell& cell)
    {
        return (cell.characters.empty() || cell.characters == U" ") && (cell.attribute & 0x70) == 0;
    }

    static void trimBlankEnd(std::vector<PcCell>& cells)
    {
        while (!cells.empty() && isBlank(cells.back()))
            cells.pop_back();
    }

    int columns_;
    std::unique_ptr<VTerm, decltype(&vterm_free)> terminal_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    VTermParserCallbacks fallbacks_{};
    std::string markup_;
    std::uint8_t entering_ = kDefaultAttribute;
    DroppedSequences dropped_;
    bool counting_ = false;
    std::optional<VTermProp> lastTitleHalf_;
};

void appendEscape(std::string& out, std::uint8_t attribute)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.push_back(static_cast<char>(kTilde));
    out.push_back(kDigits[attribute >> 4]);
    out.push_back(kDigits[attribute & 0x0F]);
}

std::string droppedWarning(const DroppedSequences& dropped)
{
    std::string parts;
    auto part = [&parts](std::uint64_t count, const char* one, const char* many) {
        if (count == 0)
            return;
        parts += (parts.empty() ? "" : ", ") + grouped(count) + " " + (count == 1 ? one : many);
    };
    part(dropped.titles, "window title", "window titles");
    part(dropped.mouseModes, "mouse mode", "mouse modes");
    part(dropped.otherModes, "terminal mode", "terminal modes");
    part(dropped.unknown, "other sequence (OSC, DCS or CSI)", "other sequences (OSC, DCS or CSI)");
    return "dropped " + grouped(dropped.total()) + " terminal sequence" + (dropped.total() == 1 ? "" : "s") +
           " that a document cannot hold: " + parts;
}

}  // namespace

std::string markupOfRow(const std::vector<PcCell>& cells, std::uint8_t& entering)
{
    std::string out;
    std::uint8_t current = entering;
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        if (cells[cell].attribute != current) {
            appendEscape(out, cells[cell].attribute);
            current = cells[cell].attribute;
            // The drawer stops after 80 cells: escapes past them are read only by the markup.
            if (cell < layout::kScreenColumns)
                entering = current;
        }
        if (cells[cell].characters.empty())
            out.push_back(' ');
        for (const char32_t character : cells[cell].characters) {
            if (character == kTilde)
                out.push_back(static_cast<char>(kTilde));
            cp437::appendUtf8(out, character);
        }
    }
    if (current != kDefaultAttribute && cells.size() < layout::kScreenColumns) {
        appendEscape(out, kDefaultAttribute);
        entering = kDefaultAttribute;
    }
    return out;
}

RenderedAnsi renderAnsi(std::string_view text, int columns)
{
    AnsiScreen screen(columns);
    // A Ctrl-Z ends the text, as a TYPE listing ends there.
    if (const auto end = text.find(static_cast<char>(kCtrlZ)); end != std::string_view::npos)
        text = text.substr(0, end);
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        const std::size_t lineFeed = text.find('\n', lineStart);
        if (lineFeed == std::string_view::npos) {
            screen.write(text.substr(lineStart));
            break;
        }
        const bool hasCarriageReturn = lineFeed > lineStart && text[lineFeed - 1] == '\r';
        screen.write(text.substr(lineStart, lineFeed - lineStart));
        screen.write(hasCarriageReturn ? "\n" : "\r\n");
        lineStart = lineFeed + 1;
    }

    RenderedAnsi rendered;
    rendered.markup = screen.finish();
    // A text that opens with a colour escape starts the viewer in that colour, blank rows and
    // all; one in the default colour first keeps the blanks black, as on the terminal.
    const std::string_view start(rendered.markup);
    if (start.size() >= 3 && start[0] == kTilde && isHexDigit(start[1]) && !start.starts_with("~07"))
        rendered.markup.insert(0, "~07");
    if (screen.dropped().total() > 0)
        rendered.warnings.push_back(droppedWarning(screen.dropped()));
    return rendered;
}

}  // namespace selfview::convert
