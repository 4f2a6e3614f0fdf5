#include "platform/terminal/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace selfview::platform::terminal {
namespace {

// Set by the stop signals' handler to the signal's number, read by the key wait.
std::atomic<int> stopRequested{0};

extern "C" void requestStop(int signal) { stopRequested.store(signal); }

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

// What a signal's handler needs to give the shell its terminal and to take it back, all of it
// made ready beforehand: the modes the shell had and ours, and the strings that leave
// full-screen mode and enter it again.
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
// Set once our own modes are known, at the end of the set-up.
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

}  // namespace

void SignalGuard::install()
{
    static_assert(kStopSignals.size() == kStopSignalCount);
    stopRequested.store(0);
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocked read comes back at once and the key wait sees the request.
    action.sa_flags = 0;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &action, &previousStopHandlers_[i]);
    struct sigaction deadlyAction {};
    deadlyAction.sa_handler = restoreTerminalAndDie;
    sigemptyset(&deadlyAction.sa_mask);
    deadlyAction.sa_flags = SA_RESETHAND;
    previousDeadlyHandlers_.clear();
    for (const int signal : deadlySignals()) {
        struct sigaction previous {};
        sigaction(signal, nullptr, &previous);
        // A signal our parent chose to ignore stays ignored, as it would have without us.
        if (previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &deadlyAction, nullptr);
        previousDeadlyHandlers_.emplace_back(signal, previous);
    }
    // Stops and the return from them; curses has its own handler for the stop, which knows
    // nothing of our frames, and this one replaces it.
    struct sigaction stopAction {};
    stopAction.sa_handler = stopForShell;
    sigemptyset(&stopAction.sa_mask);
    sigaction(SIGTSTP, &stopAction, &previousStopForShell_);
    struct sigaction continueAction {};
    continueAction.sa_handler = takeTerminalBack;
    sigemptyset(&continueAction.sa_mask);
    sigaction(SIGCONT, &continueAction, &previousContinue_);
}

void SignalGuard::uninstall()
{
    crashRestoreArmed.store(false);
    resumeArmed.store(false);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &previousStopHandlers_[i], nullptr);
    for (const auto& [signal, previous] : previousDeadlyHandlers_)
        sigaction(signal, &previous, nullptr);
    sigaction(SIGTSTP, &previousStopForShell_, nullptr);
    sigaction(SIGCONT, &previousContinue_, nullptr);
}

void SignalGuard::prepareRestore(int descriptor, const struct termios& shellModes, const ModeStrings& strings, int rows)
{
    // Disarmed while the strings change, so that a handler never sends half of the old ones.
    crashRestoreArmed.store(false);
    crashRestore.descriptor = descriptor;
    crashRestore.shellModes = shellModes;
    preparedRows_ = rows;
    crashRestore.farewellBytes = std::min(strings.leave.size(), crashRestore.farewell.size());
    std::copy_n(strings.leave.begin(), crashRestore.farewellBytes, crashRestore.farewell.begin());
    crashRestore.welcomeBytes = std::min(strings.enter.size(), crashRestore.welcome.size());
    std::copy_n(strings.enter.begin(), crashRestore.welcomeBytes, crashRestore.welcome.begin());
    crashRestoreArmed.store(true);
}

void SignalGuard::armResume(int descriptor)
{
    resumeArmed.store(tcgetattr(descriptor, &crashRestore.programModes) == 0);
}

int SignalGuard::stopRequest() { return stopRequested.load(); }

bool SignalGuard::redrawRequested() { return redrawRequest.load(); }

bool SignalGuard::takeRedrawRequest() { return redrawRequest.exchange(false); }

sigset_t SignalGuard::wakeSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kStopSignals)
        sigaddset(&signals, signal);
    sigaddset(&signals, SIGWINCH);
    sigaddset(&signals, SIGCONT);
    return signals;
}

// Raw mode turned Ctrl-Z into a key, so the stop is ours to make.
void SignalGuard::stop() { raise(SIGTSTP); }

}  // namespace selfview::platform::terminal
