// How the program tells a failure, a note and a mistaken command: one line each on standard
// error, in the command line's words, with the exit status a failure's kind calls for.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "image/result.h"

namespace selfview::app {

// The message with the advice its kind calls for, in the command line's words.
std::string messageFor(const Error& error);

// One line on `err`, "selfview: " and messageFor(error); the exit status its kind calls for (the
// usage status for an option's value that cannot be used).
int reportFailure(const Error& error, std::ostream& err);

// Each note on a line of its own on `err`, after "selfview: ".
void reportNotes(const std::vector<std::string>& notes, std::ostream& err);

// For a name that is no command: "did you mean make?" when one is near, else the commands.
std::string commandAdvice(const std::string& name);

// "NAME: no such command; " and the advice.
std::string unknownCommand(const std::string& name);

// Whether a name given where an image may stand was most likely meant as a command: a bare word,
// without a dot or a slash, that names no file.
bool meantAsCommand(const std::string& name);

}  // namespace selfview::app
