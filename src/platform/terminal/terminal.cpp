#include "platform/terminal/terminal.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "image/cp437.h"
#include "image/layout.h"
#include "platform/pc_colours.h"
#include "platform/scan_codes.h"

namespace selfview::platform::terminal {
namespace {

// The one piece of global state: set by the signal handler, read by the key wait.
std::atomic<bool> stopRequested{false};

extern "C" void requestStop(int) { stopRequested.store(true); }

constexpr std::array<int, 4> kStopSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Esc alone and the start of an escape sequence arrive as the same byte; a terminal sends the
// rest of a sequence at once, so a short wait tells them apart without making Esc feel slow.
constexpr int kEscapeDelayMs = 25;
// How often the key wait looks up from the keyboard to see whether a signal asked us to stop.
constexpr int kStopPollMs = 100;

constexpr int kMinimumRows = layout::kScreenRows - 1;  // all but the title row
constexpr int kMinimumColumns = layout::kScreenColumns;

enum class ColourMode { Sixteen, Eight, Mono };

Key keyNamed(std::string_view name, scan::Modifier modifier = scan::Modifier::None)
{
    return scan::keyForName(name, modifier).value_or(Key{});
}

// Alt+1..Alt+9 and Alt+0 stand in for F1..F10, which many terminals keep for themselves.
Key functionKeyForDigit(wint_t digit)
{
    const int index = digit == '0' ? 9 : static_cast<int>(digit - '1');
    return Key{static_cast<std::uint8_t>(scan::kF1 + index), 0};
}

// A character typed with Alt (an ESC prefix): the PC gives the key's scan code and no character.
std::optional<Key> altCharacter(wint_t character)
{
    if (character >= '0' && character <= '9')
        return functionKeyForDigit(character);
    if (character == '-')
        return Key{0x82, 0};
    if (character == '=')
        return Key{0x83, 0};
    if (character == '\r' || character == '\n')
        return Key{scan::kEnter, 0};
    if (character == 0x7F || character == 0x08)
        return Key{scan::kBackspace, 0};
    if (character < 0x20 || character > 0x7E)
        return std::nullopt;
    const Key plain = scan::keyForCharacter(static_cast<std::uint8_t>(character));
    if (plain.scanCode == 0)
        return std::nullopt;
    return Key{plain.scanCode, 0};
}

// A character as typed, without Alt: printable characters, Ctrl chords and the keys that send a
// control code.
std::optional<Key> typedCharacter(wint_t character)
{
    switch (character) {
    case '\r':
    case '\n': return keyNamed("Enter");
    case '\t': return keyNamed("Tab");
    case 0x7F:
    case 0x08: return keyNamed("Backspace");
    case 0x1B: return keyNamed("Esc");
    case 0x00: return Key{0x03, 0x00};  // Ctrl+2 (Ctrl+@)
    case 0x1C: return Key{0x2B, 0x1C};  // Ctrl+backslash
    case 0x1D: return Key{0x1B, 0x1D};  // Ctrl+]
    case 0x1E: return Key{0x07, 0x1E};  // Ctrl+6 (Ctrl+^)
    case 0x1F: return Key{0x0C, 0x1F};  // Ctrl+- (Ctrl+_)
    default: break;
    }
    if (character >= 0x01 && character <= 0x1A)
        return scan::keyForName(std::string(1, static_cast<char>('a' + character - 1)), scan::Modifier::Ctrl);
    if (character < 0x7F)
        return scan::keyForCharacter(static_cast<std::uint8_t>(character));
    // Any other character the code page has arrives as Alt+keypad entry would give it.
    if (const auto byte = cp437::byteOf(static_cast<char32_t>(character)))
        return Key{0, *byte};
    return std::nullopt;
}

// The cursor keys by their terminfo names, which carry the modifier as a suffix for the
// extended keys ("kUP5" is Ctrl+Up).
std::optional<Key> extendedCursorKey(std::string_view name)
{
    struct Named {
        std::string_view terminfo;
        std::string_view key;
    };
    static constexpr std::array<Named, 10> kNames{{{"kUP", "Up"},
                                                   {"kDN", "Down"},
                                                   {"kLFT", "Left"},
                                                   {"kRIT", "Right"},
                                                   {"kHOM", "Home"},
                                                   {"kEND", "End"},
                                                   {"kPRV", "PgUp"},
                                                   {"kNXT", "PgDn"},
                                                   {"kIC", "Ins"},
                                                   {"kDC", "Del"}}};
    for (const auto& named : kNames) {
        if (!name.starts_with(named.terminfo) || name.size() != named.terminfo.size() + 1)
            continue;
        const char suffix = name.back();
        auto modifier = scan::Modifier::None;
        if (suffix == '3' || suffix == '4')
            modifier = scan::Modifier::Alt;
        else if (suffix >= '5' && suffix <= '8')
            modifier = scan::Modifier::Ctrl;
        else if (suffix != '2')
            return std::nullopt;
        return scan::keyForName(named.key, modifier);
    }
    return std::nullopt;
}

// A key curses decoded from an escape sequence.
std::optional<Key> keyCode(wint_t code, scan::Modifier modifier)
{
    if (code >= KEY_F(1) && code <= KEY_F(60)) {
        // xterm's numbering: F13..F24 are Shift+F1..F12, F25..F36 Ctrl, F37..F48 Ctrl+Shift,
        // F49..F60 Alt.
        const int index = static_cast<int>(code - KEY_F(1));
        static constexpr std::array<scan::Modifier, 5> kBanks{scan::Modifier::None, scan::Modifier::Shift,
                                                              scan::Modifier::Ctrl, scan::Modifier::Ctrl,
                                                              scan::Modifier::Alt};
        const auto bank = kBanks[static_cast<std::size_t>(index / 12)];
        return scan::keyForName("F" + std::to_string(index % 12 + 1),
                                modifier == scan::Modifier::None ? bank : modifier);
    }
    switch (code) {
    case KEY_UP:
    case KEY_SR: return scan::keyForName("Up", modifier);
    case KEY_DOWN:
    case KEY_SF: return scan::keyForName("Down", modifier);
    case KEY_LEFT:
    case KEY_SLEFT: return scan::keyForName("Left", modifier);
    case KEY_RIGHT:
    case KEY_SRIGHT: return scan::keyForName("Right", modifier);
    case KEY_HOME:
    case KEY_SHOME:
    case KEY_A1:
    case KEY_FIND: return scan::keyForName("Home", modifier);
    case KEY_END:
    case KEY_SEND:
    case KEY_C1:
    case KEY_SELECT: return scan::keyForName("End", modifier);
    case KEY_PPAGE:
    case KEY_SPREVIOUS:
    case KEY_A3: return scan::keyForName("PgUp", modifier);
    case KEY_NPAGE:
    case KEY_SNEXT:
    case KEY_C3: return scan::keyForName("PgDn", modifier);
    case KEY_IC:
    case KEY_SIC: return scan::keyForName("Ins", modifier);
    case KEY_DC:
    case KEY_SDC: return scan::keyForName("Del", modifier);
    case KEY_BACKSPACE: return scan::keyForName("Backspace", modifier);
    case KEY_ENTER: return scan::keyForName("Enter", modifier);
    case KEY_BTAB: return scan::keyForName("Tab", scan::Modifier::Shift);
    default: break;
    }
    if (const char* name = keyname(static_cast<int>(code)); name != nullptr && modifier == scan::Modifier::None)
        return extendedCursorKey(name);
    return std::nullopt;
}

constexpr std::size_t kLongestSequence = 16;

scan::Modifier modifierParameter(int parameter)
{
    // xterm's encoding: 1 + (Shift 1, Alt 2, Ctrl 4).
    if (parameter >= 5 && parameter <= 8)
        return scan::Modifier::Ctrl;
    if (parameter == 3 || parameter == 4)
        return scan::Modifier::Alt;
    if (parameter == 2)
        return scan::Modifier::Shift;
    return scan::Modifier::None;
}

// The VT, xterm, rxvt and Linux console forms of the cursor and function keys, after ESC [ or
// ESC O: `body` is the parameters and the final byte.
std::optional<Key> vtSequence(std::string_view body)
{
    if (body.empty())
        return std::nullopt;
    if (body.size() == 2 && body[0] == '[' && body[1] >= 'A' && body[1] <= 'E')
        return scan::keyForName("F" + std::to_string(body[1] - 'A' + 1));  // the Linux console's F1..F5
    const char final = body.back();
    std::array<int, 2> parameters{0, 0};
    std::size_t index = 0;
    for (char c : body.substr(0, body.size() - 1)) {
        if (c == ';' && index + 1 < parameters.size())
            ++index;
        else if (c >= '0' && c <= '9')
            parameters[index] = parameters[index] * 10 + (c - '0');
        else
            return std::nullopt;
    }
    const auto modifier = modifierParameter(parameters[1]);
    const auto named = [modifier](std::string_view name) { return scan::keyForName(name, modifier); };
    switch (final) {
    case 'A': return named("Up");
    case 'B': return named("Down");
    case 'C': return named("Right");
    case 'D': return named("Left");
    case 'H': return named("Home");
    case 'F': return named("End");
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return named("F" + std::to_string(final - 'P' + 1));
    case '~': break;
    default: return std::nullopt;
    }
    struct Tilde {
        int number;
        std::string_view key;
    };
    static constexpr std::array<Tilde, 20> kTildeKeys{{
        {1, "Home"}, {7, "Home"}, {2, "Ins"}, {3, "Del"},  {4, "End"},  {8, "End"},  {5, "PgUp"},
        {6, "PgDn"}, {11, "F1"},  {12, "F2"}, {13, "F3"},  {14, "F4"},  {15, "F5"},  {17, "F6"},
        {18, "F7"},  {19, "F8"},  {20, "F9"}, {21, "F10"}, {23, "F11"}, {24, "F12"},
    }};
    for (const auto& tilde : kTildeKeys) {
        if (tilde.number == parameters[0])
            return named(tilde.key);
    }
    return std::nullopt;
}

}  // namespace

struct Terminal::State {
    const TextScreen& screen;
    FILE* tty = nullptr;
    SCREEN* curses = nullptr;
    bool open = false;
    ColourMode colourMode = ColourMode::Mono;

