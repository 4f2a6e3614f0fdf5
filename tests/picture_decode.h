// PNG and GIF files read back with the libraries that read them, so that the tests check the
// files themselves rather than the encoders' idea of them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/result.h"
#include "picture/picture.h"

namespace selfview::testing {

struct DecodedPng {
    int bitDepth = 0;
    int colourType = 0;  // PNG_COLOR_TYPE_*
    std::vector<picture::Rgb> palette;
    picture::Picture picture;  // each pixel its palette index
};

Result<DecodedPng> decodePng(std::span<const std::uint8_t> file);

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int delayHundredths = 0;
    int disposal = 0;        // DISPOSE_*
    picture::Picture shown;  // the whole picture once this frame is drawn over the ones before
};

struct DecodedGif {
    std::vector<picture::Rgb> palette;
    bool loops = false;
    std::vector<GifFrame> frames;
};

Result<DecodedGif> decodeGif(std::span<const std::uint8_t> file);

}  // namespace selfview::testing
