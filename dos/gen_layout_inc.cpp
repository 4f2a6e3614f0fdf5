// Writes layout.inc for the NASM viewer: every address, size and fixed text it uses, from the same
// definitions the C++ viewer uses, so the two can never disagree on where anything lives.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "commands/commands.h"
#include "image/fixed_data.h"
#include "image/layout.h"
#include "image/text_bytes.h"
#include "platform/dos.h"
#include "platform/pc_services.h"

namespace {

using namespace selfview;

void equ(std::ostream& out, std::string_view name, unsigned value)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", value);
    out << name << " equ " << hex << '\n';
}

// A text as a NASM `db` list, every byte spelled out so nothing needs quoting.
void bytes(std::ostream& out, std::string_view name, std::string_view text)
{
    out << "%define " << name << ' ';
    for (std::size_t i = 0; i < text.size(); ++i)
        out << (i ? "," : "") << static_cast<unsigned>(static_cast<unsigned char>(text[i]));
    out << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: gen_layout_inc OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[1]);
    out << "; Generated from src/image/layout.h, src/image/fixed_data.h, src/platform/dos.h, "
           "src/platform/pc_services.h and src/commands/commands.h; do not edit.\n";
    using namespace layout;
    equ(out, "LOAD_ADDRESS", kLoadAddress);
    equ(out, "ENTRY_CALL", kEntryCall);
    equ(out, "CODE_ZONE", kCodeZone);
    equ(out, "CODE_ZONE_BYTES", kCodeZoneBytes);
    equ(out, "COMMAND_TABLE", kCommandTable);
    equ(out, "COMMAND_COUNT", kCommandCount);
    equ(out, "WRITE_PROMPT", kWritePrompt);
    equ(out, "FILE_NAME_BUFFER", kFileNameBuffer);
    equ(out, "CURRENT_ATTRIBUTE", kCurrentAttribute);
    equ(out, "STATUS_TEMPLATE", kStatusTemplate);
    equ(out, "STATUS_SHOWN_BYTES", kStatusShownBytes);
    equ(out, "STATUS_ROW_FIELD", kStatusTemplate + kStatusRowField);
    equ(out, "STATUS_COL_FIELD", kStatusTemplate + kStatusColField);
    equ(out, "KEY_TABLE", kKeyTable);
    equ(out, "KEY_TABLE_BYTES", kKeyTableBytes);
    equ(out, "TITLE_ROW", kTitleRow);
    equ(out, "SEARCH_BUFFER", kSearchBuffer);
    equ(out, "SEARCH_PROMPT", kSearchPrompt);
    equ(out, "SEARCH_PROMPT_BYTES", kSearchPromptBytes);
    equ(out, "DOCUMENT_HEADER", kDocumentHeader);
    equ(out, "TOP_LINE", kTopLine);
    equ(out, "COLUMN_OFFSET", kColumnOffset);
    equ(out, "DRAW_ROW", kDrawRow);
    equ(out, "TEXT_LENGTH", kTextLength);
    equ(out, "LINE_COUNT", kLineCount);
    equ(out, "LINE_TABLE_ADDRESS", kLineTableAddress);
    equ(out, "TEXT", kText);
    equ(out, "CR", kCarriageReturn);
    equ(out, "LF", kLineFeed);
    equ(out, "TILDE", kTilde);
    equ(out, "HASH", kHash);
    equ(out, "SCREEN_COLUMNS", kScreenColumns);
    equ(out, "TITLE_SCREEN_ROW", kTitleScreenRow);
    equ(out, "WINDOW_FIRST_ROW", kWindowFirstRow);
    equ(out, "WINDOW_LAST_ROW", kWindowLastRow);
    equ(out, "WINDOW_ROWS", kWindowRows);
    equ(out, "STATUS_ROW", kStatusScreenRow);
    equ(out, "FRAME_ATTRIBUTE", kFrameAttribute);
    equ(out, "LINE_INPUT_COUNT", kLineInputCountOffset);
    equ(out, "LINE_INPUT_TEXT", kLineInputTextOffset);
    equ(out, "SEARCH_ENTRY_COLUMN", kSearchEntryColumn);
    equ(out, "WRITE_PROMPT_ROW", kWritePromptRow);
    equ(out, "PAGE_STEP", static_cast<unsigned>(kPageStep));
    equ(out, "SIDEWAYS_STEP", static_cast<unsigned>(kSidewaysStep));
    equ(out, "COLUMN_OFFSET_LIMIT", static_cast<unsigned>(kColumnOffsetLimit));
    equ(out, "BOOKMARK_COMMAND", fixed::kBookmarkCommand);
    equ(out, "FIRST_BOOKMARK_SCAN", fixed::kFirstBookmarkScanCode);
    equ(out, "LAST_BOOKMARK_SCAN", fixed::kLastBookmarkScanCode);
    equ(out, "SHORTEST_ENTRY", commands::kShortestEntry);
    using commands::ResumePoint;
    equ(out, "COLOUR_AND_REDRAW", static_cast<unsigned>(ResumePoint::ColourAndRedraw));
    equ(out, "FULL_REDRAW", static_cast<unsigned>(ResumePoint::FullRedraw));
    equ(out, "STATUS_ONLY", static_cast<unsigned>(ResumePoint::StatusOnly));
    equ(out, "KEY_ONLY", static_cast<unsigned>(ResumePoint::KeyOnly));
    equ(out, "QUIT", static_cast<unsigned>(ResumePoint::Quit));
    equ(out, "READ_WRITE", platform::kOpenReadWrite);
    equ(out, "ERROR_FILE_NOT_FOUND", static_cast<unsigned>(platform::DosError::FileNotFound));
    equ(out, "ERROR_ACCESS_DENIED", static_cast<unsigned>(platform::DosError::AccessDenied));
    equ(out, "STATUS_ROW_DIGITS", kStatusRowDigits);
    equ(out, "STATUS_COL_DIGITS", kStatusColDigits);
    equ(out, "MARKER_BYTES", kMarkerBytes);
    namespace service = platform::service;
    equ(out, "VIDEO", service::kVideo);
    equ(out, "SET_CURSOR", service::kSetCursor);
    equ(out, "SCROLL_UP", service::kScrollUp);
    equ(out, "SCROLL_DOWN", service::kScrollDown);
    equ(out, "WRITE_CELL", service::kWriteCell);
    equ(out, "TELETYPE", service::kTeletype);
    equ(out, "KEYBOARD", service::kKeyboard);
    equ(out, "READ_KEY", service::kReadKey);
    equ(out, "DOS", service::kDos);
    equ(out, "PRINT_STRING", service::kPrintString);
    equ(out, "READ_LINE", service::kReadLine);
    equ(out, "CREATE_FILE", service::kCreateFile);
    equ(out, "OPEN_FILE", service::kOpenFile);
    equ(out, "CLOSE_FILE", service::kCloseFile);
    equ(out, "WRITE_FILE", service::kWriteFile);
    equ(out, "DELETE_FILE", service::kDeleteFile);
    equ(out, "GET_ATTRIBUTES", service::kFileAttributes << 8);  // AX: the function, AL = 0 gets them
    bytes(out, "NOT_WRITTEN_PREFIX", fixed::kNotWrittenPrefix);
    bytes(out, "NOT_WRITTEN_SUFFIX", fixed::kNotWrittenSuffix);
    bytes(out, "REASON_FILE_NOT_FOUND", fixed::kReasonFileNotFound);
    bytes(out, "REASON_PATH_NOT_FOUND", fixed::kReasonPathNotFound);
    bytes(out, "REASON_TOO_MANY_FILES", fixed::kReasonTooManyFiles);
    bytes(out, "REASON_ACCESS_DENIED", fixed::kReasonAccessDenied);
    bytes(out, "REASON_DISK_FULL", fixed::kReasonDiskFull);
    bytes(out, "REASON_OTHER", fixed::kReasonOther);
    if (!out) {
        std::cerr << "gen_layout_inc: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