    // What the terminal shows, so that a present sends only the cells that changed.
    std::array<std::array<Cell, TextScreen::kColumns>, TextScreen::kRows> shown{};
    bool shownValid = false;
    int shownFirstRow = 0;
    bool showingNotice = false;

    std::array<struct sigaction, kStopSignals.size()> previousHandlers{};
    std::terminate_handler previousTerminate = nullptr;

    class TerminalKeyboard : public Keyboard {
    public:
        explicit TerminalKeyboard(State& state) : state_(state) {}
        std::optional<Key> readKey() override { return state_.readKey(); }

    private:
        State& state_;
    } keyboard{*this};

    explicit State(const TextScreen& shownScreen) : screen(shownScreen) {}

    void chooseColours();
    short pairFor(std::uint8_t attribute) const;
    attr_t attributesFor(std::uint8_t attribute) const;
    void drawCell(int terminalRow, int column, Cell cell);
    void drawNotice(int rows, int columns);
    void present();
    void invalidate();
    void suspend();
    std::optional<int> nextInput(wint_t& character, int timeoutMs);
    std::optional<Key> afterEscape();
    std::optional<Key> readKey();
    void installHandlers();
    void restoreHandlers();
    void end();
};

void Terminal::State::chooseColours()
{
    if (!has_colors() || start_color() == ERR)
        return;
    // Pair 0 cannot be redefined, so it is made the PC's usual light grey on black and every
    // pair number is laid out so that this attribute falls on 0 (the XOR with 7).
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    int foregrounds = 0;
    if (COLORS >= 16 && COLOR_PAIRS >= 128) {
        colourMode = ColourMode::Sixteen;
        foregrounds = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        colourMode = ColourMode::Eight;
        foregrounds = 8;
    } else {
        return;
    }
    for (int pair = 1; pair < foregrounds * 8; ++pair) {
        const int laidOut = pair ^ 7;
        const auto foreground = static_cast<std::uint8_t>(laidOut % foregrounds);
        const auto background = static_cast<std::uint8_t>(laidOut / foregrounds);
        init_pair(static_cast<short>(pair), colours::ansiColour(foreground), colours::ansiColour(background));
    }
}

short Terminal::State::pairFor(std::uint8_t attribute) const
{
    const auto parts = colours::split(attribute);
    switch (colourMode) {
    case ColourMode::Sixteen: return static_cast<short>((parts.background * 16 + parts.foreground) ^ 7);
    case ColourMode::Eight: return static_cast<short>((parts.background * 8 + (parts.foreground & 7)) ^ 7);
    case ColourMode::Mono: return 0;
    }
    return 0;
}

attr_t Terminal::State::attributesFor(std::uint8_t attribute) const
{
    const auto parts = colours::split(attribute);
    attr_t attributes = A_NORMAL;
    if (parts.blink)
        attributes |= A_BLINK;
    // Without the eight bright colours of their own, bright ones are the bold of the dark ones.
    if (colourMode != ColourMode::Sixteen && colours::isBright(parts.foreground))
        attributes |= A_BOLD;
    if (colourMode == ColourMode::Mono && parts.background != 0)
        attributes |= A_REVERSE;
    return attributes;
}

void Terminal::State::drawCell(int terminalRow, int column, Cell cell)
{
    // Every byte goes out as its glyph, so no document can send the terminal a control code.
    const std::array<wchar_t, 2> text{static_cast<wchar_t>(cp437::glyphOf(cell.character)), L'\0'};
    cchar_t glyph{};
    setcchar(&glyph, text.data(), attributesFor(cell.attribute), pairFor(cell.attribute), nullptr);
    mvadd_wch(terminalRow, column, &glyph);
}

void Terminal::State::drawNotice(int rows, int columns)
{
    erase();
    const std::string notice = "selfview needs a window of at least " + std::to_string(kMinimumColumns) + "x" +
                               std::to_string(kMinimumRows) + "; this one is " + std::to_string(columns) + "x" +
                               std::to_string(rows) + ". Make it larger, or press Esc to leave.";
    // Folded at blanks to the window's width, since a narrow window is the very case shown here.
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < notice.size()) {
        const std::size_t end = std::min(notice.find(' ', start), notice.size());
        const std::string word = notice.substr(start, end - start);
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > columns) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    lines.push_back(line);
    const int firstRow = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t k = 0; k < lines.size() && firstRow + static_cast<int>(k) < rows; ++k) {
        const int shownColumns = std::min<int>(columns, static_cast<int>(lines[k].size()));
        mvaddnstr(firstRow + static_cast<int>(k), std::max(0, (columns - shownColumns) / 2), lines[k].c_str(),
                  shownColumns);
    }
    curs_set(0);
}

