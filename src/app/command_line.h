// What the reader asked for on the command line, as the parser (cli.h) leaves it for the tools
// (tools.h) and the viewer: every named value already the enum it stands for.
#pragma once

#include <optional>
#include <string>

#include "app/shot.h"
#include "convert/input_kind.h"
#include "convert/plain_text.h"
#include "image/fixed_data.h"
#include "picture/gif.h"
#include "picture/picture.h"

namespace selfview::app {

// Help is answered by the parser and never reaches a tool.
enum class Verb { View, Make, Text, Info, Shot, Tour, Html, Site, Help };

// What text --format writes.
enum class TextOutput { Stored, Source, Plain, Ansi };

struct CommandLine {
    Verb verb = Verb::View;
    std::string helpTopic;  // Help, which the parser answers: the command whose options to list
    std::string image;      // View, Text, Info, Shot, Tour, Html; empty for the built-in manual; Site: the folder
    std::string source;     // Make: the text file
    std::string output = "-";
    std::string title{fixed::kDefaultTitlePhrase};  // an empty one is a title row without a phrase
    bool titleGiven = false;                        // else a SAUCE record's title may stand in
    std::string encoding;  // Make: as iconv names it; empty for UTF-8 unless the text says otherwise
    int tabStop = 8;
    std::optional<convert::InputKind> input;                    // Make, View; none to choose from the text
    convert::FormFeed formFeed = convert::FormFeed::BlankLine;  // Make, plain
    int wrap = 0;                          // Make, plain: fold lines longer than this many cells; 0 keeps them
    bool substitute = false;               // Make: characters outside code page 437 by their nearest forms
    int columns = 0;                       // Make: the ANSI canvas width; 0 for the default
    bool ice = false;                      // Make: ANSI bright backgrounds as their dark forms, no blinking
    bool split = false;                    // Make: as many images as the text needs
    std::optional<TextOutput> textFormat;  // Text; none for plain to a terminal, else stored
    ShotFormat shotFormat = ShotFormat::Txt;
    std::string keys;                 // Shot, Tour
    picture::PictureOptions picture;  // Shot as png, Tour
    picture::AnimationTiming timing;  // Tour
    bool keepTopLeft = false;         // View, --no-center: the screen at the top left of a larger terminal
    bool staticPage = false;          // Html: the whole text instead of the viewer
    bool force = false;               // Site: write into a folder that is no site made by site
    bool texts = false;               // Site: texts too, made into images as make would
    int jobs = 0;                     // Site: documents made at once; 0 for the default
};

// Exit statuses: success, a failure, a usage error.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// The program's name, as it starts every message.
inline constexpr const char* kProgram = "selfview";

}  // namespace selfview::app
