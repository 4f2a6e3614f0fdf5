// The terminal on a pseudo-terminal the test holds: every way out (closing, leaving without a
// close, a fatal signal, a stop) gives the shell back exactly the modes it had, not merely
// canonical input and echo, and leaves the alternate screen and the mouse reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/key.h"
#include "platform/terminal/terminal.h"

namespace selfview::platform::terminal {
namespace {

constexpr const char* kLeaveAlternateScreen = "\x1b[?1049l";  // xterm's rmcup
constexpr const char* kEnterAlternateScreen = "\x1b[?1049h";  // xterm's smcup
// xterm's csr for the whole of a terminal of `rows` rows.
std::string wholeScrollRegion(int rows) { return "\x1b[1;" + std::to_string(rows) + "r"; }
constexpr const char* kMouseOff = "\x1b[?1006;1000l";  // xterm's XM with 0

// A pseudo-terminal of 80x25: the test reads what the program sends at `master`, the program
// has `slave`.
struct PseudoTerminal {
    int master = -1;
    int slave = -1;

    PseudoTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        const winsize size{25, 80, 0, 0};
        ioctl(slave, TIOCSWINSZ, &size);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (slave >= 0)
            close(slave);
        if (master >= 0)
            close(master);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Everything sent so far.
    std::string sent() const
    {
        std::string bytes;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(master, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
        return bytes;
    }

    // What is sent until `needle` has come, or ten seconds have passed (a loaded machine may
    // keep the child from running for seconds).
    std::string sentUntil(const std::string& needle, std::string sent = {}) const
    {
        for (int tries = 0; tries < 5000 && sent.find(needle) == std::string::npos; ++tries) {
            sent += this->sent();
            usleep(2000);
        }
        return sent;
    }

    struct termios modes() const
    {
        struct termios found {};
        tcgetattr(slave, &found);
        return found;
    }
};

// The modes a shell cares about, in a form a failure prints.
std::string describe(const struct termios& modes)
{
    std::string text = "iflag=" + std::to_string(modes.c_iflag) + " oflag=" + std::to_string(modes.c_oflag) +
                       " cflag=" + std::to_string(modes.c_cflag) + " lflag=" + std::to_string(modes.c_lflag) + " cc=";
    for (const cc_t c : modes.c_cc)
        text += std::to_string(c) + ",";
    return text;
}

// A screen whose rows a farewell must show.
TextScreen markedScreen()
{
    TextScreen screen;
    screen.setCursor(3, 0);
    for (const char c : std::string("LAST SCREEN"))
        screen.teletype(static_cast<std::uint8_t>(c));
    return screen;
}

class TerminalOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GE(pty.slave, 0) << "no pseudo-terminal: " << std::strerror(errno);
        setenv("TERM", "xterm", 1);
        unsetenv("ESCDELAY");
        shellModes = pty.modes();
    }

    // The shell's modes are back, exactly.
    void expectShellModes(const char* when) const { EXPECT_EQ(describe(pty.modes()), describe(shellModes)) << when; }

    // In a child of its own process group, so that a stop stops it: opens the terminal on the
    // pseudo-terminal and then does `then`.
    template <typename Then> pid_t inChild(Then then)
    {
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            const TextScreen screen = markedScreen();
            auto terminal = Terminal::open(pty.slave, screen);
            if (!terminal)
                _exit(2);
            then(**terminal);
            _exit(0);
        }
        return child;
    }

    PseudoTerminal pty;
    struct termios shellModes {};
};

TEST_F(TerminalOnPty, EveryWayOutGivesBackTheShellsModesAndScreen)
{
    enum class WayOut { Close, CloseWithLastScreen, Destroyed };
    for (const WayOut way : {WayOut::Close, WayOut::CloseWithLastScreen, WayOut::Destroyed}) {
        const TextScreen screen = markedScreen();
        {
            auto terminal = Terminal::open(pty.slave, screen);
            ASSERT_TRUE(terminal) << terminal.error().message;
            EXPECT_NE(describe(pty.modes()), describe(shellModes)) << "the terminal is not in raw mode";
            if (way == WayOut::Close)
                (*terminal)->close(Terminal::Farewell::None);
            if (way == WayOut::CloseWithLastScreen)
                (*terminal)->close(Terminal::Farewell::LastScreen);
        }
        const std::string sent = pty.sent();
        expectShellModes(way == WayOut::Close ? "close" : way == WayOut::Destroyed ? "destroyed" : "last screen");
        const std::size_t left = sent.rfind(kLeaveAlternateScreen);
        ASSERT_NE(left, std::string::npos) << "the alternate screen was not left";
        EXPECT_GT(left, sent.rfind(kEnterAlternateScreen));
        const std::size_t lastScreen = sent.find("LAST SCREEN", left);
        EXPECT_EQ(lastScreen != std::string::npos, way == WayOut::CloseWithLastScreen)
            << "the last screen belongs after the alternate screen, and only when asked for";
        // The caller's descriptor is still its own.
        EXPECT_NE(fcntl(pty.slave, F_GETFD), -1);
    }
}

