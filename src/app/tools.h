// The tools that need no terminal (make, text, info, shot, tour, html, site), one file each:
// each takes what the reader asked for on the command line and gives an exit status, with every
// failure told in one line on standard error (reports.h). Parsing the command line is cli.h's job.
#pragma once

#include <iosfwd>

#include "app/command_line.h"
#include "app/reports.h"

namespace selfview::app {

// Runs make, text, info, shot, tour, html or site; the exit status.
int runTool(const CommandLine& commandLine, std::ostream& err);

// Each tool by itself (site's is in site.h).
int runMake(const CommandLine& commandLine, std::ostream& err);
int runText(const CommandLine& commandLine, std::ostream& err);
int runInfo(const CommandLine& commandLine, std::ostream& err);
int runShot(const CommandLine& commandLine, std::ostream& err);
int runTour(const CommandLine& commandLine, std::ostream& err);
int runHtml(const CommandLine& commandLine, std::ostream& err);

}  // namespace selfview::app