void Terminal::State::invalidate()
{
    shownValid = false;
    erase();
}

void Terminal::State::present()
{
    int rows = 0;
    int columns = 0;
    getmaxyx(stdscr, rows, columns);
    if (rows < kMinimumRows || columns < kMinimumColumns) {
        drawNotice(rows, columns);
        showingNotice = true;
        shownValid = false;
        refresh();
        return;
    }
    // A window one row short drops the title row: the text and the status row matter more.
    const int firstRow = rows >= TextScreen::kRows ? 0 : 1;
    if (showingNotice || firstRow != shownFirstRow) {
        invalidate();
        showingNotice = false;
        shownFirstRow = firstRow;
    }
    for (int row = firstRow; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const Cell cell = screen.cell(row, column);
            if (shownValid && shown[row][column] == cell)
                continue;
            drawCell(row - firstRow, column, cell);
            shown[row][column] = cell;
        }
    }
    shownValid = true;
    const int cursorRow = screen.cursorRow();
    const int cursorColumn = screen.cursorColumn();
    if (cursorRow >= firstRow && cursorRow < TextScreen::kRows && cursorColumn < TextScreen::kColumns) {
        move(cursorRow - firstRow, cursorColumn);
        curs_set(1);
    } else {
        curs_set(0);
    }
    refresh();
}

