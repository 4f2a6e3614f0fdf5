// The options of each command: to add one, add it to its command's function below, and to
// selfview(1), the manual and the shell completions, which the tests hold to --help.
#include <charconv>

#include "app/choices.h"
#include "app/cli_parts.h"
#include "app/site_build.h"
#include "convert/ansi_screen.h"
#include "convert/plain_text.h"
#include "image/make_image.h"

namespace selfview::app {
namespace {

// A whole number from `lowest` to `highest`; the message says which of the two it is not.
CLI::Validator wholeNumber(int lowest, int highest)
{
    // CLI11 takes an empty string from a validator as acceptance and any other as the error text.
    // The limits are captured by value, since the validator runs long after this function has
    // returned.
    return CLI::Validator(
        [lowest, highest](std::string& value) -> std::string {
            int number = 0;
            const char* end = value.data() + value.size();
            // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused as
            // not being numbers. A minus sign is read, so "-3" goes on to the range test.
            const auto [stop, problem] = std::from_chars(value.data(), end, number);
            const std::string range =
                "give a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
            // This test must come before the range test. For "12x" the conversion succeeds with 12
            // but stops at the x, and only the comparison with the end catches it.
            if (value.empty() || stop != end || problem == std::errc::invalid_argument)
                return "'" + value + "' is not a number; " + range;
            // Digits too many for an int are still consumed to the end, so 99999999999 passes the
            // test above and is told as out of range. The problem code has to be tested too, since
            // number is left at 0 then, which some ranges allow.
            if (problem == std::errc::result_out_of_range || number < lowest || number > highest)
                return value + " is out of range; " + range;
            return {};
        },
        "");
}

// An option that takes one of `choices` by name and stores the value it stands for.
template <class Value, std::size_t N, class Target>
CLI::Option* addChoice(CLI::App& command, const std::string& name, Target& target,
                       const std::array<Choice<Value>, N>& choices, const std::string& help)
{
    // CLI11 runs the check before the callback, so valueNamed is only dereferenced for a name that
    // oneOf has accepted. Both target and choices are captured by reference and must live until
    // parsing is over. Target is a type of its own so that the value can also go into an optional,
    // as for --input.
    return command
        .add_option_function<std::string>(
            name, [&target, &choices](const std::string& given) { target = *valueNamed(choices, given); }, help)
        ->check(oneOf(namesOf(choices)));
}

// "utf8 (the default, ...), cp437 (the PC's own bytes)": each of make's own encodings by its first
// name, with what it means.
std::string ownEncodings()
{
    std::string text;
    for (const auto& encoding : kOwnEncodings) {
        // An entry without a meaning is left out of the help, yet setEncoding looks names up in
        // the same table and can still match it.
        if (!encoding.meaning.empty())
            text +=
                (text.empty() ? "" : ", ") + std::string(encoding.name) + " (" + std::string(encoding.meaning) + ")";
    }
    return text;
}

// text, info, shot, tour and html each take one image, named the same way.
void addImageArgument(CLI::App& command, CommandLine& commandLine)
{
    // A name without dashes makes a positional argument. Being required, it must be present, but
    // '' satisfies that, which is why emptyName looks at the value afterwards.
    command.add_option("IMAGE", commandLine.image, "the document image; - reads standard input")
        ->type_name("")
        ->required();
}

// Leaves the option optional, with the "-" that CommandLine starts with as its value. Commands
// that cannot do without a named output make it required after calling this.
void addOutputOption(CLI::App& command, CommandLine& commandLine, const std::string& help,
                     const std::string& typeName = "FILE")
{
    command.add_option("-o,--output", commandLine.output, help)->type_name(typeName);
}

// shot --format png and tour draw the screen as the VGA shows it.
void addPictureOptions(CLI::App& command, CommandLine& commandLine)
{
    // The optional passed to describedNames is the choice to mark as the default in the help. It
    // has to agree with the initial value in PictureOptions, which is what holds when the option
    // is absent.
    addChoice(command, "--font-width", commandLine.picture.cellWidth, kFontWidths,
              "dots across a character cell; " +
                  describedNames(kFontWidths, std::optional(picture::CellWidth::NineDots)))
        ->type_name("N");
    command
        .add_option("--scale", commandLine.picture.scale,
                    "each dot as N by N pixels, 1 (the default) to " + std::to_string(picture::kMaxScale))
        ->type_name("N")
        ->check(wholeNumber(1, picture::kMaxScale));
}

// Options meant for one kind of text say so at the start of their help ("plain:", "ansi:"). They
// are accepted here whatever the kind, and clashingOptions later turns down --columns and --ice
// without --input ansi.
void addMakeOptions(CLI::App& make, CommandLine& commandLine)
{
    // Make's positional goes into source, not image, so emptyName has a separate test for it.
    make.add_option("TEXT", commandLine.source, "the document's text with its markup; - reads standard input")
        ->type_name("")
        ->required();
    addOutputOption(make, commandLine, "the image to write; - writes standard output");
    // get_option throws for a name the command does not have, so this must follow addOutputOption.
    make.get_option("--output")->required();
    make.add_option("--title", commandLine.title,
                    "the phrase on the title row, at most " + std::to_string(fixed::kTitlePhraseMaxBytes) +
                        " characters (default \"" + std::string(fixed::kDefaultTitlePhrase) + "\")")
        ->type_name("PHRASE");
    // No check is attached, because the names iconv knows are not a fixed list. setEncoding judges
    // the name when the conversion is set up.
    make.add_option("--encoding", commandLine.encoding,
                    "how TEXT is written: " + ownEncodings() + ", or any other encoding iconv knows (" +
                        suggestedEncodings() + ")")
        ->type_name("NAME");
    // The range starts at 0, not 1, since 0 is the way to ask for tabs to be kept as bytes.
    make.add_option("--tabs", commandLine.tabStop,
                    "tab stops every N columns, 1 to " + std::to_string(kMaxTabStop) +
                        " (default 8); 0 keeps tabs as bytes")
        ->type_name("N")
        ->check(wholeNumber(0, kMaxTabStop));
    // The field is an optional that stays empty without this option, and inputKindOf then lets the
    // text decide.
    addChoice(make, "--input", commandLine.input, kInputKinds,
              "what TEXT is: " + describedNames(kInputKinds) +
                  "; without it, the text's own use of the markup or of escape sequences chooses, and make says "
                  "which it took")
        ->type_name("KIND");
    make.add_flag("--substitute", commandLine.substitute,
                  "write each character code page 437 lacks as its nearest form in as many cells (\" for a "
                  "curly quote, c for the copyright sign, r for r with caron, ?? for an emoji), != for a "
                  "negated =, and other scripts' words in Latin letters; without it they are refused, "
                  "grouped by character");
    addChoice(make, "--form-feed", commandLine.formFeed, kFormFeeds,
              "plain: what a form feed (^L, a new page) becomes; " +
                  describedNames(kFormFeeds, std::optional(convert::FormFeed::BlankLine)))
        ->type_name("KIND");
    // The field's initial 0, which means no folding, lies outside the accepted range. Not folding
    // is asked for by leaving the option out, and --wrap 0 is a usage error.
    make.add_option("--wrap", commandLine.wrap,
                    "plain: fold lines longer than N cells at their last blank that fits, 20 to " +
                        std::to_string(convert::kMaxWrapColumns))
        ->type_name("N")
        ->check(wholeNumber(20, convert::kMaxWrapColumns));
    // As with --wrap, 0 in the field means the option was not given and cannot be typed.
    make.add_option("--columns", commandLine.columns,
                    "ansi: the terminal's width, 1 to " + std::to_string(convert::kMaxAnsiColumns) +
                        " (default 80, or the width an ANSI art file's SAUCE record gives)")
        ->type_name("N")
        ->check(wholeNumber(1, convert::kMaxAnsiColumns));
    make.add_flag("--ice", commandLine.ice,
                  "ansi: bright backgrounds (iCE colours) on their dark forms, and nothing blinks; without it "
                  "a bright background blinks, as PC text colour shows it");
    make.add_flag("--split ", commandLine.split,
                  "a text too large for one image becomes IMAGE-1.EXE, IMAGE-2.EXE ..., cut at line "
                  "ends, each title followed by (1/3) and so on");
}

void addTextOptions(CLI::App& text, CommandLine& commandLine)
{
    addImageArgument(text, commandLine);
    // The target is an optional, so a reader who typed the default's name can be told from one who
    // gave no format. The latter gets plain text on a terminal.
    addChoice(text, "--format", commandLine.textFormat, kTextOutputs,
              describedNames(kTextOutputs, std::optional(TextOutput::Stored)))
        ->type_name("NAME");
    addOutputOption(text, commandLine, "where to write it; - (the default) is standard output");
}

void addShotOptions(CLI::App& shot, CommandLine& commandLine)
{
    addImageArgument(shot, commandLine);
    shot.add_option("--keys", commandLine.keys,
                    "key names separated by blanks, e.g. \"PgDn Down*3 F \\\"text\\\" Enter F2\"; the PC's "
                    "keys as DOS takes them (Alt+1 is DOS's Alt+1, which the viewer ignores; F1 jumps to "
                    "bookmark 1); when they run out, the screen is taken")
        ->type_name("KEYS")
        ->required();
    // The default marked here must match the initial value of shotFormat in CommandLine, which
    // applies when the option is absent.
    addChoice(shot, "--format", commandLine.shotFormat, kShotFormats,
              describedNames(kShotFormats, std::optional(ShotFormat::Txt)))
        ->type_name("NAME");
    addOutputOption(shot, commandLine, "where to write it; - (the default) is standard output");
    // Accepted with every format at this point; clashingOptions refuses them after parsing unless
    // the format is png.
    addPictureOptions(shot, commandLine);
}

void addTourOptions(CLI::App& tour, CommandLine& commandLine)
{
    addImageArgument(tour, commandLine);
    tour.add_option("--keys", commandLine.keys,
                    "key names as for shot; a frame shows the first screen, and one follows each key, "
                    "each character typed into an entry too")
        ->type_name("KEYS")
        ->required();
    addOutputOption(tour, commandLine, "the GIF to write; - (the default) is standard output");
    addPictureOptions(tour, commandLine);
    // The default in the help is read from the field before anything is parsed, so it follows a
    // change to AnimationTiming by itself. This requires a commandLine that still holds its
    // initial values.
    tour.add_option("--delay", commandLine.timing.delayMs,
                    "how long each frame shows, in milliseconds (default " +
                        std::to_string(commandLine.timing.delayMs) + ")")
        ->type_name("MS")
        ->check(wholeNumber(0, picture::kMaxDelayMs));
    tour.add_option("--end-delay", commandLine.timing.endDelayMs,
                    "how long the last frame shows, in milliseconds (default " +
                        std::to_string(commandLine.timing.endDelayMs) + ")")
        ->type_name("MS")
        ->check(wholeNumber(0, picture::kMaxDelayMs));
    tour.add_flag("--loop", commandLine.timing.loop, "play it again and again");
}

void addHtmlOptions(CLI::App& html, CommandLine& commandLine)
{
    addImageArgument(html, commandLine);
    html.add_flag("--static", commandLine.staticPage,
                  "the whole text as one coloured page, without script, for archives and search");
    addOutputOption(html, commandLine, "where to write it; - (the default) is standard output", "PAGE.html");
}

void addSiteOptions(CLI::App& site, CommandLine& commandLine)
{
    // The folder shares the image field with the other commands' IMAGE, so emptyName tests Site
    // first to speak of a folder.
    site.add_option("DIR", commandLine.image, "the folder whose images (and those of its folders) to take")
        ->type_name("")
        ->required();
    addOutputOption(site, commandLine, "the folder to write the site into", "SITE");
    site.get_option("--output")->required();
    site.add_flag("--force", commandLine.force, "write into a folder that is not a site made by selfview site");
    site.add_flag("--texts", commandLine.texts,
                  "take plain, markup and ANSI texts too, each made into an image as make would");
    // The initial 0 stands for the default number and is not accepted from the reader, whose
    // lowest value is 1.
    site.add_option("-j,--jobs", commandLine.jobs,
                    "make N documents at once, 1 to " + std::to_string(kMaxSiteJobs) +
                        "; the default is one for each processor core")
        ->type_name("N")
        ->check(wholeNumber(1, kMaxSiteJobs));
}

}  // namespace

void addViewOptions(CLI::App& app, CommandLine& commandLine)
{
    // Not required, unlike the commands' IMAGE. An image left out and one given as '' both leave
    // the field empty, so emptyName has to be told which it was.
    app.add_option("IMAGE", commandLine.image,
                   "the document image to view, or a text to view as one; without one, what is piped in, or "
                   "the built-in manual; - reads standard input")
        ->type_name("");
    app.add_flag("--no-center", commandLine.keepTopLeft,
                 "keep the screen at the top left of a larger terminal, not in the middle");
    // Writes the same field as make's --input, so inputKindOf serves both the viewer and make.
    addChoice(app, "--input", commandLine.input, kInputKinds,
              "what a text viewed straight away is: " + listedNames(kInputKinds, "or") +
                  ", as for make; without it, the text's own use of the markup or of escape sequences chooses")
        ->type_name("KIND");
}

// The options keep references into commandLine, so it must stay where it is until parsing is done.
// A new verb needs a case here; without a default label, compilers can warn when one is absent.
void addCommandOptions(CLI::App& command, Verb verb, CommandLine& commandLine)
{
    switch (verb) {
    case Verb::Make: addMakeOptions(command, commandLine); break;
    case Verb::Text: addTextOptions(command, commandLine); break;
    case Verb::Info: addImageArgument(command, commandLine); break;
    case Verb::Shot: addShotOptions(command, commandLine); break;
    case Verb::Tour: addTourOptions(command, commandLine); break;
    case Verb::Html: addHtmlOptions(command, commandLine); break;
    case Verb::Site: addSiteOptions(command, commandLine); break;
    case Verb::Help:
        command.add_option("COMMAND", commandLine.helpTopic, "the command whose options to list")->type_name("");
        break;
    // Viewing is no command of its own: its options sit on the program itself, through
    // addViewOptions.
    case Verb::View: break;
    }
}

// Meant for after parsing. It asks count() whether an option was typed, because the field cannot
// tell: --scale 1 leaves the same value as no --scale. The verb is tested first since count()
// throws for an option the command lacks.
std::optional<std::string> clashingOptions(const CLI::App& command, Verb verb, const CommandLine& commandLine)
{
    if (verb == Verb::Shot && commandLine.shotFormat != ShotFormat::Png &&
        command.count("--font-width") + command.count("--scale") > 0)
        return "--font-width and --scale draw a picture: add --format png";
    // An empty input also differs from Ansi, so "make --columns 100" without --input is refused
    // even if the text would have been recognised as ANSI.
    if (verb == Verb::Make && commandLine.input != convert::InputKind::Ansi && command.count("--columns") > 0)
        return "--columns is the width of the terminal an ANSI text is played on: add --input ansi";
    if (verb == Verb::Make && commandLine.input != convert::InputKind::Ansi && command.count("--ice") > 0)
        return "--ice is how an ANSI text's bright backgrounds are shown: add --input ansi";
    return std::nullopt;
}

}  // namespace selfview::app
