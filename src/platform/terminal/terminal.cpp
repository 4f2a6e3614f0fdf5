#include "platform/terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "image/cp437.h"
#include "image/layout.h"
#include "platform/pc_colours.h"
#include "platform/scan_codes.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/glyph_encoding.h"
#include "platform/terminal/key_decoder.h"
#include "platform/whole_files.h"

namespace selfview::platform::terminal {
namespace {

// Set by the stop signals' handler to the signal's number, read by the key wait.
std::atomic<int> stopRequest{0};

extern "C" void requestStop(int signal) { stopRequest.store(signal); }

constexpr std::array<int, 4> kStopSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Every other signal whose default action ends the process, crashes and strays alike (a kill
// meant for another program, a timer, a closed pipe), and the real-time ones.
std::vector<int> deadlySignals()
{
    std::vector<int> signals{SIGSEGV, SIGBUS,  SIGABRT, SIGFPE,    SIGILL,  SIGTRAP, SIGSYS,  SIGXCPU,
                             SIGXFSZ, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGALRM, SIGPIPE, SIGIO};
#ifdef SIGPWR
    signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
    signals.push_back(SIGSTKFLT);
#endif
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        signals.push_back(signal);
    return signals;
}

// What a signal's handler needs to give the shell its terminal and to take it back. A handler
// may call only async-signal-safe functions (tcsetattr, write), so all of it is made ready at
// open: the modes the shell had and ours, and the terminfo strings that leave full-screen mode
// and enter it again.
struct CrashRestore {
    int descriptor = -1;
    struct termios shellModes {};
    struct termios programModes {};
    std::array<char, 256> farewell{};
    std::size_t farewellBytes = 0;
    std::array<char, 128> welcome{};
    std::size_t welcomeBytes = 0;
};
// The second piece of global state: a signal handler has no other way to reach the terminal.
CrashRestore crashRestore;
std::atomic<bool> crashRestoreArmed{false};
// Set once our own modes are known, at the end of open.
std::atomic<bool> resumeArmed{false};
// Set when the program goes on after a stop: whatever the terminal shows now is not ours.
std::atomic<bool> redrawRequest{false};

void sendFromHandler(const char* bytes, std::size_t count)
{
    [[maybe_unused]] const ssize_t written = write(crashRestore.descriptor, bytes, count);
}

void giveTerminalBack()
{
    if (!crashRestoreArmed.load())
        return;
    tcsetattr(crashRestore.descriptor, TCSANOW, &crashRestore.shellModes);
    sendFromHandler(crashRestore.farewell.data(), crashRestore.farewellBytes);
}

extern "C" void restoreTerminalAndDie(int signal)
{
    giveTerminalBack();
    // The action is the default one again (SA_RESETHAND): the signal, delivered once this
    // handler returns, ends the program as it would have without us.
    raise(signal);
}

// A stop, asked by a signal or by the Ctrl-Z key: the shell gets its terminal as it left it
// while we are stopped.
extern "C" void stopForShell(int)
{
    const int savedErrno = errno;
    if (resumeArmed.load())
        tcgetattr(crashRestore.descriptor, &crashRestore.programModes);
    giveTerminalBack();
    struct sigaction stop {};
    struct sigaction ours {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    sigset_t stopOnly;
    sigemptyset(&stopOnly);
    sigaddset(&stopOnly, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stopOnly, nullptr);
    raise(SIGTSTP);
    // Here we go on again, and the continue signal's handler has taken the terminal back.
    sigaction(SIGTSTP, &ours, nullptr);
    errno = savedErrno;
}

// Going on after a stop of any kind, SIGSTOP too, which nobody could prepare the terminal for.
extern "C" void takeTerminalBack(int)
{
    const int savedErrno = errno;
    if (resumeArmed.load() && crashRestoreArmed.load()) {
        tcsetattr(crashRestore.descriptor, TCSANOW, &crashRestore.programModes);
        sendFromHandler(crashRestore.welcome.data(), crashRestore.welcomeBytes);
    }
    redrawRequest.store(true);
    errno = savedErrno;
}

// The lines one notch of the mouse wheel scrolls, as in most terminal programs.
constexpr std::size_t kWheelLines = 3;

// The signals that end a wait for a key: the stop signals, a resize (curses's own handler), and
// going on after a stop (the whole screen is drawn again).
sigset_t wakeSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kStopSignals)
        sigaddset(&signals, signal);
    sigaddset(&signals, SIGWINCH);
    sigaddset(&signals, SIGCONT);
    return signals;
}

constexpr int kMinimumRows = layout::kScreenRows - 1;  // all but the title row
constexpr int kMinimumColumns = layout::kScreenColumns;

enum class ColourMode { Sixteen, Eight, Mono };

// Where the screen goes in a window of at least 80x24: a window one row short drops the title
// row (the text and the status row matter more); a larger one has the screen in its middle, or
// at its top left.
Placement placementIn(int rows, int columns, ScreenPosition position)
{
    Placement placement{0, 0, rows >= TextScreen::kRows ? 0 : 1, rows, columns};
    if (position == ScreenPosition::Centred) {
        placement.top = std::max(0, (rows - TextScreen::kRows) / 2);
        placement.left = std::max(0, (columns - TextScreen::kColumns) / 2);
    }
    return placement;
}

}  // namespace

struct Terminal::State : TerminalInputSource {
    const TextScreen& screen;
    ScreenPosition position;
    FILE* tty = nullptr;
    SCREEN* curses = nullptr;
    bool open = false;
    ColourMode colourMode = ColourMode::Mono;

