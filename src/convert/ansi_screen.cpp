#include "convert/ansi_screen.h"

#include <vterm.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "convert/ansi_pre_reader.h"
#include "image/cp437.h"
#include "image/layout.h"
#include "image/make_image.h"
#include "image/report_format.h"
#include "image/text_bytes.h"
#include "image/text_model.h"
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

void appendEscape(std::string& out, std::uint8_t attribute) { out += colourEscape(attribute); }

// xterm's 256 colours past the first 16: a 6x6x6 cube on its own ramp, then 24 greys.
colours::Rgb xtermRgb(std::uint8_t index)
{
    static constexpr std::uint8_t kCubeLevels[] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
    if (index >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
        return {grey, grey, grey};
    }
    const int cube = index - 16;
    return {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
}

// A row's markup as make stores it: each character one byte, an escape three, "~~" two.
std::uint64_t storedBytesOf(std::string_view markup)
{
    return static_cast<std::uint64_t>(std::count_if(
        markup.begin(), markup.end(), [](char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) != 0x80; }));
}

class AnsiScreen : public PreReaderSink {
public:
    explicit AnsiScreen(const AnsiOptions& options)
        : columns_(options.columns), ice_(options.ice), terminal_(vterm_new(kScreenRows, options.columns), &vterm_free),
          screen_(vterm_obtain_screen(terminal_.get()))
    {
        vterm_set_utf8(terminal_.get(), 1);
        // Answers to the text's queries go nowhere (the pre-reader passes none, but a reset may).
        vterm_output_set_callback(
            terminal_.get(), [](const char*, std::size_t, void*) {}, nullptr);
        callbacks_.sb_pushline = [](int columns, const VTermScreenCell* cells, void* self) {
            static_cast<AnsiScreen*>(self)->keepRow(columns, cells);
            return 1;
        };
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);
    }

    void play(std::string_view bytes) override
    {
        played_ = true;
        while (!bytes.empty()) {
            const std::size_t taken = vterm_input_write(terminal_.get(), bytes.data(), bytes.size());
            if (taken == 0)
                break;
            bytes.remove_prefix(taken);
        }
    }

    // Only the position, as ANSI.SYS keeps it: the colour goes on as it is.
    void saveCursor() override { saved_ = cursor(); }
    void restoreCursor() override
    {
        const VTermPos to = saved_.value_or(VTermPos{0, 0});
        play("\x1b[" + std::to_string(to.row + 1) + ";" + std::to_string(to.col + 1) + "H");
    }

    void bookmark(int digit) override
    {
        const VTermPos at = cursor();
        bookmarks_.push_back({rowsKept_ + static_cast<std::uint64_t>(at.row), static_cast<std::size_t>(at.col), digit});
    }

    // The colour the viewer starts in, from this program's own ANSI text; only before any text.
    void windowColour(std::uint8_t attribute) override
    {
        if (played_ || window_)
            return;
        window_ = attribute;
        entering_ = attribute;
        blanking_ = attribute;
    }

    bool full() const override { return storedBytes_ > kMaxStoredTextBytes; }

    // The markup of every row: those scrolled off, then the screen's down to its last written
    // row or the cursor's.
    std::string finish()
    {
        vterm_screen_flush_damage(screen_);
        const VTermPos at = cursor();
        int lastRow = at.col > 0 ? at.row : at.row - 1;
        std::vector<std::vector<PcCell>> screenRows;
        for (int row = 0; row < kScreenRows; ++row) {
            std::vector<VTermScreenCell> cells(static_cast<std::size_t>(columns_));
            for (int column = 0; column < columns_; ++column)
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &cells[static_cast<std::size_t>(column)]);
            screenRows.push_back(pcRowOf(cells.data(), columns_));
            if (!screenRows.back().empty())
                lastRow = std::max(lastRow, row);
        }
        // Bookmarks below the last row still mark a line.
        for (const auto& bookmark : bookmarks_) {
            if (bookmark.row >= rowsKept_)
                lastRow = std::max(
                    lastRow, static_cast<int>(std::min<std::uint64_t>(bookmark.row - rowsKept_, kScreenRows - 1)));
        }
        for (int row = 0; row <= lastRow; ++row)
            appendRow(screenRows[static_cast<std::size_t>(row)]);
        return std::move(markup_);
    }

    std::uint64_t storedBytes() const { return storedBytes_; }
    std::uint64_t rows() const { return rowsKept_; }
    std::uint64_t brightBackgroundCells() const { return brightBackgrounds_; }
    bool hasWindowColour() const { return window_.has_value(); }

