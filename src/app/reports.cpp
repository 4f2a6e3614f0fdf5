/*
 * Turns errors, notes and mistyped command names into wording for the user. Only reportFailure and
 * reportNotes write to a stream; the other functions return a string or a bool and leave the
 * printing to their caller. No state is kept between calls, so their order is free.
 */
#include "app/reports.h"

#include <filesystem>
#include <ostream>

#include "app/choices.h"
#include "app/nearest_name.h"
#include "image/report_format.h"

namespace selfview::app {

std::string messageFor(const Error& error)
{
    switch (error.kind) {
    case ErrorKind::Failed:
    case ErrorKind::ImageCutShort: return error.message;
    case ErrorKind::EmptyImage: return error.message + "; make an image with selfview make TEXT -o IMAGE";
    case ErrorKind::NotAnImage:
        return error.message + "; to view a text, selfview TEXT; to make an image of it, selfview make TEXT -o IMAGE";
    case ErrorKind::BrokenImage:
        return error.message + "; selfview info lists every problem; make the image again with selfview make";
    case ErrorKind::TextNotUtf8: return error.message + "; save the text as UTF-8 or make it with --encoding cp437";
    // "them" points back into error.message, so the two wordings have to change together.
    case ErrorKind::TextTooLarge: return error.message + "; --split makes them";
    case ErrorKind::BadTitle: return "--title: " + error.message;
    // No colon here, unlike --title: the message reads on as part of the same sentence.
    case ErrorKind::BadTabStop: return "--tabs " + error.message;
    case ErrorKind::BadEncoding: return "--encoding " + error.message;
    }
    // Reached only by a kind that no case lists; its message goes out without advice.
    return error.message;
}

int reportFailure(const Error& error, std::ostream& err)
{
    err << kProgram << ": " << report::shownMessage(messageFor(error)) << '\n';
    const bool badOption = error.kind == ErrorKind::BadTitle || error.kind == ErrorKind::BadTabStop ||
                           error.kind == ErrorKind::BadEncoding;
    return badOption ? kExitUsage : kExitFailure;
}

void reportNotes(const std::vector<std::string>& notes, std::ostream& err)
{
    for (const auto& note : notes)
        err << kProgram << ": " << report::shownMessage(note) << '\n';
}

std::string commandAdvice(const std::string& name)
{
    if (const auto nearest = nearestName(name, namesOf(kCommands)))
        return "did you mean " + *nearest + "?";
    return "the commands are " + listedNames(kCommands, "and");
}

std::string unknownCommand(const std::string& name) { return name + ": no such command; " + commandAdvice(name); }

bool meantAsCommand(const std::string& name)
{
    // With an error_code, exists reports a failed lookup as false instead of throwing, so such a
    // name still counts as a command.
    std::error_code ignored;
    // "mkae" passes if no such file exists; "a.exe" and "docs/a" fail before the disk is asked.
    return !name.empty() && name != "-" && name.find_first_of("./") == std::string::npos &&
           !std::filesystem::exists(name, ignored);
}

}  // namespace selfview::app
