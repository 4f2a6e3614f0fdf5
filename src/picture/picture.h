// Pictures of the text screen: its cells drawn as the VGA text mode shows them, one PC colour per
// pixel, for the PNG and GIF encoders beside this file. Knows the cells, the font and the colours.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "picture/vga_font.h"
#include "platform/pc_colours.h"
#include "platform/text_screen.h"

namespace selfview::picture {

// The colours pictures are drawn in: the PC's 16, from the one table of them.
using platform::colours::kPalette;
using platform::colours::Rgb;

inline constexpr int kMaxScale = 8;

// Which of the two phases of blink a picture shows: the text of blinking cells, or their
// background where the text was.
enum class BlinkPhase { TextShown, TextHidden };

struct PictureOptions {
    CellWidth cellWidth = CellWidth::NineDots;
    int scale = 1;  // each dot as scale x scale pixels, 1 to kMaxScale
    BlinkPhase blink = BlinkPhase::TextShown;
    bool cursor = true;  // the web page shows its cursor as a blinking element of its own
};

// The PC's underline cursor: the last two of a cell's 16 scan lines, in the cell's foreground.
inline constexpr int kCursorFirstRow = 14;

// width x height pixels, row by row, each one PC colour 0..15.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    friend bool operator==(const Picture&, const Picture&) = default;
};

// The screen as the VGA shows it: 720x400 with 9-dot cells, 640x400 with 8-dot ones, times the
// scale. Blinking cells are drawn in the phase `options.blink` names; the cursor, where
// `options.cursor` asks for it, where it is.
Picture drawScreen(const platform::TextScreen& screen, PictureOptions options = {});

}  // namespace selfview::picture
