// Pictures of the screen: the cells drawn with the VGA font and colours, and the PNG and GIF
// files made of them, each read back with the library that reads such files.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "app/shot.h"
#include "fixtures.h"
#include "image/image_file.h"
#include "picture/gif.h"
#include "picture/picture.h"
#include "picture/png.h"
#include "picture_decode.h"
#include "platform/host_files.h"
#include "platform/pc_colours.h"
#include "platform/refusing_files.h"
#include "temporary_folder.h"
#include "viewer_machine.h"

namespace selfview {
namespace {

using picture::CellWidth;
using picture::Picture;
using platform::TextScreen;

void writeCellAt(TextScreen& screen, int row, int column, std::uint8_t character, std::uint8_t attribute)
{
    screen.setCursor(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
    screen.writeCell(character, attribute);
}

// Off the screen, where no cursor is drawn.
void hideCursor(TextScreen& screen) { screen.setCursor(TextScreen::kRows, 0); }

testing::DecodedPng pngOf(const TextScreen& screen, picture::PictureOptions options = {})
{
    auto decoded = testing::decodePng(picture::encodePng(picture::drawScreen(screen, options)));
    EXPECT_TRUE(decoded) << decoded.error().message;
    return *decoded;
}

TEST(Picture, PngIsAFourBitPaletteOfTheSixteenPcColours)
{
    TextScreen screen;
    for (int colour = 0; colour < 16; ++colour)
        writeCellAt(screen, 1, colour, 0xDB, static_cast<std::uint8_t>(colour));
    const auto png = pngOf(screen);
    EXPECT_EQ(png.bitDepth, 4);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(png.palette.size(), 16u);
    for (int colour = 0; colour < 16; ++colour) {
        SCOPED_TRACE(colour);
        EXPECT_EQ(png.palette[colour], picture::kPalette[colour]);
        // A full block shows its foreground colour, which is its palette index.
        EXPECT_EQ(png.picture.at(colour * 9 + 4, 16 + 8), colour);
    }
    // The VGA's own values, where a table in PC order, in ANSI order or read a channel off would differ.
    EXPECT_EQ(png.palette[1], (picture::Rgb{0x00, 0x00, 0xAA}));
    EXPECT_EQ(png.palette[6], (picture::Rgb{0xAA, 0x55, 0x00}));
    EXPECT_EQ(png.palette[12], (picture::Rgb{0xFF, 0x55, 0x55}));
    EXPECT_EQ(png.picture, picture::drawScreen(screen));
}

TEST(Picture, TheFontTableHoldsTheVgaGlyphs)
{
    // Two glyphs of the VGA ROM as its 8x16 font has them, against a table shifted or mirrored.
    EXPECT_EQ(picture::vgaGlyph(CellWidth::EightDots, 'A'),
              (picture::GlyphRows{0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00,
                                  0x00, 0x00}));
    EXPECT_EQ(picture::vgaGlyph(CellWidth::EightDots, 0xC9),
              (picture::GlyphRows{0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x30, 0x37, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36,
                                  0x36, 0x36}));
    // The 9-dot font redraws M with room for its 9th column; A it leaves as it is.
    EXPECT_NE(picture::vgaGlyph(CellWidth::NineDots, 'M'), picture::vgaGlyph(CellWidth::EightDots, 'M'));
    EXPECT_EQ(picture::vgaGlyph(CellWidth::NineDots, 'A'), picture::vgaGlyph(CellWidth::EightDots, 'A'));
}

TEST(Picture, CellsAreTheirGlyphsInTheirColours)
{
    struct Case {
        std::uint8_t character;
        std::uint8_t attribute;
        bool ninthRepeatsEighth;  // in 9-dot cells
    };
    // Only C0h..DFh carry their 8th column on into the 9th: the lines of C4h and CDh and the box
    // corner join their neighbours, while the shade B0h, whose 8th column is lit on every other
    // row, and the vertical line B3h do not.
    const Case cases[] = {
        {'A', 0x1E, false}, {'M', 0x07, false}, {0xC9, 0x1F, true},  {0xDB, 0x4E, true}, {0xB0, 0x07, false},
        {0xC4, 0x70, true}, {0xCD, 0x1F, true}, {0xB3, 0x1F, false}, {'x', 0x9E, false},  // blinking: drawn in the
                                                                                          // phase that shows it, yellow
                                                                                          // on blue
    };
    TextScreen screen;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        writeCellAt(screen, 3, static_cast<int>(2 * i), cases[i].character, cases[i].attribute);
    hideCursor(screen);
    for (const auto width : {CellWidth::NineDots, CellWidth::EightDots}) {
        const int dots = picture::dotsOf(width);
        SCOPED_TRACE(dots);
        const auto png = pngOf(screen, {width, 1});
        ASSERT_EQ(png.picture.width, 80 * dots);
        ASSERT_EQ(png.picture.height, 400);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(static_cast<int>(c.character));
            const auto& glyph = picture::vgaGlyph(width, c.character);
            const std::uint8_t foreground = c.attribute & 0x0F;
            const std::uint8_t background = c.attribute >> 4 & 0x07;
            int wrong = 0;
            for (int line = 0; line < 16; ++line) {
                for (int dot = 0; dot < dots; ++dot) {
                    const bool eighth = (glyph[line] & 0x01) != 0;
                    const bool lit = dot < 8 ? (glyph[line] & (0x80 >> dot)) != 0 : c.ninthRepeatsEighth && eighth;
                    const auto shown = png.picture.at(static_cast<int>(2 * i) * dots + dot, 3 * 16 + line);
                    wrong += shown != (lit ? foreground : background);
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// The find prompt with "Sec" typed: the viewer leaves the cursor after the entry, at column 18.
struct FindPrompt {
    testing::TemporaryFolder folder;
    platform::HostFiles files{folder.path(), {}};
    TextScreen screen;
    FindPrompt()
    {
        auto segment = testing::documentFromLines({"~1FFirst line", "Second line"});
        screen = app::takeShot(*segment, testing::scriptKeys("f \"Sec\""), files);
    }
};

TEST(Picture, CursorIsThePcUnderlineWhereTheViewerLeftIt)
{
    const FindPrompt prompt;
    ASSERT_EQ(prompt.screen.cursorRow(), 24);
    ASSERT_EQ(prompt.screen.cursorColumn(), 18);
    // The same cells from the raw screen, with no cursor.
    const auto raw = app::renderScreen(prompt.screen, app::ShotFormat::Raw);
    TextScreen cells;
    for (int cell = 0; cell < 80 * 25; ++cell)
        writeCellAt(cells, cell / 80, cell % 80, static_cast<std::uint8_t>(raw[2 * cell]),
                    static_cast<std::uint8_t>(raw[2 * cell + 1]));
    hideCursor(cells);

    const auto withCursor = pngOf(prompt.screen);
    const auto withoutCursor = pngOf(cells);
    const std::uint8_t foreground = prompt.screen.cell(24, 18).attribute & 0x0F;
    int outsideTheUnderline = 0;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 720; ++x) {
            const bool underline = y >= 24 * 16 + 14 && x >= 18 * 9 && x < 19 * 9;
            if (underline)
                EXPECT_EQ(withCursor.picture.at(x, y), foreground) << x << "," << y;
            else
                outsideTheUnderline += withCursor.picture.at(x, y) != withoutCursor.picture.at(x, y);
        }
    }
    EXPECT_EQ(outsideTheUnderline, 0);
}

// The web page's layers: the picture with blinking text hidden, and without the cursor, differ
// from shot's only in those dots.
TEST(Picture, BlinkPhaseHidesOnlyTheBlinkingTextAndTheCursorCanBeLeftOut)
{
    TextScreen screen;
    writeCellAt(screen, 2, 3, 'A', 0x9E);  // blinking yellow on blue
    writeCellAt(screen, 2, 4, 'B', 0x1E);  // the same, steady
    screen.setCursor(5, 6);
    const Picture shown = picture::drawScreen(screen);
    const Picture hidden = picture::drawScreen(screen, {.blink = picture::BlinkPhase::TextHidden});
    const Picture noCursor = picture::drawScreen(screen, {.cursor = false});
    int textDots = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const bool blinkingCell = y / 16 == 2 && x / 9 == 3;
            const bool cursorDot = y / 16 == 5 && y % 16 >= picture::kCursorFirstRow && x / 9 == 6;
            if (blinkingCell) {
                EXPECT_EQ(hidden.at(x, y), 1) << "the blue background alone at " << x << "," << y;
                textDots += shown.at(x, y) == 14;
            } else {
                EXPECT_EQ(hidden.at(x, y), shown.at(x, y)) << x << "," << y;
            }
            EXPECT_EQ(noCursor.at(x, y) != shown.at(x, y), cursorDot && shown.at(x, y) != 0) << x << "," << y;
        }
    }
    EXPECT_GT(textDots, 10) << "the shown phase has the glyph";
}

TEST(Picture, ScaleRepeatsEveryPixel)
{
    const FindPrompt prompt;
    for (const auto width : {CellWidth::NineDots, CellWidth::EightDots}) {
        SCOPED_TRACE(picture::dotsOf(width));
        const auto small = pngOf(prompt.screen, {width, 1});
        for (const int scale : {2, 3}) {
            SCOPED_TRACE(scale);
            const auto large = pngOf(prompt.screen, {width, scale});
            ASSERT_EQ(large.picture.width, small.picture.width * scale);
            ASSERT_EQ(large.picture.height, small.picture.height * scale);
            int wrong = 0;
            for (int y = 0; y < large.picture.height; ++y) {
                for (int x = 0; x < large.picture.width; ++x)
                    wrong += large.picture.at(x, y) != small.picture.at(x / scale, y / scale);
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

struct Rectangle {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// The smallest rectangle holding every pixel that differs, or the top left pixel if none does.
Rectangle differingPixels(const Picture& before, const Picture& after)
{
    int left = after.width, top = after.height, right = -1, bottom = -1;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            if (before.at(x, y) == after.at(x, y))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {0, 0, 1, 1};
    return {left, top, right - left + 1, bottom - top + 1};
}

TEST(Picture, GifFramesStoreWhatChangedAndShowEachPicture)
{
    // A first screen, one changed cell, no change at all, then two cells far apart.
    std::vector<TextScreen> screens(4);
    writeCellAt(screens[0], 1, 0, 'A', 0x1F);
    screens[1] = screens[0];
    writeCellAt(screens[1], 5, 10, 0xC4, 0x07);
    screens[2] = screens[1];
    screens[3] = screens[2];
    writeCellAt(screens[3], 2, 3, 'x', 0x4E);
    writeCellAt(screens[3], 20, 70, 'y', 0x4E);
    std::vector<Picture> pictures;
    for (const auto& screen : screens)
        pictures.push_back(picture::drawScreen(screen));

    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        const auto gif = testing::decodeGif(picture::animateScreens(screens, {}, {500, 1500, loop}));
        ASSERT_TRUE(gif) << gif.error().message;
        EXPECT_EQ(gif->loops, loop);
        ASSERT_EQ(gif->palette.size(), 16u);
        for (int colour = 0; colour < 16; ++colour)
            EXPECT_EQ(gif->palette[colour], picture::kPalette[colour]);
        ASSERT_EQ(gif->frames.size(), screens.size());
        for (std::size_t frame = 0; frame < screens.size(); ++frame) {
            SCOPED_TRACE(frame);
            const auto& stored = gif->frames[frame];
            EXPECT_TRUE(stored.shown == pictures[frame]);
            const Rectangle expected =
                frame == 0 ? Rectangle{0, 0, 720, 400} : differingPixels(pictures[frame - 1], pictures[frame]);
            EXPECT_EQ((Rectangle{stored.left, stored.top, stored.width, stored.height}), expected);
            EXPECT_EQ(stored.delayHundredths, frame + 1 == screens.size() ? 150 : 50);
            EXPECT_EQ(stored.disposal, DISPOSE_DO_NOT);
        }
    }
}

std::string joined(const std::vector<std::string>& tokens, std::size_t count)
{
    std::string script;
    for (std::size_t token = 0; token < count; ++token)
        script += (token ? " " : "") + tokens[token];
    return script;
}

TEST(Picture, ATourHasAFrameForEachKeyWaitEachTheShotOfTheScriptSoFar)
{
    struct Case {
        std::vector<std::string> tokens;
        std::size_t frames;
    };
    const Case cases[] = {
        // Each letter typed into the find entry is a wait of its own.
        {{"PgDn", "f", "S", "e", "c", "Enter", "Down"}, 8},
        // Esc ends the viewer: the keys after it are never sent, and its screen is the last.
        {{"Down", "Esc", "Down"}, 3},
    };
    const std::initializer_list<std::string_view> lines = {"~1FFirst line", "Second line", "Third line"};
    testing::TemporaryFolder folder;
    platform::HostFiles files(folder.path(), {});
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.tokens, c.tokens.size()));
        auto segment = testing::documentFromLines(lines);
        const auto screens = app::takeTour(*segment, testing::scriptKeys(joined(c.tokens, c.tokens.size())), files);
        const auto gif = testing::decodeGif(picture::animateScreens(screens, {}, {}));
        ASSERT_TRUE(gif) << gif.error().message;
        ASSERT_EQ(gif->frames.size(), c.frames);
        for (std::size_t frame = 0; frame < c.frames; ++frame) {
            const auto script = joined(c.tokens, frame);
            SCOPED_TRACE(script);
            auto fresh = testing::documentFromLines(lines);
            const auto shot = app::takeShot(*fresh, testing::scriptKeys(script), files);
            EXPECT_TRUE(gif->frames[frame].shown == pngOf(shot).picture);
        }
    }
}

TEST(Picture, TheReadmePictureIsWhatShotMakesOfTheDemo)
{
    const auto committedBytes = testing::fileText(SELFVIEW_README_PICTURE);
    const auto committed = testing::decodePng(
        std::span(reinterpret_cast<const std::uint8_t*>(committedBytes.data()), committedBytes.size()));
    ASSERT_TRUE(committed) << SELFVIEW_README_PICTURE << ": " << committed.error().message;
    const auto demoBytes = testing::fileText(SELFVIEW_DEMO_EXE);
    auto demo = loadImage(std::span(reinterpret_cast<const std::uint8_t*>(demoBytes.data()), demoBytes.size()), "demo");
    ASSERT_TRUE(demo) << demo.error().message;
    platform::RefusingFiles files;
    const auto made = pngOf(app::takeShot(*demo->segment, {}, files));
    EXPECT_TRUE(committed->palette == made.palette && committed->picture == made.picture)
        << SELFVIEW_README_PICTURE << " is no longer what shot makes of the demo's first screen; make it again with\n"
        << "  build/selfview shot build/docs/DEMO.EXE --keys \"\" --format png -o docs/demo.png";
}

}  // namespace
}  // namespace selfview
