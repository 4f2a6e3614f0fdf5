// The DOS services the viewer calls (INT 21h functions 09h, 0Ah, 3Ch, 3Dh, 3Eh, 40h, 41h, 43h), over
// the screen, a keyboard and a file store. Both viewers reach DOS only through these: the host
// viewer directly, the DOS viewer through the emulator harness.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/segment.h"
#include "platform/key.h"
#include "platform/text_screen.h"

namespace selfview::platform {

// DOS error numbers, as AX holds them when a call returns with carry set.
enum class DosError : std::uint16_t {
    None = 0x00,
    FileNotFound = 0x02,
    PathNotFound = 0x03,
    TooManyOpenFiles = 0x04,
    AccessDenied = 0x05,
    InvalidHandle = 0x06,
    InvalidAccessCode = 0x0C,
    WriteFault = 0x1D,
    GeneralFailure = 0x1F,
};

// The write command's message has words for 02h to 05h, which the DOS viewer looks up by number.
static_assert(static_cast<int>(DosError::PathNotFound) == static_cast<int>(DosError::FileNotFound) + 1 &&
              static_cast<int>(DosError::TooManyOpenFiles) == static_cast<int>(DosError::FileNotFound) + 2 &&
              static_cast<int>(DosError::AccessDenied) == static_cast<int>(DosError::FileNotFound) + 3);

// Function 3Dh's open mode (AL): what the file is opened for.
inline constexpr std::uint8_t kOpenRead = 0x00;
inline constexpr std::uint8_t kOpenWrite = 0x01;
inline constexpr std::uint8_t kOpenReadWrite = 0x02;

// What a DOS call gives back: AX (a handle or a byte count) or the error number.
struct DosResult {
    std::uint16_t value = 0;
    DosError error = DosError::None;
    bool ok() const { return error == DosError::None; }
};

using DosHandle = std::uint16_t;

// The handles DOS gives a program's files: from 5 (0 to 4 are its standard devices) to below the
// 20 of a program's handle table.
inline constexpr DosHandle kFirstFileHandle = 5;
inline constexpr DosHandle kFileHandleLimit = 20;

// Files and devices by DOS name. A write of 0 bytes cuts the file off at the current position,
// as DOS function 40h does. `attributes` succeeds for any name that is there, a device included,
// with the attribute byte in the value (10h a folder).
class DosFiles {
public:
    virtual ~DosFiles() = default;
    virtual DosResult attributes(std::string_view name) = 0;                             // 43h, AL = 0
    virtual DosResult create(std::string_view name) = 0;                                 // 3Ch, CX = 0
    virtual DosResult open(std::string_view name, std::uint8_t accessMode) = 0;          // 3Dh
    virtual DosResult write(DosHandle handle, std::span<const std::uint8_t> bytes) = 0;  // 40h
    virtual DosResult close(DosHandle handle) = 0;                                       // 3Eh
    virtual DosResult remove(std::string_view name) = 0;                                 // 41h
};

// The DOS devices a reader may type instead of a file name, a colon after it or not, in any case.
// LPT1 and PRN are the first printer; NUL and CON swallow what is written (CON would be the
// viewer's own screen, which the next redraw covers at once); AUX, LPT3, COM1..COM4 and CLOCK$
// have nothing behind them here, and refusing them beats making a file the reader never meant.
enum class DosDevice { None, Printer1, Printer2, Discard, Missing };
DosDevice dosDeviceNamed(std::string_view name);

// 09h: print the bytes from `address` up to the "$" through teletype output; TAB moves to the
// next multiple of 8.
void printDollarString(TextScreen& screen, const Segment& segment, Address address);
void printDollarString(TextScreen& screen, std::string_view text);

enum class LineEntry { Entered, ProgramEnded };

// 0Ah: read a line into the LineInputBuffer at `buffer`, echoing from the cursor, with DOS's
// editing keys. Ctrl-C ends the program (ProgramEnded) after echoing "^C" and a new line; the end
// of the input ends it without a word.
LineEntry readLineInput(TextScreen& screen, Keyboard& keyboard, Segment& segment, Address buffer);

// The name in a LineInputBuffer's characters up to the NUL the viewer put after it.
std::string nameAt(const Segment& segment, Address address);

}  // namespace selfview::platform
