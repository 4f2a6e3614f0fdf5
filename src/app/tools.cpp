/*
 * Sends a parsed command line to the tool its verb selects and hands that tool's exit status back
 * unchanged. The two verbs without a tool leave the switch and end as a reported failure.
 */
#include "app/tools.h"

#include "app/site.h"

namespace selfview::app {

int runTool(const CommandLine& commandLine, std::ostream& err)
{
    switch (commandLine.verb) {
    case Verb::Text: return runText(commandLine, err);
    case Verb::Shot: return runShot(commandLine, err);
    case Verb::Tour: return runTour(commandLine, err);
    case Verb::Make: return runMake(commandLine, err);
    case Verb::Info: return runInfo(commandLine, err);
    case Verb::Html: return runHtml(commandLine, err);
    case Verb::Site: return runSite(commandLine, err);
    case Verb::View:
    case Verb::Help: break;
    }
    // Viewing needs a terminal, which main picks; it never comes here.
    return reportFailure(Error{"nothing to run"}, err);
}

}  // namespace selfview::app
