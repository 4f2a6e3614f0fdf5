// The write command: the stored text, byte for byte, to a file or a printer device. A failure is
// shown in one line below the entry before the redraw, so the reader never takes a missing file
// for a written one.
#include "commands/write.h"

#include <utility>

#include "commands/commands.h"
#include "display/display.h"
#include "image/fixed_data.h"

namespace selfview::commands {
namespace {

using platform::DosError;
using platform::DosResult;

constexpr Address kNameCount = layout::kFileNameBuffer + layout::kLineInputCountOffset;
constexpr Address kNameText = layout::kFileNameBuffer + layout::kLineInputTextOffset;

// Why the document was not written: a DOS error, or nothing for a write that came back short.
struct NotWritten {
    std::optional<DosError> error;
};

// Nothing when the document was written whole.
std::optional<NotWritten> writeText(Machine& machine, std::string_view name)
{
    auto& files = machine.files;
    // Only a name that was free before this write may be deleted when it fails: a file that was
    // there keeps what the failure left of it, and a device is never deleted.
    const bool nameWasFree = !files.attributes(name).ok();
    DosResult opened = files.create(name);
    if (!opened.ok()) {
        // A name that cannot be created may still open, a device or a read-only folder's file.
        // When it does not, the create's error is the one that says why.
        const DosError createError = opened.error;
        opened = files.open(name, platform::kOpenReadWrite);
        if (!opened.ok())
            return NotWritten{createError};
    }
    const platform::DosHandle handle = opened.value;

    const DocumentHeader header(machine.segment);
    const auto text = std::as_const(machine.segment).bytesAt(layout::kText, header.textLength());
    std::optional<NotWritten> failure;
    const DosResult written = files.write(handle, text);
    if (!written.ok())
        failure = NotWritten{written.error};
    else if (written.value < header.textLength())
        failure = NotWritten{std::nullopt};
    else if (!nameWasFree) {
        // An old file longer than the document would otherwise keep its tail.
        if (const DosResult cut = files.write(handle, {}); !cut.ok())
            failure = NotWritten{cut.error};
    }

    const DosResult closed = files.close(handle);
    if (!failure && !closed.ok())
        failure = NotWritten{closed.error};
    // Half a document left under the name the reader chose would pass for the whole one.
    if (failure && nameWasFree)
        (void)files.remove(name);
    return failure;
}

}  // namespace

std::string_view notWrittenReason(std::optional<DosError> error)
{
    if (!error)
        return fixed::kReasonDiskFull;
    switch (*error) {
    case DosError::FileNotFound: return fixed::kReasonFileNotFound;
    case DosError::PathNotFound: return fixed::kReasonPathNotFound;
    case DosError::TooManyOpenFiles: return fixed::kReasonTooManyFiles;
    case DosError::AccessDenied: return fixed::kReasonAccessDenied;
    default: return fixed::kReasonOther;
    }
}

std::string notWrittenMessage(std::optional<DosError> error)
{
    std::string message(fixed::kNotWrittenPrefix);
    message += notWrittenReason(error);
    message += fixed::kNotWrittenSuffix;
    return message;
}

ResumePoint writeDocument(Machine& machine)
{
    display::drawFrame(machine);
    machine.screen.setCursor(layout::kWritePromptRow, 0);
    platform::printDollarString(machine.screen, machine.segment, layout::kWritePrompt);
    if (platform::readLineInput(machine.screen, machine.keyboard, machine.segment, layout::kFileNameBuffer) ==
        platform::LineEntry::ProgramEnded)
        return ResumePoint::Quit;

    const std::uint8_t length = machine.segment.byte(kNameCount);
    if (length < kShortestEntry)
        return ResumePoint::FullRedraw;
    // DOS wants the name ended by a NUL where the entry has its CR.
    machine.segment.setByte(static_cast<Address>(kNameText + length), 0);

    const auto failure = writeText(machine, platform::nameAt(machine.segment, kNameText));
    if (!failure)
        return ResumePoint::FullRedraw;
    // A write may take long (a print command that hangs); keys typed meanwhile must not end the
    // message before it is seen.
    machine.keyboard.discardTypedAhead();
    platform::printDollarString(machine.screen, notWrittenMessage(failure->error));
    // The key only says the message was read; an ended input goes on to the redraw just the same.
    (void)machine.keyboard.readKey();
    return ResumePoint::FullRedraw;
}

}  // namespace selfview::commands