TEST_F(TerminalOnPty, AFatalSignalGivesBackTheShellsModesBeforeItKills)
{
    for (const int signal : {SIGUSR1, SIGSEGV, SIGPIPE}) {
        const pid_t child = inChild([signal](Terminal&) { raise(signal); });
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ": status " << status;
        EXPECT_EQ(WTERMSIG(status), signal) << "the program did not end as the signal would have";
        expectShellModes(strsignal(signal));
        const std::string sent = pty.sent();
        const std::size_t left = sent.rfind(kLeaveAlternateScreen);
        ASSERT_NE(left, std::string::npos) << strsignal(signal) << ": the alternate screen was not left";
        EXPECT_GT(left, sent.rfind(kEnterAlternateScreen));
        EXPECT_NE(sent.find(kMouseOff), std::string::npos) << strsignal(signal) << ": the mouse is still reported";
        EXPECT_NE(sent.rfind(wholeScrollRegion(25), left), std::string::npos)
            << strsignal(signal) << ": the scroll region was not given back";
    }
}

// The farewell a signal sends is made before the signal comes, for the terminal's height then:
// after a resize, the scroll region it gives back is the whole of the new height.
TEST_F(TerminalOnPty, AFatalSignalAfterAResizeGivesBackTheWholeNewHeight)
{
    ASSERT_EQ(write(pty.master, "a", 1), 1);
    const pid_t child = inChild([this](Terminal& terminal) {
        if (terminal.keyboard().readKey() != Key{0x1E, 'a'})
            _exit(3);
        const winsize taller{40, 80, 0, 0};
        ioctl(pty.slave, TIOCSWINSZ, &taller);
        raise(SIGWINCH);  // the pseudo-terminal is not the child's controlling terminal
        if (terminal.keyboard().readKey() != Key{0x30, 'b'})
            _exit(4);
        raise(SIGUSR1);
    });
    // Curses hands out keys that wait before it sees a resize, so the second key goes only once
    // the screen has been drawn anew, centred in the 40 rows (its first row on row 8).
    std::string sent = pty.sentUntil("\x1b[8;1H");
    ASSERT_NE(sent.find("\x1b[8;1H"), std::string::npos) << "the resize was not drawn";
    ASSERT_EQ(write(pty.master, "b", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    sent += pty.sent();
    const std::size_t left = sent.rfind(kLeaveAlternateScreen);
    ASSERT_NE(left, std::string::npos);
    const std::size_t region = sent.rfind("\x1b[1;", left);
    ASSERT_NE(region, std::string::npos) << "no scroll region was given back";
    EXPECT_EQ(sent.substr(region, sent.find('r', region) + 1 - region), wholeScrollRegion(40));
}

TEST_F(TerminalOnPty, AStopGivesTheShellItsModesAndGoingOnTakesOursBack)
{
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = inChild([&ready, &go](Terminal&) {
        char byte = 1;
        [[maybe_unused]] const ssize_t told = write(ready[1], &byte, 1);
        [[maybe_unused]] const ssize_t heard = read(go[0], &byte, 1);
        raise(SIGTSTP);
        pause();
    });
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const struct termios ourModes = pty.modes();
    EXPECT_NE(describe(ourModes), describe(shellModes)) << "the terminal is not in raw mode";
    pty.sent();
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    for (const int end : {ready[0], ready[1], go[0], go[1]})
        close(end);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    expectShellModes("stopped");
    EXPECT_NE(pty.sent().find(kLeaveAlternateScreen), std::string::npos) << "the alternate screen is on while stopped";

    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, WCONTINUED), child);
    // The continue signal's handler has run once the alternate screen is back.
    const std::string afterStop = pty.sentUntil(kEnterAlternateScreen);
    EXPECT_NE(afterStop.find(kEnterAlternateScreen), std::string::npos) << "the alternate screen did not come back";
    EXPECT_EQ(describe(pty.modes()), describe(ourModes)) << "the raw mode did not come back";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
}

}  // namespace
}  // namespace selfview::platform::terminal
