// The terminal's set-up and restore: the locale's character set, curses on the terminal in raw
// mode, the choice between the frame writer and curses's own drawing, the signal guard armed
// with what leaving full-screen mode sends; and all of it undone on leaving. What is sent to the
// screen is the presenter's, the keys are the key reader's.
#include "platform/terminal/terminal.h"

#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "platform/terminal/frame_writer.h"
#include "platform/terminal/glyph_encoding.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/terminal_signals.h"

namespace selfview::platform::terminal {
namespace {

// Curses's own way of turning mouse reports on and off: XM, or xterm's where there is none.
std::string mouseReports(bool on)
{
    std::string mouse = terminfoString("XM");
    if (mouse.empty())
        mouse = "\x1b[?1000%?%p1%{1}%=%th%el%;";
    const char* expanded = tiparm(mouse.c_str(), on ? 1 : 0);
    return expanded != nullptr ? expanded : "";
}

// What a signal's handler sends to leave full-screen mode, for a terminal of `rows` rows, and to
// enter it again after a stop.
ModeStrings modeStrings(int rows, bool wheelReported)
{
    ModeStrings strings;
    // The frame writer's scroll region would keep the shell's scrolling to the text window.
    if (const std::string region = terminfoString("csr"); !region.empty() && rows > 0)
        strings.leave += tiparm(region.c_str(), 0, rows - 1);
    // Plain colours and a visible cursor, the keypad as the shell expects it, the main screen.
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"})
        strings.leave += terminfoString(name);
    if (wheelReported)
        strings.leave += mouseReports(false);
    // Back from a stop: the alternate screen, the keypad's keys and the wheel as curses set them.
    strings.enter = terminfoString("smcup") + terminfoString("smkx");
    if (wheelReported)
        strings.enter += mouseReports(true);
    return strings;
}

// The terminal's character set is the locale's; a C or POSIX locale (ASCII) is taken to mean
// "nobody said", not "no Unicode", as every terminal emulator of today speaks UTF-8.
std::string useLocaleCharacterSet()
{
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "ANSI_X3.4-1968") == 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    return nl_langinfo(CODESET);
}

}  // namespace

struct Terminal::State {
    FILE* tty = nullptr;
    int descriptor = -1;
    SCREEN* curses = nullptr;
    bool open = false;
    bool wheelReported = false;  // the terminal reports the mouse wheel to us
    struct termios shellModes {};
    bool haveShellModes = false;
    SignalGuard signals;
    std::terminate_handler previousTerminate = nullptr;
    std::optional<Presenter> presenter;
    std::optional<KeyReader> input;

    class TerminalKeyboard : public Keyboard {
    public:
        explicit TerminalKeyboard(State& state) : state_(state) {}
        std::optional<Key> readKey() override { return state_.input->readKey(); }
        KeyHabits habits() const override { return KeyHabits::Terminal; }
        void redrawAll() override { state_.presenter->redrawAll(); }
        void suspend() override { SignalGuard::stop(); }
        void discardTypedAhead() override { state_.input->discardTypedAhead(); }
        void setWait(KeyWait wait) override { state_.presenter->setWait(wait); }

    private:
        State& state_;
    } keyboard{*this};

    explicit State(FILE* terminal) : tty(terminal), descriptor(fileno(terminal)) {}

    void prepareRestore();
    void followRows(int terminalRows);
    void installHandlers();
    void restoreHandlers();
    void end();
};

void Terminal::State::prepareRestore()
{
    if (haveShellModes)
        signals.prepareRestore(descriptor, shellModes, modeStrings(LINES, wheelReported), LINES);
}

// The scroll region that leaving resets names the terminal's rows: a resize makes it anew.
void Terminal::State::followRows(int terminalRows)
{
    if (terminalRows != signals.preparedRows())
        prepareRestore();
}

void Terminal::State::installHandlers()
{
    prepareRestore();
    signals.install();
    // A fatal error that ends in std::terminate must not leave the terminal raw either.
    previousTerminate = std::set_terminate([] {
        endwin();
        std::abort();
    });
}

void Terminal::State::restoreHandlers()
{
    signals.uninstall();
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
    FILE* tty = std::fopen("/dev/tty", "r+");
    if (tty == nullptr)
        return Error{std::string("cannot open the terminal /dev/tty: ") + std::strerror(errno) +
                     "; run it in a terminal, or pipe its output for the plain text"};
    return openOn(tty, screen, position);
}

Result<std::unique_ptr<Terminal>> Terminal::open(int descriptor, const TextScreen& screen, ScreenPosition position)
{
    const int own = dup(descriptor);
    FILE* tty = own >= 0 ? fdopen(own, "r+") : nullptr;
    if (tty == nullptr) {
        const int error = errno;
        if (own >= 0)
            ::close(own);
        return Error{"cannot use the terminal at descriptor " + std::to_string(descriptor) + ": " +
                     std::strerror(error)};
    }
    return openOn(tty, screen, position);
}

Result<std::unique_ptr<Terminal>> Terminal::openOn(FILE* tty, const TextScreen& screen, ScreenPosition position)
{
    const std::string characterSet = useLocaleCharacterSet();
    auto state = std::make_unique<State>(tty);
    state->haveShellModes = tcgetattr(state->descriptor, &state->shellModes) == 0;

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
    state->wheelReported = reportWheel();
    state->installHandlers();

    // Raw mode: Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys, as they do from a PC keyboard.
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    std::optional<GlyphEncoding> glyphs;
    if (!isUtf8CharacterSet(characterSet)) {
        const auto terminfo = Capabilities::ofTerminfo();
        glyphs.emplace(characterSet, terminfo.lineDrawingPairs,
                       !terminfo.enterLineDrawing.empty() && !terminfo.exitLineDrawing.empty());
    }
    std::optional<FrameWriter> frameWriter;
    if (auto capabilities = Capabilities::fromTerminfo()) {
        frameWriter.emplace(std::move(*capabilities), glyphs);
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
    }
    State& opened = *state;
    state->presenter.emplace(screen, position, state->descriptor, std::move(frameWriter), std::move(glyphs),
                             [&opened](int terminalRows) { opened.followRows(terminalRows); });
    state->input.emplace(state->descriptor, *state->presenter);
    state->signals.armResume(state->descriptor);
    return std::unique_ptr<Terminal>(new Terminal(std::move(state)));
}

Keyboard& Terminal::keyboard() { return state_->keyboard; }

int Terminal::stopSignal() const { return SignalGuard::stopRequest(); }

void Terminal::close(Farewell farewell)
{
    std::string lastScreen;
    if (state_->open) {
        const int columns = getmaxx(stdscr);
        state_->presenter->release();
        if (farewell == Farewell::LastScreen)
            lastScreen = state_->presenter->farewell(columns);
    }
    state_->end();
    if (!lastScreen.empty())
        state_->presenter->send(lastScreen);
}

}  // namespace selfview::platform::terminal
