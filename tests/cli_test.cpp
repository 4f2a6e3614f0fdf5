// The selfview command line: usage errors, failures that name their file, and the tools' output.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/choices.h"
#include "app/cli.h"
#include "app/image_to_view.h"
#include "app/tools.h"
#include "command_line_run.h"
#include "image/extract.h"
#include "image/layout.h"
#include "picture_decode.h"
#include "temporary_folder.h"

namespace selfview {
namespace {

using testing::TemporaryFolder;

using testing::Outcome;

// Yields either the parsed command line or, as an int, the exit status to end with. The first
// argument must be the program's name, which run() below is called without.
std::variant<app::CommandLine, int> parse(const std::vector<std::string>& arguments, std::ostream& out,
                                          std::ostream& err)
{
    return testing::parseCommandLine(arguments, out, err);
}

// Runs a whole command and returns its status, standard output and standard error. The arguments
// are taken by value so that they can be moved on.
Outcome run(std::vector<std::string> arguments) { return testing::runCommandLine(std::move(arguments)); }

// One line: "selfview: ..." and a single line end.
void expectOneLine(const std::string& err)
{
    // Messages about a subcommand's options may carry its name before the colon. The openings
    // given by help and site are not among these, so a case that produces one needs its own
    // comparison.
    EXPECT_TRUE(err.starts_with("selfview: ") || err.starts_with("selfview make: ") ||
                err.starts_with("selfview text: ") || err.starts_with("selfview info: ") ||
                err.starts_with("selfview shot: ") || err.starts_with("selfview tour: ") ||
                err.starts_with("selfview html: "))
        << err;
    // Counts the line ends in the whole text, so a second line fails even when the first one has
    // the right opening.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Gives each test a folder with a small text, the image made from it, and a file that only begins
// like a program. GoogleTest builds a new fixture object for every test, so what one test writes
// there is not seen by the next.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One colour escape and one hidden bookmark are enough to tell the output formats apart:
        // plain text loses both, which leaves two spaces between second and line.
        testing::writeFileText(folder / "doc.txt", "~1FTitle line\nsecond ~#1 line\n");
        // Making the image is itself a run of the command line. If it fails, the fatal assertion
        // in SetUp keeps the test body from running against an image that is not there.
        ASSERT_EQ(run({"make", path("doc.txt"), "-o", path("doc.exe")}).status, 0);
        // Starts with the two letters of a DOS program but is refused as an image, so it stands
        // for a broken image rather than for a text.
        testing::writeFileText(folder / "junk.exe", "MZ not an image");
    }
    // Gives the name as a string for an argument list; checks on the files themselves use folder /
    // name directly.
    std::string path(std::string_view name) const { return (folder / name).string(); }

