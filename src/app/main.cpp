// selfview: parse the command line, load the image, pick the backend, run the viewer.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "app/about.h"
#include "app/cli.h"
#include "app/embedded.h"
#include "app/image_to_view.h"
#include "app/tools.h"
#include "app/viewer.h"
#include "platform/host_files.h"
#include "platform/terminal/terminal.h"

namespace {

using namespace selfview;

// 128 + N: ended by signal N, as shells and supervisors read an exit status.
constexpr int kExitBySignal = 128;

int viewInTerminal(Segment& segment, const app::CommandLine& commandLine)
{
    platform::TextScreen screen;
    using platform::terminal::ScreenPosition;
    const auto position = commandLine.keepTopLeft ? ScreenPosition::TopLeft : ScreenPosition::Centred;
    auto terminal = platform::terminal::Terminal::open(screen, position);
    if (!terminal)
        return app::reportFailure(terminal.error(), std::cerr);
    platform::HostFiles files(std::filesystem::current_path(), platform::printerCommandsFromEnvironment());
    files.setViewedImage(commandLine.image);
    files.setStopCheck([&terminal] { return (*terminal)->stopSignal() != 0; });
    platform::Machine machine{segment, screen, (*terminal)->keyboard(), files};
    app::runViewer(machine);
    const int signal = (*terminal)->stopSignal();
    // DOS leaves the last screen standing when the program ends; so do we, above the prompt.
    using Farewell = platform::terminal::Terminal::Farewell;
    (*terminal)->close(signal != 0 ? Farewell::None : Farewell::LastScreen);
    app::reportNotes(files.diagnostics(), std::cerr);
    return signal != 0 ? kExitBySignal + signal : app::kExitSuccess;
}

// Whether standard input is a pipe, a socket or a file: something was put there to be read. A
// terminal, /dev/null or no standard input at all is nothing piped in.
bool imagePipedIn()
{
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0)
        return false;
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISREG(status.st_mode);
}

int run(int argc, char** argv)
{
    app::About about{app::versionWithCommit(app::buildCommit()), {}};
    if (const auto program = app::runningProgramFile()) {
        if (const auto folder = app::documentsFolder(*program))
            about.documentsFolder = folder->string();
    }
    const auto parsed = app::parseCommandLine(argc, argv, std::cout, std::cerr, about);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    auto commandLine = std::get<app::CommandLine>(parsed);
    if (commandLine.verb != app::Verb::View)
        return app::runTool(commandLine, std::cerr);
    // As a pager does, the viewer views what is piped into it; the keys come from the terminal.
    if (commandLine.image.empty() && imagePipedIn())
        commandLine.image = std::string("-");

    auto image = app::loadImageToView(commandLine, embedded::manualImage(), std::cerr);
    if (!image)
        return app::reportFailure(image.error(), std::cerr);
    if (isatty(STDOUT_FILENO) == 0)
        return app::writePlainText(*image, std::cerr);
    return viewInTerminal(*image->segment, commandLine);
}

// Output that never reached standard output is a failure, even where each write seemed to go
// out: the help and the version wait in a buffer, and some errors show only at the close. A
// standard output that was closed from the start is no failure while nothing was written to it.
int finishStandardOutput(int status)
{
    std::cout.flush();
    bool failed = !std::cout;
    int error = failed ? errno : 0;
    if (std::fclose(stdout) != 0 && (failed || errno != EBADF)) {
        failed = true;
        error = errno;
    }
    if (!failed)
        return status;
    const std::string reason = error != 0 ? std::strerror(error) : "the write failed";
    const int reported = app::reportFailure(Error{"standard output: cannot write: " + reason}, std::cerr);
    return status != app::kExitSuccess ? status : reported;
}

int runCaught(int argc, char** argv)
{
    // Whatever escapes (memory running out, above all) is still one line and the failure status,
    // and by now the terminal guard has put the terminal back.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        return app::reportFailure(Error{"out of memory"}, std::cerr);
    } catch (const std::exception& error) {
        return app::reportFailure(Error{error.what()}, std::cerr);
    }
}

}  // namespace

int main(int argc, char** argv) { return finishStandardOutput(runCaught(argc, argv)); }