void Terminal::State::suspend()
{
    // Raw mode turned Ctrl-Z into a key, so the stop is ours to make: the terminal goes back to
    // the shell's settings while we are stopped, and everything is drawn again on return.
    def_prog_mode();
    endwin();
    struct sigaction defaultAction {};
    struct sigaction previous {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGTSTP, &defaultAction, &previous);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &previous, nullptr);
    reset_prog_mode();
    clearok(curscr, TRUE);
    invalidate();
    present();
}

// The next character or key code, or nothing when none came within `timeoutMs`.
std::optional<int> Terminal::State::nextInput(wint_t& character, int timeoutMs)
{
    timeout(timeoutMs);
    const int kind = get_wch(&character);
    if (kind == ERR)
        return std::nullopt;
    return kind;
}

std::optional<Key> Terminal::State::afterEscape()
{
    wint_t next = 0;
    const auto kind = nextInput(next, kEscapeDelayMs);
    if (!kind)
        return keyNamed("Esc");
    if (*kind == KEY_CODE_YES) {
        if (next == KEY_RESIZE) {
            invalidate();
            present();
            return keyNamed("Esc");
        }
        return keyCode(next, scan::Modifier::Alt);
    }
    if (next == 0x1B)
        return keyNamed("Esc");
    if (next == '[' || next == 'O') {
        // A sequence curses does not know (TERM names another terminal than the one we talk
        // to): read it up to its final byte, so that its pieces never pass for keys.
        std::string body;
        wint_t piece = 0;
        while (body.size() < kLongestSequence && nextInput(piece, kEscapeDelayMs)) {
            body += static_cast<char>(piece);
            if (piece >= 0x40 && piece <= 0x7E && !(piece == '[' && body.size() == 1))
                break;
        }
        return vtSequence(body);
    }
    return altCharacter(next);
}

