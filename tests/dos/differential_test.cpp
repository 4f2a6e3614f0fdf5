// The two viewers side by side: the same image and the same keys for the host viewer and for the
// DOS viewer's own 8086 code, compared at every key wait (every cell with its attribute, the
// cursor, topLine, columnOffset, currentAttribute), then the DOS file calls, the files and print
// jobs left, and the segment as the run left it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/differential.h"
#include "dos/large_document.h"
#include "fixtures.h"
#include "image/layout.h"
#include "platform/key_script.h"

namespace selfview::testing {
namespace {

using platform::DosError;

std::string repeated(char c, std::size_t count) { return std::string(count, c); }

std::string markupDocument()
{
    const std::string ninetyNine = "~1Fx~2Ex~3Dx~4Cx~5Bx~6Ax~79x~08x~97" + repeated('y', 91);
    return storedTextOf({
        "~1FWhite on blue, ~74red on grey~07 and plain",
        "~1x shows 1x, ~1~2Fx shows 1x",
        "~G and ~ show their tildes; a tilde at the end~",
        "~#3Text behind a marker, ~#~#1 shows #1, ~~1F is literal",
        "~#",
        "~1flower case digits",
        "a\tb\x07"
        "c\x01\x1B\x7F\x1A\xB3\xC4\xDB control codes as glyphs",
        std::string_view("a NUL\0byte", 10),
        repeated('v', 80) + "~4Etail not read",
        repeated('w', 79) + "~4Ex~07",
        repeated('p', 100),
        ninetyNine,
        "~~~~~~ three tildes, then an escape cut by the line end ~1",
        "~30cyan ~#",
    });
}

std::string plainStartDocument()
{
    return storedTextOf({"no escape first", "~30cyan on the second line", "~#1marked", "", "last"});
}

std::string longLinesDocument()
{
    std::string veryLong;
    for (int block = 0; block < 11; ++block)
        veryLong +=
            "~1" + std::string(1, static_cast<char>('0' + block % 10)) + repeated(static_cast<char>('a' + block), 97);
    veryLong.replace(40, 3, "~#2");
    veryLong.replace(1050, 3, "~#2");
    return storedTextOf({
        "short",
        repeated('=', 150),
        veryLong,
        repeated('-', 40) + "~#4" + repeated('+', 960) + "~#4 far along" + repeated('.', 80),
        repeated('x', 20) + "~4E" + repeated('z', 40),
        repeated('k', 1019) + "|",
        // A lone LF ends the drawn line, and also a skip that meets it.
        "lone\nLF " + repeated('q', 60),
        "",
        "end",
    });
}

std::string colouredLines(int count)
{
    std::string text;
    for (int line = 1; line <= count; ++line) {
        text += line % 7 == 0 ? "~" + std::string(1, "1234567"[line % 7]) + "F" : "";
        text += "Line " + std::to_string(line) + (line % 5 == 0 ? " ~#5 box" : " Box") + "\r\n";
    }
    return text + '\x1A';
}

std::string bookmarkDocument()
{
    return storedTextOf({
        "~#1first line starts with a marker",
        "~~#1 holds no marker, ~#~#1 holds one",
        repeated('.', 40) + "~#9 at byte 40",
        "",
        "~#1 at the start of line 4",
        "~#0 for F10",
        "box BOX Box b\x82x B\x82X",
        "ZIGZAG",
    });
}

struct Document {
    const char* name;
    std::string text;
};

const std::vector<Document>& documents()
{
    static const std::vector<Document> all{
        {"markup", markupDocument()},
        {"plain start", plainStartDocument()},
        {"tilde-digit start", storedTextOf({"~1x keeps 07h", "second"})},
        {"two-tilde start", storedTextOf({"~~1F keeps 07h", "~4Ered"})},
        {"digits but no tilde first", storedTextOf({"A1F keeps 07h", "~4Ered"})},
        {"long lines", longLinesDocument()},
        {"empty", "\x1A"},
        {"22 lines", numberedLines(22)},
        {"23 lines", numberedLines(23)},
        {"24 lines", numberedLines(24)},
        {"71 lines", colouredLines(71)},
        {"bookmarks", bookmarkDocument()},
        // A first letter in both cases: the upper one cut short by the line's CR after an earlier
        // lower one that matches, a candidate that fails before one that holds, and non-letters.
        {"two cases", storedTextOf({"nothing to see", "ab comes early, then A", "aX Ay aB", "#1 #2 ~~#3 A", "Ab"})},
        {"large", largeDocument()},
    };
    return all;
}

const Document& document(std::string_view name)
{
    for (const auto& d : documents()) {
        if (d.name == name)
            return d;
    }
    static const Document none{"missing", "\x1A"};
    ADD_FAILURE() << "no document " << name;
    return none;
}

void expectSameRun(const Document& doc, std::string_view script, const FileSetup& files = {})
{
    SCOPED_TRACE(std::string("document '") + doc.name + "', keys '" + std::string(script) + "'");
    const auto keys = platform::parseKeyScript(script);
    ASSERT_TRUE(keys.ok()) << keys.error().message;
    const EngineRun host = runEngine(Engine::Host, doc.text, script, files);
    ASSERT_FALSE(host.failure) << *host.failure;
    const EngineRun dos = runEngine(Engine::Dos, doc.text, script, files);
    const auto difference = firstDifference(host, dos, *keys);
    EXPECT_FALSE(difference) << *difference;
    EXPECT_LE(dos.dosRun.stackBytes, 16) << "the DOS viewer's own stack use";
}

// Every command key, the clamps at both ends, sideways past the limit and back, bookmarks
// repeated, finds and continues, and keys that select nothing.
constexpr std::string_view kEveryCommand = "Down*30 Up*3 PgDn PgDn PgUp PgUp PgUp End Down Up Home "
                                           "Right*3 Left Right*55 Left*2 Home "
                                           "F1 F1 F2 F2 F10 F9 F4 F5 End Home "
                                           "f \"line\" Enter c C Alt+F \"e 1\" Enter Ctrl+F \"ab\" Enter c "
                                           "F3 Down Up "
                                           "Enter Space 1 Shift+F1 Ctrl+Left Alt+1 F11 Esc";

TEST(DifferentialRun, EveryCommandOnEveryDocument)
{
    for (const auto& doc : documents())
        expectSameRun(doc, kEveryCommand);
}

struct ScriptCase {
    const char* document;
    const char* keys;
};

TEST(DifferentialRun, SearchesBookmarksAndClampsAfterThem)
{
    const ScriptCase cases[] = {
        // A search that puts a line past the last page on top, then the movement keys.
        {"71 lines", "f \"line 71\" Enter Down Up PgDn f \"line 70\" Enter End"},
        {"71 lines", "End PgDn Down Right*60 Left Left Left"},
        // From the last text line: its rest first, then round from line 0.
        {"71 lines", "f \"line 71\" Enter f \"box\" Enter c"},
        // An offset past the top line's end: the walk goes on with the next line, from its start.
        {"long lines", "Right*3 f \"===\" Enter"},
        // "z" folds like every other letter.
        {"bookmarks", "f \"zigzag\" Enter"},
        // Found only at position 0 of the top line: last, after the whole document.
        {"bookmarks", "f \"~#1first\" Enter f \"first\" Enter"},
        {"bookmarks", "F1 F1 F1 F1 F1 F9 F10 Right F9 f \"b\xC3\xA9x\" Enter c c"},
        {"long lines", "F2 F2 F2 Right Left F4 F4 Down Up Right"},
        {"long lines", "Right*51 Down Up Left Down"},
        // One-character entries are not searched, and a later Continue finds nothing, though the
        // search would see "X" on the first page.
        {"markup", "f \"X\" Enter c f Enter c"},
        // DOS's editing keys inside the entry.
        {"71 lines", "f \"lnie\" Backspace*3 \"ine 4\" Enter f \"zz\" Esc \"box\" Enter c"},
        // Ctrl-C in an entry ends the program, and so does the input running out there.
        {"markup", "f \"ab\" Ctrl+C"},
        {"markup", "Down f \"ab\""},
        {"large", "End f \"line 1 \" Enter c F5 \"Line 99\""},
        {"large", "f \"ee!\" Enter PgDn Down*3 Up"},
        {"empty", "Down Up PgDn PgUp End Home f \"ab\" Enter c F1 Right Left"},
        {"two cases", "f \"ab\" Enter c c c c f \"#2\" Enter f \"~#3\" Enter f \"a ay\" Enter f \"AX A\" Enter"},
    };
    for (const auto& c : cases)
        expectSameRun(document(c.document), c.keys);
}

struct WriteCase {
    const char* what;
    const char* document;
    const char* keys;
    FileSetup files;
};

template <class Change> FileSetup filesWith(Change change)
{
    FileSetup files;
    change(files);
    return files;
}

TEST(DifferentialRun, WritesAndFailedWrites)
{
    const WriteCase cases[] = {
        {"twice to one file", "markup", "PgDn t \"out.txt\" Enter t \"out.txt\" Enter Down", {}},
        {"empty and one-character names", "71 lines", "t Enter t \"A\" Enter Down", {}},
        {"a device that swallows the bytes", "long lines", "t \"NUL\" Enter", {}},
        {"a printer", "markup", "t \"lpt1\" Enter", {}},
        {"a missing folder", "markup", "t \"nodir/x.txt\" Enter Space Down", {}},
        {"a folder's name", "markup", "t \"adir\" Enter Space", filesWith([](FileSetup& f) { f.folders = {"adir"}; })},
        {"opened, not created: the old tail is cut off", "bookmarks", "t \"old.txt\" Enter",
         filesWith([](FileSetup& f) {
             f.files = {{"old.txt", std::string(3000, '#')}};
             f.createError = DosError::AccessDenied;
         })},
        {"neither created nor opened: the create's error", "bookmarks", "t \"gone.txt\" Enter x",
         filesWith([](FileSetup& f) { f.createError = DosError::TooManyOpenFiles; })},
        {"a short write: disk full, the file removed", "71 lines", "t \"full.txt\" Enter Enter",
         filesWith([](FileSetup& f) { f.shortWriteBytes = 100; })},
        {"a short write over a file that was there: it is kept", "71 lines", "t \"old.txt\" Enter Enter",
         filesWith([](FileSetup& f) {
             f.files = {{"old.txt", "old"}};
             f.shortWriteBytes = 100;
         })},
        {"a failed write", "71 lines", "t \"fault.txt\" Enter Enter",
         filesWith([](FileSetup& f) { f.writeError = DosError::WriteFault; })},
        {"a failed close", "71 lines", "t \"close.txt\" Enter Enter",
         filesWith([](FileSetup& f) { f.closeError = DosError::AccessDenied; })},
        {"a failed cut of the old tail", "markup", "t \"old.txt\" Enter", filesWith([](FileSetup& f) {
             f.files = {{"old.txt", "old"}};
             f.createError = DosError::AccessDenied;
             f.cutError = DosError::AccessDenied;
         })},
        {"the input ends at the message", "markup", "t \"nodir/x.txt\" Enter", {}},
        {"the input ends in the name", "markup", "t o u t", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameRun(document(c.document), c.keys, c.files);
    }
}

struct Tampering {
    const char* what;
    void (*change)(EngineRun& run);
    const char* reported;
};

// The comparison is only as good as what it looks at: each part of a run, changed on its own in a
// copy of the host's run, must be reported.
TEST(DifferentialRun, ReportsADifferenceInAnyPartOfTheRun)
{
    const std::string text = storedTextOf({"~1Fone", "two"});
    const std::string script = "Right t \"out.txt\" Enter t \"lpt1\" Enter Left";
    const auto keys = platform::parseKeyScript(script);
    ASSERT_TRUE(keys.ok());
    const EngineRun host = runEngine(Engine::Host, text, script);
    ASSERT_FALSE(host.failure) << *host.failure;
    ASSERT_GE(host.snapshots.size(), 3u);
    EXPECT_EQ(host.filesAfter.at("out.txt"), text);
    EXPECT_EQ(host.filesAfter.at("printed-by-lpt1"), text);
    EXPECT_FALSE(firstDifference(host, host, *keys));

    const Tampering cases[] = {
        {"a character", [](EngineRun& r) { r.snapshots[1].screen[2 * (80 + 2)] ^= 1; }, "row 1, column 2"},
        {"an attribute", [](EngineRun& r) { r.snapshots[1].screen[2 * (80 + 2) + 1] ^= 0x10; }, "row 1, column 2"},
        {"the cursor row", [](EngineRun& r) { r.snapshots[2].cursorRow ^= 1; }, "cursor"},
        {"the cursor column", [](EngineRun& r) { r.snapshots[2].cursorColumn ^= 1; }, "cursor"},
        {"topLine", [](EngineRun& r) { r.snapshots.back().topLine ^= 1; }, "topLine"},
        {"columnOffset", [](EngineRun& r) { r.snapshots.back().columnOffset ^= 1; }, "columnOffset"},
        {"currentAttribute", [](EngineRun& r) { r.snapshots[1].currentAttribute ^= 1; }, "currentAttribute"},
        {"one key wait fewer", [](EngineRun& r) { r.snapshots.pop_back(); }, "keys"},
        {"a file call", [](EngineRun& r) { r.fileCalls.back() += "!"; }, "file calls"},
        {"a file's bytes", [](EngineRun& r) { r.filesAfter["out.txt"] += "!"; }, "files left"},
        {"the printed bytes", [](EngineRun& r) { r.filesAfter["printed-by-lpt1"].pop_back(); }, "files left"},
        {"a byte nothing drew",
         [](EngineRun& r) { r.memoryAfter[layout::kSearchBuffer + 5 - layout::kLoadAddress] ^= 1; },
         "segment differs after the run, first at 092Ah"},
        {"the emulator stopped", [](EngineRun& r) { r.failure = "stopped"; }, "stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRun dos = host;
        c.change(dos);
        const auto difference = firstDifference(host, dos, *keys);
        ASSERT_TRUE(difference);
        EXPECT_NE(difference->find(c.reported), std::string::npos) << *difference;
    }
}

}  // namespace
}  // namespace selfview::testing
