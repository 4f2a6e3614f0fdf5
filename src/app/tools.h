// The tools that need no terminal (make, text, info, shot, tour, html, site) and the loading of the image to view:
// each takes what the reader asked for on the command line and gives an exit status, with every
// failure told in one line on standard error. Parsing the command line is cli.h's job.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/fixed_data.h"
#include "image/image_file.h"
#include "image/result.h"
#include "picture/gif.h"
#include "picture/picture.h"

namespace selfview::app {

enum class Verb { View, Make, Text, Info, Shot, Tour, Html, Site };

struct CommandLine {
    Verb verb = Verb::View;
    std::string image;   // View, Text, Info, Shot, Tour, Html; empty for the built-in manual; Site: the folder
    std::string source;  // Make: the text file
    std::string output = "-";
    std::string title{fixed::kDefaultTitlePhrase};  // an empty one is a title row without a phrase
    bool titleGiven = false;                        // else a SAUCE record's title may stand in
    std::string encoding;  // Make: as iconv names it; empty for UTF-8 unless the text says otherwise
    int tabStop = 8;
    std::string input;                // Make: markup|plain|ansi; empty to choose from the text
    std::string formFeed = "blank";   // Make, plain: blank|rule
    int wrap = 0;                     // Make, plain: fold lines longer than this many cells; 0 keeps them
    bool substitute = false;          // Make: characters outside code page 437 by their nearest forms
    int columns = 0;                  // Make: the ANSI canvas width; 0 for the default
    bool ice = false;                 // Make: ANSI bright backgrounds as their dark forms, no blinking
    bool split = false;               // Make: as many images as the text needs
    std::string format;               // Text: stored|source|plain|ansi; Shot: txt|ansi|html|raw|png
    std::string keys;                 // Shot, Tour
    picture::PictureOptions picture;  // Shot as png, Tour
    picture::AnimationTiming timing;  // Tour
    bool keepTopLeft = false;         // View, --no-center: the screen at the top left of a larger terminal
    bool staticPage = false;          // Html: the whole text instead of the viewer
    bool force = false;               // Site: write into a folder that is no site made by site
};

// Exit statuses: success, a failure, a usage error.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The program's name, as it starts every message.
inline constexpr const char* kProgram = "selfview";

// The commands, as the messages list them, and one by one.
inline constexpr std::string_view kCommandNames = "make, text, info, shot, tour, html, site and help";
inline constexpr std::array<std::string_view, 8> kCommands{"make", "text", "info", "shot",
                                                           "tour", "html", "site", "help"};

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