std::optional<Key> Terminal::State::readKey()
{
    present();
    for (;;) {
        if (stopRequested.load())
            return std::nullopt;
        wint_t character = 0;
        const auto kind = nextInput(character, kStopPollMs);
        if (!kind)
            continue;
        std::optional<Key> key;
        if (*kind == KEY_CODE_YES) {
            if (character == KEY_RESIZE) {
                invalidate();
                present();
                continue;
            }
            key = keyCode(character, scan::Modifier::None);
        } else if (character == 0x1B) {
            key = afterEscape();
        } else if (character == 0x1A) {
            suspend();
            continue;
        } else {
            key = typedCharacter(character);
        }
        if (key && (key->scanCode != 0 || key->character != 0))
            return key;
    }
}

void Terminal::State::installHandlers()
{
    stopRequested.store(false);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked read comes back at once and the key wait sees the request.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &action, &previousHandlers[i]);
    // A fatal error that ends in std::terminate must not leave the terminal raw either.
    previousTerminate = std::set_terminate([] {
        endwin();
        std::abort();
    });
}

void Terminal::State::restoreHandlers()
{
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &previousHandlers[i], nullptr);
    std::set_terminate(previousTerminate);
}

void Terminal::State::end()
{
    if (!open)
        return;
    open = false;
    endwin();
    delscreen(curses);
    curses = nullptr;
    restoreHandlers();
}

Terminal::Terminal(std::unique_ptr<State> state) : state_(std::move(state)) {}

Terminal::~Terminal()
{
    if (!state_)
        return;
    state_->end();
    if (state_->tty != nullptr)
        std::fclose(state_->tty);
}

Result<std::unique_ptr<Terminal>> Terminal::open(const TextScreen& screen)
{
    // The glyphs of code page 437 need a UTF-8 terminal; a C or POSIX locale is taken to mean
    // "nobody said", not "no Unicode", as every terminal emulator of today speaks UTF-8.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");

    auto state = std::make_unique<State>(screen);
    state->tty = std::fopen("/dev/tty", "r+");
    if (state->tty == nullptr)
        return Error{std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno)};

    // The window's size comes from the terminal (TIOCGWINSZ), never from LINES and COLUMNS left
    // over from an earlier size: with both on, curses overwrites them with what the ioctl says.
    use_env(TRUE);
    use_tioctl(TRUE);
    set_escdelay(kEscapeDelayMs);
    state->curses = newterm(nullptr, state->tty, state->tty);
    const char* term = std::getenv("TERM");
    const std::string termName = term != nullptr ? term : "";
    if (state->curses == nullptr) {
        std::fclose(state->tty);
        state->tty = nullptr;
        if (termName.empty())
            return Error{"cannot drive the terminal: TERM is not set; set it to your terminal's type, such as "
                         "xterm-256color"};
        return Error{"cannot drive the terminal of type '" + termName +
                     "': curses knows no such terminal (check TERM)"};
    }
    set_term(state->curses);
    // A terminal that cannot place the cursor (TERM=dumb) would show the rows run together.
    const char* cursorAddress = tigetstr(const_cast<char*>("cup"));
    if (cursorAddress == nullptr || cursorAddress == reinterpret_cast<char*>(-1)) {
        endwin();
        delscreen(state->curses);
        state->curses = nullptr;
        std::fclose(state->tty);
        state->tty = nullptr;
        return Error{"the terminal of type '" + termName +
                     "' cannot move the cursor; set TERM to a full-screen terminal, or pipe the output for "
                     "the plain text"};
    }
    state->open = true;
    state->installHandlers();

    // Raw mode: Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys, as they do from a PC keyboard.
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    state->chooseColours();
    return std::unique_ptr<Terminal>(new Terminal(std::move(state)));
}

Keyboard& Terminal::keyboard() { return state_->keyboard; }

bool Terminal::stoppedBySignal() const { return stopRequested.load(); }

void Terminal::close(std::string_view farewell)
{
    int columns = 0;
    if (state_->open)
        columns = getmaxx(stdscr);
    state_->end();
    // A window too narrow for the screen would fold every row in two; leave it clean instead.
    if (columns >= kMinimumColumns && !farewell.empty()) {
        std::fwrite(farewell.data(), 1, farewell.size(), state_->tty);
        std::fflush(state_->tty);
    }
}

}  // namespace selfview::platform::terminal