    // What the terminal shows, so that a present sends only the cells that changed.
    std::array<std::array<Cell, TextScreen::kColumns>, TextScreen::kRows> shown{};
    bool shownValid = false;
    Placement shownPlacement;
    bool showingNotice = false;
    KeyWait wait = KeyWait::Other;  // Esc leaves only at a command wait
    std::uint64_t bellsRung = 0;
    bool inputEnded = false;     // the terminal went away: no key can come any more
    bool wheelReported = false;  // the terminal reports the mouse wheel to us
    std::deque<Key> wheelKeys;   // the lines a notch of the wheel scrolls, still to hand out
    // Our own writer where the terminal has what it needs; curses draws only where it has not.
    std::optional<FrameWriter> frameWriter;
    // How the glyphs are written where the terminal's character set is not UTF-8.
    std::optional<GlyphEncoding> glyphs;

    struct termios shellModes {};
    bool haveShellModes = false;
    int crashRestoreRows = 0;  // the terminal's height when the crash farewell was made
    std::array<struct sigaction, kStopSignals.size()> previousStopHandlers{};
    std::vector<std::pair<int, struct sigaction>> previousDeadlyHandlers;
    struct sigaction previousStopForShell {};
    struct sigaction previousContinue {};
    std::terminate_handler previousTerminate = nullptr;

    class TerminalKeyboard : public Keyboard {
    public:
        explicit TerminalKeyboard(State& state) : state_(state) {}
        std::optional<Key> readKey() override { return state_.readKey(); }
        KeyHabits habits() const override { return KeyHabits::Terminal; }
        void redrawAll() override
        {
            clearok(curscr, TRUE);
            state_.invalidate();
        }
        void suspend() override { state_.suspend(); }
        void discardTypedAhead() override { state_.discardTypedAhead(); }
        void setWait(KeyWait wait) override { state_.wait = wait; }

    private:
        State& state_;
    } keyboard{*this};

    State(const TextScreen& shownScreen, ScreenPosition shownPosition)
        : screen(shownScreen), position(shownPosition), bellsRung(shownScreen.bells())
    {
    }

