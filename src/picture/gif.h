// An animation of pictures as a GIF file, written with giflib: the 16 PC colours are its one
// colour table, and every frame after the first stores only the rectangle that changed.
#pragma once

#include <cstdint>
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

class GifAnimation {
public:
    explicit GifAnimation(AnimationTiming timing) : timing_(timing) {}

    // Every frame has the size of the first.
    void addFrame(const Picture& picture);
    std::size_t frameCount() const { return patches_.size(); }

    // At least one frame. giflib can fail only for want of memory: that is thrown, as every
    // allocation does.
    std::vector<std::uint8_t> encode() const;

private:
    // A frame as it is stored: the rectangle that differs from the frame before.
    struct Patch {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
    };

    AnimationTiming timing_;
    Picture previous_;
    std::vector<Patch> patches_;
};

// The screens drawn one after the other, as one animation.
std::vector<std::uint8_t> animateScreens(std::span<const platform::TextScreen> screens, PictureOptions options,
                                         AnimationTiming timing);

}  // namespace selfview::picture
