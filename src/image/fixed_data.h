// The viewer's fixed data, byte for byte: the banner, prompts, templates and the key table that
// every image carries at the addresses of layout.h. Both viewers read them from the image; the
// image maker writes them there, and the NASM include is generated from them too.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "image/layout.h"
#include "image/pc_keyboard.h"

namespace selfview::fixed {

using namespace std::string_view_literals;

// Seven CR LF lines; a TYPE listing of the file shows them and stops at the Ctrl-Z after them.
inline constexpr std::string_view kBanner = "LUMORAK Conversion utility. Vers 1.1\r\n"
                                            "This is a self-displaying document: a small\r\n"
                                            "viewer and the text it shows in one program.\r\n"
                                            "Elsewhere, read it with the selfview program:\r\n"
                                            "Run selfview FILE, or selfview text FILE to list.\r\n"
                                            "To view the contents of this file\r\n"
                                            "enter the name of the file from the DOS prompt.\r\n"sv;

inline constexpr std::string_view kWritePrompt = "  If you want to write to a file enter the file name.\r\n"
                                                 "  If you want to print the file enter LPT1 or LPT2\r\n\n"
                                                 "  ENTER: $"sv;

// 80 bytes shown (the arrows are the code page 437 glyphs 18h..1Bh), then 21 spare blanks.
inline constexpr std::string_view kStatusTemplate =
    "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,PgUp,PgDn,Home,End,Row=0000,Col=000 "
    "                     "sv;

// A CR, the prompt, 66 blanks and the NUL that ends it.
inline constexpr std::string_view kSearchPrompt =
    "\rEnter string:"
    "                                                                  \0"sv;

// KeyTable: scan codes in CommandTable order.
inline constexpr std::array<std::uint8_t, layout::kKeyTableBytes> kKeyTable{
    scan::kLeft, scan::kRight,          scan::kHome,           scan::kEnd,
    scan::kEsc,  scan::kPgUp,           scan::kPgDn,           scan::kDown,
    scan::kUp,   scan::scanCodeOf('t'), scan::scanCodeOf('f'), scan::scanCodeOf('c')};

// Esc and the command it selects: the viewer's only way out under DOS.
inline constexpr std::uint8_t kQuitCommand = 4;
inline constexpr std::uint8_t kEscScanCode = kKeyTable[kQuitCommand];

// The find and its continuation, which the web page tells about when they find nothing.
inline constexpr std::uint8_t kFindCommand = 10;
inline constexpr std::uint8_t kContinueCommand = 11;

// The function keys F1 to F10 share the last command position.
inline constexpr std::uint8_t kBookmarkCommand = 12;
inline constexpr std::uint8_t kFirstBookmarkScanCode = scan::kF1;
inline constexpr std::uint8_t kLastBookmarkScanCode = scan::kF10;
// The bookmark each of F1..F10 jumps to: F1 gives "1", F9 "9", and F10 wraps round to "0".
inline constexpr std::string_view kBookmarkDigits = "1234567890"sv;
constexpr std::uint8_t bookmarkDigitOfKey(std::uint8_t scanCode)
{
    return static_cast<std::uint8_t>(kBookmarkDigits[scanCode - kFirstBookmarkScanCode]);
}
// The number of the F-key that jumps to bookmark `digit`: 1 for "1", 10 for "0".
constexpr int functionKeyOfBookmark(std::uint8_t digit)
{
    return static_cast<int>(kBookmarkDigits.find(static_cast<char>(digit))) + 1;
}
static_assert(kBookmarkDigits.size() == kLastBookmarkScanCode - kFirstBookmarkScanCode + 1);

// TitleRow: four NULs, the title phrase, blanks, the second phrase, five NULs.
inline constexpr std::uint16_t kTitleLeadingNuls = 4;
inline constexpr std::uint16_t kTitleTrailingNuls = 5;
inline constexpr std::string_view kTitleSecondPhrase = "USE ARROW KEYS TO SCROLL TEXT"sv;
inline constexpr std::string_view kDefaultTitlePhrase = "SELFVIEW DOCUMENT"sv;
// At least one blank stays between the two phrases.
inline constexpr std::uint16_t kTitlePhraseMaxBytes =
    layout::kScreenColumns - kTitleLeadingNuls - kTitleSecondPhrase.size() - kTitleTrailingNuls - 1;

// The line the write command shows below its prompt when the document could not be written, as
// one "$" string: the prefix, the reason for the DOS error, the suffix. Both viewers show it.
inline constexpr std::string_view kNotWrittenPrefix = "\r\n  The document was not written: "sv;
inline constexpr std::string_view kNotWrittenSuffix = ". Press a key.$"sv;
inline constexpr std::string_view kReasonFileNotFound = "file not found"sv;       // 02h
inline constexpr std::string_view kReasonPathNotFound = "path not found"sv;       // 03h
inline constexpr std::string_view kReasonTooManyFiles = "too many open files"sv;  // 04h
inline constexpr std::string_view kReasonAccessDenied = "access denied"sv;        // 05h
inline constexpr std::string_view kReasonDiskFull = "disk full"sv;                // fewer bytes written
inline constexpr std::string_view kReasonOther = "DOS error"sv;                   // anything else

static_assert(kBanner.size() == layout::kBannerBytes);
static_assert(kBanner.find('\x1A') == std::string_view::npos);
static_assert(kWritePrompt.size() == layout::kWritePromptBytes);
static_assert(kStatusTemplate.size() == layout::kStatusTemplateBytes);
static_assert(kStatusTemplate.substr(layout::kStatusRowField - 4, 4) == "Row="sv);
static_assert(kStatusTemplate.substr(layout::kStatusColField - 4, 4) == "Col="sv);
static_assert(kSearchPrompt.size() == layout::kSearchPromptBytes);

}  // namespace selfview::fixed