    void chooseColours();
    short pairFor(std::uint8_t attribute) const;
    attr_t attributesFor(std::uint8_t attribute) const;
    void drawCell(int terminalRow, int column, Cell cell);
    void drawNotice(int rows, int columns);
    void present();
    void presentFrame(const Placement& placement);
    void send(std::string_view bytes) const;
    void invalidate();
    void ringBell();
    void reportWheel();
    void takeWheel();
    void suspend();
    void redrawAfterStop();
    void discardTypedAhead();
    bool terminalGone() const;
    std::optional<TerminalInput> next(int timeoutMs) override;
    std::optional<TerminalInput> waitForInput();
    std::optional<Key> readKey();
    void prepareCrashRestore();
    void armResume();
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
    // Every byte goes out as its glyph, so no document can send the terminal a control code; in
    // another character set than UTF-8, as its form there (curses converts the character).
    char32_t character = cp437::glyphOf(cell.character);
    if (glyphs) {
        const GlyphForm& form = glyphs->of(cell.character);
        if (form.kind == GlyphForm::Kind::LineDrawing) {
            mvaddch(terminalRow, column,
                    NCURSES_ACS(form.character) | attributesFor(cell.attribute) |
                        static_cast<chtype>(COLOR_PAIR(pairFor(cell.attribute))));
            return;
        }
        character = form.character;
    }
    const std::array<wchar_t, 2> text{static_cast<wchar_t>(character), L'\0'};
    cchar_t glyph{};
    setcchar(&glyph, text.data(), attributesFor(cell.attribute), pairFor(cell.attribute), nullptr);
    mvadd_wch(terminalRow, column, &glyph);
}

void Terminal::State::drawNotice(int rows, int columns)
{
    erase();
    const std::string notice =
        "selfview needs a window of at least " + std::to_string(kMinimumColumns) + "x" + std::to_string(kMinimumRows) +
        "; this one is " + std::to_string(columns) + "x" + std::to_string(rows) +
        (wait == KeyWait::Command ? ". Make it larger, or press Esc to leave." : ". Make it larger to go on.");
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
    if (frameWriter) {
        // Curses would repaint its own idea of the screen at the next key wait; let it do so now,
        // before the frame that draws everything again.
        refresh();
        frameWriter->invalidate();
    }
}

void Terminal::State::send(std::string_view bytes) const
{
    (void)writeAll(fileno(tty), std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The frame writer's way: the bytes for the cells that changed, in one write.
void Terminal::State::presentFrame(const Placement& placement)
{
    if (placement.terminalRows != crashRestoreRows) {
        crashRestoreArmed.store(false);
        prepareCrashRestore();
    }
    send(frameWriter->frame(screen, placement));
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
    const Placement placement = placementIn(rows, columns, position);
    if (showingNotice || placement != shownPlacement) {
        invalidate();
        showingNotice = false;
        shownPlacement = placement;
    }
    if (frameWriter) {
        presentFrame(placement);
        return;
    }
    for (int row = placement.firstRow; row < TextScreen::kRows; ++row) {
        for (int column = 0; column < TextScreen::kColumns; ++column) {
            const Cell cell = screen.cell(row, column);
            if (shownValid && shown[row][column] == cell)
                continue;
            drawCell(placement.top + row - placement.firstRow, placement.left + column, cell);
            shown[row][column] = cell;
        }
    }
    shownValid = true;
    const int cursorRow = screen.cursorRow();
    const int cursorColumn = screen.cursorColumn();
    if (cursorRow >= placement.firstRow && cursorRow < TextScreen::kRows && cursorColumn < TextScreen::kColumns) {
        move(placement.top + cursorRow - placement.firstRow, placement.left + cursorColumn);
        curs_set(1);
    } else {
        curs_set(0);
    }
    refresh();
}

// Raw mode turned Ctrl-Z into a key, so the stop is ours to make, the same one a stop signal makes.
void Terminal::State::suspend() { raise(SIGTSTP); }

// The terminal's contents are unknown after a stop: everything is drawn again, by curses too.
void Terminal::State::redrawAfterStop()
{
    clearok(curscr, TRUE);
    invalidate();
    present();
}

// What the terminal, curses and the wheel hold of keys nobody has read yet.
void Terminal::State::discardTypedAhead()
{
    tcflush(fileno(tty), TCIFLUSH);
    flushinp();
    wheelKeys.clear();
}

// Whether the terminal has gone away (its other end was closed, or it was hung up). A read
// then gives 0 bytes or EIO at once, again and again, which curses reports as no key: only the
// terminal itself can tell that from a quiet reader.
bool Terminal::State::terminalGone() const
{
    pollfd terminal{fileno(tty), POLLIN, 0};
    if (poll(&terminal, 1, 0) < 0)
        return false;
    return (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Sleeps until the terminal has input, goes away, or a signal comes: no timer wakes an idle
// viewer. The signals are held back from the stop check until ppoll lets them in, so one that
// arrives in between still ends the wait instead of being left for the next key.
std::optional<TerminalInput> Terminal::State::waitForInput()
{
    const sigset_t signals = wakeSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &signals, &previous);
    std::optional<TerminalInput> input;
    if (stopRequest.load() == 0 && !redrawRequest.load()) {
        // What curses has read ahead is in its buffer, not on the descriptor.
        input = next(0);
        if (!input && !inputEnded && wheelKeys.empty()) {
            pollfd terminal{fileno(tty), POLLIN, 0};
            ppoll(&terminal, 1, nullptr, &previous);
        }
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return input;
}

std::optional<TerminalInput> Terminal::State::next(int timeoutMs)
{
    if (inputEnded)
        return std::nullopt;
    wint_t character = 0;
    // Curses has waited ESCDELAY before it hands over a lone ESC, and what followed within that
    // time is in its buffer: the decoder's own wait for the rest of a sequence is not waited twice.
    timeout(timeoutMs == kEscapeDelayMs ? 0 : timeoutMs);
    const int kind = get_wch(&character);
    if (kind == ERR) {
        inputEnded = terminalGone();
        return std::nullopt;
    }
    if (kind != KEY_CODE_YES)
        return TerminalInput{TerminalInput::Kind::Character, character, {}};
    if (character == KEY_RESIZE) {
        // Drawn again at once, in the middle of an escape sequence too; no key came.
        invalidate();
        present();
        return std::nullopt;
    }
    if (character == KEY_MOUSE) {
        takeWheel();
        return std::nullopt;
    }
    const char* name = keyname(static_cast<int>(character));
    return TerminalInput{TerminalInput::Kind::KeyCode, character, name != nullptr ? name : ""};
}

// The entry rings when a key finds it full; the teletype that rings changes no cell, so it is
// sounded here, once for however many rang since the last key.
void Terminal::State::ringBell()
{
    if (screen.bells() == bellsRung)
        return;
    bellsRung = screen.bells();
    beep();
}

// Only the wheel is asked for, but the terminal's mouse reports carry clicks too (takeWheel drops
// them); Shift with the mouse still selects text in the terminals that pass the mouse on.
void Terminal::State::reportWheel()
{
    mouseinterval(0);  // no wait for the release that would make a press a click
    wheelReported = mousemask(BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr) != 0;
}

// A notch of the wheel scrolls as many lines as the Up or Down key pressed that many times.
void Terminal::State::takeWheel()
{
    MEVENT event{};
    if (getmouse(&event) != OK)
        return;
    const char* direction = (event.bstate & BUTTON4_PRESSED) != 0   ? "Up"
                            : (event.bstate & BUTTON5_PRESSED) != 0 ? "Down"
                                                                    : nullptr;
    if (direction == nullptr)
        return;
    if (const auto key = scan::keyForName(direction))
        wheelKeys.insert(wheelKeys.end(), kWheelLines, *key);
}

std::optional<Key> Terminal::State::readKey()
{
    present();
    ringBell();
    for (;;) {
        if (stopRequest.load() != 0 || inputEnded)
            return std::nullopt;
        if (redrawRequest.exchange(false))
            redrawAfterStop();
        if (!wheelKeys.empty()) {
            const Key key = wheelKeys.front();
            wheelKeys.pop_front();
            return key;
        }
        const auto input = waitForInput();
        if (!input)
            continue;
        const auto decoded = decodeInput(*input, *this);
        if (decoded.kind == DecodedInput::Kind::Key)
            return decoded.key;
    }
}

void Terminal::State::prepareCrashRestore()
{
    if (!haveShellModes)
        return;
    crashRestore.descriptor = fileno(tty);
    crashRestore.shellModes = shellModes;
    // Plain colours and a visible cursor, the keypad as the shell expects it, the main screen.
    std::string farewell;
    // The frame writer's scroll region would keep the shell's scrolling to the text window.
    if (const std::string region = terminfoString("csr"); !region.empty() && LINES > 0)
        farewell += tiparm(region.c_str(), 0, LINES - 1);
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"})
        farewell += terminfoString(name);
    if (wheelReported) {
        // Curses's own way of turning mouse reports off: XM with 0, or xterm's where there is none.
        std::string mouse = terminfoString("XM");
        if (mouse.empty())
            mouse = "\x1b[?1000%?%p1%{1}%=%th%el%;";
        farewell += tiparm(mouse.c_str(), 0);
    }
    // Back from a stop: the alternate screen, the keypad's keys and the wheel as curses set them.
    std::string welcome = terminfoString("smcup") + terminfoString("smkx");
    if (wheelReported) {
        std::string mouse = terminfoString("XM");
        if (mouse.empty())
            mouse = "\x1b[?1000%?%p1%{1}%=%th%el%;";
        welcome += tiparm(mouse.c_str(), 1);
    }
    crashRestoreRows = LINES;
    crashRestore.farewellBytes = std::min(farewell.size(), crashRestore.farewell.size());
    std::copy_n(farewell.begin(), crashRestore.farewellBytes, crashRestore.farewell.begin());
    crashRestore.welcomeBytes = std::min(welcome.size(), crashRestore.welcome.size());
    std::copy_n(welcome.begin(), crashRestore.welcomeBytes, crashRestore.welcome.begin());
    crashRestoreArmed.store(true);
}

// Our modes, once curses has set them, for the way back from a stop.
void Terminal::State::armResume() { resumeArmed.store(tcgetattr(fileno(tty), &crashRestore.programModes) == 0); }

void Terminal::State::installHandlers()
{
    stopRequest.store(0);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked read comes back at once and the key wait sees the request.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &action, &previousStopHandlers[i]);
    prepareCrashRestore();
    struct sigaction deadlyAction {};
    deadlyAction.sa_handler = restoreTerminalAndDie;
    sigemptyset(&deadlyAction.sa_mask);
    deadlyAction.sa_flags = SA_RESETHAND;
    previousDeadlyHandlers.clear();
    for (const int signal : deadlySignals()) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // A signal our parent chose to ignore stays ignored, as it would have without us.
        if (previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &deadlyAction, nullptr);
        previousDeadlyHandlers.emplace_back(signal, previous);
    }
    // Stops and the return from them; curses has its own handler for the stop, which knows
    // nothing of our frames, and this one replaces it.
    struct sigaction stopAction {};
    stopAction.sa_handler = stopForShell;
    sigemptyset(&stopAction.sa_mask);
    sigaction(SIGTSTP, &stopAction, &previousStopForShell);
    struct sigaction continueAction {};
    continueAction.sa_handler = takeTerminalBack;
    sigemptyset(&continueAction.sa_mask);
    sigaction(SIGCONT, &continueAction, &previousContinue);
    // A fatal error that ends in std::terminate must not leave the terminal raw either.
    previousTerminate = std::set_terminate([] {
        endwin();
        std::abort();
    });
}

void Terminal::State::restoreHandlers()
{
    crashRestoreArmed.store(false);
    resumeArmed.store(false);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &previousStopHandlers[i], nullptr);
    for (const auto& [signal, previous] : previousDeadlyHandlers)
        sigaction(signal, &previous, nullptr);
    sigaction(SIGTSTP, &previousStopForShell, nullptr);
    sigaction(SIGCONT, &previousContinue, nullptr);
    std::set_terminate(previousTerminate);
}

void Terminal::State::end()
{
    if (!open)
        return;
    open = false;
    endwin();
    // The screen's memory is left to the program's end, which comes next: freeing curses's
    // tables one by one cost more than all the rest of leaving.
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

Result<std::unique_ptr<Terminal>> Terminal::open(const TextScreen& screen, ScreenPosition position)
{
    // The terminal's character set is the locale's; a C or POSIX locale (ASCII) is taken to mean
    // "nobody said", not "no Unicode", as every terminal emulator of today speaks UTF-8.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string characterSet = nl_langinfo(CODESET);

    auto state = std::make_unique<State>(screen, position);
    state->tty = std::fopen("/dev/tty", "r+");
    if (state->tty == nullptr)
        return Error{std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno) +
                     "; run it in a terminal, or pipe its output for the plain text"};
    state->haveShellModes = tcgetattr(fileno(state->tty), &state->shellModes) == 0;

    // The window's size comes from the terminal (TIOCGWINSZ), never from LINES and COLUMNS left
    // over from an earlier size: with both on, curses overwrites them with what the ioctl says.
    use_env(TRUE);
    use_tioctl(TRUE);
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
    // ESCDELAY in the environment is the reader's own choice of the wait after Esc.
    if (std::getenv("ESCDELAY") == nullptr)
        set_escdelay(kEscapeDelayMs);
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
    state->reportWheel();
    state->installHandlers();

    // Raw mode: Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys, as they do from a PC keyboard.
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    if (!isUtf8CharacterSet(characterSet)) {
        const auto terminfo = Capabilities::ofTerminfo();
        state->glyphs.emplace(characterSet, terminfo.lineDrawingPairs,
                              !terminfo.enterLineDrawing.empty() && !terminfo.exitLineDrawing.empty());
    }
    if (auto capabilities = Capabilities::fromTerminfo()) {
        state->frameWriter.emplace(std::move(*capabilities), state->glyphs);
        // Curses only reads keys from here on; its own screen stays blank and its cursor ours.
        leaveok(stdscr, TRUE);
        curs_set(1);
        // Curses's first refresh would clear the screen that our first frame clears again. It is
        // told its screens are clear already and its window unchanged, so the refresh only sends
        // what sets the terminal up (the alternate screen, the keypad, the mouse), before our
        // first frame, not after.
        clearok(curscr, FALSE);
        clearok(newscr, FALSE);
        clearok(stdscr, FALSE);
        untouchwin(stdscr);
        refresh();
    } else {
        state->chooseColours();
    }
    state->armResume();
    return std::unique_ptr<Terminal>(new Terminal(std::move(state)));
}

Keyboard& Terminal::keyboard() { return state_->keyboard; }

int Terminal::stopSignal() const { return stopRequest.load(); }

void Terminal::close(Farewell farewell)
{
    int columns = 0;
    std::string lastScreen;
    if (state_->open) {
        columns = getmaxx(stdscr);
        if (state_->frameWriter)
            state_->send(state_->frameWriter->release());
        // In the terminal's own strings, as the frames were: a terminal without colours gets none.
        if (farewell == Farewell::LastScreen)
            lastScreen =
                state_->frameWriter
                    ? state_->frameWriter->farewell(state_->screen, columns)
                    : FrameWriter(Capabilities::ofTerminfo(), state_->glyphs).farewell(state_->screen, columns);
    }
    state_->end();
    // A window too narrow for the screen would fold every row in two; leave it clean instead.
    if (columns >= kMinimumColumns && !lastScreen.empty())
        state_->send(lastScreen);
}

}  // namespace selfview::platform::terminal
