/*
 * Turns an image into a web page, static or interactive: it refuses a terminal as output before
 * reading anything, and passes on the exit status when readImageToConvert returns one instead of
 * an image.
 */
#include "app/html_page.h"
#include "app/tool_files.h"
#include "app/tools.h"

namespace selfview::app {

int runHtml(const CommandLine& commandLine, std::ostream& err)
{
    if (isTerminal(commandLine.output))
        return reportFailure(binaryToTerminal("a web page"), err);
    auto read = readImageToConvert(commandLine, "the page", err);
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const auto& [bytes, image] = std::get<ImageToConvert>(read);
    const std::string page =
        commandLine.staticPage ? staticPage(*image.segment) : interactivePage(bytes, *image.segment);
    return writeOutputTold(commandLine.output, page, err);
}

}  // namespace selfview::app
