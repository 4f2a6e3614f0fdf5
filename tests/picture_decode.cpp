/*
 * Decodes PNG and GIF files held in memory with libpng and giflib, giving tests the palette, the
 * pixels as palette indices and details such as bit depth or frame delay. Each decoder puts a
 * Reader on its stack and hands the library a callback that pulls bytes through it. libpng reports
 * failure by a long jump back into decodePng, giflib by return codes; both end as an Error. PNG
 * rows land straight in the picture, while GIF images are drawn one after another on a shared
 * canvas.
 */
#include "picture_decode.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <string>
#include <string_view>

namespace selfview::testing {
namespace {

// A cursor over bytes it does not own; at never passes the end, so the subtraction in take cannot
// wrap.
struct Reader {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;

    std::size_t take(std::uint8_t* out, std::size_t count)
    {
        // A request past the end is cut short: with 10 bytes and at 8, asking for 4 copies 2 and
        // returns 2.
        count = std::min(count, bytes.size() - at);
        std::memcpy(out, bytes.data() + at, count);
        at += count;
        return count;
    }
};

void readPngBytes(png_structp png, png_bytep out, png_size_t count)
{
    // png_error does not return; it jumps to the setjmp in decodePng.
    if (static_cast<Reader*>(png_get_io_ptr(png))->take(out, count) != count)
        png_error(png, "the file ends early");
}

int readGifBytes(GifFileType* gif, GifByteType* out, int count)
{
    // A count below the one asked for is how giflib learns that the data ran out.
    return static_cast<int>(static_cast<Reader*>(gif->UserData)->take(out, static_cast<std::size_t>(count)));
}

// The application extension that asks for the animation to repeat.
bool asksToLoop(const SavedImage& first)
{
    // The identifier counts only if another block follows it, since the loop data comes in a block
    // of its own.
    for (int block = 0; block + 1 < first.ExtensionBlockCount; ++block) {
        const auto& extension = first.ExtensionBlocks[block];
        if (extension.Function == APPLICATION_EXT_FUNC_CODE && extension.ByteCount == 11 &&
            std::string_view(reinterpret_cast<const char*>(extension.Bytes), 11) == "NETSCAPE2.0")
            return true;
    }
    return false;
}

}  // namespace

Result<DecodedPng> decodePng(std::span<const std::uint8_t> file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{file};
    DecodedPng decoded;
    std::vector<png_bytep> rows;
    // Later libpng errors, png_error calls here included, resume at this point with a nonzero
    // value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Error{"libpng cannot read it"};
    }
    png_set_read_fn(png, &reader, readPngBytes);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_get_IHDR(png, info, &width, &height, &decoded.bitDepth, &decoded.colourType, nullptr, nullptr, nullptr);
    png_colorp palette = nullptr;
    int colours = 0;
    if (png_get_PLTE(png, info, &palette, &colours) != 0) {
        for (int colour = 0; colour < colours; ++colour)
            decoded.palette.push_back({palette[colour].red, palette[colour].green, palette[colour].blue});
    }
    // One byte per pixel whatever the depth, so that the pixels compare with a Picture's.
    png_set_packing(png);
    // Makes png_get_rowbytes count the unpacked row: 10 pixels of 4 bits take 5 bytes before, 10
    // after. Truecolour would give 30 and be refused.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != width)
        png_error(png, "not one byte per pixel after unpacking: not a palette picture");
    decoded.picture.width = static_cast<int>(width);
    decoded.picture.height = static_cast<int>(height);
    decoded.picture.pixels.resize(static_cast<std::size_t>(width) * height);
    // The row pointers point into pixels, which must not be resized from here on.
    for (png_uint_32 row = 0; row < height; ++row)
        rows.push_back(&decoded.picture.pixels[static_cast<std::size_t>(row) * width]);
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

Result<DecodedGif> decodeGif(std::span<const std::uint8_t> file)
{
    Reader reader{file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readGifBytes, &error);
    if (gif == nullptr)
        return Error{std::string("giflib cannot open it: ") + GifErrorString(error)};
    if (DGifSlurp(gif) != GIF_OK) {
        // The error is read first because closing frees gif.
        const std::string message = GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return Error{"giflib cannot read it: " + message};
    }
    DecodedGif decoded;
    if (gif->SColorMap != nullptr) {
        for (int colour = 0; colour < gif->SColorMap->ColorCount; ++colour) {
            const auto& rgb = gif->SColorMap->Colors[colour];
            decoded.palette.push_back({rgb.Red, rgb.Green, rgb.Blue});
        }
    }
    picture::Picture shown{gif->SWidth, gif->SHeight, {}};
    // Areas that no image covers keep the background index.
    shown.pixels.assign(static_cast<std::size_t>(shown.width) * shown.height,
                        static_cast<std::uint8_t>(gif->SBackGroundColor));
    for (int image = 0; image < gif->ImageCount; ++image) {
        const SavedImage& saved = gif->SavedImages[image];
        if (image == 0)
            decoded.loops = asksToLoop(saved);
        GifFrame frame{saved.ImageDesc.Left, saved.ImageDesc.Top, saved.ImageDesc.Width, saved.ImageDesc.Height};
        GraphicsControlBlock control{};
        // An image without a graphics control block leaves the delay and disposal as GifFrame sets
        // them.
        if (DGifSavedExtensionToGCB(gif, image, &control) == GIF_OK) {
            frame.delayHundredths = control.DelayTime;
            frame.disposal = control.DisposalMode;
        }
        // On a canvas 10 wide, an image 3 wide at left 2, top 1 puts its pixel x 1, y 2 from
        // raster index 7 at canvas index 33.
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x)
                shown.pixels[static_cast<std::size_t>(frame.top + y) * shown.width + frame.left + x] =
                    saved.RasterBits[static_cast<std::size_t>(y) * frame.width + x];
        }
        // A copy, as the next image is drawn over this same canvas.
        frame.shown = shown;
        decoded.frames.push_back(std::move(frame));
    }
    DGifCloseFile(gif, &error);
    return decoded;
}

}  // namespace selfview::testing
