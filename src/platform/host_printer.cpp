#include "platform/host_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/whole_files.h"

extern char** environ;

namespace selfview::platform {
namespace {

// The longest time limit SELFVIEW_PRINT_TIMEOUT may set: a day.
constexpr double kLongestPrintSeconds = 86400;
// How often the wait for a print command looks up to see whether a signal asked us to stop.
constexpr std::chrono::milliseconds kPrintPollInterval{20};
// How long an ended print command has after SIGTERM before SIGKILL.
constexpr std::chrono::milliseconds kPrintGrace{1000};
constexpr std::size_t kPrintErrorLineLimit = 200;

std::string secondsText(std::chrono::milliseconds duration)
{
    const auto count = duration.count();
    std::string text = std::to_string(count / 1000);
    if (count % 1000 != 0) {
        std::string fraction = std::to_string(1000 + count % 1000).substr(1);
        while (fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

std::string commandText(const std::vector<std::string>& command)
{
    std::string text;
    for (const auto& word : command)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The last kPrintErrorBytes of what a print command writes to its error output, read as it comes
// so the command never waits for us and never makes us hold more.
class ErrorTail {
public:
    explicit ErrorTail(int descriptor) : descriptor_(descriptor) {}

    // Takes what is there to read now; false once the command's side is closed.
    bool readAvailable()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(descriptor_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
            kept_.append(buffer, static_cast<std::size_t>(got));
            if (kept_.size() > kPrintErrorBytes) {
                kept_.erase(0, kept_.size() - kPrintErrorBytes);
                dropped_ = true;
            }
        }
    }

    // The line to tell: the first one it wrote, or, when its start was dropped, the last one and
    // of that its end, where a command says why it stopped. Every control character (C1 ones in
    // UTF-8 too) is made a '?', so nothing it says can steer the terminal.
    std::string toldLine() const
    {
        if (!dropped_)
            return harmless(firstLineOf(kept_));
        std::size_t end = kept_.find_last_not_of('\n');
        if (end == std::string::npos)
            return {};
        const std::size_t lineStart = kept_.rfind('\n', end);
        std::size_t start = lineStart == std::string::npos ? 0 : lineStart + 1;
        // The limit counts bytes; a UTF-8 character is not begun in its middle.
        start = std::max(start, end + 1 > kPrintErrorLineLimit ? end + 1 - kPrintErrorLineLimit : 0);
        while (start <= end && (static_cast<unsigned char>(kept_[start]) & 0xC0) == 0x80)
            ++start;
        return harmless(kept_.substr(start, end + 1 - start));
    }

private:
    static std::string firstLineOf(const std::string& text)
    {
        const std::size_t start = text.find_first_not_of('\n');
        if (start == std::string::npos)
            return {};
        const std::size_t end = text.find('\n', start);
        return text.substr(start, std::min(end == std::string::npos ? text.size() : end, start + kPrintErrorLineLimit) -
                                      start);
    }

    static std::string harmless(const std::string& text)
    {
        std::string line;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte == 0xC2 && at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xE0) == 0x80) {
                line += '?';
                ++at;
                continue;
            }
            line += byte < 0x20 || byte == 0x7F ? '?' : static_cast<char>(byte);
        }
        return line;
    }

    int descriptor_;
    std::string kept_;
    bool dropped_ = false;
};

// The wait status of a child that can no longer be waited for.
constexpr int kLostChild = -1;

// Waits for `child` until it ends or `deadline` passes or `stop` says so, reading its error
// output meanwhile; its wait status, or nothing when it is still running.
std::optional<int> waitForChild(pid_t child, std::chrono::steady_clock::time_point deadline,
                                const std::function<bool()>& stop, ErrorTail* errors = nullptr, int errorsFd = -1)
{
    bool errorsOpen = errors != nullptr;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            if (errorsOpen)
                errors->readAvailable();
            return status;
        }
        if (ended < 0 && errno != EINTR)
            return kLostChild;
        if (std::chrono::steady_clock::now() >= deadline || (stop && stop()))
            return std::nullopt;
        // Interrupted by a signal or not, the next pass looks at the stop check again.
        pollfd ready{errorsOpen ? errorsFd : -1, POLLIN, 0};
        ::poll(&ready, 1, static_cast<int>(kPrintPollInterval.count()));
        if (errorsOpen && ready.revents != 0)
            errorsOpen = errors->readAvailable();
    }
}