    TemporaryFolder folder;
};

TEST_F(CommandLineTest, UsageErrorsExitWithTwoAndOneLine)
{
    // Each row has one mistake, on top of files that exist where the command reads one, so the
    // refusal comes from the usage and not from a missing input. The row with two key counts adds
    // up to 5,000 + 5,001 = 10,001 keys, one past what a tour takes, although neither count is too
    // large by itself.
    const std::vector<std::vector<std::string>> cases = {
        {path("doc.exe"), "extra"},
        {"--no-such-option"},
        {"make", path("doc.txt")},
        {"make", path("doc.txt"), "-o", path("x.exe"), "--encoding", "latin-99"},
        {"make", path("doc.txt"), "-o", path("x.exe"), "--tabs", "many"},
        {"make", path("doc.txt"), "-o", path("x.exe"), "--input", "html"},
        {"make", path("doc.txt"), "-o", path("x.exe"), "--columns", "100"},
        {"make", path("doc.txt"), "-o", path("x.exe"), "--input", "ansi", "--columns", "0"},
        {"text", path("doc.exe"), "--format", "rtf"},
        {"shot", path("doc.exe")},
        {"shot", path("doc.exe"), "--keys", "Esc", "--format", "gif"},
        {"shot", path("doc.exe"), "--keys", "NoSuchKey"},
        // The picture's options draw a picture, and only the sizes the VGA has.
        {"shot", path("doc.exe"), "--keys", "Esc", "--scale", "2"},
        {"shot", path("doc.exe"), "--keys", "Esc", "--format", "png", "--scale", "9"},
        {"shot", path("doc.exe"), "--keys", "Esc", "--format", "png", "--font-width", "10"},
        {"tour", path("doc.exe"), "-o", path("tour.gif")},
        {"tour", path("doc.exe"), "--keys", "Down NoSuchKey", "-o", path("tour.gif")},
        {"tour", path("doc.exe"), "--keys", "Esc", "--delay", "-1", "-o", path("tour.gif")},
        // A frame after each key: more than a reader could watch is refused before any is made.
        {"tour", path("doc.exe"), "--keys", "Down*5000 Up*5001", "-o", path("tour.gif")},
        {"info"},
    };
    for (const auto& arguments : cases) {
        // The last argument labels the row in a failure; several rows share an output name, so
        // look at the message as well.
        SCOPED_TRACE(arguments.back());
        const auto outcome = run(arguments);
        EXPECT_EQ(outcome.status, app::kExitUsage);
        expectOneLine(outcome.err);
    }
    // The tour rows name this output. It must not exist, not even empty, so the options have to be
    // checked before the output is opened.
    EXPECT_FALSE(std::filesystem::exists(folder / "tour.gif"));
    EXPECT_FALSE(std::filesystem::exists(folder / "junk.html"));
    // The full wording is compared, with the count grouped by a comma, for a single key repeated
    // past the limit.
    EXPECT_EQ(run({"tour", path("doc.exe"), "--keys", "Down*10001", "-o", path("tour.gif")}).err,
              "selfview tour: --keys: the script holds 10,001 keys, and a tour takes at most 10,000 (a frame after "
              "each key is more than anyone watches); split it into shorter runs\n");
    // A broken image is refused by html in the very words of the other verbs.
    EXPECT_EQ(run({"html", path("junk.exe")}).err, run({"text", path("junk.exe")}).err);
}

TEST_F(CommandLineTest, EachMistakeGetsOneLineThatSaysWhatToDo)
{
    // A program holds NUL bytes; random bytes without them still hold controls no text has.
    testing::writeFileText(folder / "program.bin", std::string("\x7f"
                                                               "ELF\x02\x01\x01\x00\x00",
                                                               9) +
                                                       "code");
    // The bytes run from 1 to 255 and are never 0, so the NUL check cannot be what refuses this
    // file. As 37 and 255 share no factor, the first 255 bytes take each value once and the
    // remaining 145 start the cycle again.
    std::string noise;
    for (int k = 0; k < 400; ++k)
        noise += static_cast<char>(1 + (k * 37) % 255);
    testing::writeFileText(folder / "noise.bin", noise);
    // The message is compared as a whole, prefix and line end included, so a change of wording in
    // the program has to be made here too.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // Mistakes in the arguments expect the usage status, and files with unsuitable contents the
    // failure status. The offsets follow from the bytes: program.bin has 7Fh, three letters and
    // three small bytes before its first NUL, which puts that at offset 7, counted from 0;
    // noise.bin opens with 1 + 0, so its first control byte is 01h at offset 0.
    const std::vector<Case> cases = {
        // The misspelt option, not the required one it seems to leave out, and the one meant.
        {{"make", path("doc.txt"), "--outptu", path("x.exe")},
         app::kExitUsage,
         "selfview make: --outptu: no such option; did you mean --output? (see selfview make --help)\n"},
        {{"shot", path("doc.exe"), "--key", "Esc"},
         app::kExitUsage,
         "selfview shot: --key: no such option; did you mean --keys? (see selfview shot --help)\n"},
        {{"make"}, app::kExitUsage, "selfview make: TEXT is required; see selfview make --help\n"},
        {{"--bogus"}, app::kExitUsage, "selfview: --bogus: no such option; see selfview --help\n"},
        {{"--verison"},
         app::kExitUsage,
         "selfview: --verison: no such option; did you mean --version? (see selfview --help)\n"},
        {{"-v"}, app::kExitUsage, "selfview: -v: no such option; did you mean --version? (see selfview --help)\n"},
        {{"-V"}, app::kExitUsage, "selfview: -V: no such option; did you mean --version? (see selfview --help)\n"},
        {{"text", "-v", path("doc.exe")},
         app::kExitUsage,
         "selfview text: -v: no such option; for the version, run selfview --version; see selfview text --help\n"},
        // The unknown short option, not the image that then stands as a stray argument.
        {{"text", "-f", "plain", path("doc.exe")},
         app::kExitUsage,
         "selfview text: -f: no such option; did you mean --format? (see selfview text --help)\n"},
        {{"shot", path("doc.exe"), "--keys", "Esc", "--format", "pgn"},
         app::kExitUsage,
         "selfview shot: --format: 'pgn' is none of txt, ansi, html, raw or png; did you mean png? (see selfview shot "
         "--help)\n"},
        {{"make", path("doc.txt"), "-o", path("x.exe"), "--tabs", "four"},
         app::kExitUsage,
         "selfview make: --tabs: 'four' is not a number; give a whole number from 0 to 255; see selfview make "
         "--help\n"},
        {{"make", path("doc.txt"), "-o", path("x.exe"), "--tabs", "300"},
         app::kExitUsage,
         "selfview make: --tabs: 300 is out of range; give a whole number from 0 to 255; see selfview make --help\n"},
        // An option of the command given before it is not missing, only misplaced.
        {{"-o", path("x.exe"), "make", path("doc.txt")},
         app::kExitUsage,
         "selfview make: -o belongs to make and comes after it: selfview make ... -o ...; see selfview make --help\n"},
        {{"-o", path("x.txt"), path("doc.exe")},
         app::kExitUsage,
         "selfview: -o is an option of make, text, shot, tour, html and site, given after the command; see selfview "
         "--help\n"},
        // A misspelt command is a bare word that names no file, before the command's arguments.
        {{"mkae", path("doc.txt"), "-o", path("x.exe")},
         app::kExitUsage,
         "selfview: mkae: no such command; did you mean make? (see selfview --help)\n"},
        {{"help", "mkae"}, app::kExitUsage, "selfview help: mkae: no such command; did you mean make?\n"},
        {{path("doc.exe"), "extra", "more"},
         app::kExitUsage,
         "selfview: The following argument was not expected: extra; see selfview --help\n"},
        // An empty name is no file, and least of all a request for the manual.
        {{""},
         app::kExitUsage,
         "selfview: an empty file name; name an image or a text to view, or run selfview alone for the manual\n"},
        {{"make", path("doc.txt"), "-o", ""},
         app::kExitUsage,
         "selfview: --output: an empty file name; name the file, or - for standard output\n"},
        // A binary file is named as such, with no encoding to try.
        {{"make", path("program.bin"), "-o", path("x.exe")},
         app::kExitFailure,
         "selfview: " + path("program.bin") +
             ": a binary file, not a text (a NUL byte at offset 7); make takes a text\n"},
        {{"make", path("noise.bin"), "-o", path("x.exe")},
         app::kExitFailure,
         "selfview: " + path("noise.bin") +
             ": a binary file, not a text (34 control bytes that no text holds, the first 01h at offset 0); make "
             "takes a text\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        // An exact comparison also shows that nothing else was printed to standard error, such as
        // a second complaint about the same mistake.
        EXPECT_EQ(outcome.err, c.message);
    }
    // Many rows name this file as their output, one of them with -o before the command; no refused
    // run may leave it behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.exe"));
}

TEST_F(CommandLineTest, HelpAndVersionSucceed)
{
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"--help"}, {"make", "--help"}, {"--version"}}) {
        SCOPED_TRACE(arguments.front());
        const auto outcome = run(arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_NE(outcome.out.find("selfview"), std::string::npos);
        // Help that was asked for is a result: it goes to standard output, and standard error
        // stays empty.
        EXPECT_EQ(outcome.err, "");
    }
    // help is a command, and says what --help says.
    EXPECT_EQ(run({"help"}).status, 0);
    // The two spellings are compared with each other and not with a stored text, so the help can
    // be reworded without touching this test.
    EXPECT_EQ(run({"help"}).out, run({"--help"}).out);
    EXPECT_EQ(run({"help", "make"}).out, run({"make", "--help"}).out);
    // help has a help text of its own, reached in both ways like that of the other commands.
    EXPECT_EQ(run({"help", "help"}).out, run({"help", "--help"}).out);
}

