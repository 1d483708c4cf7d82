#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// 8-bit RGBA pixels, top row first.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// PNG bytes of an image; empty when it could not be encoded.
std::string EncodePng(const RgbaImage& image);
// JPEG bytes (quality 1..100); empty when it could not be encoded.
std::string EncodeJpeg(const RgbaImage& image, int quality);
// Decodes PNG or JPEG bytes into RGBA; false with a reason when they are not an image.
bool DecodeImage(const std::string& bytes, RgbaImage& out, std::string* error = nullptr);

}  // namespace engine
