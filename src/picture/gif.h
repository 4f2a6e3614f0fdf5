// An animation of pictures as a GIF file, written with giflib: the 16 PC colours are its one
// colour table, and every frame after the first stores only the rectangle that changed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "picture/picture.h"

namespace selfview::picture {

// GIF delays are 16-bit counts of hundredths of a second.
inline constexpr int kMaxDelayMs = 655350;

struct AnimationTiming {
    int delayMs = 600;      // how long each frame stays
    int endDelayMs = 2000;  // how long the last one stays
    bool loop = false;      // start again after the last frame, for ever
};

// Encodes each frame as it comes, so that a long animation costs the bytes of the file and two
// pictures, not every picture: a frame is written once the next one says it was not the last.
// giflib can fail only for want of memory: that is thrown, as every allocation does.
class GifAnimation {
public:
    explicit GifAnimation(AnimationTiming timing);
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // Every frame has the size of the first.
    void addFrame(const Picture& picture);
    std::size_t frameCount() const { return frames_; }

    // The whole file; at least one frame must have come. Nothing may be added afterwards.
    std::vector<std::uint8_t> finish();

private:
    // A frame as it is stored: the rectangle that differs from the frame before.
    struct Patch {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
    };
    class Writer;

    void start(int width, int height);
    void put(const Patch& patch, int delayMs);

    AnimationTiming timing_;
    std::unique_ptr<Writer> writer_;
    Picture previous_;
    std::optional<Patch> held_;  // the latest frame, written when the next one comes or at the end
    std::size_t frames_ = 0;
};

// The screens drawn one after the other, as one animation.
std::vector<std::uint8_t> animateScreens(std::span<const platform::TextScreen> screens, PictureOptions options,
                                         AnimationTiming timing);

}  // namespace selfview::picture