private:
    VTermPos cursor() const
    {
        VTermPos at;
        vterm_state_get_cursorpos(vterm_obtain_state(terminal_.get()), &at);
        return at;
    }

    // A row that scrolls off the top is final: its markup is written at once, so that a long
    // text never holds more than a screen of cells.
    void keepRow(int columns, const VTermScreenCell* cells) { appendRow(pcRowOf(cells, columns)); }

    std::vector<PcCell> pcRowOf(const VTermScreenCell* cells, int columns) const
    {
        std::vector<PcCell> row;
        for (int column = 0; column < columns; ++column) {
            if (cells[column].chars[0] != kWideCharacterTail)
                row.push_back(pcCellOf(cells[column]));
        }
        trimBlankEnd(row);
        return row;
    }

    void appendRow(std::vector<PcCell> row)
    {
        for (const auto& cell : row)
            brightBackgrounds_ += cell.brightBackground ? 1 : 0;
        // Where the viewer blanks this page in a colour, the black the terminal shows must be
        // written out.
        if ((blanking_ & 0x70) != 0 && row.size() < layout::kScreenColumns)
            row.resize(layout::kScreenColumns);
        if (rowsKept_ == 0 && window_)
            appendEscape(markup_, *window_);
        std::vector<RowMarker> markers;
        for (const auto& bookmark : bookmarks_) {
            if (bookmark.row == rowsKept_)
                markers.push_back({bookmark.column, bookmark.digit});
        }
        const std::string line = markupOfRow(row, entering_, markers);
        storedBytes_ += storedBytesOf(line) + 2;  // and CR LF
        markup_ += line;
        markup_.push_back('\n');
        // The next page is blanked in the colour this one's last row leaves, as the viewer pages.
        if (rowsKept_ > 0 && rowsKept_ % layout::kPageStep == 0)
            blanking_ = entering_;
        ++rowsKept_;
    }

    std::uint8_t pcColour(VTermColor colour, colours::ColourRange range) const
    {
        if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
            const std::uint8_t pc = colours::pcColourOfAnsi(colour.indexed.idx);
            return range == colours::ColourRange::All ? pc : static_cast<std::uint8_t>(pc & 7);
        }
        if (VTERM_COLOR_IS_INDEXED(&colour))
            return colours::nearestPcColour(xtermRgb(colour.indexed.idx), range);
        vterm_screen_convert_color_to_rgb(screen_, &colour);
        return colours::nearestPcColour({colour.rgb.red, colour.rgb.green, colour.rgb.blue}, range);
    }

    // A bright background (SGR 100-107, or a bright colour reversed) has no PC form of its own:
    // the blink bit shows it where the display is set for iCE colours; with `ice_`, its dark form.
    PcCell pcCellOf(const VTermScreenCell& cell) const
    {
        std::uint8_t foreground =
            VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : pcColour(cell.fg, colours::ColourRange::All);
        std::uint8_t background =
            VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : pcColour(cell.bg, colours::ColourRange::All);
        if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && !(VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx < 16))
            background = pcColour(cell.bg, colours::ColourRange::Background);
        if (cell.attrs.bold)
            foreground |= 8;
        if (cell.attrs.reverse)
            std::swap(foreground, background);
        const bool bright = colours::isBright(background);
        const bool blink = ice_ ? false : cell.attrs.blink || bright;
        PcCell pc;
        pc.brightBackground = bright || (ice_ && cell.attrs.blink);
        pc.attribute = static_cast<std::uint8_t>((background & 7) << 4 | foreground | (blink ? 0x80 : 0));
        for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k)
            pc.characters.push_back(static_cast<char32_t>(cell.chars[k]));
        return pc;
    }

    // A blank on a black background shows nothing the viewer's own blanking would not.
    static bool isBlank(const PcCell& cell)
    {
        return (cell.characters.empty() || cell.characters == U" ") && (cell.attribute & 0xF0) == 0;
    }

    static void trimBlankEnd(std::vector<PcCell>& cells)
    {
        while (!cells.empty() && isBlank(cells.back()))
            cells.pop_back();
    }

    int columns_;
    bool ice_;
    std::unique_ptr<VTerm, decltype(&vterm_free)> terminal_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    std::string markup_;
    std::uint8_t entering_ = kDefaultAttribute;
    std::uint8_t blanking_ = kDefaultAttribute;  // the viewer's colour for the page being written
    std::optional<std::uint8_t> window_;
    std::optional<VTermPos> saved_;
    struct Bookmark {
        std::uint64_t row = 0;  // from the top of the text
        std::size_t column = 0;
        int digit = 0;
    };
    std::vector<Bookmark> bookmarks_;
    std::uint64_t rowsKept_ = 0;
    std::uint64_t storedBytes_ = 0;
    std::uint64_t brightBackgrounds_ = 0;
    bool played_ = false;
};