// Ends a print command and everything it started: SIGTERM to its process group, and SIGKILL to
// whatever is left after the grace time.
void endChild(pid_t child)
{
    ::kill(-child, SIGTERM);
    if (waitForChild(child, std::chrono::steady_clock::now() + kPrintGrace, {}))
        return;
    ::kill(-child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::vector<std::string> splitCommand(std::string_view command)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : command) {
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                words.push_back(std::exchange(word, {}));
            continue;
        }
        word += c;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

PrinterCommands printerCommandsFromEnvironment()
{
    PrinterCommands commands;
    for (auto [variable, command] :
         {std::pair{"SELFVIEW_LPT1", &commands.lpt1}, std::pair{"SELFVIEW_LPT2", &commands.lpt2}}) {
        const char* value = std::getenv(variable);
        if (value == nullptr)
            continue;
        auto words = splitCommand(value);
        if (!words.empty())
            *command = std::move(words);
    }
    if (const char* value = std::getenv("SELFVIEW_PRINT_TIMEOUT"); value != nullptr) {
        char* end = nullptr;
        const double seconds = std::strtod(value, &end);
        if (end != value && *end == '\0' && std::isfinite(seconds) && seconds > 0 && seconds <= kLongestPrintSeconds)
            commands.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
        else
            commands.problems.push_back("SELFVIEW_PRINT_TIMEOUT: '" + std::string(value) +
                                        "' is not a number of seconds from 0 to 86400; waited " +
                                        secondsText(commands.timeout) + " for each print instead");
    }
    return commands;
}

std::optional<std::string> printJob(const PrinterCommands& printers, bool secondPrinter,
                                    std::span<const std::uint8_t> bytes, const std::function<bool()>& stopRequested)
{
    const std::vector<std::string>& command = secondPrinter ? printers.lpt2 : printers.lpt1;
    const std::string device = secondPrinter ? "LPT2" : "LPT1";
    const std::string variable = secondPrinter ? "SELFVIEW_LPT2" : "SELFVIEW_LPT1";
    const auto failed = [&device](const std::string& what) { return device + ": " + what; };
    if (command.empty())
        return failed("there is no print command; " + variable + " names one");
    const std::string shown = "the print command '" + commandText(command) + "'";

    // The job goes through an anonymous file rather than a pipe, so a command that exits without
    // reading cannot stall us or kill us with SIGPIPE. Its error output comes through a pipe that
    // is read while it runs.
    const int job = ::memfd_create("selfview-print", MFD_CLOEXEC);
    int errorPipe[2] = {-1, -1};
    const bool piped = ::pipe2(errorPipe, O_CLOEXEC) == 0;
    const auto closeFiles = [job, &errorPipe] {
        for (const int descriptor : {job, errorPipe[0], errorPipe[1]}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
        errorPipe[0] = errorPipe[1] = -1;
    };
    if (job < 0 || !piped || writeAll(job, bytes).error != 0 || ::lseek(job, 0, SEEK_SET) != 0 ||
        ::fcntl(errorPipe[0], F_SETFL, O_NONBLOCK) != 0) {
        const std::string reason = std::strerror(errno);
        closeFiles();
        return failed("cannot hand the document to the print command: " + reason);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, job, STDIN_FILENO);
    // What the command says (lp reports its request id) would land in the middle of the screen.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);

    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    // The viewer blocks or ignores signals for the terminal's sake; the printer gets the defaults,
    // and a process group of its own, so that ending it ends whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Only the command holds the pipe's writing end now, so its closing is the end of what it says.
    ::close(std::exchange(errorPipe[1], -1));
    if (spawned != 0) {
        closeFiles();
        if (spawned == ENOENT)
            return failed(shown + " was not found; " + variable + " names the command that prints (it gets the " +
                          "document on its standard input)");
        return failed("cannot run " + shown + ": " + std::strerror(spawned));
    }

    ErrorTail errors(errorPipe[0]);
    const auto status =
        waitForChild(child, std::chrono::steady_clock::now() + printers.timeout, stopRequested, &errors, errorPipe[0]);
    if (!status) {
        endChild(child);
        closeFiles();
        if (stopRequested && stopRequested())
            return failed(shown + " was ended, as selfview was asked to stop");
        return failed(shown + " did not finish within " + secondsText(printers.timeout) +
                      " and was ended; SELFVIEW_PRINT_TIMEOUT sets the limit in seconds");
    }
    closeFiles();
    if (*status == kLostChild)
        return failed("cannot wait for " + shown + " to end: " + std::strerror(ECHILD));
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        return std::nullopt;
    const std::string said = errors.toldLine();
    std::string what = WIFEXITED(*status) ? shown + " ended with exit status " + std::to_string(WEXITSTATUS(*status))
                                          : shown + " was ended by signal " + std::to_string(WTERMSIG(*status));
    return failed(said.empty() ? what : what + ": " + said);
}

}  // namespace selfview::platform
