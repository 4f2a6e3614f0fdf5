// The bounded reading of terminal text before the emulator: inputs that crashed or hung the
// emulator are played safely, and what the reader passes, rewrites and drops.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "convert/ansi_pre_reader.h"
#include "convert/ansi_screen.h"
#include "convert/own_strings.h"

namespace selfview::convert {
namespace {

using namespace std::string_literals;

// What the reader hands on, the events written in angle brackets among the played bytes.
class Recorder : public PreReaderSink {
public:
    // Played bytes and events go into the same string, so a test checks their order as well as
    // their content: two saves and a restore in a row read <save><save><restore>.
    void play(std::string_view bytes) override { out += bytes; }
    void saveCursor() override { out += "<save>"; }
    void restoreCursor() override { out += "<restore>"; }
    void bookmark(int digit) override { out += "<bookmark " + std::to_string(digit) + ">"; }
    // The attribute is written in decimal, so the window colour 0x1F shows as <window 31>.
    void windowColour(std::uint8_t attribute) override { out += "<window " + std::to_string(attribute) + ">"; }
    std::string out;
};

// Serves both as the result of a run and as the expected half of a table row, which lets the two
// be compared field by field.
struct Read {
    std::string played;
    std::string dropped;  // "name xN; ..."
};

// The whole text goes to the reader in one call, and the report is read only afterwards, when the
// counts are complete.
Read preRead(std::string_view text, int columns = 80)
{
    Recorder recorder;
    AnsiPreReader reader(columns, recorder);
    reader.read(text);
    Read read{recorder.out, ""};
    // Entries are joined in the order the report holds them, so an expected string has to name
    // what was dropped in order of first appearance, with repeats added to the count: two bad
    // colours give one entry ending in x2.
    for (const auto& [name, count] : reader.report().dropped)
        read.dropped += (read.dropped.empty() ? "" : "; ") + name + " x" + std::to_string(count);
    return read;
}

// Texts that reach past a bound of the emulator (libvterm 0.1.4, Debian's). `emulatorAlone` says
// what the emulator does when given the text as it stands, as make gave it before the pre-reader:
// make --input ansi ended with SIGSEGV on the first and hung at full CPU on the repeat. Each is
// played in a child process with a time limit, so that a crash or a hang fails the case instead of
// the suite, and must come out as the rows a terminal shows.
TEST(AnsiPreReader, HostileTextIsPlayedWithoutCrashOrHang)
{
    struct Case {
        const char* what;
        const char* emulatorAlone;
        std::string text;
        int columns;
        // The image's markup after the emulator has played the text, not the reader's own output;
        // a crash that is avoided but leaves wrong rows still fails.
        std::string markup;
    };
    // The expected rows follow from the reader's bounds. At 10 columns the huge repeat is cut to
    // one row's worth, so one a and 10 more make a full row and a single a below it. At 5 columns
    // the oversized position stops at the last row and column, four spaces and then x, and the
    // oversized move to the right leaves y in column 5 of the first row. Of eight marks on the e,
    // four stay.
    const Case cases[] = {
        {"17 parameters", "SIGSEGV", "\x1b[;;;;;;;;;;;;;;;;mx\n", 80, "x\n"},
        {"40 numbered parameters", "SIGSEGV",
         "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;25;26;27;28;29;30;31;32;33;34;35;36;37;"
         "38;39;40mx\n",
         80, "x\n"},
        {"17 sub-parameters", "writes past its array", "\x1b[38:2:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17mx\n", 80,
         "x\n"},
        {"repeat with nothing before it", "hangs", "\x1b[b\n", 80, "\n"},
        {"repeat after a lone combining mark", "hangs", "\xcc\x81\x1b[5b\n", 80, "\n"},
        {"repeat after C1 controls", "hangs", "\xc2\x85\xc2\x85\x1b[3b\n", 80, "\n"},
        {"repeat of the largest count", "bounded", "a\x1b[2147483647b\n", 10, "aaaaaaaaaa\na\n"},
        {"numbers past a long's range", "overflows a long",
         "\x1b[99999999999999999999999999;99999999999999999999Hx\x1b[H\x1b[99999999999999Cy\n", 5,
         "    y\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n    x\n"},
        {"a wide character on a one-column canvas", "SIGSEGV",
         "\xe4\xb8\xad"
         "a\n",
         1, "a\n"},
        {"a mark past the cell's room", "bounded",
         "e\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85\xcc\x86\xcc\x87\xcc\x88\n", 80,
         "e\xcc\x81\xcc\x82\xcc\x83\xcc\x84\n"},
        {"a string that never ends", "bounded", "x\x1b]0;" + std::string(100000, 't'), 80, "x\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (the emulator alone: " + c.emulatorAlone + ")");
        // The statement runs in the child. After ten seconds the alarm's signal ends it, and death
        // by a signal is not an exit with code 0, so a hang and a crash both fail here. The child
        // reports its comparison through the exit code alone, because an expectation failing
        // inside it would not reach the parent; _Exit leaves without running the exit handlers
        // copied from the parent.
        EXPECT_EXIT(
            {
                alarm(10);
                AnsiOptions options;
                options.columns = c.columns;
                const auto rendered = renderAnsi(c.text, options);
                std::_Exit(rendered.ok() && rendered->markup == c.markup ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(AnsiPreReader, PassesItsOwnGrammarRewritesAndDropsByName)
{
    struct Case {
        const char* what;
        std::string text;
        Read read;
        // Comes last with a default, so that rows which do not depend on the width can leave it
        // out.
        int columns = 80;
    };
    // In the repeat row at width 10, ab with 3 and then 1 more gives a and five b; a count of 0
    // acts as 1, and 99 is cut to 10, so c appears 11 times. An LF gains a CR even where one
    // stands before it, hence CR CR LF. Literals are split where a hex digit follows a hex escape,
    // since the digit would otherwise join the escape. Texts holding a NUL need the s suffix or an
    // explicit length, or they would end at it.
    const Case cases[] = {
        {"LF as CR LF; CR LF too", "a\nb\r\n", {"a\r\nb\r\r\n", ""}},
        {"SGR written anew", "\x1b[01;031m\x1b[m\x1b[;1m", {"\x1b[1;31m\x1b[m\x1b[;1m", ""}},
        {"colon colours as semicolon ones",
         "\x1b[38:2::1:2:3m\x1b[48:2:4:5:6m\x1b[38:5:214m",
         {"\x1b[38;2;1;2;3m\x1b[48;2;4;5;6m\x1b[38;5;214m", ""}},
        {"underline styles and colours left out",
         "\x1b[1;4:3;58;5;9m\x1b[4:3m",
         {"\x1b[1m", "CSI m (underline style) x1"}},
        {"a colour out of range", "\x1b[38;5;256m\x1b[38;2;1;2m", {"", "CSI m (colour out of range) x2"}},
        {"numbers bounded", "\x1b[99999C\x1b[007;2H", {"\x1b[9999C\x1b[7;2H", ""}},
        {"CSI s and u save and restore the cursor",
         "\x1b[s\x1b[1;40s\x1b[u\x1b[2u",
         {"<save><save><restore>", "CSI u (restore cursor with parameters) x1"}},
        {"a repeat as the characters, at most a row",
         "ab\x1b[3b\x1b[b\x1b[31m\x1b[0bc\x1b[99b",
         {"abbbbb\x1b[31mb" + std::string(11, 'c'), ""},
         10},
        {"a repeat needs a character on the row",
         "a\n\x1b[2b\x1b[1;1Ha\x1b[H\x1b[b",
         {"a\r\n\x1b[1;1Ha\x1b[H", "CSI b (repeat with nothing before it) x2"}},
        {"a repeat keeps the marks",
         "e\xcc\x81\x1b[2b",
         {"e\xcc\x81"
          "e\xcc\x81"
          "e\xcc\x81",
          ""}},
        {"more than 16 parameters",
         "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17m",
         {"\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16m", "CSI with more than 16 parameters x1"}},
        {"modes one at a time",
         "\x1b[?7;1000;25l\x1b[4h\x1b[?1049h\x1b[20h",
         {"\x1b[?7l\x1b[4h",
          "CSI ?1000l (mouse mode) x1; CSI ?25l (cursor visibility) x1; CSI ?1049h (alternate screen) x1; CSI 20h "
          "(terminal mode) x1"}},
        {"queries and window operations",
         "\x1b[6n\x1b[c\x1b[>c\x1b[8;25;80t\x1b[2 q",
         {"", "CSI n (status report) x1; CSI c (device attributes) x1; CSI >c (device attributes) x1; CSI t (window "
              "operation) x1; CSI  q (cursor shape) x1"}},
        {"malformed CSI", "\x1b[1?2m\x1b[??1hx\x1b[1 2m", {"x", "CSI that is malformed x3"}},
        {"controls inside a CSI act; CAN cancels it", "\x1b[3\r1m\x1b[31\x18x", {"\r\x1b[31mx", "CSI cut short x1"}},
        {"ESC inside a CSI starts anew", "\x1b[31\x1b[32mx", {"\x1b[32mx", "CSI cut short x1"}},
        {"escapes: the played and the rest",
         "\x1b"
         "7\x1b"
         "8\x1b#8\x1b=\x1b"
         "c",
         {"\x1b"
          "7\x1b"
          "8",
          "ESC #8 x1; ESC = x1; ESC c x1"}},
        {"the line-drawing set drawn by the reader",
         "\x1b(0lqk|\x1b(Bq\x1b)0\x0ex\x0fx",
         {"\u250C\u2500\u2510?q\u2502x", ""}},
        {"strings dropped by kind, their bodies unseen",
         "\x1b]0;title\x07\x1b]8;;http://x\x1b\\link\x1b_apc\x1b\\\x1bPdcs\x1b\\\x1b^pm\x07\x1bXsos\x07!",
         {"link!", "OSC 0 (window title) x1; OSC 8 (hyperlink) x1; APC x1; DCS x1; PM x1; SOS x1"}},
        {"a string ends at the next escape", "\x1b]2;abc\x1b[31mx", {"\x1b[31mx", "OSC 2 (window title) x1"}},
        {"this program's own strings",
         bookmarkSequence(3) + windowColourSequence(0x1F) + "\x1b]8;selfview-bookmark=x;\x07",
         {"<bookmark 3><window 31>", "OSC 8 (hyperlink) x1"}},
        {"text that is not UTF-8, C1 and noncharacters",
         "a\xff\xc2\x85\xef\xbf\xbf"
         "b",
         {"ab", "byte that is not UTF-8 x1; C1 control character x1; noncharacter x1"}},
        {"marks only on a character, four at most",
         "\xcc\x81"
         "e\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85",
         {"e\xcc\x81\xcc\x82\xcc\x83\xcc\x84",
          "combining mark with no character x1; combining mark past the fourth on one character x1"}},
        {"a mark after a control is on no character", "e\r\xcc\x81", {"e\r", "combining mark with no character x1"}},
        {"wide characters need two columns",
         "\xe4\xb8\xad"
         "a",
         {"a", "wide character on a one-column canvas x1"},
         1},
        {"controls a screen does not act on",
         "a\x07\x00\x01\x7f"
         "b\b\t\v\f"s,
         {"ab\b\t\v\f", "BEL (bell) x1; NUL x1; control character 01h x1; DEL x1"}},
        {"Ctrl-Z followed by padding ends the text", std::string("a\r\n\x1a\x1a\0 \r\n", 9) + "", {"a\r\r\n", ""}},
        {"Ctrl-Z followed by text is dropped",
         "a\x1a"
         "b",
         {"ab", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a reader of its own, so a character set, a repeatable character or a count
        // from one row cannot leak into the next.
        const Read read = preRead(c.text, c.columns);
        EXPECT_EQ(read.played, c.read.played);
        EXPECT_EQ(read.dropped, c.read.dropped);
    }
}

TEST(AnsiPreReader, CtrlZWithTextAfterItIsReportedWithItsLine)
{
    Recorder recorder;
    AnsiPreReader reader(80, recorder);
    // Both Ctrl-Z bytes disappear from the played text, and the words on either side of the first
    // one join into twothree.
    reader.read("one\ntwo\x1athree\nfour\n\x1a");
    EXPECT_EQ(recorder.out, "one\r\ntwothree\r\nfour\r\n");
    // The line of the first Ctrl-Z, counted from 1; the one at the very end does not replace it.
    EXPECT_EQ(reader.report().ctrlZLine, 2u);
    // Counted from just behind the first Ctrl-Z: three and its LF are 6 bytes, four and its LF are
    // 5, and the closing Ctrl-Z is 1.
    EXPECT_EQ(reader.report().bytesAfterCtrlZ, 12u);
    EXPECT_EQ(reader.report().linesAfterCtrlZ, 2u);
    // Three line ends have been read, so the reader stands on the fourth line although it holds no
    // text.
    EXPECT_EQ(reader.line(), 4u);
}

}  // namespace
}  // namespace selfview::convert