std::string droppedWarning(const PreReadReport& report)
{
    const std::uint64_t total = report.droppedTotal();
    std::string parts;
    constexpr std::size_t kNamedKinds = 8;
    for (std::size_t kind = 0; kind < report.dropped.size() && kind < kNamedKinds; ++kind) {
        const auto& [name, count] = report.dropped[kind];
        parts += (kind == 0 ? "" : ", ") + name + " " + (count == 1 ? "once" : grouped(count) + " times");
    }
    if (report.dropped.size() > kNamedKinds)
        parts += ", and " + grouped(report.dropped.size() - kNamedKinds) + " other kinds";
    return "left out what a document cannot hold (" + grouped(total) + " in all): " + parts;
}

}  // namespace

std::string markupOfRow(const std::vector<PcCell>& cells, std::uint8_t& entering, const std::vector<RowMarker>& markers)
{
    std::string out;
    std::uint8_t current = entering;
    auto appendMarkers = [&](std::size_t cell, bool last) {
        for (const auto& marker : markers) {
            if (marker.cell == cell || (last && marker.cell > cell)) {
                out.push_back(static_cast<char>(kTilde));
                out.push_back(static_cast<char>(kHash));
                out.push_back(static_cast<char>('0' + marker.digit));
            }
        }
    };
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        appendMarkers(cell, false);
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
    appendMarkers(cells.size(), true);
    if (current != kDefaultAttribute && cells.size() < layout::kScreenColumns) {
        appendEscape(out, kDefaultAttribute);
        entering = kDefaultAttribute;
    }
    return out;
}

Result<RenderedAnsi> renderAnsi(std::string_view text, const AnsiOptions& options)
{
    AnsiScreen screen(options);
    AnsiPreReader reader(options.columns, screen);
    reader.read(text);
    auto tooLarge = [&] {
        return Error{options.sourceName + ":" + std::to_string(reader.line()) + ": the played text grows past " +
                     grouped(kMaxStoredTextBytes) + " bytes here, in " + grouped(screen.rows()) + " rows of up to " +
                     grouped(static_cast<std::uint64_t>(options.columns)) +
                     " columns, more than any set of images holds; play it on fewer --columns or shorten it"};
    };
    if (screen.full())
        return tooLarge();
    RenderedAnsi rendered;
    rendered.markup = screen.finish();
    if (screen.full())
        return tooLarge();
    // A text that opens with a colour escape starts the viewer in that colour, blank rows and
    // all; one in the default colour first keeps the blanks black, as on the terminal.
    const std::string_view start(rendered.markup);
    if (!screen.hasWindowColour() && start.size() >= 3 && start[0] == kTilde && isHexDigit(start[1]) &&
        !start.starts_with("~07"))
        rendered.markup.insert(0, "~07");

    const auto& report = reader.report();
    const std::string& source = options.sourceName;
    auto counted = [](std::uint64_t count, const char* one, const char* many) {
        return grouped(count) + " " + (count == 1 ? one : many);
    };
    if (report.ctrlZLine != 0)
        rendered.warnings.push_back(source + ":" + std::to_string(report.ctrlZLine) +
                                    ": a Ctrl-Z, where DOS would end the text, dropping the " +
                                    counted(report.bytesAfterCtrlZ, "byte", "bytes") + " (" +
                                    counted(report.linesAfterCtrlZ, "line end", "line ends") +
                                    ") after it; kept them, and dropped it");
    if (report.droppedTotal() > 0)
        rendered.warnings.push_back(source + ": " + droppedWarning(report));
    if (const std::uint64_t bright = screen.brightBackgroundCells(); bright > 0) {
        const bool one = bright == 1;
        const std::string cells = counted(bright, "cell has", "cells have") + " a bright background";
        rendered.warnings.push_back(
            source + ": " + cells +
            (options.ice ? std::string(" (iCE colour), shown on ") + (one ? "its dark form" : "their dark forms") +
                               " without blinking"
                         : std::string(", which PC text colour shows only as blinking (or as iCE colour); --ice "
                                       "shows ") +
                               (one ? "it on its dark form" : "them on their dark forms") + " instead"));
    }
    return rendered;
}

}  // namespace selfview::convert
