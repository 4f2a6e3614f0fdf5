#include "picture/png.h"

#include <png.h>

#include <stdexcept>
#include <string>

namespace selfview::picture {

std::vector<std::uint8_t> encodePng(const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    // A colour map of 16 entries makes libpng write 4-bit indexes.
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = kPalette.size();
    static_assert(sizeof(Rgb) == 3, "the palette is packed red, green, blue as libpng reads it");
    // Room for the largest file the picture can make, so that libpng compresses it only once.
    std::vector<std::uint8_t> file(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t sizeBytes = file.size();
    if (png_image_write_to_memory(&image, file.data(), &sizeBytes, 0, picture.pixels.data(), 0, kPalette.data()) == 0)
        throw std::runtime_error(std::string("libpng: ") + image.message);
    file.resize(sizeBytes);
    return file;
}

}  // namespace selfview::picture
