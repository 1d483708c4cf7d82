/*
 * Converts between RGBA pixels in memory and PNG or JPEG bytes using the stb libraries, compiled
 * here as static so their symbols stay private to this translation unit. Encoders report failure
 * as an empty string, the decoder through its return value.
 */
#include "engine/render/ImageCodec.h"

#include <limits>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace engine {

namespace {
// stb may deliver one image in several chunks, so each is added after the last.
void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}
// Exactly four bytes per pixel: 2 by 3 needs 24. The encoders read that many from the raw pointer.
bool Valid(const RgbaImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<size_t>(image.width) * image.height * 4;
}
}  // namespace

std::string EncodePng(const RgbaImage& image) {
    std::string out;
    if (!Valid(image)) return out;
    if (!stbi_write_png_to_func(Append, &out, image.width, image.height, 4, image.pixels.data(),
                                image.width * 4))
        out.clear();
    return out;
}

// JPEG has no alpha, so stb drops the fourth channel.
std::string EncodeJpeg(const RgbaImage& image, int quality) {
    std::string out;
    if (!Valid(image)) return out;
    if (!stbi_write_jpg_to_func(Append, &out, image.width, image.height, 4, image.pixels.data(),
                                quality))
        out.clear();
    return out;
}

bool DecodeImage(const std::string& bytes, RgbaImage& out, std::string* error) {
    // stb takes the length as an int, so larger inputs are refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        if (error) *error = "no image data";
        return false;
    }
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb expand grey or RGB files to RGBA.
    unsigned char* data =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!data) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "not an image";
        return false;
    }
    // Written only after decoding succeeds; a failure leaves `out` as it was.
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace engine
