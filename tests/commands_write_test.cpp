/*
 * Drives the write command with scripted keys and compares the files, the DOS calls and the screen
 * rows it leaves with the bytes stored in the segment. Tests that call writeDocument directly see
 * the screen as the command left it; tests that go through runViewer see it after the redraw.
 * Failures come from FaultyFiles, wrapped round the host's files or round MemoryFiles. Such a test
 * builds a second Machine on the segment, screen and keyboard of its CommandsMachine, so cm.row
 * still shows what the command drew.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/viewer.h"
#include "commands/commands.h"
#include "commands/write.h"
#include "commands_machine.h"
#include "display/display.h"
#include "faulty_files.h"
#include "image/fixed_data.h"

namespace selfview::commands {
namespace {

using platform::DosError;
using platform::DosFiles;
using platform::DosHandle;
using platform::DosResult;
using testing::CommandsMachine;
using testing::documentSegment;
using testing::FaultyFiles;
using testing::FileFaults;
using testing::fileText;
using testing::MemoryFiles;
using testing::notWrittenRow;
using testing::textZone;
using testing::writeFileText;

// Holds a colour escape, a doubled tilde, a marker and a tab, so a write that rendered or
// unescaped the text would differ from it. The closing 1Ah belongs to the text zone and is written
// too.
const std::string kDocument = "~1FTitle~07\r\nA ~~ tilde, a ~#1 marker\r\n\tand a tab\r\n\x1A";

TEST(Write, TheFileIsTheTextZoneByteForByteAndTwiceTheSame)
{
    // A PgDn comes before the first write and the command is typed as T and as t; the two files
    // must still be equal.
    CommandsMachine cm(documentSegment(kDocument), "PgDn T \"first.txt\" Enter t \"second.txt\" Enter");
    app::runViewer(cm.machine);
    const std::string expected = textZone(*cm.segment);
    // Ties the helper's result to the literal first, so the two file comparisons below rest on
    // known bytes.
    EXPECT_EQ(expected, kDocument);
    EXPECT_EQ(fileText(cm.folder / "first.txt"), expected);
    EXPECT_EQ(fileText(cm.folder / "second.txt"), expected);
    // The redraw after it shows the page again: no prompt, no message.
    EXPECT_EQ(cm.row(1).substr(0, 6), "Title ");
    // Rows 5 and 6 are where the entry and the failure message would stand.
    EXPECT_EQ(cm.row(5), std::string(80, ' '));
    EXPECT_EQ(cm.row(6), std::string(80, ' '));
}

TEST(Write, AnExistingFileIsReplaced)
{
    CommandsMachine cm(documentSegment(kDocument), "T \"doc.txt\" Enter");
    // The old content is longer than the document, so a write that did not cut the file would
    // leave a tail of 'o's.
    writeFileText(cm.folder / "doc.txt", std::string(1000, 'o'));
    app::runViewer(cm.machine);
    EXPECT_EQ(fileText(cm.folder / "doc.txt"), kDocument);
}

TEST(Write, ANameThatOnlyOpensIsCutToTheDocument)
{
    CommandsMachine cm(documentSegment(kDocument), "\"doc.txt\" Enter");
    // Only the create is made to fail. The file exists on the host, so the open that follows
    // succeeds and the old 1000 bytes are still in it when the writing starts.
    FaultyFiles files(cm.hostFiles, {.createError = DosError::AccessDenied});
    platform::Machine machine{*cm.segment, cm.screen, cm.keyboard, files};
    writeFileText(cm.folder / "doc.txt", std::string(1000, 'o'));
    EXPECT_EQ(writeDocument(machine), ResumePoint::FullRedraw);
    EXPECT_EQ(fileText(cm.folder / "doc.txt"), kDocument);
    const std::string size = std::to_string(kDocument.size());
    // The order matters: the document's 52 bytes go in first, then a write of 0 bytes, which in
    // DOS cuts the file at the current position, so bytes 52 to 999 of the old content go. A cut
    // before the data would leave an empty file if the write then failed.
    EXPECT_EQ(files.calls, (std::vector<std::string>{"attributes doc.txt -> 32", "create doc.txt -> error 05h",
                                                     "open doc.txt mode 02h -> 5", "write 5 " + size + " -> " + size,
                                                     "write 5 0 -> 0", "close 5 -> 0"}));
}

TEST(Write, AShortEntryWritesNothing)
{
    // The third entry is two characters taken back to one, so what counts is the length left at
    // Enter, not the number of keys typed.
    for (const char* typed : {"Enter", "A Enter", "\"ab\" Backspace Enter"}) {
        SCOPED_TRACE(typed);
        CommandsMachine cm(documentSegment(kDocument), typed);
        EXPECT_EQ(writeDocument(cm.machine), ResumePoint::FullRedraw);
        EXPECT_TRUE(cm.folder.entries().empty());
    }
}

TEST(Write, PromptsOnTheBlankWindowBelowTheTitleWithTheStatusKept)
{
    CommandsMachine cm(documentSegment(testing::numberedLines(40)), "\"ab\" Backspace Enter");
    cm.setView(5, 0);
    display::drawFrame(cm.machine);
    display::drawPage(cm.machine);
    display::drawStatus(cm.machine);
    const std::string status = cm.row(24);
    EXPECT_EQ(writeDocument(cm.machine), ResumePoint::FullRedraw);
    // What is on the screen when the entry ends, before the loop redraws.
    EXPECT_EQ(cm.row(0), cm.screen.rowBytes(0));
    EXPECT_NE(cm.row(0).find(fixed::kDefaultTitlePhrase), std::string::npos);
    EXPECT_EQ(cm.row(1), std::string(80, ' '));
    EXPECT_EQ(cm.row(2).substr(0, 55), "  If you want to write to a file enter the file name.  ");
    EXPECT_EQ(cm.row(3).substr(0, 52), "  If you want to print the file enter LPT1 or LPT2  ");
    EXPECT_EQ(cm.row(4), std::string(80, ' '));
    // Backspace has also wiped the "b" from the screen, not just from the entry.
    EXPECT_EQ(cm.row(5).substr(0, 12), "  ENTER: a  ");
    EXPECT_EQ(cm.row(6), std::string(80, ' '));
    EXPECT_EQ(cm.row(24), status);
    EXPECT_EQ(cm.view().topLine(), 5);
}

TEST(Write, CtrlCInTheEntryEndsTheProgram)
{
    // Three characters would be enough for a name, so the empty folder is due to Ctrl+C and not to
    // a short entry.
    CommandsMachine cm(documentSegment(kDocument), "\"doc\" Ctrl+C");
    EXPECT_EQ(writeDocument(cm.machine), ResumePoint::Quit);
    EXPECT_TRUE(cm.folder.entries().empty());
}

// One failing write. The typed script lacks its Enter, which the test adds, and faults left at {}
// inject nothing, so the error then comes from the host folder itself.
struct FailureCase {
    const char* name;
    std::string typed;
    FileFaults faults;
    std::string_view reason;
};

TEST(Write, AFailureIsShownAndLeavesNoFileBehind)
{
    // When create and open both fail, the create's error is the one shown: too many open files
    // wins over the open's access denied in the fourth case. A short write reports no error of its
    // own, and the missing bytes are taken as a full disk.
    const FailureCase cases[] = {
        {"missing folder", "\"nowhere/doc.txt\"", {}, fixed::kReasonPathNotFound},
        {"a folder's name", "\"sub\"", {}, fixed::kReasonAccessDenied},
        {"neither created nor opened: the create's error",
         "\"absent.txt\"",
         {.createError = DosError::AccessDenied},
         fixed::kReasonAccessDenied},
        {"the open fails as well",
         "\"absent.txt\"",
         {.createError = DosError::TooManyOpenFiles, .openError = DosError::AccessDenied},
         fixed::kReasonTooManyFiles},
        {"disk full", "\"doc.txt\"", {.shortWriteBytes = 3}, fixed::kReasonDiskFull},
        {"write fault", "\"doc.txt\"", {.writeError = DosError::WriteFault}, fixed::kReasonOther},
        {"close fails", "\"doc.txt\"", {.closeError = DosError::GeneralFailure}, fixed::kReasonOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The x after Enter is the key the message waits for; the check on keysLeft proves that it
        // was taken.
        CommandsMachine cm(documentSegment(kDocument), c.typed + " Enter x");
        std::filesystem::create_directory(cm.folder / "sub");
        FaultyFiles files(cm.hostFiles, c.faults);
        platform::Machine machine{*cm.segment, cm.screen, cm.keyboard, files};
        EXPECT_EQ(writeDocument(machine), ResumePoint::FullRedraw);

        EXPECT_EQ(cm.row(6), notWrittenRow(c.reason));
        EXPECT_EQ(cm.keyboard.keysLeft(), 0u) << "the message waits for a key";
        // The folder made above must be the only entry left. In the last three cases doc.txt had
        // already been created when the failure came, so it has to be deleted again.
        EXPECT_EQ(cm.folder.entries(), std::vector<std::string>{"sub"});
    }
}

// Whatever was under the name before the write is still there after a failed one: a file keeps
// what the failure left of it, and a device is never deleted.
TEST(Write, AFailedWriteNeverDeletesWhatWasThere)
{
    struct KeptCase {
        const char* what;
        bool device;
        FileFaults faults;
        std::string_view reason;
    };
    // Unlike the cases above, the name exists before the write, so the clean-up that deletes a new
    // file must not run here.
    const KeptCase cases[] = {
        {"a file, disk full", false, {.shortWriteBytes = 3}, fixed::kReasonDiskFull},
        {"a file, write fault", false, {.writeError = DosError::WriteFault}, fixed::kReasonOther},
        {"a file, the cut fails", false, {.cutError = DosError::AccessDenied}, fixed::kReasonAccessDenied},
        {"a file, close fails", false, {.closeError = DosError::GeneralFailure}, fixed::kReasonOther},
        {"a device, disk full", true, {.shortWriteBytes = 3}, fixed::kReasonDiskFull},
        {"a device, close fails", true, {.closeError = DosError::GeneralFailure}, fixed::kReasonOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CommandsMachine cm(documentSegment(kDocument), "\"doc.txt\" Enter x");
        // Files in memory let the same name be either a file or a device, which a host folder
        // could not offer as simply.
        MemoryFiles memory;
        if (c.device)
            memory.devices["doc.txt"];
        else
            memory.files["doc.txt"] = "the old text";
        FaultyFiles files(memory, c.faults);
        platform::Machine machine{*cm.segment, cm.screen, cm.keyboard, files};
        EXPECT_EQ(writeDocument(machine), ResumePoint::FullRedraw);

        EXPECT_EQ(cm.row(6), notWrittenRow(c.reason));
        // Only the presence of the name is compared, because the old text may already be gone when
        // the failure comes.
        EXPECT_EQ(memory.files.contains("doc.txt"), !c.device);
        EXPECT_EQ(memory.devices.contains("doc.txt"), c.device);
        // The handle has to be given back on each failure path, even where the close itself
        // reports an error.
        EXPECT_EQ(memory.openHandles(), 0u);
        // The call log is searched as well, since a removal that was tried and refused would leave
        // both maps unchanged.
        for (const auto& call : files.calls)
            EXPECT_FALSE(call.starts_with("remove")) << call;
    }
}

TEST(Write, TheMessageWaitsForAKeyInTheViewerThenRedraws)
{
    // The script ends at the message's key wait: that ended input goes on to the redraw.
    CommandsMachine cm(documentSegment(kDocument), "T \"nowhere/doc.txt\" Enter");
    app::runViewer(cm.machine);
    // Row 6 held the message, so a blank row here means that the redraw has run.
    EXPECT_EQ(cm.row(6), std::string(80, ' '));
    EXPECT_EQ(cm.row(1).substr(0, 6), "Title ");
}

TEST(Write, ReasonsFollowTheDosErrorNumber)
{
    struct ReasonCase {
        std::optional<DosError> error;
        std::string_view reason;
    };
    // No error number stands for a write that came back short, hence disk full. Errors without a
    // reason of their own share kReasonOther.
    const ReasonCase cases[] = {
        {DosError::FileNotFound, fixed::kReasonFileNotFound},
        {DosError::PathNotFound, fixed::kReasonPathNotFound},
        {DosError::TooManyOpenFiles, fixed::kReasonTooManyFiles},
        {DosError::AccessDenied, fixed::kReasonAccessDenied},
        {std::nullopt, fixed::kReasonDiskFull},
        {DosError::WriteFault, fixed::kReasonOther},
        {DosError::InvalidHandle, fixed::kReasonOther},
        {DosError::GeneralFailure, fixed::kReasonOther},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notWrittenReason(c.error), c.reason);
    }
    // The leading CR LF takes the message from the entry on row 5 to row 6, where the failure
    // tests look for it, and the $ ends the string for DOS's print call.
    EXPECT_EQ(notWrittenMessage(DosError::AccessDenied),
              "\r\n  The document was not written: access denied. Press a key.$");
}

TEST(Write, LPT1PrintsTheStoredBytesThroughThePrinterCommand)
{
    // The printed output goes to a folder of its own, so an empty cm.folder proves that no file
    // named lpt1 or LPT2 was made.
    testing::TemporaryFolder printerFolder;
    const auto printed = printerFolder / "printed";
    // The first command copies its standard input to a file, which makes the printed bytes
    // comparable; the second exits with a failure at once.
    platform::PrinterCommands printers{{"sh", "-c", "cat > '" + printed.string() + "'"}, {"false"}};
    CommandsMachine cm(documentSegment(kDocument), "T \"lpt1\" Enter T \"LPT2\" Enter", printers);
    app::runViewer(cm.machine);
    EXPECT_EQ(fileText(printed), kDocument);
    EXPECT_TRUE(cm.folder.entries().empty());
    // LPT2's command fails: its message has been shown and cleared by the redraw; nothing is left.
    EXPECT_EQ(cm.row(6), std::string(80, ' '));
}

}  // namespace
}  // namespace selfview::commands
