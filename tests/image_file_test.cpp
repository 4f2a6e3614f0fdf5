/*
 * Checks how a document image is judged, by checkImage as a list of problems and by loadImage as a
 * load that succeeds with warnings or is refused with one message. The main test damages a fresh
 * copy of a small good image for each case and asks both functions about the same bytes. They have
 * to agree: a fatal problem refuses the load, while warnings alone let it through. The damage goes
 * to fixed load addresses that fit kGoodText only, so a change to that text moves the table and
 * calls for new addresses and messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fixtures.h"
#include "image/image_file.h"
#include "image/image_layout.h"

namespace selfview {
namespace {

using File = std::vector<std::uint8_t>;

File fileOf(std::string_view storedText) { return imageFileBytes(*testing::documentSegment(storedText)); }

// Takes a load address, not a file offset, and stores the low byte first. The file must already
// reach past both bytes, since nothing here grows it.
void pokeWord(File& file, Address address, std::uint16_t value)
{
    file[layout::fileOffset(address)] = static_cast<std::uint8_t>(value);
    file[layout::fileOffset(address) + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t wordAt(const File& file, Address address)
{
    return static_cast<std::uint16_t>(file[layout::fileOffset(address)] | file[layout::fileOffset(address) + 1] << 8);
}

// "ab" "cd" "ef": entries 09C4h, 09C8h, 09CCh and the end entry 09D0h; the table at 09D1h.
const std::string kGoodText = testing::storedTextOf({"ab", "cd", "ef"});
// Three lines of two characters and a CR LF, plus the 1Ah: 3 * 4 + 1 = 13 bytes.
constexpr Address kGoodTable = layout::kText + 13;

TEST(LoadImage, PutsTheFileAtItsLoadAddresses)
{
    const File file = fileOf(kGoodText);
    auto loaded = loadImage(file, "good.exe");
    ASSERT_TRUE(loaded.ok()) << loaded.error().message;
    EXPECT_TRUE(loaded->warnings.empty());
    EXPECT_EQ(loaded->fileSizeBytes, file.size());
    const Segment& segment = *loaded->segment;
    // The file's image begins at 0100h, so the byte just below it stays 0.
    EXPECT_EQ(segment.byte(0x00FF), 0);
    EXPECT_EQ(segment.byte(0x0100), 0xE8);
    EXPECT_EQ(segment.word(layout::kTextLength), kGoodText.size());
    // Three lines and the end entry, which is counted like a line.
    EXPECT_EQ(segment.word(layout::kLineCount), 4);
    EXPECT_EQ(segment.word(layout::kLineTableAddress), kGoodTable);
    EXPECT_EQ(segment.word(kGoodTable + 6), 0x09D0);
    // The four entries take 8 bytes, 09D1h to 09D8h; the byte behind them lies past the file's
    // image and stays 0.
    EXPECT_EQ(segment.byte(kGoodTable + 8), 0);
    EXPECT_TRUE(checkImage(file).empty());
}

// One way to damage a good image, with the problem it must cause. The poke may resize the file as
// well as change bytes.
struct BrokenCase {
    const char* name;
    std::function<void(File&)> poke;
    ImageProblem::Severity severity;
    std::string message;  // part of one problem of that severity
};

TEST(LoadImage, RefusesEveryBrokenInvariantAndDescribesTheRest)
{
    using enum ImageProblem::Severity;
    // The numbers in the messages follow from the 2329-byte good file. A lineCount of 5 ends the
    // table at 09D1h + 10 = 09DBh, two bytes past the image's end at 09D9h. A page count of 9
    // describes 8 * 512 + 281 = 4377 bytes, where 281 is the good file's unchanged last page.
    const BrokenCase cases[] = {
        {"too short", [](File& f) { f.resize(2000); }, Fatal, "holds 2000 bytes, too few for the fixed zones"},
        {"no MZ", [](File& f) { f[0] = 'N'; }, Fatal, "no \"MZ\" signature at file offset 0 (found 4Eh 5Ah)"},
        {"empty file", [](File& f) { f.clear(); }, Fatal, "no \"MZ\" signature: the file holds 0 bytes"},
        {"textLength 0", [](File& f) { pokeWord(f, layout::kTextLength, 0); }, Fatal, "textLength is 0"},
        {"textLength past the file", [](File& f) { pokeWord(f, layout::kTextLength, 0x2000); }, Fatal,
         "textLength 8192 runs past the end of the file (text would end at 29C4h, the file's image ends at "
         "09D9h)"},
        {"table address", [](File& f) { pokeWord(f, layout::kLineTableAddress, kGoodTable + 1); }, Fatal,
         "lineTableAddress is 09D2h, not 09C4h + textLength = 09D1h"},
        {"lineCount 0", [](File& f) { pokeWord(f, layout::kLineCount, 0); }, Fatal, "lineCount is 0"},
        {"table past the file", [](File& f) { pokeWord(f, layout::kLineCount, 5); }, Fatal,
         "the LineTable (lineCount 5 from 09D1h) runs past the end of the file (table ends at 09DBh, the "
         "image at "
         "09D9h)"},
        {"table past the stack top",
         [](File& f) {
             // The file grows to its largest size first, so that the table stays inside it and
             // only the stack rule is broken. The image then ends at 10000h, and the count (10000h
             // - 09D1h) / 2 = 31511 ends the table at FFFFh, one byte past FFFEh.
             f.resize(kMaxImageFileBytes);
             pokeWord(f, layout::kLineCount, static_cast<std::uint16_t>((0x10000 - kGoodTable) / 2));
         },
         Fatal, "runs past the stack top FFFEh"},
        {"file too large", [](File& f) { f.resize(kMaxImageFileBytes + 1); }, Fatal, "fits at most 65344"},
        {"entry 0", [](File& f) { pokeWord(f, kGoodTable, 0x09C5); }, Fatal, "LineTable entry 0 is 09C5h, not 09C4h"},
        {"entries not increasing",
         [](File& f) {
             // Both values are true line starts, exchanged, so only their order is wrong.
             pokeWord(f, kGoodTable + 2, 0x09CC);
             pokeWord(f, kGoodTable + 4, 0x09C8);
         },
         Fatal, "LineTable entry 2 (09C8h) does not come after entry 1 (09CCh)"},
        {"entry not after CR LF", [](File& f) { pokeWord(f, kGoodTable + 2, 0x09C7); }, Fatal,
         "LineTable entry 1 (09C7h) is not the address just after a CR LF"},
        {"entry past the text", [](File& f) { pokeWord(f, kGoodTable + 6, 0x09D3); }, Fatal,
         "LineTable entry 3 (09D3h) lies past the text's end at 09D1h"},
        {"lone CR", [](File& f) { f[layout::fileOffset(0x09C9)] = 0x0D; }, Fatal,
         "line 2 holds a lone CR at byte 2 (09C9h)"},
        {"lone LF", [](File& f) { f[layout::fileOffset(0x09C4)] = 0x0A; }, Fatal, "line 1 holds a lone LF at byte 1"},
        // Of a lone CR and a lone LF in one line, the first is named, whichever it is.
        {"lone CR before a lone LF",
         [](File& f) {
             f[layout::fileOffset(0x09C8)] = 0x0D;
             f[layout::fileOffset(0x09C9)] = 0x0A;
         },
         Fatal, "line 2 holds a lone CR at byte 1 (09C8h)"},
        {"lone LF before a lone CR",
         [](File& f) {
             f[layout::fileOffset(0x09C8)] = 0x0A;
             f[layout::fileOffset(0x09C9)] = 0x0D;
         },
         Fatal, "line 2 holds a lone LF at byte 1 (09C8h)"},
        {"end entry not at 1Ah", [](File& f) { f[layout::fileOffset(0x09D0)] = 'g'; }, Fatal,
         "the byte at the end entry (09D0h) is 67h, not 1Ah"},
        {"search buffer capacity", [](File& f) { f[layout::fileOffset(layout::kSearchBuffer)] = 0xFF; }, Fatal,
         "searchBuffer capacity byte (0925h) is FFh, not 40h"},
        {"file name buffer capacity", [](File& f) { f[layout::fileOffset(layout::kFileNameBuffer)] = 0x41; }, Fatal,
         "fileNameBuffer capacity byte (081Fh) is 41h, not 40h"},

        {"MZ size fields", [](File& f) { f[0x04] = 9; }, Warning,
         "MZ size fields disagree with the file size of 2329 bytes: they describe 4377 (512-byte pages "
         "0009h, "
         "expected 0005h)"},
        {"MZ start", [](File& f) { f[0x15] = 0; }, Warning, "MZ header: initial IP 0000h, expected 0100h"},
        {"MZ Ctrl-Z", [](File& f) { f[0x12] = 0x1A; }, Warning, "holds a 1Ah byte at file offset 12h"},
        {"bytes after the table", [](File& f) { f.insert(f.end(), 3, 0); }, Warning,
         "3 bytes follow the LineTable (from 09D9h)"},
        {"entry stub", [](File& f) { f[0x41] = 0; }, Warning, "the entry stub at 0100h is not a call to 023Dh"},
        {"banner end", [](File& f) { f[layout::fileOffset(layout::kBannerEnd)] = ' '; }, Warning,
         "the byte after the banner (023Ch) is 20h, not 1Ah"},
        {"stored columnOffset", [](File& f) { pokeWord(f, layout::kColumnOffset, 5); }, Warning,
         "columnOffset is stored as 5, not 0"},
        // The fixed zones as make writes them; the title row is the document's own.
        {"banner", [](File& f) { f[layout::fileOffset(layout::kBanner + 3)] = 'x'; }, Warning,
         "the banner (0105h-023Bh) is not what make writes: 78h at 0108h, not 4Fh"},
        {"write prompt", [](File& f) { f[layout::fileOffset(layout::kWritePrompt)] = 'x'; }, Warning,
         "the write prompt (07A9h-081Eh) is not what make writes: 78h at 07A9h, not 20h"},
        {"status template", [](File& f) { f[layout::fileOffset(layout::kStatusTemplate + 100)] = 'x'; }, Warning,
         "the StatusTemplate (0863h-08C7h) is not what make writes: 78h at 08C7h, not 20h"},
        {"search prompt", [](File& f) { f[layout::fileOffset(layout::kSearchPrompt + 80)] = '$'; }, Warning,
         "the search prompt (0967h-09B7h) is not what make writes: 24h at 09B7h, not 00h"},
        {"key table", [](File& f) { f[layout::fileOffset(layout::kKeyTable + 11)] = 0x2F; }, Warning,
         "the KeyTable (08C8h-08D3h) is not what make writes: 2Fh at 08D3h, not 2Eh"},
        {"no Esc", [](File& f) { f[layout::fileOffset(layout::kKeyTable + 4)] = 0x10; }, Warning,
         "the KeyTable's quit entry (08CCh) is 10h, not Esc's scan code 01h; Esc will not end the viewer under DOS"},
        // The lookup takes the first entry that holds a scan code, so an Esc before the quit
        // entry selects that entry's command.
        {"Esc shadowed", [](File& f) { f[layout::fileOffset(layout::kKeyTable + 2)] = 0x01; }, Warning,
         "Esc's scan code 01h stands in KeyTable position 2 (08CAh) before the quit entry (08CCh), which it "
         "shadows; Esc will not end the viewer under DOS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        File file = fileOf(kGoodText);
        c.poke(file);
        const auto problems = checkImage(file);
        // Severity and text must match in the same problem, because one poke can cause several
        // problems and the wanted one need not come first.
        const auto found = std::ranges::find_if(problems, [&](const ImageProblem& p) {
            return p.severity == c.severity && p.message.find(c.message) != std::string::npos;
        });
        EXPECT_NE(found, problems.end()) << (problems.empty() ? "no problem found" : problems.front().message);
        // This works in both directions: a warning case fails if its poke also raises a fatal
        // problem.
        EXPECT_EQ(hasFatalProblem(problems), c.severity == Fatal);

        auto loaded = loadImage(file, "broken.exe");
        if (c.severity == Warning) {
            ASSERT_TRUE(loaded.ok()) << loaded.error().message;
            EXPECT_FALSE(loaded->warnings.empty());
            continue;
        }
        ASSERT_FALSE(loaded.ok());
        const auto& message = loaded.error().message;
        // A search with rfind from position 0 can match only at the start, so this tests the
        // prefix.
        EXPECT_EQ(message.rfind("broken.exe: not a viewable document image: ", 0), 0u) << message;
        // The command line adds the advice for the kind; image/ never names a command.
        EXPECT_NE(loaded.error().kind, ErrorKind::Failed);
        EXPECT_EQ(message.find("selfview "), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

TEST(LoadImage, HowTheTextEndsDecidesBetweenRefusalAndWarning)
{
    struct EndCase {
        std::string storedText;
        bool viewable;
        std::string message;
    };
    // The end entry is the address after the last CR LF, or the start of the text if there is
    // none. A 1Ah must stand there unless the text stops at that point, which gives only a
    // warning. "ab\r\ncd" puts the end entry at 09C8h, where "c" (63h) stands, and is refused.
    const EndCase cases[] = {
        {"ab\r\n\x1A", true, ""},
        {"\x1A", true, ""},  // no text lines at all
        {"ab\r\n", true, "the text ends without a 1Ah after its last CR LF"},
        {"ab\r\n\x1A\x1A", true, "textLength counts 1 bytes after the final 1Ah at 09C8h"},
        {"ab\r\ncd", false, "the byte at the end entry (09C8h) is 63h, not 1Ah"},
        {"ab", false, "the byte at the end entry (09C4h) is 61h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedText);
        const auto problems = checkImage(fileOf(c.storedText));
        EXPECT_EQ(!hasFatalProblem(problems), c.viewable);
        if (c.message.empty()) {
            EXPECT_TRUE(problems.empty()) << problems.front().message;
            continue;
        }
        // Stops the test on any other count, which also keeps the index below within the list.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
    }
}

TEST(LoadImage, ListsEveryProblemButStopsListingABrokenTable)
{
    File file = fileOf(testing::numberedLines(40));
    // Read from the header, since the table's place depends on the length of the numbered lines.
    const Address table = wordAt(file, layout::kLineTableAddress);
    // Entry 0 keeps its correct value; the 29 entries after it all get the same address, so they
    // neither increase nor follow a CR LF.
    for (int entry = 1; entry < 30; ++entry)
        pokeWord(file, static_cast<Address>(table + 2 * entry), 0x09C5);
    // Breaks the initial IP in the MZ header as well, to show that cutting the table's list short
    // does not suppress problems found elsewhere.
    file[0x15] = 0;
    const auto problems = checkImage(file);
    ASSERT_EQ(problems.size(), 10u);  // 8 listed, one line counting the rest, the MZ warning
    EXPECT_EQ(problems[8].message, "and 22 more LineTable problems");
    EXPECT_EQ(problems[9].severity, ImageProblem::Severity::Warning);

    auto loaded = loadImage(file, "x");
    ASSERT_FALSE(loaded.ok());
    // The message gives one fatal problem and counts the other 8: the eight listed and the line
    // that sums up the rest make 9. The MZ warning is not counted.
    EXPECT_NE(loaded.error().message.find("(and 8 more)"), std::string::npos);
}

TEST(LoadImage, AFileThatIsNoDosProgramIsRefusedWithOneReasonAndWhatToDo)
{
    // Messages are compared whole, so a count of further problems after the reason would fail the
    // test. With "M" just one byte can be reported as found.
    const struct {
        std::string bytes;
        std::string message;
        ErrorKind kind;
    } cases[] = {
        {"", "empty.exe: not a viewable document image: the file is empty", ErrorKind::EmptyImage},
        {"hello\n", "empty.exe: not a viewable document image: it does not start with \"MZ\" (found 68h 65h)",
         ErrorKind::NotAnImage},
        {"M", "empty.exe: not a viewable document image: it does not start with \"MZ\" (found 4Dh)",
         ErrorKind::NotAnImage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const File file(c.bytes.begin(), c.bytes.end());
        auto loaded = loadImage(file, "empty.exe");
        ASSERT_FALSE(loaded.ok());
        EXPECT_EQ(loaded.error().message, c.message);
        EXPECT_EQ(loaded.error().kind, c.kind);
    }
}

TEST(LoadImage, AdvisesCopyingAgainWhenTheFileIsShorterThanItsHeaderSays)
{
    File file = fileOf(kGoodText);
    // Drops the high byte of the end entry at 09D8h. The table then runs past the 2328 bytes left,
    // while the MZ header still describes 2329, and that difference brings the advice to copy
    // again.
    file.resize(file.size() - 1);
    auto loaded = loadImage(file, "copy.exe");
    ASSERT_FALSE(loaded.ok());
    EXPECT_TRUE(loaded.error().message.ends_with(
        "; the file seems cut short (its MZ header describes 2329 bytes): copy it again"))
        << loaded.error().message;
}

}  // namespace
}  // namespace selfview
