#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/viewer.h"
#include "commands/commands.h"
#include "commands/write.h"
#include "commands_machine.h"
#include "display/display.h"
#include "image/fixed_data.h"

namespace selfview::commands {
namespace {

using platform::DosError;
using platform::DosFiles;
using platform::DosHandle;
using platform::DosResult;
using testing::CommandsMachine;
using testing::documentSegment;
using testing::fileText;
using testing::textZone;
using testing::writeFileText;

const std::string kDocument = "~1FTitle~07\r\nA ~~ tilde, a ~#1 marker\r\n\tand a tab\r\n\x1A";

// Passes everything to the host files but can refuse to create, or write short, and counts the
// calls, so the command's handling of what DOS says can be seen.
class ScriptedFiles : public DosFiles {
public:
    explicit ScriptedFiles(DosFiles& files) : files_(files) {}

    bool refuseCreate = false;
    std::optional<DosResult> writeAnswer;
    std::optional<DosResult> closeAnswer;
    std::vector<std::string> calls;

    DosResult create(std::string_view name) override
    {
        calls.push_back("create " + std::string(name));
        if (refuseCreate)
            return {0, DosError::AccessDenied};
        return files_.create(name);
    }
    DosResult open(std::string_view name, std::uint8_t mode) override
    {
        calls.push_back("open " + std::string(name) + " " + std::to_string(mode));
        return files_.open(name, mode);
    }
    DosResult write(DosHandle handle, std::span<const std::uint8_t> bytes) override
    {
        calls.push_back("write " + std::to_string(bytes.size()));
        if (writeAnswer) {
            (void)files_.write(handle, bytes.first(bytes.size() / 2));
            return *writeAnswer;
        }
        return files_.write(handle, bytes);
    }
    DosResult close(DosHandle handle) override
    {
        calls.push_back("close");
        const DosResult closed = files_.close(handle);
        return closeAnswer ? *closeAnswer : closed;
    }
    DosResult remove(std::string_view name) override
    {
        calls.push_back("remove " + std::string(name));
        return files_.remove(name);
    }

private:
    DosFiles& files_;
};

TEST(Write, TheFileIsTheTextZoneByteForByteAndTwiceTheSame)
{
    CommandsMachine cm(documentSegment(kDocument), "PgDn T \"first.txt\" Enter t \"second.txt\" Enter");
    app::runViewer(cm.machine);
    const std::string expected = textZone(*cm.segment);
    EXPECT_EQ(expected, kDocument);
    EXPECT_EQ(fileText(cm.folder / "first.txt"), expected);
    EXPECT_EQ(fileText(cm.folder / "second.txt"), expected);
    // The redraw after it shows the page again: no prompt, no message.
    EXPECT_EQ(cm.row(1).substr(0, 6), "Title ");
    EXPECT_EQ(cm.row(5), std::string(80, ' '));
    EXPECT_EQ(cm.row(6), std::string(80, ' '));
}

TEST(Write, AnExistingFileIsReplaced)
{
    CommandsMachine cm(documentSegment(kDocument), "T \"doc.txt\" Enter");
    writeFileText(cm.folder / "doc.txt", std::string(1000, 'o'));
    app::runViewer(cm.machine);
    EXPECT_EQ(fileText(cm.folder / "doc.txt"), kDocument);
}

TEST(Write, ANameThatOnlyOpensIsCutToTheDocument)
{
    CommandsMachine cm(documentSegment(kDocument), "\"doc.txt\" Enter");
    ScriptedFiles files(cm.hostFiles);
    files.refuseCreate = true;
    platform::Machine machine{*cm.segment, cm.screen, cm.keyboard, files};
    writeFileText(cm.folder / "doc.txt", std::string(1000, 'o'));
    EXPECT_EQ(writeDocument(machine), ResumePoint::FullRedraw);
    EXPECT_EQ(fileText(cm.folder / "doc.txt"), kDocument);
    EXPECT_EQ(files.calls, (std::vector<std::string>{"create doc.txt", "open doc.txt 2",
                                                     "write " + std::to_string(kDocument.size()), "write 0", "close"}));
}

TEST(Write, AShortEntryWritesNothing)
{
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
    EXPECT_EQ(cm.row(5).substr(0, 12), "  ENTER: a  ");
    EXPECT_EQ(cm.row(6), std::string(80, ' '));
    EXPECT_EQ(cm.row(24), status);
    EXPECT_EQ(cm.header().topLine(), 5);
}

TEST(Write, CtrlCInTheEntryEndsTheProgram)
{
    CommandsMachine cm(documentSegment(kDocument), "\"doc\" Ctrl+C");
    EXPECT_EQ(writeDocument(cm.machine), ResumePoint::Quit);
    EXPECT_TRUE(cm.folder.entries().empty());
}

struct FailureCase {
    const char* name;
    std::string typed;
    bool refuseCreate = false;
    std::optional<DosResult> writeAnswer;
    std::optional<DosResult> closeAnswer;
    std::string_view reason;
};

TEST(Write, AFailureIsShownAndLeavesNoFileBehind)
{
    const FailureCase cases[] = {
        {"missing folder", "\"nowhere/doc.txt\"", false, {}, {}, fixed::kReasonPathNotFound},
        {"a folder's name", "\"sub\"", false, {}, {}, fixed::kReasonAccessDenied},
        {"neither created nor opened", "\"absent.txt\"", true, {}, {}, fixed::kReasonFileNotFound},
        {"disk full", "\"doc.txt\"", false, DosResult{3, DosError::None}, {}, fixed::kReasonDiskFull},
        {"write fault", "\"doc.txt\"", false, DosResult{0, DosError::WriteFault}, {}, fixed::kReasonOther},
        {"close fails", "\"doc.txt\"", false, {}, DosResult{0, DosError::GeneralFailure}, fixed::kReasonOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandsMachine cm(documentSegment(kDocument), c.typed + " Enter x");
        std::filesystem::create_directory(cm.folder / "sub");
        ScriptedFiles files(cm.hostFiles);
        files.refuseCreate = c.refuseCreate;
        files.writeAnswer = c.writeAnswer;
        files.closeAnswer = c.closeAnswer;
        platform::Machine machine{*cm.segment, cm.screen, cm.keyboard, files};
        EXPECT_EQ(writeDocument(machine), ResumePoint::FullRedraw);

        const std::string message = "  The document was not written: " + std::string(c.reason) + ". Press a key.";
        EXPECT_EQ(cm.row(6), message + std::string(80 - message.size(), ' '));
        EXPECT_EQ(cm.keyboard.keysLeft(), 0u) << "the message waits for a key";
        EXPECT_EQ(cm.folder.entries(), std::vector<std::string>{"sub"});
    }
}

TEST(Write, TheMessageWaitsForAKeyInTheViewerThenRedraws)
{
    // The script ends at the message's key wait: that ended input goes on to the redraw.
    CommandsMachine cm(documentSegment(kDocument), "T \"nowhere/doc.txt\" Enter");
    app::runViewer(cm.machine);
    EXPECT_EQ(cm.row(6), std::string(80, ' '));
    EXPECT_EQ(cm.row(1).substr(0, 6), "Title ");
}

TEST(Write, ReasonsFollowTheDosErrorNumber)
{
    struct ReasonCase {
        std::optional<DosError> error;
        std::string_view reason;
    };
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
    EXPECT_EQ(notWrittenMessage(DosError::AccessDenied),
              "\r\n  The document was not written: access denied. Press a key.$");
}

TEST(Write, LPT1PrintsTheStoredBytesThroughThePrinterCommand)
{
    testing::TemporaryFolder printerFolder;
    const auto printed = printerFolder / "printed";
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
