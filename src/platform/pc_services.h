// The BIOS and DOS services the viewer calls, by interrupt and function number: the host's
// services answer them by name, the emulator harness by these numbers, and the 8086 viewer reads
// them from the generated layout.inc. INT 20h, the program's end, is the image's own
// (layout::kProgramEndInterrupt).
#pragma once

#include <cstdint>

namespace selfview::platform::service {

// INT 10h, the video BIOS; the function in AH.
inline constexpr std::uint8_t kVideo = 0x10;
inline constexpr std::uint8_t kSetCursor = 0x02;
inline constexpr std::uint8_t kScrollUp = 0x06;
inline constexpr std::uint8_t kScrollDown = 0x07;
inline constexpr std::uint8_t kWriteCell = 0x09;
inline constexpr std::uint8_t kTeletype = 0x0E;

// INT 16h, the keyboard BIOS.
inline constexpr std::uint8_t kKeyboard = 0x16;
inline constexpr std::uint8_t kReadKey = 0x00;

// INT 21h, DOS.
inline constexpr std::uint8_t kDos = 0x21;
inline constexpr std::uint8_t kPrintString = 0x09;
inline constexpr std::uint8_t kReadLine = 0x0A;
inline constexpr std::uint8_t kCreateFile = 0x3C;
inline constexpr std::uint8_t kOpenFile = 0x3D;
inline constexpr std::uint8_t kCloseFile = 0x3E;
inline constexpr std::uint8_t kWriteFile = 0x40;
inline constexpr std::uint8_t kDeleteFile = 0x41;
inline constexpr std::uint8_t kFileAttributes = 0x43;  // AL = 0 gets them

}  // namespace selfview::platform::service
