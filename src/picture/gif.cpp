/*
 * Turns a run of pictures into GIF bytes in memory, staying one frame behind its input. addFrame
 * cuts each new picture down to the rectangle that changed, writes the patch held from the call
 * before and holds the new one, because only finish knows which frame is the last and gets the end
 * delay. The first frame opens the giflib writer and fixes the screen size. giflib passes its
 * output to appendBytes, which gathers it in the Writer's vector until close moves it out.
 */
#include "picture/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace selfview::picture {
namespace {

struct Rectangle {
    int left = 0;
    int top = 0;
    int right = -1;  // inclusive; right < left is empty
    int bottom = -1;
};

Rectangle changedRectangle(const Picture& before, const Picture& after)
{
    // Starts inside out, so that the first differing row sets all the edges through min and max.
    // Two equal pictures leave right at -1, below left, which addFrame tests for.
    Rectangle changed{after.width, after.height, -1, -1};
    for (int y = 0; y < after.height; ++y) {
        const auto* oldRow = &before.pixels[static_cast<std::size_t>(y) * after.width];
        const auto* newRow = &after.pixels[static_cast<std::size_t>(y) * after.width];
        const auto* first = std::mismatch(oldRow, oldRow + after.width, newRow).first;
        if (first == oldRow + after.width)
            continue;
        int last = after.width - 1;
        // Needs no lower bound: the row is known to differ at `first`, so the walk back stops
        // there at the latest.
        while (oldRow[last] == newRow[last])
            --last;
        changed.left = std::min(changed.left, static_cast<int>(first - oldRow));
        changed.right = std::max(changed.right, last);
        changed.top = std::min(changed.top, y);
        // Rows come in rising order, so the last one stored is the lowest.
        changed.bottom = y;
    }
    return changed;
}

// No exception may pass through giflib: a failed allocation becomes a failed write.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int count)
{
    try {
        auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
        out->insert(out->end(), bytes, bytes + count);
        return count;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// Rounds to the nearest hundredth: 604 ms gives 60 and 605 ms gives 61. The clamp comes first, so
// the largest result is 65535, which still fits 16 bits.
int hundredths(int delayMs) { return (std::clamp(delayMs, 0, kMaxDelayMs) + 5) / 10; }

// The application extension that makes browsers play the animation again and again.
bool putLoopForever(GifFileType* gif)
{
    static constexpr std::array<GifByteType, 11> kName{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static constexpr std::array<GifByteType, 3> kRepeatForever{1, 0, 0};
    // The order is the block's layout in the file, and the first call that fails skips the rest.
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, kName.size(), kName.data()) == GIF_OK &&
           EGifPutExtensionBlock(gif, kRepeatForever.size(), kRepeatForever.data()) == GIF_OK &&
           EGifPutExtensionTrailer(gif) == GIF_OK;
}

}  // namespace

// giflib's writer into a byte vector of its own, closed on every way out.
class GifAnimation::Writer {
public:
    // giflib keeps the address of bytes_, and EGifOpen may set error_, so both members must be
    // declared before gif_ to be initialised by then.
    Writer() : gif_(EGifOpen(&bytes_, appendBytes, &error_)) {}
    // Closes only when an exception or an unfinished animation left the handle open; after close()
    // gif_ is null. The result is dropped, as a destructor has nobody to report it to.
    ~Writer()
    {
        if (gif_ != nullptr)
            EGifCloseFile(gif_, nullptr);
    }
    // A copy would share the handle and close it twice, while giflib went on writing into the
    // first object's vector.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    GifFileType* get() const { return gif_; }
    std::runtime_error failure() const
    {
        return std::runtime_error(std::string("giflib: ") + GifErrorString(gif_ != nullptr ? gif_->Error : error_));
    }
    std::vector<std::uint8_t> close()
    {
        // Cleared before the call, so that the destructor does not close the handle again and
        // failure() reads error_ instead of the closed handle.
        GifFileType* gif = std::exchange(gif_, nullptr);
        if (EGifCloseFile(gif, &error_) != GIF_OK)
            throw failure();
        // Closing writes the GIF trailer, so the bytes are whole only from here on.
        return std::move(bytes_);
    }

private:
    int error_ = 0;
    std::vector<std::uint8_t> bytes_;
    GifFileType* gif_;
};

GifAnimation::GifAnimation(AnimationTiming timing) : timing_(timing) {}

// Defined here because unique_ptr can delete a Writer only where its class is complete.
GifAnimation::~GifAnimation() = default;

void GifAnimation::start(int width, int height)
{
    writer_ = std::make_unique<Writer>();
    GifFileType* gif = writer_->get();
    if (gif == nullptr)
        throw writer_->failure();
    // Must come before the screen description, which writes the version into the signature; the
    // extension blocks need the newer one.
    EGifSetGifVersion(gif, true);

    std::array<GifColorType, 16> colours{};
    // Table entry n is PC colour n, so pixels go to giflib without translation.
    for (std::size_t colour = 0; colour < colours.size(); ++colour)
        colours[colour] = {kPalette[colour].red, kPalette[colour].green, kPalette[colour].blue};
    ColorMapObject* colourMap = GifMakeMapObject(colours.size(), colours.data());
    if (colourMap == nullptr)
        throw writer_->failure();
    // The writer keeps a copy of the map.
    const int described = EGifPutScreenDesc(gif, width, height, 8, 0, colourMap);
    GifFreeMapObject(colourMap);
    if (described != GIF_OK)
        throw writer_->failure();
    if (timing_.loop && !putLoopForever(gif))
        throw writer_->failure();
}

void GifAnimation::put(const Patch& patch, int delayMs)
{
    GifFileType* gif = writer_->get();
    // Each frame is drawn over the one before, which stays where the new one leaves it.
    GraphicsControlBlock control{DISPOSE_DO_NOT, false, hundredths(delayMs), NO_TRANSPARENT_COLOR};
    std::array<GifByteType, 4> extension{};
    EGifGCBToExtension(&control, extension.data());
    // The control block applies to the image that follows it, so it has to be written first.
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, extension.size(), extension.data()) != GIF_OK ||
        EGifPutImageDesc(gif, patch.left, patch.top, patch.width, patch.height, false, nullptr) != GIF_OK)
        throw writer_->failure();
    // EGifPutLine takes a pointer to non-const pixels, so each row goes through this copy and the
    // patch stays as it was.
    std::vector<GifPixelType> line;
    for (int y = 0; y < patch.height; ++y) {
        const auto* row = &patch.pixels[static_cast<std::size_t>(y) * patch.width];
        line.assign(row, row + patch.width);
        if (EGifPutLine(gif, line.data(), patch.width) != GIF_OK)
            throw writer_->failure();
    }
}