// The subcommands the main help lists, by the first word of each line under "Subcommands:".
std::vector<std::string> listedSubcommands(const std::string& help)
{
    std::vector<std::string> names;
    // The 13 skips the heading itself, 12 characters and its line end, so reading starts at the
    // first listed command. The text passed in must contain the heading.
    std::istringstream in(help.substr(help.find("Subcommands:\n") + 13));
    // The blank line after the list ends the loop. A line is expected to start with two spaces:
    // for "  make  ..." the next space is at index 6, so 6 - 2 = 4 characters from index 2 give
    // make. Each line up to the blank one therefore has to begin a command, since a more deeply
    // indented line would give an empty name.
    for (std::string line; std::getline(in, line) && !line.empty();)
        names.push_back(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

// The commands are taken from the main help, so the help of a newly listed one is checked without
// a change here.
TEST_F(CommandLineTest, EveryHelpLineFitsEightyColumns)
{
    const auto mainHelp = run({"--help"}).out;
    const auto subcommands = listedSubcommands(mainHelp);
    // Guards the loop below: if the list could not be read, hardly any help would be checked and
    // the test would pass with little to show for it.
    EXPECT_GE(subcommands.size(), 4u) << mainHelp;
    std::vector<std::vector<std::string>> helps = {{"--help"}};
    for (const auto& name : subcommands)
        helps.push_back({name, "--help"});
    for (const auto& arguments : helps) {
        SCOPED_TRACE(arguments.front());
        const auto outcome = run(arguments);
        // Fatal, because measuring the lines makes no sense when the help was not printed.
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        std::istringstream in(outcome.out);
        for (std::string line; std::getline(in, line);) {
            // Columns are characters, not the bytes of their UTF-8.
            const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
            // Bytes of the form 10xxxxxx were left out of the count, so a two-byte character such
            // as C3 A9 counts once. The count is signed, hence the cast of the limit to a signed
            // type.
            EXPECT_LE(columns, static_cast<long>(app::kHelpColumns)) << line;
        }
    }
}

TEST_F(CommandLineTest, ParsesEachVerbWithItsOptions)
{
    // This goes to the parser and not through run(), so the program's name comes first. The files
    // named here need not exist, as nothing is opened.
    const std::vector<std::string> arguments = {"selfview", "make",       "a.txt", "-o",     "b.exe", "--title",
                                                "HELLO",    "--encoding", "cp437", "--tabs", "4"};
    std::ostringstream out;
    std::ostringstream err;
    const auto parsed = parse(arguments, out, err);
    // Has to be fatal: std::get on the other alternative would throw, and the parser's own message
    // in err would be lost from the report.
    ASSERT_TRUE(std::holds_alternative<app::CommandLine>(parsed)) << err.str();
    const auto& make = std::get<app::CommandLine>(parsed);
    EXPECT_EQ(make.verb, app::Verb::Make);
    EXPECT_EQ(make.source, "a.txt");
    EXPECT_EQ(make.output, "b.exe");
    EXPECT_EQ(make.title, "HELLO");
    EXPECT_EQ(make.encoding, "cp437");
    // The argument is text and the field a number, so this also covers the conversion.
    EXPECT_EQ(make.tabStop, 4);

    // A single word that is no command is taken as the image to view, with no verb written.
    const auto viewed = parse({"selfview", "doc.exe"}, out, err);
    ASSERT_TRUE(std::holds_alternative<app::CommandLine>(viewed));
    EXPECT_EQ(std::get<app::CommandLine>(viewed).verb, app::Verb::View);
    EXPECT_EQ(std::get<app::CommandLine>(viewed).image, "doc.exe");
    // The short way round the parser for one image takes "-" too, and nothing that may be a verb.
    const auto piped = parse({"selfview", "-"}, out, err);
    ASSERT_TRUE(std::holds_alternative<app::CommandLine>(piped));
    EXPECT_EQ(std::get<app::CommandLine>(piped).image, "-");
    // A command without its required arguments gives the int alternative, the exit status, in
    // place of a command line.
    EXPECT_EQ(std::get<int>(parse({"selfview", "make"}, out, err)), app::kExitUsage);
}

// The arguments here are well formed and the trouble lies in the files, so the status is that of a
// failure and not of a usage error.
TEST_F(CommandLineTest, FailuresExitWithOneAndNameTheFile)
{
    testing::writeFileText(folder / "bad.txt", "a line with \xe2\x82\xac in it\n");  // no euro sign in code page 437
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
    };
    // The rows cover input that is missing, input that is broken, output that cannot be opened,
    // and output that is the input. The device files never reach an end, so a reader that waited
    // for one before checking the size would not return.
    const std::vector<Case> cases = {
        {{"text", path("missing.exe")}, "missing.exe"},
        {{"text", path("junk.exe")}, "junk.exe"},
        {{"shot", path("junk.exe"), "--keys", "Esc"}, "junk.exe"},
        {{"info", path("missing.exe")}, "missing.exe"},
        {{"text", path("doc.exe"), "-o", path("no/such/folder/out.txt")}, "out.txt"},
        // Writing over the input would succeed and lose it.
        {{"make", path("doc.txt"), "-o", path("doc.txt")}, "doc.txt: -o names the file being read"},
        {{"text", path("doc.exe"), "-o", path("doc.exe")}, "doc.exe: -o names the file being read"},
        // Input that never ends is refused once it passes what an image or a text can be.
        {{"info", "/dev/zero"},
         "/dev/zero: not a viewable document image: it holds more than 65,344 bytes, more than any image; to view "
         "a text, make images of it: selfview make TEXT -o IMAGE --split"},
        {{"text", "/dev/urandom"}, "/dev/urandom: not a viewable document image"},
        {{"shot", "/dev/zero", "--keys", "Esc"}, "/dev/zero: not a viewable document image"},
        {{"make", "/dev/zero", "-o", path("zero.exe")}, "/dev/zero: the text holds more than 4,194,304 bytes"},
        {{"tour", path("junk.exe"), "--keys", "Down", "-o", path("tour.gif")}, "junk.exe"},
        {{"tour", path("doc.exe"), "--keys", "Down", "-o", path("doc.exe")}, "doc.exe: -o names the file being read"},
        {{"html", path("junk.exe"), "-o", path("junk.html")}, "junk.exe"},
        {{"html", path("doc.exe"), "--static", "-o", path("doc.exe")}, "doc.exe: -o names the file being read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        const auto outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, app::kExitFailure);
        expectOneLine(outcome.err);
        // Only a part is looked for, since the text around it may hold the temporary folder's path
        // or the system's own reason.
        EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    }
    // Characters outside code page 437 are all listed at once, one character a line with its places.
    const auto refused = run({"make", path("bad.txt"), "-o", path("bad.exe")});
    // This message runs over several lines, which is why it is checked here and not in the loop,
    // where one line is demanded.
    EXPECT_EQ(refused.status, app::kExitFailure);
    // Compared up to the line number of the place; the column and whatever follows are left open.
    EXPECT_TRUE(refused.err.starts_with("selfview: " + path("bad.txt") +
                                        ": 1 character has no code page 437 form:\n  '\u20AC' U+20AC, 1 place: at 1:"))
        << refused.err;
    // The character was found before any output was written, so there is no partial image.
    EXPECT_FALSE(std::filesystem::exists(folder / "bad.exe"));
    // The tour and html rows read the broken image first, and their outputs must not have been
    // created by then.
    EXPECT_FALSE(std::filesystem::exists(folder / "tour.gif"));
    EXPECT_FALSE(std::filesystem::exists(folder / "junk.html"));
    EXPECT_EQ(run({"tour", path("doc.exe"), "--keys", "Down*10001", "-o", path("tour.gif")}).err,
              "selfview tour: --keys: the script holds 10,001 keys, and a tour takes at most 10,000 (a frame after "
              "each key is more than anyone watches); split it into shorter runs\n");
    // A broken image is refused by html in the very words of the other verbs.
    EXPECT_EQ(run({"html", path("junk.exe")}).err, run({"text", path("junk.exe")}).err);
    // One row above asked make to write over this very text; its contents must be what SetUp
    // wrote.
    EXPECT_EQ(testing::fileText(folder / "doc.txt"), "~1FTitle line\nsecond ~#1 line\n");
}

// image/ says what is wrong; the command line adds the advice in its own words, by kind.
// A name or a token from the command line reaches the terminal only as text: its control
// characters by their codes, its bytes that are no UTF-8 by their values.
TEST_F(CommandLineTest, MessagesShowControlCharactersOfNamesAndTokensByTheirCodes)
{
    // Two notations are expected. A control character that is valid UTF-8 appears as its code
    // point, ESC as U+001B; a byte that is no UTF-8 appears as its value, 9B as 9Bh. That literal
    // is split because the digits 31 would otherwise be read as part of the hex escape.
    const struct {
        std::vector<std::string> arguments;
        std::string shown;
    } cases[] = {
        {{"text", path("a\x1b[2Jb.exe")}, "aU+001B[2Jb.exe: cannot open"},
        {{"make", path("t\x1b]0;title\x07.txt"), "-o", path("x.exe")}, "tU+001B]0;titleU+0007.txt: cannot open"},
        {{"info", path("c\x9b"
                       "31m.exe")},
         "c9Bh31m.exe: cannot open"},
        {{"html", path("missing\r.exe")}, "missingU+000D.exe: cannot open"},
        {{"shot", path("doc.exe"), "--keys", "Down \x1b[31m"}, "unknown key 'U+001B[31m'"},
        {{"shot", path("doc.exe"), "--keys", "Down", "--format", "\x1b[5m"}, "'U+001B[5m'"},
        {{"--\x1b[2J"}, "--U+001B[2J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const auto outcome = run(c.arguments);
        // The rows mix files that cannot be opened with bad keys, formats and options, which have
        // different statuses, so only success is ruled out.
        EXPECT_NE(outcome.status, 0);
        expectOneLine(outcome.err);
        EXPECT_NE(outcome.err.find(c.shown), std::string::npos) << outcome.err;
        // The final line end is cut off first, as it is a control character itself and would fail
        // the search below.
        const auto body = std::string_view(outcome.err).substr(0, outcome.err.size() - 1);
        // The byte is made unsigned before comparing. Where char is signed, all bytes from 80h up
        // would be negative and so below 20h, and any accented letter in a message would count as
        // a control. 9Bh is in the list because as a single byte it can open a control sequence
        // just as ESC [ does.
        EXPECT_TRUE(std::ranges::none_of(body, [](char byte) {
            const auto value = static_cast<unsigned char>(byte);
            return value < 0x20 || value == 0x7F || value == 0x9B;
        })) << outcome.err;
    }
}

TEST_F(CommandLineTest, EachKindOfErrorGetsItsAdviceAndStatus)
{
    // An empty file is a kind of its own: it gets the advice for making an image, unlike the text
    // and the broken image in the next rows.
    testing::writeFileText(folder / "empty.exe", "");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // The expected pieces are the ends or the telling parts of longer messages. Places in a title
    // count characters from 1: in "Prix 5€" the euro sign is the 7th, and in "caf" followed by E9h
    // the odd byte is the 4th. A title problem has the usage status, although the same character
    // inside a text file is a failure.
    const std::vector<Case> cases = {
        {{"text", path("empty.exe")}, app::kExitFailure, "; make an image with selfview make TEXT -o IMAGE\n"},
        {{"text", path("doc.txt")},
         app::kExitFailure,
         "; to view a text, selfview TEXT; to make an image of it, selfview make TEXT -o IMAGE\n"},
        {{"shot", path("junk.exe"), "--keys", "Esc"},
         app::kExitFailure,
         "; selfview info lists every problem; make the image again with selfview make\n"},
        {{"make", path("doc.txt"), "-o", path("x.exe"), "--title", std::string(60, 'T')},
         app::kExitUsage,
         "selfview: --title: the title phrase has 60 characters"},
        {{"make", path("doc.txt"), "-o", path("x.exe"), "--title", "Prix 5\u20AC"},
         app::kExitUsage,
         "selfview: --title: '\u20AC' U+20AC at character 7 has no code page 437 form; replace it, or add "
         "--substitute\n"},
        {{"make", path("doc.txt"), "-o", path("x.exe"), "--title", "caf\xE9"},
         app::kExitUsage,
         "selfview: --title: byte E9h at character 4 is not UTF-8\n"},
        // A C1 control is named, never shown: a terminal would act on it.
        {{"make", path("doc.txt"), "-o", path("x.exe"), "--title", "A\u009B"},
         app::kExitUsage,
         "selfview: --title: U+009B at character 2 has no code page 437 form; replace it, or add --substitute\n"},
    };
    for (const auto& c : cases) {
        // The label is the input file, which the title rows have in common; the expected message
        // in the failure tells those apart.
        SCOPED_TRACE(c.arguments[1]);
        const auto outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        expectOneLine(outcome.err);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
}

TEST_F(CommandLineTest, WithoutAnImageTheBuiltInManualIsViewed)
{
    std::ostringstream err;
    // Neither an image nor a manual is given, so there is nothing to fall back on and an error
    // must come back.
    const auto none = app::loadImageToView(app::CommandLine{}, {}, err);
    ASSERT_FALSE(none.ok());
    EXPECT_NE(none.error().message.find("no manual"), std::string::npos);

    const auto manualBytes = testing::fileText(folder / "doc.exe");
    // The fixture's image stands in for the manual, copied into unsigned bytes because that is the
    // form the loader takes.
    const std::vector<std::uint8_t> manual(manualBytes.begin(), manualBytes.end());
    const auto viewed = app::loadImageToView(app::CommandLine{}, manual, err);
    ASSERT_TRUE(viewed.ok()) << viewed.error().message;
    // The size ties the result to the bytes passed in, as no file was named that it could have
    // come from.
    EXPECT_EQ(viewed->fileSizeBytes, manual.size());

    // A misspelt command reads as a missing file; the message says what the commands are.
    app::CommandLine misspelt;
    misspelt.image = "mkae";
    // A manual is at hand, yet a name that cannot be opened must give an error and not quietly
    // show the manual.
    const auto missing = app::loadImageToView(misspelt, manual, err);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("mkae: cannot open"), std::string::npos) << missing.error().message;
    // The name is close to a command, so that one command is offered at the very end of the
    // message.
    EXPECT_TRUE(missing.error().message.ends_with("; did you mean make?")) << missing.error().message;
    // This word resembles no command, and the message lists all of them instead of guessing.
    misspelt.image = "frobnicate";
    EXPECT_NE(app::loadImageToView(misspelt, manual, err)
                  .error()
                  .message.find("; the commands are make, text, info, shot, tour, html, site and help"),
              std::string::npos);
}

// A file that is no image, viewed, is made into one in memory as make would make it; its title
// row names the file. Nothing is written.
TEST_F(CommandLineTest, TheViewerMakesATextIntoAnImageInMemory)
{
    // Each row is a file as it lies on disk, the input kind as the user would name it, and the
    // plain text of the resulting image. In tabs.txt the b moves to column 9, one letter and seven
    // spaces before it. The tildes in README.md stay because none of them forms a colour escape at
    // the start of a line, while ~1F in coloured.txt does and vanishes unless plain is asked for.
    const struct {
        std::string name;
        std::string bytes;
        std::string input;
        std::string plainText;  // as the viewer shows it
    } cases[] = {
        {"README.md", "# Notes\nversion 1.2-3~deb12u1 ~~\n", "", "# Notes\nversion 1.2-3~deb12u1 ~~\n"},
        {"tabs.txt", "a\tb\n", "", "a       b\n"},
        // A text that uses the markup is read as markup; --input says otherwise.
        {"coloured.txt", "~1Fblue\n", "", "blue\n"},
        {"coloured.txt", "~1Fblue\n", "plain", "~1Fblue\n"},
        // Not UTF-8: read in the encoding it most likely has. Outside the code page: near forms.
        {"latin1.txt",
         "caf\xE9 cr\xE8me br\xFBl\xE9"
         "e, cr\xE8me caramel, p\xE2t\xE9 et g\xE2teau\n",
         "", "caf\u00e9 cr\u00e8me br\u00fbl\u00e9e, cr\u00e8me caramel, p\u00e2t\u00e9 et g\u00e2teau\n"},
        {"quotes.txt", "\u201cquoted\u201d\n", "", "\"quoted\"\n"},
        {"empty.txt", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.input);
        testing::writeFileText(folder / c.name, c.bytes);
        app::CommandLine commandLine;
        commandLine.image = path(c.name);
        // Turns the row's name for an input kind into the value that the parser would have stored.
        commandLine.input = app::valueNamed(app::kInputKinds, c.input);
        std::ostringstream err;
        // Counted after the row's own file is written, so that the count can only change through
        // the loading.
        const auto before = std::distance(std::filesystem::directory_iterator(folder.path()), {});
        const auto image = app::loadImageToView(commandLine, {}, err);
        ASSERT_TRUE(image.ok()) << image.error().message;
        EXPECT_EQ(extractText(*image->segment, TextFormat::Plain), c.plainText);
        // The title row is read straight from the image's segment, 80 bytes from its offset, one
        // for each column; it is not part of the extracted text checked above.
        std::string titleRow(80, ' ');
        for (std::size_t column = 0; column < titleRow.size(); ++column)
            titleRow[column] =
                static_cast<char>(image->segment->byte(static_cast<std::uint16_t>(layout::kTitleRow + column)));
        // Searched for anywhere in the row, so the place of the phrase is not fixed here.
        EXPECT_NE(titleRow.find(c.name), std::string::npos) << titleRow;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), before);
    }

    // Neither an image nor a text: one line. An image is still an image, a broken one too.
    testing::writeFileText(folder / "program.bin", std::string("\x7f"
                                                               "ELF\x02\x01\x01\x00\x00",
                                                               9) +
                                                       "code");
    struct Refused {
        std::string name;
        std::string message;
    };
    // The two files take different ways: one is neither kind and is told so, while the other
    // begins like an image and is reported as a broken one instead of being shown as text.
    for (const auto& [name, message] :
         {Refused{"program.bin", ": a binary file, neither a document image nor a text (a NUL byte at offset 7)"},
          Refused{"junk.exe", ": not a viewable document image"}}) {
        app::CommandLine commandLine;
        commandLine.image = path(name);
        std::ostringstream err;
        const auto refused = app::loadImageToView(commandLine, {}, err);
        ASSERT_FALSE(refused.ok());
        // The path comes first in the error itself, before any prefix or advice is added.
        EXPECT_TRUE(refused.error().message.starts_with(path(name) + message)) << refused.error().message;
        // Puts the message together with its advice, a prefix and a line end, to show that the
        // whole still fits the one-line form.
        expectOneLine("selfview: " + app::messageFor(refused.error()) + "\n");
    }
    app::CommandLine image;
    image.image = path("doc.exe");
    std::ostringstream err;
    // A real image must go on being read as it is, not wrapped into a new one as text; the two
    // lines without markup show that.
    const auto viewed = app::loadImageToView(image, {}, err);
    ASSERT_TRUE(viewed.ok());
    EXPECT_EQ(extractText(*viewed->segment, TextFormat::Plain), "Title line\nsecond  line\n");
}

TEST_F(CommandLineTest, InfoExitsWithOneAndSaysWhyWhenTheImageCannotBeViewed)
{
    EXPECT_EQ(run({"info", path("doc.exe")}).status, 0);
    EXPECT_EQ(run({"info", path("doc.exe")}).err, "");
    // info prints what it can about a file, but its status still has to tell a script that the
    // image cannot be viewed.
    const auto junk = run({"info", path("junk.exe")});
    EXPECT_EQ(junk.status, app::kExitFailure);
    expectOneLine(junk.err);
    EXPECT_NE(junk.err.find(path("junk.exe") + ": not a viewable document image: "), std::string::npos) << junk.err;
}

TEST_F(CommandLineTest, TextGivesTheStoredBytesOrTheSourceAndShotWritesTheScreen)
{
    ASSERT_EQ(run({"text", path("doc.exe"), "-o", path("stored.txt")}).status, 0);
    // The bytes as the image keeps them: markup in place, CR LF line ends, and a closing 1Ah.
    EXPECT_EQ(testing::fileText(folder / "stored.txt"), "~1FTitle line\r\nsecond ~#1 line\r\n\x1a");
    ASSERT_EQ(run({"text", path("doc.exe"), "--format", "source", "-o", path("back.txt")}).status, 0);
    // The source form undoes the storing, with LF line ends and no 1Ah, and so equals the text
    // that SetUp wrote.
    EXPECT_EQ(testing::fileText(folder / "back.txt"), "~1FTitle line\nsecond ~#1 line\n");
    ASSERT_EQ(run({"text", path("doc.exe"), "--format", "plain", "-o", path("plain.txt")}).status, 0);
    // The plain form drops the colour escape and the bookmark; the spaces on both sides of the
    // bookmark remain, hence two in a row.
    EXPECT_EQ(testing::fileText(folder / "plain.txt"), "Title line\nsecond  line\n");

    ASSERT_EQ(run({"shot", path("doc.exe"), "--keys", "F1", "--format", "raw", "-o", path("screen.raw")}).status, 0);
    EXPECT_EQ(testing::fileText(folder / "screen.raw").size(), 4000u);
    ASSERT_EQ(run({"shot", path("doc.exe"), "--keys", "F1", "-o", path("screen.txt")}).status, 0);
    const auto text = testing::fileText(folder / "screen.txt");
    // One line end for each of the 25 screen rows, blank rows included.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_NE(text.find("\n line\n"), std::string::npos);  // the view starts at the hidden bookmark
    // F1 goes to bookmark 1. It stands in the second line behind "second ", which is 7 characters,
    // so the position is row 2, column 8.
    EXPECT_NE(text.find("Row=0002,Col=008\n"), std::string::npos);
}

TEST_F(CommandLineTest, ShotNeverWritesOverTheImageItShows)
{
    const std::string image = testing::fileText(folder / "doc.exe");
    // The script types the image's own path as the target after T, just as the print test further
    // down types LPT1.
    const std::string keys = "T \"" + path("doc.exe") + "\" Enter";
    // The run still succeeds and writes its screen; the refusal concerns the print inside the
    // session, not the command.
    ASSERT_EQ(run({"shot", path("doc.exe"), "--keys", keys, "-o", path("screen.txt")}).status, 0);
    // All bytes are compared with the copy taken before the run, so an append would be noticed as
    // well as an overwrite.
    EXPECT_EQ(testing::fileText(folder / "doc.exe"), image);
}

TEST_F(CommandLineTest, ShotDrawsThePictureAndTourAnimatesTheScript)
{
    // The decoders take unsigned bytes, while fileText returns a string.
    auto bytesOf = [this](std::string_view name) {
        const auto text = testing::fileText(folder / name);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    // Used by both commands, so that the tour's last frame and the single picture show the same
    // keys at the same size and can be compared.
    const std::vector<std::string> picture = {"--keys", "Down f \"se\"", "--font-width", "8", "--scale", "2"};
    std::vector<std::string> shot = {"shot", path("doc.exe"), "--format", "png", "-o", path("screen.png")};
    shot.insert(shot.end(), picture.begin(), picture.end());
    ASSERT_EQ(run(shot).status, 0);
    const auto png = testing::decodePng(bytesOf("screen.png"));
    ASSERT_TRUE(png) << png.error().message;
    // 80 columns of 8 dots are 640, doubled by the scale to 1,280; the height of 400 is doubled in
    // the same way to 800.
    EXPECT_EQ(png->picture.width, 2 * 640);
    EXPECT_EQ(png->picture.height, 2 * 400);

    std::vector<std::string> tour = {"tour", path("doc.exe"), "--delay", "250",           "--end-delay",
                                     "1000", "--loop",        "-o",      path("tour.gif")};
    tour.insert(tour.end(), picture.begin(), picture.end());
    ASSERT_EQ(run(tour).status, 0);
    const auto gif = testing::decodeGif(bytesOf("tour.gif"));
    ASSERT_TRUE(gif) << gif.error().message;
    EXPECT_TRUE(gif->loops);
    // The first screen, then Down, f, s and e.
    ASSERT_EQ(gif->frames.size(), 5u);
    // The options are in milliseconds and GIF counts hundredths of a second: 250 becomes 25 here,
    // and the 1,000 of the end delay becomes 100 on the last frame alone.
    EXPECT_EQ(gif->frames.front().delayHundredths, 25);
    EXPECT_EQ(gif->frames.back().delayHundredths, 100);
    // The picture from shot shows the screen after the last key, which is also what the tour ends
    // on. Comparing inside EXPECT_TRUE keeps the pixels out of a failure's report.
    EXPECT_TRUE(gif->frames.back().shown == png->picture);
}

// The screen keeps DOS's words for a failed print; standard error says what happened.
TEST_F(CommandLineTest, ShotSaysWhatBecameOfAFailedPrint)
{
    ::setenv("SELFVIEW_LPT1", "false", 1);
    // The variable names the command that receives the print, and false exits with status 1
    // whatever it is given. It is set for this run only and removed before the checks, so a
    // failing check cannot leave it to other tests.
    const Outcome shot = run({"shot", path("doc.exe"), "--keys", "T \"LPT1\" Enter", "-o", path("screen.txt")});
    ::unsetenv("SELFVIEW_LPT1");
    // The failed print does not fail the command, because the screen that was asked for has been
    // written.
    EXPECT_EQ(shot.status, 0);
    EXPECT_EQ(shot.err, "selfview: LPT1: the print command 'false' ended with exit status 1\n");
}

TEST_F(CommandLineTest, TheTitleRowHoldsTheGivenPhraseEvenAnEmptyOne)
{
    // The title arguments are added to the command as they stand, so an empty list means no
    // --title and gets the default phrase, while --title with an empty value leaves that part of
    // the row blank. With --substitute the Ø becomes O and the curly quote a straight one; É
    // exists in code page 437 and is kept without it.
    const struct {
        std::vector<std::string> title;
        std::string firstRow;
    } cases[] = {
        {{}, "    SELFVIEW DOCUMENT                         USE ARROW KEYS TO SCROLL TEXT\n"},
        {{"--title", "NOTES"}, "    NOTES                                     USE ARROW KEYS TO SCROLL TEXT\n"},
        {{"--title", ""}, "                                              USE ARROW KEYS TO SCROLL TEXT\n"},
        {{"--title", "\u00D8rsted\u2019s", "--substitute"},
         "    Orsted's                                  USE ARROW KEYS TO SCROLL TEXT\n"},
        {{"--title", "R\u00C9SUM\u00C9"},
         "    R\u00C9SUM\u00C9                                    USE ARROW KEYS TO SCROLL TEXT\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstRow);
        std::vector<std::string> arguments = {"make", path("doc.txt"), "-o", path("titled.exe")};
        arguments.insert(arguments.end(), c.title.begin(), c.title.end());
        ASSERT_EQ(run(arguments).status, 0);
        // Making the image shows nothing by itself; the title is read from the screen that the
        // viewer draws.
        ASSERT_EQ(run({"shot", path("titled.exe"), "--keys", "Esc", "-o", path("titled.txt")}).status, 0);
        const auto screen = testing::fileText(folder / "titled.txt");
        // Takes the first row with its line end. If the screen had no line end, the length would
        // wrap round to 0 and the comparison would fail.
        EXPECT_EQ(screen.substr(0, screen.find('\n') + 1), c.firstRow);
    }
}

TEST_F(CommandLineTest, AnAnsiArtFileTitlesItsImageUnlessTheTitleIsGiven)
{
    // 128 bytes: "SAUCE00", a 35-byte title, and the rest of the record left blank.
    const std::string record = "SAUCE00" + std::string("MY ART") + std::string(29, ' ') + std::string(86, '\0');
    // The record follows the 1Ah that ends the text. Its parts add up as 7 + 6 + 29 + 86 = 128,
    // where 6 + 29 is the 35-byte title field padded with spaces.
    testing::writeFileText(folder / "art.ans", "\x1b[1;33m\xDB\xDB\r\n\x1A" + record);
    // The record's title is used when no --title is given, and gives way when one is.
    const struct {
        std::vector<std::string> title;
        std::string firstRow;
    } cases[] = {
        {{}, "    MY ART                                    USE ARROW KEYS TO SCROLL TEXT\n"},
        {{"--title", "NOTES"}, "    NOTES                                     USE ARROW KEYS TO SCROLL TEXT\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstRow);
        // The two DBh bytes are code page 437 blocks and no valid UTF-8, so the encoding is named.
        std::vector<std::string> arguments = {"make",       path("art.ans"), "--input", "ansi",
                                              "--encoding", "cp437",         "-o",      path("art.exe")};
        arguments.insert(arguments.end(), c.title.begin(), c.title.end());
        ASSERT_EQ(run(arguments).status, 0);
        ASSERT_EQ(run({"shot", path("art.exe"), "--keys", "Esc", "-o", path("art.txt")}).status, 0);
        const auto screen = testing::fileText(folder / "art.txt");
        EXPECT_EQ(screen.substr(0, screen.find('\n') + 1), c.firstRow);
    }
    ASSERT_EQ(run({"text", path("art.exe"), "-o", path("art.stored")}).status, 0);
    // The record is not part of the stored text. Bold yellow, 1;33, has become colour 0E around
    // the two blocks, and the row goes back to 07 before its line end.
    EXPECT_EQ(testing::fileText(folder / "art.stored"), "~07~0E\xDB\xDB~07\r\n\x1A");
}

TEST_F(CommandLineTest, SplitWritesNumberedImagesBesideTheNamedOne)
{
    // Numbering the lines makes each one different, so a lost, doubled or misplaced line would
    // show when the parts are joined again.
    std::string big;
    for (int line = 0; line < 4000; ++line)
        big += "line " + std::to_string(line) + " of a text too large for one image\n";
    testing::writeFileText(folder / "big.txt", big);

    const auto refused = run({"make", path("big.txt"), "-o", path("big.exe")});
    EXPECT_EQ(refused.status, app::kExitFailure);
    expectOneLine(refused.err);
    // The refusal has to give the figures that --split would work with; the run further down does
    // produce the 4 images promised here.
    EXPECT_NE(refused.err.find("the first 1,342 lines fit, and 4 images hold it all; --split makes them"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "big.exe"));

    // Several images cannot share one stream, and there is no file name to put a number in, so
    // this fails even with --split.
    const auto toStandardOutput = run({"make", path("big.txt"), "-o", "-", "--split"});
    EXPECT_EQ(toStandardOutput.status, app::kExitFailure);
    expectOneLine(toStandardOutput.err);

    const auto split = run({"make", path("big.txt"), "-o", path("big.exe"), "--split"});
    EXPECT_EQ(split.status, 0) << split.err;
    // Two notes are expected, in this order: how the text was read, then how it was split. The
    // part number goes before the extension, big-1.exe for big.exe.
    EXPECT_EQ(split.err, "selfview: " + path("big.txt") +
                             ": read as plain text: no line starts with a ~hh colour escape and it holds no ~#d "
                             "bookmark; --input markup reads its tildes as markup\nselfview: " +
                             path("big.txt") + ": split into 4 images, " + path("big-1.exe") + " to " +
                             path("big-4.exe") + "\n");
    // The parts are extracted in their order and joined with nothing between them, so the cuts
    // must fall between lines without adding or losing a line end.
    std::string joined;
    for (const char* part : {"big-1.exe", "big-2.exe", "big-3.exe", "big-4.exe"}) {
        ASSERT_EQ(run({"text", path(part), "--format", "plain", "-o", path("part.txt")}).status, 0);
        joined += testing::fileText(folder / "part.txt");
    }
    EXPECT_TRUE(joined == big) << "the parts do not hold the text";
    // With --split the name given is only a pattern for the parts and is not written itself.
    EXPECT_FALSE(std::filesystem::exists(folder / "big.exe"));
}

// A split writes all its parts or none, checks every part's name before it writes any, and tells
// of the parts an earlier, longer split left behind without touching them.
TEST_F(CommandLineTest, SplitWritesAllPartsOrNone)
{
    std::string big;
    for (int line = 0; line < 4000; ++line)
        big += "line " + std::to_string(line) + " of a text too large for one image\n";
    // The first two rows must fail with nothing written, the last two succeed with a warning. In
    // the first, the input bears the name of the second part, so big-1.exe survives only if all
    // names are checked before the first part is written.
    const struct {
        const char* what;
        std::string source;                 // the text's name
        std::vector<const char*> folders;   // made before the split, where a part would go
        std::vector<const char*> oldParts;  // parts of an earlier split, holding "old"
        std::string told;                   // in what the split says
        bool written;
    } cases[] = {
        {"a part named like the input",
         "big-2.exe",
         {},
         {"big-1.exe"},
         "big-2.exe: -o names the file being read",
         false},
        {"a part that cannot be written",
         "big.txt",
         {"big-3.exe"},
         {"big-1.exe", "big-2.exe"},
         "big-3.exe: cannot write: ",
         false},
        {"parts of a longer split beside it",
         "big.txt",
         {},
         {"big-5.exe", "big-6.exe", "big-7.exe"},
         "warning: " + path("big-5.exe") + " to " + path("big-7.exe") +
             " are left from an earlier split and are not part of this one; delete them if they are not wanted",
         true},
        {"one part of a longer split beside it",
         "big.txt",
         {},
         {"big-5.exe"},
         "warning: " + path("big-5.exe") + " is left from an earlier split",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the folder of the fixture's files and of the previous row's, because the entries
        // are counted at the end.
        for (const auto& entry : folder.entries())
            std::filesystem::remove_all(folder / entry);
        testing::writeFileText(folder / c.source, big);
        // A folder with a part's name cannot be opened as a file, which makes that write fail
        // whoever runs the test. It is the third part, so two parts come before the failure.
        for (const char* name : c.folders)
            std::filesystem::create_directory(folder / name);
        for (const char* name : c.oldParts)
            testing::writeFileText(folder / name, "old");

        const auto split = run({"make", path(c.source), "-o", path("big.exe"), "--split"});
        EXPECT_EQ(split.status, c.written ? 0 : app::kExitFailure);
        EXPECT_NE(split.err.find(c.told), std::string::npos) << split.err;
        // The old parts are as they were unless this split wrote them; nothing half-written stays.
        for (const char* name : c.oldParts) {
            // A successful split writes parts 1 to 4, so only old parts with names below big-5.exe
            // could be replaced. Comparing names as strings works while the numbers have one
            // digit.
            const bool replaced = c.written && std::string(name) < "big-5.exe";
            EXPECT_EQ(testing::fileText(folder / name) == "old", !replaced) << name;
        }
        // The text, the folders, the old parts and, on success, the 4 new ones: 1 + 0 + 3 + 4 = 8
        // in the third row and 1 + 1 + 2 = 4 in the second. A temporary file left over would make
        // it one more. The sum relies on successful rows listing no old part that is written
        // again.
        std::size_t expected = 1 + c.folders.size() + c.oldParts.size() + (c.written ? 4 : 0);
        EXPECT_EQ(folder.entries().size(), expected);
    }
}

TEST_F(CommandLineTest, PlainTextKeepsItsTildesAndAnsiTextComesBackOut)
{
    // A tilde in the middle of a word must come back unchanged when the text is declared plain,
    // both on the way in and on the way out.
    testing::writeFileText(folder / "readme.txt", "version 5.2~beta\n");
    ASSERT_EQ(run({"make", path("readme.txt"), "--input", "plain", "-o", path("readme.exe")}).status, 0);
    ASSERT_EQ(run({"text", path("readme.exe"), "--format", "plain", "-o", path("readme.out")}).status, 0);
    EXPECT_EQ(testing::fileText(folder / "readme.out"), "version 5.2~beta\n");

    ASSERT_EQ(run({"text", path("doc.exe"), "--format", "ansi", "-o", path("doc.ans")}).status, 0);
    // The window is blanked in the starting colour, blue: each row shows it to the 80th column.
    // The window colour and the bookmark travel as strings of our own, the title and width in a
    // SAUCE record.
    const std::string ansi = testing::fileText(folder / "doc.ans");
    // Compared up to the 1Ah, where the record starts. Each row is filled to 80 columns: Title
    // line is 10 characters and 70 spaces; the second row has 7 characters, the bookmark, which
    // takes no column, 5 more and 68 spaces. Colour 1F is written as 97 on 44, bright white on
    // blue.
    EXPECT_EQ(ansi.substr(0, ansi.find('\x1A')),
              "\x1b]8;selfview-window=1F;\x1b\\\x1b[0;97;44mTitle line" + std::string(70, ' ') +
                  "\x1b[0m\n\x1b[0;97;44msecond \x1b]8;selfview-bookmark=1;\x1b\\ line" + std::string(68, ' ') +
                  "\x1b[0m\n");
    // 7 characters of SAUCE00 and 18 of the title with one space of its padding make the 25
    // compared.
    EXPECT_EQ(ansi.substr(ansi.find('\x1A') + 1, 25), "SAUCE00SELFVIEW DOCUMENT ");
    ASSERT_EQ(run({"make", path("doc.ans"), "--input", "ansi", "-o", path("back.exe")}).status, 0);
    ASSERT_EQ(run({"text", path("back.exe"), "--format", "ansi", "-o", path("back.ans")}).status, 0);
    // A full round trip, from image to ANSI text to image and back, must give the same bytes. That
    // covers the window colour, the bookmark and the title together, since all three travel in the
    // text.
    EXPECT_EQ(testing::fileText(folder / "back.ans"), ansi);
}

}  // namespace
}  // namespace selfview
