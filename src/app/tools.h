// The tools that need no terminal (make, text, info, shot, tour, html, site) and the loading of the image to view:
// each takes what the reader asked for on the command line and gives an exit status, with every
// failure told in one line on standard error. Parsing the command line is cli.h's job.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "image/image_file.h"
#include "image/result.h"

namespace selfview::app {

// For a name that is no command: "did you mean make?" when one is near, else the commands.
std::string commandAdvice(const std::string& name);

// "NAME: no such command; " and the advice.
std::string unknownCommand(const std::string& name);

// Whether a name given where an image may stand was most likely meant as a command: a bare word,
// without a dot or a slash, that names no file.
bool meantAsCommand(const std::string& name);

// Runs make, text, info, shot, tour, html or site; the exit status.
int runTool(const CommandLine& commandLine, std::ostream& err);

// The image to view: the named file ("-" for standard input) or, without a name, the built-in
// manual (empty in the build stage that makes it). Warnings about the file go to `err`.
Result<LoadedImage> loadImageToView(const CommandLine& commandLine, std::span<const std::uint8_t> builtInManual,
                                    std::ostream& err);

// Where viewing is no use, because standard output is a file or a pipe: the document's text as
// the viewer would show it, whole lines, as a pager would pass it on.
int writePlainText(const LoadedImage& image, std::ostream& err);

// The message with the advice its kind calls for, in the command line's words.
std::string messageFor(const Error& error);

// One line on `err`, "selfview: " and messageFor(error); the exit status its kind calls for (the
// usage status for an option's value that cannot be used).
int reportFailure(const Error& error, std::ostream& err);

// Each note on a line of its own on `err`, after "selfview: ".
void reportNotes(const std::vector<std::string>& notes, std::ostream& err);

}  // namespace selfview::app