void GifAnimation::addFrame(const Picture& picture)
{
    // changedRectangle steps through both pictures with the new one's width, so a different size
    // would misread the old rows.
    assert(frames_ == 0 || (picture.width == previous_.width && picture.height == previous_.height));
    Rectangle changed{0, 0, picture.width - 1, picture.height - 1};
    if (frames_ == 0) {
        start(picture.width, picture.height);
    } else {
        changed = changedRectangle(previous_, picture);
        // A frame must hold a pixel; an unchanged screen keeps its top left one.
        if (changed.right < changed.left)
            changed = {0, 0, 0, 0};
    }
    // The edges are inclusive, hence the + 1: left 8 and right 15 make a width of 8.
    Patch patch{changed.left, changed.top, changed.right - changed.left + 1, changed.bottom - changed.top + 1, {}};
    patch.pixels.reserve(static_cast<std::size_t>(patch.width) * patch.height);
    for (int y = changed.top; y <= changed.bottom; ++y) {
        const auto* row = &picture.pixels[static_cast<std::size_t>(y) * picture.width + changed.left];
        patch.pixels.insert(patch.pixels.end(), row, row + patch.width);
    }
    // The frame before was not the last one after all.
    if (held_)
        put(*held_, timing_.delayMs);
    // Replaced only after the old patch is written, and previous_ only after the comparison above
    // has used it.
    held_ = std::move(patch);
    previous_ = picture;
    ++frames_;
}

std::vector<std::uint8_t> GifAnimation::finish()
{
    assert(held_ && writer_);
    // With a single frame this is its only write, so it gets the end delay and not delayMs.
    put(*held_, timing_.endDelayMs);
    held_.reset();
    return writer_->close();
}

std::vector<std::uint8_t> animateScreens(std::span<const platform::TextScreen> screens, PictureOptions options,
                                         AnimationTiming timing)
{
    // `screens` must hold at least one screen, since finish needs a held frame.
    GifAnimation animation(timing);
    for (const auto& screen : screens)
        animation.addFrame(drawScreen(screen, options));
    return animation.finish();
}

}  // namespace selfview::picture
